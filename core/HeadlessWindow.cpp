#include "HeadlessWindow.h"

#include "Simulation.h"

namespace md2d {

HeadlessWindow::HeadlessWindow(SimulationState& state)
    : state_(state), inputs_{"", "100", "0.5", "0.25", "1"},
      outputs_{"", "Edit5", "Edit6", "Edit7", "Edit8"} {
    // Reserve room so that writing the output texts does not allocate.
    for (std::string& text : outputs_)
        text.reserve(64);
}

std::string HeadlessWindow::InputText(Input input) const {
    return inputs_[static_cast<int>(input)];
}

void HeadlessWindow::SetInputText(Input input, std::string_view text) {
    inputs_[static_cast<int>(input)].assign(text);
}

void HeadlessWindow::ShowOutput(Output output, std::string_view text) {
    outputs_[static_cast<int>(output)].assign(text);
}

const std::string& HeadlessWindow::OutputText(Output output) const {
    return outputs_[static_cast<int>(output)];
}

void HeadlessWindow::SetInputs(std::string_view particles, std::string_view density,
                               std::string_view timeInterval, std::string_view vmax) {
    SetInputText(Input::Particles, particles);
    SetInputText(Input::Density, density);
    SetInputText(Input::TimeInterval, timeInterval);
    SetInputText(Input::VMax, vmax);
}

void HeadlessWindow::BlankParticleView() {
    ++blankings_;
    discsDrawn_ = 0;
}

void HeadlessWindow::DrawParticleDisc(std::int64_t, std::int64_t) { ++discsDrawn_; }

void HeadlessWindow::RunInitialize() { Initialize(state_, *this); }

void HeadlessWindow::AddEnergyPoint(double, double) {
    if (energyPoints_ == 0)
        ++energyRefills_;
    ++energyPoints_;
}

}  // namespace md2d
