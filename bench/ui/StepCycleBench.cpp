// One step cycle through the main window, as each tick of the step timer runs it: 20
// integration steps, the particle view redrawn, the four output texts written (and every 26th
// cycle the energy chart rebuilt). Start texts but for the particle count, so L = N / 0.5.
//
// Also the two ways of rebuilding a 300-point scatter series, which is why the charts use one
// replace() per rebuild.
#include "Application.h"
#include "Forms.h"
#include "OffscreenPlatform.h"
#include "ScatterChart.h"

#include <QApplication>
#include <QLineEdit>
#include <QScatterSeries>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

void StepCycleThroughMainWindow(benchmark::State& bench) {
    auto state = std::make_unique<md2d::SimulationState>();
    md2d::ui::Forms forms(*state);
    md2d::ui::TForm1& form1 = forms.Main;
    form1.show();
    form1.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QString::number(bench.range(0)));
    form1.INTRODUCTION1Click();
    form1.Button1Click();  // INITIALIZE

    for (auto _ : bench)
        form1.Button4Click();  // what each tick of the step timer runs
    // A fault would have opened an error box and stopped the benchmark there: every cycle ran
    // through.
    bench.SetLabel("N=" + std::to_string(state->ParticleCount) +
                   " L=" + std::to_string(static_cast<int>(state->BoxLength)));
}
BENCHMARK(StepCycleThroughMainWindow)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

// One refresh of the measurements window, which its timer runs four times a second while it is
// shown: the run's summary (block-averaged errors, the second virial coefficient's quadrature)
// and the table's texts. Against a step cycle of a few milliseconds, its share of the step
// timer's time is this cost times 4 per second.
void MeasurementsWindowRefresh(benchmark::State& bench) {
    auto state = std::make_unique<md2d::SimulationState>();
    md2d::ui::Forms forms(*state);
    forms.Main.show();
    forms.Main.findChild<QLineEdit*>(QStringLiteral("Edit1"))
        ->setText(QString::number(bench.range(0)));
    forms.Main.INTRODUCTION1Click();
    forms.Main.Button1Click();
    for (int cycle = 0; cycle < 200; ++cycle)  // past the warm-up, errors available
        forms.Main.Button4Click();
    forms.Measurements.show();

    for (auto _ : bench)
        forms.Measurements.Refresh();
}
BENCHMARK(MeasurementsWindowRefresh)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

QList<QPointF> EnergyPoints() {
    QList<QPointF> points;
    for (int i = 1; i <= 300; ++i)
        points.append(QPointF(i, 40.0 + (i % 7)));
    return points;
}

void RebuildSeriesWithReplace(benchmark::State& bench) {
    md2d::ui::ScatterChartView chart(nullptr, {QStringLiteral("Total Energy"), 11, Qt::black,
                                               md2d::ui::Bevel::Lowered, 4, Qt::cyan,
                                               std::pair{0.0, 100.0}});
    const QList<QPointF> points = EnergyPoints();
    for (auto _ : bench)
        chart.Series()->replace(points);
}
BENCHMARK(RebuildSeriesWithReplace)->Unit(benchmark::kMicrosecond);

void RebuildSeriesWithClearAndAppend(benchmark::State& bench) {
    md2d::ui::ScatterChartView chart(nullptr, {QStringLiteral("Total Energy"), 11, Qt::black,
                                               md2d::ui::Bevel::Lowered, 4, Qt::cyan,
                                               std::pair{0.0, 100.0}});
    const QList<QPointF> points = EnergyPoints();
    for (auto _ : bench) {
        chart.Series()->clear();
        for (const QPointF& point : points)
            chart.Series()->append(point);
    }
}
BENCHMARK(RebuildSeriesWithClearAndAppend)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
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
