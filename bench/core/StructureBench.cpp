// Cost of the structure's end-of-cycle measurement against the cycle it closes.
//
//   core_bench --benchmark_filter=StructureShare
//
// N = 500, dt 0.005, V-MAX 1, from the set-up, every accumulator on from the first cycle (no
// warm-up), in the four states of the structure's budget (number density N/L and packing
// fraction eta = N pi 1.5^2 / L^2 of the hard cores): sparse 0.5 (eta 0.0035), gas 3.0324
// (0.13), liquid 5.9471 (0.50), overpacked 25 (8.8). Each iteration is a cycle: 20 steps and
// MeasureStructure with the pair search beside the state, the latter timed alone. Counters:
// the structure's time per cycle (us), the whole iteration's (us) and the share (per cent),
// and g(r)'s list builds per cycle. The iteration lacks the rest of the cycle's measurement
// and the redraw (BM_StepCycleState has them), so the share is if anything overstated.
#include "HeadlessWindow.h"
#include "Simulation.h"
#include "fast/PairSearch.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

struct StructureState {
    const char* name;
    const char* density;
};
constexpr StructureState States[] = {{"sparse, density 0.5", "0.5"},
                                     {"gas, density 3.0324", "3.0324"},
                                     {"liquid, density 5.9471", "5.9471"},
                                     {"overpacked, density 25", "25"}};

void BM_StructureShare(benchmark::State& bench) {
    const StructureState& named = States[bench.range(0)];
    auto state = std::make_unique<md2d::SimulationState>();
    auto search = std::make_unique<md2d::PairSearch>();
    md2d::HeadlessWindow window;
    window.SetInputText(md2d::Input::Particles, "500");
    window.SetInputText(md2d::Input::Density, named.density);
    window.SetInputText(md2d::Input::TimeInterval, "0.005");
    window.SetInputText(md2d::Input::VMax, "1");
    state->Physics.WarmupOverride = 0;
    md2d::Initialize(*state, window);
    // Past the start, where the H table takes every cycle: 3072 cycles in, it takes every
    // eighth (the overpacked box, where H is a tiny share whatever it takes, starts sooner).
    const int warm = bench.range(0) == 3 ? 64 : 3 * md2d::HTheoremCapacity;
    for (int c = 0; c < warm; ++c)
        md2d::StepCycle(*state, *search, window);

    using Clock = std::chrono::steady_clock;
    Clock::duration structure{};
    const int buildsBefore = search->Structure.Builds;
    const auto start = Clock::now();
    for (auto _ : bench) {
        for (int step = 0; step < md2d::StepsPerCycle; ++step)
            md2d::AdvanceStep(*state, *search);
        ++state->Physics.Run.Cycles;
        const auto before = Clock::now();
        md2d::MeasureStructure(*state, search->Structure);
        structure += Clock::now() - before;
    }
    const double whole = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    const double part = std::chrono::duration<double, std::micro>(structure).count();
    const auto cycles = static_cast<double>(bench.iterations());
    bench.counters["structure_us"] = part / cycles;
    bench.counters["cycle_us"] = whole / cycles;
    bench.counters["share_pct"] = 100.0 * part / whole;
    bench.counters["builds/cycle"] = (search->Structure.Builds - buildsBefore) / cycles;
    bench.counters["cadence"] = md2d::StructureCadence(*state);
    bench.SetLabel(named.name);
}
BENCHMARK(BM_StructureShare)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
