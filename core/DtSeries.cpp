/*
 * Repeats one set-up at successively halved time steps and estimates each average at a time step
 * of zero. RunDtSeries restarts the caller's Run for each step size, condenses the finished state
 * into a row, hands that row on at once and also keeps it. The kept rows then go through
 * ExtrapolatedRow, which fits each average separately. The column and field lists are parallel: an
 * entry added to one needs its counterpart at the same position in the other.
 */
#include "DtSeries.h"

#include "Simulation.h"

#include <cmath>
#include <cstdio>

namespace md2d {

namespace {

// Each of the three averages, extrapolated with its status.
Estimate Extrapolated(std::span<const DtSeriesRow> runs, Estimate DtSeriesRow::*average) {
    std::vector<double> dts, means, errors;
    for (const DtSeriesRow& run : runs) {
        dts.push_back(run.Dt);
        means.push_back((run.*average).Mean);
        errors.push_back((run.*average).Error);
    }
    const LineAtZero line = ExtrapolateToZero(dts, means, errors);
    // Without a finite intercept the result is a default Estimate, and the runs' own statuses are
    // not consulted.
    if (!std::isfinite(line.Value))
        return {};
    Estimate zero{line.Value, line.Error};
    // A finite error marks a weighted fit; otherwise Status keeps its default. The loop below must
    // come after this, so that a run's status other than Ok replaces the Ok set here.
    if (std::isfinite(line.Error))
        zero.Status = EstimateStatus::Ok;
    for (const DtSeriesRow& run : runs)
        if ((run.*average).Status != EstimateStatus::Ok)
            zero.Status = (run.*average).Status;
    return zero;
}

}  // namespace

std::vector<TableColumn> DtSeriesColumns() {
    using enum FieldKind;
    return {{"dt", Number},
            {"cycles", Number},  // none (NaN) for the extrapolation
            {"temperature", Number},
            {"temperature_error", Number},
            {"pressure", Number},
            {"pressure_error", Number},
            {"compressibility", Number},
            {"compressibility_error", Number},
            {"status", Text},
            {"collision_overlap", Number},
            {"energy_drift_relative", Number},
            {"time_step_verdict", Text}};
}

std::vector<TableField> DtSeriesFields(const DtSeriesRow& row) {
    // The extrapolated row has no cycles: NaN, an empty field. (A count below 2^53 is written
    // as the same digits either way.)
    const double cycles = row.Cycles ? static_cast<double>(*row.Cycles) : NotAvailable;
    return {row.Dt,
            cycles,
            row.Temperature.Mean,
            row.Temperature.Error,
            row.Pressure.Mean,
            row.Pressure.Error,
            row.Compressibility.Mean,
            row.Compressibility.Error,
            std::string(StatusText(row.Compressibility.Status)),
            row.CollisionOverlap,
            row.EnergyDriftRelative,
            row.Verdict};
}

DtSeriesRow DtSeriesRowOf(double dt, std::int64_t cycles, const RunSummary& summary) {
    return {.Dt = dt,
            .Cycles = cycles,
            .Temperature = summary.Temperature,
            .Pressure = summary.Pressure,
            .Compressibility = summary.Compressibility,
            .CollisionOverlap = summary.CollisionOverlap,
            .EnergyDriftRelative = summary.EnergyDriftRelative,
            .Verdict = VerdictText(summary.Verdict)};
}

DtSeriesRow ExtrapolatedRow(std::span<const DtSeriesRow> runs) {
    // The overlap and drift are not set, so they keep their NotAvailable defaults.
    return {.Dt = 0.0,
            .Cycles = std::nullopt,
            .Temperature = Extrapolated(runs, &DtSeriesRow::Temperature),
            .Pressure = Extrapolated(runs, &DtSeriesRow::Pressure),
            .Compressibility = Extrapolated(runs, &DtSeriesRow::Compressibility),
            .Verdict = "extrapolated"};
}

void RunDtSeries(Run& run, const RunInputs& inputs, int steps, std::int64_t cycles,
                 const std::function<void(const DtSeriesRow&)>& onRow,
                 const std::function<bool(int run, std::int64_t cycle)>& onCycle) {
    const double dt = RealFromText(inputs.TimeInterval, run.Texts().DecimalSeparator);
    std::vector<DtSeriesRow> rows;
    for (int k = 0; k < steps; ++k) {
        const double stepDt = std::ldexp(dt, -k);  // halving is exact
        // Keeps the simulated time equal: dt 0.005 with 100 cycles becomes 0.00125 with 400 at k =
        // 2. At k = 7 the factor is 128, and the product must still fit 64 bits.
        const std::int64_t stepCycles = cycles << k;
        char dtText[32];
        // Seventeen significant digits distinguish any two doubles, so the text loses nothing of
        // stepDt.
        std::snprintf(dtText, sizeof dtText, "%.17g", stepDt);
        RunInputs stepInputs = inputs;
        stepInputs.TimeInterval = dtText;
        run.Start(stepInputs);
        bool stopped = false;
        run.Step(stepCycles, [&](std::int64_t cycle, const Measurement&) {
            // An empty onCycle never stops the run. The flag outlives the callback so the code
            // after Step can tell an interrupted run from a complete one.
            stopped = onCycle && !onCycle(k, cycle);
            return !stopped;
        });
        // A stopped run yields no row, and the extrapolation is skipped too.
        if (stopped)
            return;
        rows.push_back(DtSeriesRowOf(stepDt, stepCycles, Summarize(run.State())));
        onRow(rows.back());
    }
    onRow(ExtrapolatedRow(rows));
}

}  // namespace md2d
