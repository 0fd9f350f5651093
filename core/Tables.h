// The CSV tables that md2d-batch prints and the windows save: one writer, so that a table saved
// from the windows and the same table printed by md2d-batch for the same run are the same
// bytes. A header row, then one row per line; numbers as printf's %.17g (enough digits to read
// back to the same double) with a full stop as the decimal point; an undefined value (NaN, an
// overflow) is an empty field.
#pragma once

#include "Physics.h"
#include "Simulation.h"
#include "SimulationState.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace md2d {

enum class Table {
    Measurements,  // cycle,energy,volume,pressure,temperature and the three field texts
    Records,       // slot,temperature,pressure: the P-T record, slots 1..300
    Positions,     // k,x,y,vx,vy,ax,ay: every particle
    Physics,       // cycle and the cycle's physical measurement
    Summary,       // quantity,mean,error: the run's averages and the references
    Sweep,         // one physical record per swept run
    History,       // slot,energy: the energy history, slots 1..300
};

// Appends fields and rows to a text.
class CsvWriter {
public:
    explicit CsvWriter(std::string& out) : out_(out) {}
    CsvWriter& Number(double value);  // %.17g; empty when not finite
    CsvWriter& Integer(std::int64_t value);
    CsvWriter& Text(std::string_view text);  // as it is: the tables hold no commas or quotes
    void EndRow();

private:
    void Separate();
    std::string& out_;
    bool rowStarted_ = false;
};

void WriteHeader(CsvWriter& csv, Table table);

// One row of the per-cycle tables.
void WriteMeasurementRow(CsvWriter& csv, std::int64_t cycle, const Measurement& m);
void WritePhysicsRow(CsvWriter& csv, std::int64_t cycle, const Measurement& m);

// The rows of the tables that describe the state after the last cycle.
void WriteRecordsRows(CsvWriter& csv, const SimulationState& s);
void WritePositionsRows(CsvWriter& csv, const SimulationState& s);
void WriteSummaryRows(CsvWriter& csv, const RunSummary& summary);
void WriteSweepRows(CsvWriter& csv, const SimulationState& s);
void WriteHistoryRows(CsvWriter& csv, const SimulationState& s);

}  // namespace md2d
