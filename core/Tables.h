// The CSV tables that md2d-batch prints and the windows save: one writer, so that a table saved
// from the windows and the same table printed by md2d-batch for the same run are the same
// bytes. A header row, then one row per line; numbers as printf's %.17g (enough digits to read
// back to the same double) with a full stop as the decimal point; an undefined value (NaN, an
// overflow) is an empty field.
//
// Each table is one list of columns in Tables.cpp, a column's name beside how its value is
// taken (the kind of value follows from that); the header, the rows and the typed rows that
// other front ends read are all made from that list.
#pragma once

#include "Physics.h"
#include "Simulation.h"
#include "SimulationState.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace md2d {

enum class Table {
    Measurements,   // the displayed measurements, one row per cycle
    Records,        // the P-T record, slots 1..300
    Positions,      // every particle
    Physics,        // the physical measurement, one row per cycle
    Summary,        // the run's averages and the references, one row per quantity
    Sweep,          // one physical record per swept run
    History,        // the energy history, slots 1..300
    Speeds,         // the speed distribution against Maxwell-Boltzmann, one row per bin
    Velocities,     // one velocity component's distribution against the Gaussian
    Rdf,            // g(r), one row per bin
    Msd,            // the mean-square displacement, one row per lag
    HTheorem,       // Boltzmann's H since the set-up, one row per kept cycle
    Diffusion,      // D(t), the mean-square displacement's local slope, one row per time scale
    Interventions,  // the velocities scaled or reversed since the set-up, one row each
    Reversal,       // the distance from the mirror time after a reversal, one row per cycle
};

// Every table once, in the order md2d-batch's help lists them: its name (as --table, Python
// and the page take it and the windows' file names carry it), what its rows are, and whether
// it has a row per cycle (kept in a run's cycle log) or describes the run after its last cycle.
struct TableInfo {
    Table Id;
    std::string_view Name;
    std::string_view Title;  // what a menu calls it
    std::string_view Rows;
    bool PerCycle;
};
std::span<const TableInfo> TableList();
const TableInfo& InfoOf(Table table);

// What the table's rows are, for a help text: TableInfo::Rows, and for the summary its
// quantities' keys with their units.
std::string RowsText(Table table);

std::string_view NameOf(Table table);
std::optional<Table> TableNamed(std::string_view name);  // none for any other text

// A field of a row as the program holds it, before it is written as text; a NaN or an
// infinity is an undefined value.
using TableField = std::variant<std::int64_t, double, std::string>;
enum class FieldKind { Integer, Number, Text };  // TableField's alternatives, in order

struct TableColumn {
    std::string_view Name;
    FieldKind Kind;  // every row's field in this column holds this alternative
};

// The table's columns, in order, and their names alone (the header).
std::vector<TableColumn> Columns(Table table);
std::vector<std::string_view> ColumnNames(Table table);

// The summary's rows, in order: the first field of each.
std::vector<std::string_view> SummaryQuantityNames();

// A row of the summary: a run average with its error, a value without one (Value.Error NaN),
// or a value judged in words (the time step's verdict, the box's note); and the words of its
// status column.
enum class SummaryKind { Average, Value, Judged };
struct SummaryEntry {
    std::string_view Quantity;
    Estimate Value;
    std::string_view Status;
    SummaryKind Kind;
};
std::vector<SummaryEntry> SummaryEntries(const RunSummary& summary);

// The fields of a row of a table with a row per cycle (measurements, physics); none for the
// others.
std::vector<TableField> CycleRowFields(Table table, std::int64_t cycle, const Measurement& m);

// The rows of a table that describes the state after the last cycle, as WriteFinalRows writes
// them; none for the tables with a row per cycle.
std::vector<std::vector<TableField>> FinalRows(Table table, const SimulationState& s);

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

// One row of typed fields, as every table writes them: an integer as an integer, a double as
// %.17g (empty when not finite), a text as it is.
void WriteRow(CsvWriter& csv, std::span<const TableField> fields);

// One row of a table with a row per cycle (measurements, physics); nothing for the others.
void WriteCycleRow(CsvWriter& csv, Table table, std::int64_t cycle, const Measurement& m);

// The rows of a table that describes the state after the last cycle (records, positions,
// summary, sweep, history and the structure's curves); nothing for the tables with a row per
// cycle.
void WriteFinalRows(CsvWriter& csv, Table table, const SimulationState& s);

// The summary's rows for a summary already taken.
void WriteSummaryRows(CsvWriter& csv, const RunSummary& summary);

}  // namespace md2d
