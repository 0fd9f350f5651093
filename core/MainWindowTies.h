// The only door from the simulation to the main window.
//
// The simulation reads the four input texts, shows the four outputs, rewrites V-MAX during a
// sweep, enables RUN, paints the particle view and refills the energy chart. Everything is named by
// what it means; the main window maps the meanings to its controls in one place. md2d-batch and the
// tests implement the door headless.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace md2d {

// The four inputs of a run, in the order the window lays them out.
enum class Input {
    Particles = 1,  // "# OF PARTICLE"
    Density,        // "DENSITY"
    TimeInterval,   // "TIME INTERVAL"
    VMax,           // "V-MAX" (rewritten by the sweep)
};

// The four input texts of a run; the defaults are the texts the main window starts with.
struct RunInputs {
    std::string Particles = "100";
    std::string Density = "0.5";
    std::string TimeInterval = "0.25";
    std::string VMax = "1";
};

// The four readouts of a measurement.
enum class Output {
    Energy = 1,   // "ENERGY"
    Volume,       // "VOLUME"
    Pressure,     // "PRESSURE"
    Temperature,  // "TEMPERATURE"
};

class MainWindowTies {
public:
    virtual ~MainWindowTies() = default;

    // Number texts use this decimal separator, read and written.
    virtual char DecimalSeparator() const = 0;

    virtual std::string InputText(Input input) const = 0;
    // Rewrites an input: the sweep's raised V-MAX.
    virtual void SetInputText(Input input, std::string_view text) = 0;
    virtual void ShowOutput(Output output, std::string_view text) = 0;

    // Makes "RUN" available.
    virtual void EnableRun() = 0;

    // The particle view: blank it to white, then draw red discs whose 15 x 15 bounding square
    // has its top-left corner at pixel (px, py) of the 300 x 300 picture, clipped at its edges.
    virtual void BlankParticleView() = 0;
    virtual void DrawParticleDisc(std::int64_t px, std::int64_t py) = 0;
    // Whether the window looks at the discs' pixels. One that only counts its discs (the
    // headless window) says no, and is then told their number at once whenever no position can
    // lack a pixel; a position that can, still goes through DrawParticleDisc with its fault.
    virtual bool UsesDiscPixels() const { return true; }
    // `count` discs drawn whose pixels do not matter; by default one DrawParticleDisc each.
    virtual void DrawParticleDiscs(int count) {
        for (int k = 0; k < count; ++k)
            DrawParticleDisc(0, 0);
    }

    // The "Total Energy" chart: remove every point, then add points one by one.
    virtual void ClearEnergyChart() = 0;
    virtual void AddEnergyPoint(double x, double y) = 0;
};

}  // namespace md2d
