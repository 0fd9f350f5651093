// The time step's series: one state run at dt, dt/2, ... dt/2^(K-1), each over the same time
// (N, 2N, ... cycles) from the same set-up, and the averages extrapolated to dt = 0 by a
// weighted least-squares line in dt. Collisions are found late, by an overlap that grows with
// dt, and Z falls with it; the series shows how far, and what Z is without it.
#pragma once

#include "Physics.h"
#include "Run.h"
#include "RunTexts.h"
#include "Tables.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace md2d {

// The most time steps a series runs: the last runs 2^(K-1) times the first's cycles.
inline constexpr int DtSeriesMostSteps = 8;

// One row of the series' table: a run at one time step, or the extrapolation to dt = 0 (no
// cycles, no overlap, no drift, the verdict "extrapolated").
struct DtSeriesRow {
    double Dt = 0.0;
    std::optional<std::int64_t> Cycles;
    Estimate Temperature, Pressure, Compressibility;
    double CollisionOverlap = NotAvailable;
    double EnergyDriftRelative = NotAvailable;
    std::string Verdict;
};

// The table's columns: dt,cycles,temperature,temperature_error,pressure,pressure_error,
// compressibility,compressibility_error,status (Z's),collision_overlap,energy_drift_relative,
// time_step_verdict.
std::vector<TableColumn> DtSeriesColumns();
std::vector<TableField> DtSeriesFields(const DtSeriesRow& row);

// The row of a run at time step dt after `cycles` cycles.
DtSeriesRow DtSeriesRowOf(double dt, std::int64_t cycles, const RunSummary& summary);

// The row at dt = 0: each average's line through the runs' rows, weighted by their errors, its
// status the last one of the runs' that is not "ok" (else "ok" when weighted, "not yet" when
// not).
DtSeriesRow ExtrapolatedRow(std::span<const DtSeriesRow> runs);

// Runs the series on `run` from the four texts (their TIME INTERVAL the first dt), `steps`
// time steps of `cycles` << k cycles each, and hands each row to `onRow` as it is had, the
// extrapolated row last. `onCycle` sees every cycle of every run (k, the run's number from 0,
// beside it) and may stop the series by returning false. A fault ends the series where it
// happens (the rows before it handed on), as a CommandFault; a TIME INTERVAL that is not a
// number is one before any run.
void RunDtSeries(Run& run, const RunInputs& inputs, int steps, std::int64_t cycles,
                 const std::function<void(const DtSeriesRow&)>& onRow,
                 const std::function<bool(int run, std::int64_t cycle)>& onCycle = {});

}  // namespace md2d
