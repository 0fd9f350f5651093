// What a run holds besides the simulation state: the main window's texts and the points of
// its energy chart, as a run file saves them and as md2d-batch's headless window keeps them.
#pragma once

#include "MainWindowTies.h"
#include "SimulationState.h"

#include <array>
#include <string>
#include <utility>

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

}  // namespace md2d
