// The main window's door without a window: texts kept in memory, drawing and the energy chart
// counted only as far as a caller wants to look. A Run (Run.h) of its own holds one: md2d-batch,
// the Python module and the web module; and the tests.
#pragma once

#include "MainWindowTies.h"
#include "RunTexts.h"
#include "SimulationState.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace md2d {

class HeadlessWindow : public RunWindowTies {
public:
    // The main window's texts at program start.
    HeadlessWindow();

    char DecimalSeparator() const override { return decimalSeparator_; }
    void SetDecimalSeparator(char separator) { decimalSeparator_ = separator; }

    std::string InputText(Input input) const override;
    void SetInputText(Input input, std::string_view text) override;
    void ShowOutput(Output output, std::string_view text) override;
    void EnableRun() override { runEnabled_ = true; }
    void BlankParticleView() override;
    void DrawParticleDisc(std::int64_t px, std::int64_t py) override;
    bool UsesDiscPixels() const override { return false; }
    void DrawParticleDiscs(int count) override { discsDrawn_ += count; }
    void ClearEnergyChart() override { energyPoints_ = 0; }
    void AddEnergyPoint(double x, double y) override;

    std::string OutputText(Output output) const override;
    std::vector<EnergyChartPoint> EnergyChartPoints() const override;
    // The file's texts with the file's separator: the texts, and so the run, go on as saved.
    void ShowTexts(const RunTexts& texts) override { SetTexts(texts); }

    // The four inputs at once.
    void SetInputs(const RunInputs& inputs);
    bool RunEnabled() const { return runEnabled_; }
    int ViewBlankings() const { return blankings_; }
    int DiscsDrawn() const { return discsDrawn_; }  // since the last blanking
    int EnergyPoints() const { return energyPoints_; }
    int EnergyRefills() const { return energyRefills_; }
    // The energy chart's points as shown (the first EnergyChartCapacity since the last clear).
    std::span<const EnergyChartPoint> EnergyChart() const;
    void SetEnergyChart(std::span<const EnergyChartPoint> points);

    // The window's texts for a run file, and the window's texts set from one.
    RunTexts Texts() const;
    void SetTexts(const RunTexts& texts);

private:
    char decimalSeparator_ = '.';
    std::array<std::string, 5> inputs_;   // by Input, slot 0 unused
    std::array<std::string, 5> outputs_;  // by Output, slot 0 unused
    bool runEnabled_ = false;
    int blankings_ = 0;
    int discsDrawn_ = 0;
    int energyPoints_ = 0;
    int energyRefills_ = 0;
    std::array<EnergyChartPoint, EnergyChartCapacity> chart_{};
};

}  // namespace md2d
