// Cost of the integration step and the step cycle.
//
//   core_bench --benchmark_filter=AdvanceStep
//
// Systems: N = 100 or 500 particles at density 0.5 (L = 2N, sparse) or 25 (L = N/25, dense),
// dt = 0.005, V-MAX 1, as set up by INITIALIZE from program start.
//
// BM_AdvanceStepState steps N = 500 at five states (density N/L and packing fraction
// eta = N pi 1.5^2 / L^2 of the hard cores):
//   near empty 0.5 (eta 0.004), gas 3 (0.13), eta 0.3: 4.6066, liquid 5.9471 (0.50),
//   overpacked 25 (8.8);
// bench/compare-lammps.sh times whole md2d-batch runs against LAMMPS at four of them (its gas
// at 3.0324, eta 0.130);
// BM_NeighbourList sweeps packing fraction and V-MAX over the sparse boxes to show what the
// neighbour list costs with its rebuilds. Both report the list builds per step and the skin
// of the list at the end.
#include "HeadlessWindow.h"
#include "Simulation.h"
#include "fast/PairSearch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

namespace {

std::string Text(double value) {
    std::string text = std::to_string(value);
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text;
}

struct System {
    std::unique_ptr<md2d::SimulationState> state = std::make_unique<md2d::SimulationState>();
    std::unique_ptr<md2d::PairSearch> search = std::make_unique<md2d::PairSearch>();
    md2d::HeadlessWindow window;

    System(int particles, const std::string& density, const std::string& vmax = "1") {
        window.SetInputText(md2d::Input::Particles, std::to_string(particles));
        window.SetInputText(md2d::Input::Density, density);
        window.SetInputText(md2d::Input::TimeInterval, "0.005");
        window.SetInputText(md2d::Input::VMax, vmax);
        md2d::Initialize(*state, window);
    }
};

// Steps with the list builds they caused, per step, as a counter.
template <typename Step> void TimeSteps(benchmark::State& bench, System& system, Step step) {
    const int buildsBefore = system.search->Builds;
    for (auto _ : bench)
        step(*system.state, *system.search);
    bench.counters["builds/step"] = benchmark::Counter(system.search->Builds - buildsBefore,
                                                       benchmark::Counter::kAvgIterations);
    bench.counters["skin"] = system.search->ListSkin;
}

// Args: particles, density (0: 0.5, 1: 25).
void BM_AdvanceStep(benchmark::State& bench) {
    System system(static_cast<int>(bench.range(0)), bench.range(1) == 0 ? "0.5" : "25");
    for (auto _ : bench)
        md2d::AdvanceStep(*system.state, *system.search);
    bench.SetLabel(bench.range(1) == 0 ? "density 0.5" : "density 25");
}
BENCHMARK(BM_AdvanceStep)->ArgsProduct({{100, 500}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The plain all-pairs reference, for the ratio.
void BM_AdvanceStepAllPairs(benchmark::State& bench) {
    System system(static_cast<int>(bench.range(0)), bench.range(1) == 0 ? "0.5" : "25");
    for (auto _ : bench)
        md2d::AdvanceStepAllPairs(*system.state);
    bench.SetLabel(bench.range(1) == 0 ? "density 0.5" : "density 25");
}
BENCHMARK(BM_AdvanceStepAllPairs)->ArgsProduct({{100, 500}, {0, 1}})->Unit(benchmark::kMicrosecond);

// N = 500, dt 0.005, V-MAX 1, from the set-up's positions. Arg: the state.
struct NamedState {
    const char* name;
    const char* density;
};
constexpr NamedState States[] = {{"near empty, density 0.5", "0.5"},
                                 {"gas, density 3", "3"},
                                 {"eta 0.3, density 4.6066", "4.6066"},
                                 {"liquid, density 5.9471", "5.9471"},
                                 {"overpacked, density 25", "25"}};

void BM_AdvanceStepState(benchmark::State& bench) {
    const NamedState& named = States[bench.range(0)];
    System system(500, named.density);
    TimeSteps(bench, system, md2d::AdvanceStep);
    bench.SetLabel(named.name);
}
BENCHMARK(BM_AdvanceStepState)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// N = 500, dt 0.005. Args: packing fraction in thousandths, V-MAX in tenths.
void BM_NeighbourList(benchmark::State& bench) {
    const double eta = bench.range(0) / 1000.0;
    const double vmax = bench.range(1) / 10.0;
    // eta = N pi 1.5^2 / L^2 and density = N / L.
    const double L = std::sqrt(500 * std::numbers::pi * 2.25 / eta);
    System system(500, Text(500 / L), Text(vmax));
    TimeSteps(bench, system, md2d::AdvanceStep);
    bench.SetLabel("eta " + Text(eta) + ", V-MAX " + Text(vmax));
}
BENCHMARK(BM_NeighbourList)
    ->ArgsProduct({{10, 100, 300, 600}, {3, 10, 30, 100}})
    ->Unit(benchmark::kMicrosecond);

void BM_StepCycle(benchmark::State& bench) {
    System system(static_cast<int>(bench.range(0)), "0.5");
    for (auto _ : bench)
        md2d::StepCycle(*system.state, *system.search, system.window);
}
BENCHMARK(BM_StepCycle)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

// A whole cycle (20 steps, the measurement, the redraw) at N = 500 in the five states.
void BM_StepCycleState(benchmark::State& bench) {
    const NamedState& named = States[bench.range(0)];
    System system(500, named.density);
    for (auto _ : bench)
        md2d::StepCycle(*system.state, *system.search, system.window);
    bench.SetLabel(named.name);
}
BENCHMARK(BM_StepCycleState)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The same cycles with every accumulator of the structure on every cycle (no warm-up), for
// the cost of the structure beside BM_StepCycleState.
void BM_StepCycleStateMeasured(benchmark::State& bench) {
    const NamedState& named = States[bench.range(0)];
    System system(500, named.density);
    system.state->Physics.WarmupOverride = 0;
    md2d::Initialize(*system.state, system.window);
    for (auto _ : bench)
        md2d::StepCycle(*system.state, *system.search, system.window);
    bench.SetLabel(named.name);
}
BENCHMARK(BM_StepCycleStateMeasured)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The structure's end-of-cycle measurement alone, after 50 cycles of the state.
void BM_MeasureStructure(benchmark::State& bench) {
    const NamedState& named = States[bench.range(0)];
    System system(500, named.density);
    system.state->Physics.WarmupOverride = 0;
    md2d::Initialize(*system.state, system.window);
    for (int c = 0; c < 50; ++c)
        md2d::StepCycle(*system.state, *system.search, system.window);
    for (auto _ : bench) {
        ++system.state->Physics.Run.Cycles;
        md2d::MeasureStructure(*system.state);
    }
    bench.SetLabel(named.name);
}
BENCHMARK(BM_MeasureStructure)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
