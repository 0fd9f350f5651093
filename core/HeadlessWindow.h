// The main window's ties without a window: texts kept in memory, drawing and the energy chart
// recorded only as far as a caller wants to look. Used by md2d-batch and the tests.
#pragma once

#include "MainWindowTies.h"
#include "SimulationState.h"

#include <array>
#include <cstdint>
#include <string>

namespace md2d {

class HeadlessWindow : public MainWindowTies {
public:
    // The main window's texts at program start.
    explicit HeadlessWindow(SimulationState& state);

    char DecimalSeparator() const override { return decimalSeparator_; }
    void SetDecimalSeparator(char separator) { decimalSeparator_ = separator; }

    std::string EditText(EditBox box) const override;
    void SetEditText(EditBox box, std::string_view text) override;
    void EnableButton7() override { button7Enabled_ = true; }
    void BlankParticleView() override;
    void DrawParticleDisc(std::int64_t px, std::int64_t py) override;
    void ClickButton1() override;  // runs INITIALIZE on the state
    void ClearEnergySeries() override { energyPoints_ = 0; }
    void AddEnergyPoint(double x, double y, std::string_view label, Rgb colour) override;

    bool Button7Enabled() const { return button7Enabled_; }
    int ViewBlankings() const { return blankings_; }
    int DiscsDrawn() const { return discsDrawn_; }  // since the last blanking
    std::int64_t LastDiscX() const { return lastDiscX_; }
    std::int64_t LastDiscY() const { return lastDiscY_; }
    int EnergyPoints() const { return energyPoints_; }
    int EnergyRefills() const { return energyRefills_; }

private:
    SimulationState& state_;
    char decimalSeparator_ = '.';
    std::array<std::string, 9> texts_;  // Edit1..Edit8
    bool button7Enabled_ = false;
    int blankings_ = 0;
    int discsDrawn_ = 0;
    std::int64_t lastDiscX_ = 0;
    std::int64_t lastDiscY_ = 0;
    int energyPoints_ = 0;
    int energyRefills_ = 0;
};

}  // namespace md2d
