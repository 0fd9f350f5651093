// The main window's step cycles per second as a user sees them: the window shown, RUN pressed,
// the real 1 ms step timer clicking ONE STEP until a fixed number of cycles has ended (the
// count is waited for, not a time). N = 500, dt 0.005, V-MAX 1, at four packing fractions
// eta = N pi 1.5^2 / L^2 of the hard cores (L = N / DENSITY):
//   near empty DENSITY 0.5 (eta 0.0035), gas 3.0324 (0.13), 4.6066 (0.3), liquid 5.9471 (0.5).
//
// Counters:
//   cycles/s    the window's rate over the timed cycles;
//   ceiling/s   what the step timer allows here: an empty 1 ms precise QTimer's ticks per
//               second on the same event loop (also the StepTimerCeiling benchmark);
//   of_ceiling  cycles/s / ceiling/s;
//   core_ms     one step cycle of the core alone (md2d::Run with a window of no pixels, the
//               same inputs), in milliseconds;
//   outside     the share of a tick's time spent outside the core's step cycle: drawing the
//               particle view, the output texts, the energy chart, the event loop and the
//               timer's wait: 1 - core_ms * cycles/s / 1000;
//   outside_ms  the same time in milliseconds a tick: 1000 / cycles/s - core_ms;
//   cpu_ms      the processor time the program's threads used a tick, in milliseconds: less
//               than 1000 / cycles/s by the time the event loop waited (for the timer, or
//               for the X server);
//   outside_cpu_ms  of that, what was not the core's: cpu_ms - core_ms.
//
// On Qt's offscreen platform unless DISPLAY names an X server (then on xcb, as the program
// runs), or QT_QPA_PLATFORM says otherwise. Under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./build/bench/ui/ui_rate_bench
#include "Application.h"
#include "Forms.h"
#include "OffscreenPlatform.h"
#include "Run.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

namespace {

// The processor time of all the process's threads so far, in seconds.
double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

constexpr int TimedCycles = 2000;
// Cycles run before the clock starts: the first drawing, the first chart, the caches warm.
constexpr int WarmupCycles = 100;

// Ticks per second of an empty 1 ms precise timer, over `ticks` ticks.
double TimerCeiling(int ticks) {
    QTimer timer;
    timer.setInterval(1);
    timer.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    int seen = 0;
    QElapsedTimer clock;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++seen == ticks) {
            timer.stop();
            loop.quit();
        }
    });
    clock.start();
    timer.start();
    loop.exec();
    return ticks / (clock.nsecsElapsed() * 1e-9);
}

double CachedCeiling() {
    static const double ceiling = TimerCeiling(TimedCycles);
    return ceiling;
}

void StepTimerCeiling(benchmark::State& bench) {
    double rate = 0;
    for (auto _ : bench) {
        rate = TimerCeiling(TimedCycles);
        bench.SetIterationTime(TimedCycles / rate);
    }
    bench.counters["ceiling/s"] = rate;
}
BENCHMARK(StepTimerCeiling)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

md2d::RunInputs Inputs(const std::string& density) {
    return {.Particles = "500", .Density = density, .TimeInterval = "0.005", .VMax = "1"};
}

// Milliseconds of one step cycle of the core alone, best of three runs of `cycles`.
double CoreCycleMilliseconds(const std::string& density, int cycles) {
    double best = 1e300;
    for (int repeat = 0; repeat < 3; ++repeat) {
        md2d::Run run;
        run.Start(Inputs(density));
        run.Step(WarmupCycles);
        const auto start = std::chrono::steady_clock::now();
        run.Step(cycles);
        const std::chrono::duration<double, std::milli> spent =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, spent.count() / cycles);
    }
    return best;
}

// The DENSITY texts of the four packing fractions, by the benchmark's argument.
const char* const Densities[] = {"0.5", "3.0324", "4.6066", "5.9471"};

void CycleRateThroughMainWindow(benchmark::State& bench) {
    const std::string density = Densities[bench.range(0)];
    auto state = std::make_unique<md2d::SimulationState>();
    md2d::ui::Forms forms(*state);
    md2d::ui::TForm1& form1 = forms.Main;
    form1.show();
    if (!QTest::qWaitForWindowExposed(&form1)) {
        bench.SkipWithError("the main window was never shown");
        return;
    }
    const md2d::RunInputs inputs = Inputs(density);
    const std::pair<const char*, const std::string*> texts[] = {{"Edit1", &inputs.Particles},
                                                                {"Edit2", &inputs.Density},
                                                                {"Edit3", &inputs.TimeInterval},
                                                                {"Edit4", &inputs.VMax}};
    for (const auto& [name, text] : texts)
        form1.findChild<QLineEdit*>(QString::fromLatin1(name))
            ->setText(QString::fromStdString(*text));
    form1.INTRODUCTION1Click();
    forms.ReadMe.Button1Click();  // OK: the read-me closed, as a user reads it first
    form1.findChild<QPushButton*>(QStringLiteral("Button1"))->click();  // INITIALIZE
    auto* run = form1.findChild<QPushButton*>(QStringLiteral("Button7"));

    // Cycles counted as the session ends them; the loop ends at the count (or at a fault,
    // which stops nothing by itself but would leave the count short: the timer is watched).
    QEventLoop loop;
    int ended = 0;
    int target = 0;
    QObject::connect(&forms.RunSession, &md2d::ui::Session::CycleEnded, &loop, [&] {
        if (++ended == target)
            loop.quit();
    });
    QObject::connect(&forms.RunSession, &md2d::ui::Session::FaultOccurred, &loop,
                     [&] { loop.quit(); });
    const auto runUntil = [&](int cycles) {
        target = ended + cycles;
        loop.exec();
        return ended == target;
    };

    double rate = 0;
    double processor = 0;
    for (auto _ : bench) {
        ended = 0;
        run->click();  // RUN
        QElapsedTimer clock;
        if (!runUntil(WarmupCycles)) {
            bench.SkipWithError("a fault ended the run");
            return;
        }
        clock.start();
        const double processorBefore = ProcessorSeconds();
        if (!runUntil(TimedCycles)) {
            bench.SkipWithError("a fault ended the run");
            return;
        }
        const double seconds = clock.nsecsElapsed() * 1e-9;
        processor = ProcessorSeconds() - processorBefore;
        run->click();  // STOP
        rate = TimedCycles / seconds;
        bench.SetIterationTime(seconds);
    }
    const double ceiling = CachedCeiling();
    const double coreMs = CoreCycleMilliseconds(density, TimedCycles / 4);
    bench.counters["cycles/s"] = rate;
    bench.counters["ceiling/s"] = ceiling;
    bench.counters["of_ceiling"] = rate / ceiling;
    bench.counters["core_ms"] = coreMs;
    bench.counters["outside"] = 1.0 - coreMs * rate / 1000.0;
    bench.counters["outside_ms"] = 1000.0 / rate - coreMs;
    bench.counters["cpu_ms"] = processor * 1000.0 / TimedCycles;
    bench.counters["outside_cpu_ms"] = processor * 1000.0 / TimedCycles - coreMs;
    bench.SetLabel("N=500 DENSITY=" + density + " L=" + std::to_string(state->BoxLength));
}
BENCHMARK(CycleRateThroughMainWindow)
    ->DenseRange(0, 3)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The program's own platform where there is a display, else the offscreen one.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        md2d::ui::test::UseOffscreenPlatform();
    QApplication application(argc, argv);
    md2d::ui::ConfigureApplication(application);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
