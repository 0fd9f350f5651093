// The only door from the simulation to the main window.
//
// The simulation reads the four input texts, writes the output texts and the raised V-MAX,
// enables RUN, paints the particle view, performs INITIALIZE during a P-T sweep and refills
// the energy chart. The main window implements this; md2d-batch and the tests implement it
// headless.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace md2d {

// The main window's edit boxes, under their control numbers.
enum class EditBox {
    Edit1 = 1,  // "# OF PARTICLE"  (input)
    Edit2,      // "DENSITY"        (input)
    Edit3,      // "TIME INTERVAL"  (input)
    Edit4,      // "V-MAX"          (input; rewritten by the sweep)
    Edit5,      // "ENERGY"         (output)
    Edit6,      // "VOLUME"         (output)
    Edit7,      // "PRESSURE"       (output)
    Edit8,      // "TEMPERATURE"    (output)
};

struct Rgb {
    std::uint8_t red, green, blue;
    friend bool operator==(Rgb, Rgb) = default;
};
inline constexpr Rgb Red{255, 0, 0};

class MainWindowTies {
public:
    virtual ~MainWindowTies() = default;

    // Number texts use this decimal separator, read and written.
    virtual char DecimalSeparator() const = 0;

    virtual std::string EditText(EditBox box) const = 0;
    virtual void SetEditText(EditBox box, std::string_view text) = 0;

    // Enables "RUN" (Button7).
    virtual void EnableButton7() = 0;

    // The particle view: blank it to white, then draw red discs whose 15 x 15 bounding square
    // has its top-left corner at pixel (px, py) of the 300 x 300 picture, clipped at its edges.
    virtual void BlankParticleView() = 0;
    virtual void DrawParticleDisc(std::int64_t px, std::int64_t py) = 0;

    // The program's click of "INITIALIZE" (Button1): runs the INITIALIZE command, letting its
    // faults travel to the caller.
    virtual void ClickButton1() = 0;

    // The energy chart's point series (Series1).
    virtual void ClearEnergySeries() = 0;
    virtual void AddEnergyPoint(double x, double y, std::string_view label, Rgb colour) = 0;
};

}  // namespace md2d
