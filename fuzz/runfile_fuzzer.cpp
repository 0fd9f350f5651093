// Opening a run file from arbitrary bytes.
//
// No crash, no index out of bounds and no unbounded memory (the sanitizers and libFuzzer's
// limits watch). A refused file gives a message naming the file and nothing else. An
// accepted one writes a text that opens again and writes the same text again (nothing that
// was accepted is lost or changed on the way), and the run it holds steps on: its faults are
// the program's own, and the fast pair passes agree with the all-pairs passes bit for bit.
#include "Faults.h"
#include "FuzzChecks.h"
#include "HeadlessWindow.h"
#include "RunFile.h"
#include "Simulation.h"
#include "StateChecks.h"
#include "fast/PairSearch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

using md2d::test::Check;
using md2d::test::CheckedFaultOf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const md2d::RunFileLoad loaded = md2d::ParseRunFile(text, "fuzz.md2d");
    if (!loaded) {
        Check(loaded.Run == nullptr, "a refused file gave a run");
        Check(loaded.Error.starts_with("run file 'fuzz.md2d': ") &&
                  loaded.Error.size() > std::string_view("run file 'fuzz.md2d': ").size(),
              "a refusal without the file's name or a problem");
        return 0;
    }
    Check(loaded.Error.empty(), "an accepted file with a message");
    const md2d::LoadedRun& run = *loaded.Run;
    Check(run.State.ParticleCount <= md2d::ParticleCapacity, "count above the capacity");
    Check(run.EnergyChart.size() <= md2d::EnergyChartCapacity, "too many chart points");

    // Saved again, the run reads back and saves to the same text.
    const std::string saved = md2d::RunFileText(run.State, run.Texts, run.EnergyChart);
    const md2d::RunFileLoad again = md2d::ParseRunFile(saved, "fuzz.md2d");
    Check(static_cast<bool>(again), "a saved run does not open");
    Check(md2d::RunFileText(again.Run->State, again.Run->Texts, again.Run->EnergyChart) == saved,
          "a saved run does not save to the same text");
    Check(md2d::test::DynamicsDifference(run.State, again.Run->State).empty(),
          "a saved run opens with other values");

    // The opened run steps on, as a window would continue it.
    auto state = std::make_unique<md2d::SimulationState>(run.State);
    auto search = std::make_unique<md2d::PairSearch>();
    md2d::HeadlessWindow window;
    window.SetTexts(run.Texts);
    window.SetEnergyChart(run.EnergyChart);
    auto plain = std::make_unique<md2d::SimulationState>(*state);
    for (int step = 0; step < 3; ++step) {
        const auto fastFault = CheckedFaultOf([&] { md2d::AdvanceStep(*state, *search); });
        const auto plainFault = CheckedFaultOf([&] { md2d::AdvanceStepAllPairs(*plain); });
        Check(fastFault == plainFault, "fast and all-pairs passes fault differently");
        Check(md2d::test::DynamicsDifference(*state, *plain).empty(),
              "fast and all-pairs passes differ");
        if (fastFault)
            break;
    }
    for (int cycle = 0; cycle < 2; ++cycle)
        CheckedFaultOf([&] { md2d::StepCycle(*state, *search, window); });
    return 0;
}
