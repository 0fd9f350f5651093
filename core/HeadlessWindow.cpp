/*
 * Stands in for the main window by holding its texts and chart points in fixed arrays and counting
 * drawing calls. Texts are indexed by enum value, while the RunTexts arrays start at 0, so saving
 * and restoring shift by one. Clearing the chart only resets the point count, which decides how
 * much of chart_ is valid.
 */
#include "HeadlessWindow.h"

#include "Simulation.h"

#include <algorithm>

namespace md2d {

HeadlessWindow::HeadlessWindow() : outputs_{"", "Edit5", "Edit6", "Edit7", "Edit8"} {
    SetInputs(RunInputs{});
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

std::string HeadlessWindow::OutputText(Output output) const {
    return outputs_[static_cast<int>(output)];
}

std::vector<EnergyChartPoint> HeadlessWindow::EnergyChartPoints() const {
    const std::span<const EnergyChartPoint> shown = EnergyChart();
    return {shown.begin(), shown.end()};
}

void HeadlessWindow::SetInputs(const RunInputs& inputs) {
    SetInputText(Input::Particles, inputs.Particles);
    SetInputText(Input::Density, inputs.Density);
    SetInputText(Input::TimeInterval, inputs.TimeInterval);
    SetInputText(Input::VMax, inputs.VMax);
}

void HeadlessWindow::BlankParticleView() {
    ++blankings_;
    discsDrawn_ = 0;
}

void HeadlessWindow::DrawParticleDisc(std::int64_t, std::int64_t) { ++discsDrawn_; }

void HeadlessWindow::AddEnergyPoint(double x, double y) {
    // A refill counts at the first point after a clear, so clearing twice with no point between
    // adds nothing.
    if (energyPoints_ == 0)
        ++energyRefills_;
    // Points past the capacity are counted but not stored, so energyPoints_ can exceed the array
    // size and readers must clamp it.
    if (energyPoints_ < EnergyChartCapacity)
        chart_[energyPoints_] = {x, y};
    ++energyPoints_;
}

// A view into chart_, so a later refill changes what it shows; EnergyChartPoints copies instead.
std::span<const EnergyChartPoint> HeadlessWindow::EnergyChart() const {
    return std::span(chart_).first(std::min(energyPoints_, EnergyChartCapacity));
}

// Unlike AddEnergyPoint, leaves surplus points out of the count too and does not touch
// energyRefills_.
void HeadlessWindow::SetEnergyChart(std::span<const EnergyChartPoint> points) {
    energyPoints_ = 0;
    for (const EnergyChartPoint& point :
         points.first(std::min<std::size_t>(points.size(), EnergyChartCapacity)))
        chart_[energyPoints_++] = point;
}

RunTexts HeadlessWindow::Texts() const {
    RunTexts texts;
    for (int k = 0; k < 4; ++k) {
        texts.Inputs[k] = inputs_[k + 1];
        texts.Outputs[k] = outputs_[k + 1];
    }
    texts.DecimalSeparator = decimalSeparator_;
    return texts;
}

void HeadlessWindow::SetTexts(const RunTexts& texts) {
    for (int k = 0; k < 4; ++k) {
        inputs_[k + 1] = texts.Inputs[k];
        outputs_[k + 1] = texts.Outputs[k];
    }
    decimalSeparator_ = texts.DecimalSeparator;
}

}  // namespace md2d
