// INITIALIZE from four arbitrary texts, then a few step cycles.
//
// No crash and no index out of bounds (the sanitizers watch); every failure carries one of
// the program's messages; a failed INITIALIZE stores nothing after its point of failure; and
// the fast pair passes agree with the all-pairs passes bit for bit, faults included.
//
// Input: the four texts separated by '\n' (# OF PARTICLE, DENSITY, TIME INTERVAL, V-MAX);
// a fifth line, if any, turns the sweep on.
#include "Faults.h"
#include "FuzzChecks.h"
#include "HeadlessWindow.h"
#include "Simulation.h"
#include "StateChecks.h"
#include "fast/PairSearch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using md2d::test::Check;
using md2d::test::CheckedFaultOf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines(1);
    for (std::size_t k = 0; k < size; ++k) {
        if (data[k] == '\n')
            lines.emplace_back();
        else
            lines.back() += static_cast<char>(data[k]);
    }
    lines.resize(std::max<std::size_t>(lines.size(), 4));

    auto state = std::make_unique<md2d::SimulationState>();
    auto search = std::make_unique<md2d::PairSearch>();
    md2d::HeadlessWindow window;
    window.SetInputs({lines[0], lines[1], lines[2], lines[3]});

    // Sentinels show which parameters INITIALIZE stored before it stopped.
    md2d::SimulationState& s = *state;
    s.Density = -7.25e77;
    s.ParticleCount = -777777;
    s.BoxLength = -7.25e77;
    s.VMax = -7.25e77;
    s.TimeStep = -7.25e77;
    const auto fault = CheckedFaultOf([&] { md2d::Initialize(s, window); });
    const bool stored[5] = {s.Density != -7.25e77, s.ParticleCount != -777777,
                            s.BoxLength != -7.25e77, s.VMax != -7.25e77, s.TimeStep != -7.25e77};
    for (int k = 1; k < 5; ++k)
        Check(!stored[k] || stored[k - 1], "a parameter stored after a failure");
    Check(s.ParticleCount <= md2d::ParticleCapacity, "count above the capacity");
    if (fault) {
        Check(!stored[4], "TimeStep stored although INITIALIZE failed");
        return 0;
    }
    s.SweepActive = lines.size() > 4;

    // Steps with the fast passes against the all-pairs passes.
    auto plain = std::make_unique<md2d::SimulationState>(s);
    for (int step = 0; step < 30; ++step) {
        const auto fastFault = CheckedFaultOf([&] { md2d::AdvanceStep(s, *search); });
        const auto plainFault = CheckedFaultOf([&] { md2d::AdvanceStepAllPairs(*plain); });
        Check(fastFault == plainFault, "fast and all-pairs passes fault differently");
        Check(md2d::test::DynamicsDifference(s, *plain).empty(),
              "fast and all-pairs passes differ");
        if (fastFault)
            break;
    }
    for (int cycle = 0; cycle < 2; ++cycle)
        CheckedFaultOf([&] { md2d::StepCycle(s, *search, window); });
    return 0;
}
