// Cost of the integration step and the step cycle.
//
//   core_bench --benchmark_filter=AdvanceStep
//
// Systems: N = 100 or 500 particles at density 0.5 (L = 2N, sparse) or 25 (L = N/25, dense),
// dt = 0.005, V-MAX 1, as set up by INITIALIZE from program start.
#include "HeadlessWindow.h"
#include "Simulation.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

struct System {
    std::unique_ptr<md2d::SimulationState> state = std::make_unique<md2d::SimulationState>();
    md2d::HeadlessWindow window{*state};

    System(int particles, double density) {
        window.SetInputText(md2d::Input::Particles, std::to_string(particles));
        window.SetInputText(md2d::Input::Density, density == 0.5 ? "0.5" : "25");
        window.SetInputText(md2d::Input::TimeInterval, "0.005");
        md2d::Initialize(*state, window);
    }
};

// Args: particles, density (0: 0.5, 1: 25).
void BM_AdvanceStep(benchmark::State& bench) {
    System system(static_cast<int>(bench.range(0)), bench.range(1) == 0 ? 0.5 : 25.0);
    for (auto _ : bench)
        md2d::AdvanceStep(*system.state);
    bench.SetLabel(bench.range(1) == 0 ? "density 0.5" : "density 25");
}
BENCHMARK(BM_AdvanceStep)->ArgsProduct({{100, 500}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The plain all-pairs reference, for the ratio.
void BM_AdvanceStepAllPairs(benchmark::State& bench) {
    System system(static_cast<int>(bench.range(0)), bench.range(1) == 0 ? 0.5 : 25.0);
    for (auto _ : bench)
        md2d::AdvanceStepAllPairs(*system.state);
    bench.SetLabel(bench.range(1) == 0 ? "density 0.5" : "density 25");
}
BENCHMARK(BM_AdvanceStepAllPairs)->ArgsProduct({{100, 500}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_StepCycle(benchmark::State& bench) {
    System system(static_cast<int>(bench.range(0)), 0.5);
    for (auto _ : bench)
        md2d::StepCycle(*system.state, system.window);
}
BENCHMARK(BM_StepCycle)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
