// What a run holds besides the simulation state: the main window's texts and the points of
// its energy chart, as a run file saves them and as md2d-batch's headless window keeps them;
// the names the front ends give the texts; and the window's door as a run holds it.
#pragma once

#include "MainWindowTies.h"
#include "SimulationState.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace md2d {

inline constexpr int EnergyChartCapacity = HistorySlotsUsed;  // points

// The main window's texts that belong to a run.
struct RunTexts {
    std::array<std::string, 4> Inputs;   // "# OF PARTICLE", "DENSITY", "TIME INTERVAL", "V-MAX"
    std::array<std::string, 4> Outputs;  // "ENERGY", "VOLUME", "PRESSURE", "TEMPERATURE"
    char DecimalSeparator = '.';         // of the number texts

    std::string& InputText(Input which) { return Inputs[static_cast<int>(which) - 1]; }
    const std::string& InputText(Input which) const { return Inputs[static_cast<int>(which) - 1]; }
    std::string& OutputText(Output which) { return Outputs[static_cast<int>(which) - 1]; }
    const std::string& OutputText(Output which) const {
        return Outputs[static_cast<int>(which) - 1];
    }
};

// One point of the energy chart: (x, y) as the chart shows it.
using EnergyChartPoint = std::pair<double, double>;

// The names md2d-batch's options (--particles ...), the Python module's keywords and the web
// module's fields give the four inputs and the four outputs, in the window's order.
inline constexpr std::pair<Input, std::string_view> InputNames[] = {
    {Input::Particles, "particles"},
    {Input::Density, "density"},
    {Input::TimeInterval, "dt"},
    {Input::VMax, "vmax"},
};
inline constexpr std::pair<Output, std::string_view> OutputNames[] = {
    {Output::Energy, "energy"},
    {Output::Volume, "volume"},
    {Output::Pressure, "pressure"},
    {Output::Temperature, "temperature"},
};

// One of the four texts of RunInputs, by the input it is.
inline const std::string& InputTextOf(const RunInputs& inputs, Input which) {
    switch (which) {
    case Input::Particles:
        return inputs.Particles;
    case Input::Density:
        return inputs.Density;
    case Input::TimeInterval:
        return inputs.TimeInterval;
    case Input::VMax:
        break;
    }
    return inputs.VMax;
}
inline std::string& InputTextOf(RunInputs& inputs, Input which) {
    return const_cast<std::string&>(InputTextOf(std::as_const(inputs), which));
}

// The main window's door as a run holds it (Run.h): the core's door, and what a run file takes
// from the window and gives back to it. The headless window and the main window implement it.
class RunWindowTies : public MainWindowTies {
public:
    // The output texts and the energy chart's points as shown.
    virtual std::string OutputText(Output output) const = 0;
    virtual std::vector<EnergyChartPoint> EnergyChartPoints() const = 0;
    // Shows an opened run's eight texts. By default their numbers are written with this
    // window's decimal separator (the main window's follows the system's locale, whatever the
    // file's); the headless window takes the file's separator with them instead.
    virtual void ShowTexts(const RunTexts& texts);
};

// The eight texts and the separator of a window, as a run file saves them.
RunTexts TextsOf(const RunWindowTies& window);

}  // namespace md2d
