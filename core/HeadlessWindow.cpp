#include "HeadlessWindow.h"

#include "Simulation.h"

namespace md2d {

HeadlessWindow::HeadlessWindow(SimulationState& state)
    : state_(state), texts_{"", "100", "0.5", "0.25", "1", "Edit5", "Edit6", "Edit7", "Edit8"} {
    // Reserve room so that writing the output texts does not allocate.
    for (std::string& text : texts_)
        text.reserve(64);
}

std::string HeadlessWindow::EditText(EditBox box) const {
    return texts_[static_cast<std::size_t>(box)];
}

void HeadlessWindow::SetEditText(EditBox box, std::string_view text) {
    texts_[static_cast<std::size_t>(box)].assign(text);
}

void HeadlessWindow::BlankParticleView() {
    ++blankings_;
    discsDrawn_ = 0;
}

void HeadlessWindow::DrawParticleDisc(std::int64_t px, std::int64_t py) {
    ++discsDrawn_;
    lastDiscX_ = px;
    lastDiscY_ = py;
}

void HeadlessWindow::ClickButton1() { Initialize(state_, *this); }

void HeadlessWindow::AddEnergyPoint(double, double, std::string_view, Rgb) {
    if (energyPoints_ == 0)
        ++energyRefills_;
    ++energyPoints_;
}

}  // namespace md2d
