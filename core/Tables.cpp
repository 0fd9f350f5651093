#include "Tables.h"

#include "Conversions.h"
#include "Quantities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <type_traits>
#include <variant>

namespace md2d {

void CsvWriter::Separate() {
    if (rowStarted_)
        out_ += ',';
    rowStarted_ = true;
}

CsvWriter& CsvWriter::Number(double value) {
    Separate();
    if (std::isfinite(value)) {
        char text[32];
        const int length = std::snprintf(text, sizeof text, "%.17g", value);
        out_.append(text, static_cast<std::size_t>(length));
    }
    return *this;
}

CsvWriter& CsvWriter::Integer(std::int64_t value) {
    Separate();
    out_ += std::to_string(value);
    return *this;
}

CsvWriter& CsvWriter::Text(std::string_view text) {
    Separate();
    out_ += text;
    return *this;
}

void CsvWriter::EndRow() {
    out_ += '\n';
    rowStarted_ = false;
}

namespace {

using Field = TableField;

template <typename Value> constexpr FieldKind KindOf() {
    if constexpr (std::is_same_v<Value, std::int64_t>) {
        return FieldKind::Integer;
    } else if constexpr (std::is_same_v<Value, double>) {
        return FieldKind::Number;
    } else {
        static_assert(std::is_same_v<Value, std::string>, "a column holds int64, double or text");
        return FieldKind::Text;
    }
}

// A column: its name in the header, the kind of its values, and how a row's value is taken.
template <typename Row> struct Column {
    std::string_view name;
    FieldKind kind;
    Field (*value)(const Row&);
};

// A column from its name and a getter; the getter's return type gives the column's kind.
template <typename Row, typename Get> constexpr Column<Row> Col(std::string_view name, Get) {
    using Value = std::remove_cvref_t<std::invoke_result_t<Get, const Row&>>;
    return {name, KindOf<Value>(), [](const Row& row) -> Field { return Get{}(row); }};
}

// The rows the tables are made of.
struct CycleRow {
    std::int64_t cycle;
    const Measurement& m;
};
struct SlotRow {  // slot k of the state's arrays: a history slot or a particle
    std::int64_t k;
    const SimulationState& s;
};
struct SweepRow {
    std::int64_t slot;
    const PhysicalRecord& record;
};
struct SummaryRow {
    std::string_view quantity;
    Estimate value;
    std::string_view status;
};

// The texts the output fields show, with a full stop whatever the locale.
std::string FieldText(double value) { return std::string(FormatGeneral(value, 4, '.')); }

constexpr Column<CycleRow> MeasurementColumns[] = {
    Col<CycleRow>("cycle", [](const CycleRow& r) { return r.cycle; }),
    Col<CycleRow>("energy", [](const CycleRow& r) { return r.m.Energy; }),
    Col<CycleRow>("volume", [](const CycleRow& r) { return r.m.Volume; }),
    Col<CycleRow>("pressure", [](const CycleRow& r) { return r.m.Pressure; }),
    Col<CycleRow>("temperature", [](const CycleRow& r) { return r.m.Temperature; }),
    Col<CycleRow>("energy_text", [](const CycleRow& r) { return FieldText(r.m.Energy); }),
    Col<CycleRow>("pressure_text", [](const CycleRow& r) { return FieldText(r.m.Pressure); }),
    Col<CycleRow>("temperature_text", [](const CycleRow& r) { return FieldText(r.m.Temperature); }),
};

constexpr Column<CycleRow> PhysicsColumns[] = {
    Col<CycleRow>("cycle", [](const CycleRow& r) { return r.cycle; }),
    Col<CycleRow>("kinetic_energy", [](const CycleRow& r) { return r.m.Physics.KineticEnergy; }),
    Col<CycleRow>("virial_lj", [](const CycleRow& r) { return r.m.Physics.VirialLJ; }),
    Col<CycleRow>("virial_collisions",
                  [](const CycleRow& r) { return r.m.Physics.VirialCollisions; }),
    Col<CycleRow>("pressure", [](const CycleRow& r) { return r.m.Physics.Pressure; }),
    Col<CycleRow>("compressibility", [](const CycleRow& r) { return r.m.Physics.Compressibility; }),
    Col<CycleRow>("temperature", [](const CycleRow& r) { return r.m.Physics.Temperature; }),
    // The displayed pressure of the same cycle, beside the virial one.
    Col<CycleRow>("pressure_flux", [](const CycleRow& r) { return r.m.Pressure; }),
};

constexpr Column<SlotRow> RecordsColumns[] = {
    Col<SlotRow>("slot", [](const SlotRow& r) { return r.k; }),
    Col<SlotRow>("temperature", [](const SlotRow& r) { return r.s.PTTemperature[r.k]; }),
    Col<SlotRow>("pressure", [](const SlotRow& r) { return r.s.PTPressure[r.k]; }),
};

constexpr Column<SlotRow> PositionsColumns[] = {
    Col<SlotRow>("k", [](const SlotRow& r) { return r.k; }),
    Col<SlotRow>("x", [](const SlotRow& r) { return r.s.PosX[r.k]; }),
    Col<SlotRow>("y", [](const SlotRow& r) { return r.s.PosY[r.k]; }),
    Col<SlotRow>("vx", [](const SlotRow& r) { return r.s.VelX[r.k]; }),
    Col<SlotRow>("vy", [](const SlotRow& r) { return r.s.VelY[r.k]; }),
    Col<SlotRow>("ax", [](const SlotRow& r) { return r.s.AccX[r.k]; }),
    Col<SlotRow>("ay", [](const SlotRow& r) { return r.s.AccY[r.k]; }),
};

constexpr Column<SummaryRow> SummaryColumns[] = {
    Col<SummaryRow>("quantity", [](const SummaryRow& r) { return std::string(r.quantity); }),
    Col<SummaryRow>("mean", [](const SummaryRow& r) { return r.value.Mean; }),
    Col<SummaryRow>("error", [](const SummaryRow& r) { return r.value.Error; }),
    Col<SummaryRow>("status", [](const SummaryRow& r) { return std::string(r.status); }),
};

constexpr Column<SweepRow> SweepColumns[] = {
    Col<SweepRow>("slot", [](const SweepRow& r) { return r.slot; }),
    Col<SweepRow>("vmax", [](const SweepRow& r) { return r.record.VMax; }),
    Col<SweepRow>("temperature", [](const SweepRow& r) { return r.record.Temperature; }),
    Col<SweepRow>("temperature_error", [](const SweepRow& r) { return r.record.TemperatureError; }),
    Col<SweepRow>("pressure", [](const SweepRow& r) { return r.record.Pressure; }),
    Col<SweepRow>("pressure_error", [](const SweepRow& r) { return r.record.PressureError; }),
    Col<SweepRow>("compressibility", [](const SweepRow& r) { return r.record.Compressibility; }),
    Col<SweepRow>("compressibility_error",
                  [](const SweepRow& r) { return r.record.CompressibilityError; }),
    Col<SweepRow>("pressure_flux", [](const SweepRow& r) { return r.record.PressureFlux; }),
};

constexpr Column<SlotRow> HistoryColumns[] = {
    Col<SlotRow>("slot", [](const SlotRow& r) { return r.k; }),
    Col<SlotRow>("energy", [](const SlotRow& r) { return r.s.EnergyHistory[r.k]; }),
};

// The structure's curves: a point of a curve, or a kept H.
struct CurveRow {
    const CurvePoint& point;
};

constexpr Column<CurveRow> SpeedsColumns[] = {
    Col<CurveRow>("speed", [](const CurveRow& r) { return r.point.X; }),
    Col<CurveRow>("density", [](const CurveRow& r) { return r.point.Value; }),
    Col<CurveRow>("density_error", [](const CurveRow& r) { return r.point.Error; }),
    Col<CurveRow>("maxwell_boltzmann", [](const CurveRow& r) { return r.point.Reference; }),
};

constexpr Column<CurveRow> VelocitiesColumns[] = {
    Col<CurveRow>("velocity", [](const CurveRow& r) { return r.point.X; }),
    Col<CurveRow>("density", [](const CurveRow& r) { return r.point.Value; }),
    Col<CurveRow>("density_error", [](const CurveRow& r) { return r.point.Error; }),
    Col<CurveRow>("gaussian", [](const CurveRow& r) { return r.point.Reference; }),
};

constexpr Column<CurveRow> RdfColumns[] = {
    Col<CurveRow>("r", [](const CurveRow& r) { return r.point.X; }),
    Col<CurveRow>("g", [](const CurveRow& r) { return r.point.Value; }),
    Col<CurveRow>("g_error", [](const CurveRow& r) { return r.point.Error; }),
};

constexpr Column<CurveRow> MsdColumns[] = {
    Col<CurveRow>("time", [](const CurveRow& r) { return r.point.X; }),
    Col<CurveRow>("msd", [](const CurveRow& r) { return r.point.Value; }),
    Col<CurveRow>("msd_error", [](const CurveRow& r) { return r.point.Error; }),
};

constexpr Column<HPoint> HTheoremColumns[] = {
    Col<HPoint>("cycle", [](const HPoint& r) { return std::int64_t{r.Cycle}; }),
    Col<HPoint>("time", [](const HPoint& r) { return r.Time; }),
    Col<HPoint>("h", [](const HPoint& r) { return r.H; }),
};

// A summary row from its quantity: an average with its error and status ("ok", "not yet",
// "drifting", "not conserved"); a value without an error, "ok" when defined and "not yet"
// when not; or a value beside its own words (the time step's verdict, the box's note).
SummaryEntry EntryOf(const Quantity& quantity, const RunSummary& summary) {
    if (const auto* estimate = std::get_if<Estimate RunSummary::*>(&quantity.Summary)) {
        const Estimate& e = summary.**estimate;
        return {quantity.Key, e, StatusText(e.Status), SummaryKind::Average};
    }
    if (const auto* judged = std::get_if<Judged>(&quantity.Summary))
        return {quantity.Key,
                {summary.*judged->value, NotAvailable},
                judged->words(summary),
                SummaryKind::Judged};
    const double x = summary.*std::get<double RunSummary::*>(quantity.Summary);
    return {
        quantity.Key, {x, NotAvailable}, std::isfinite(x) ? "ok" : "not yet", SummaryKind::Value};
}

bool InSummary(const Quantity& quantity) {
    return !std::holds_alternative<std::monostate>(quantity.Summary);
}

// Calls `use` with the table's list of columns.
template <typename Use> decltype(auto) WithColumns(Table table, Use&& use) {
    using CycleColumns = std::span<const Column<CycleRow>>;
    using SlotColumns = std::span<const Column<SlotRow>>;
    using CurveColumns = std::span<const Column<CurveRow>>;
    switch (table) {
    case Table::Measurements:
        return use(CycleColumns(MeasurementColumns));
    case Table::Records:
        return use(SlotColumns(RecordsColumns));
    case Table::Positions:
        return use(SlotColumns(PositionsColumns));
    case Table::Physics:
        return use(CycleColumns(PhysicsColumns));
    case Table::Summary:
        return use(std::span<const Column<SummaryRow>>(SummaryColumns));
    case Table::Sweep:
        return use(std::span<const Column<SweepRow>>(SweepColumns));
    case Table::History:
        return use(SlotColumns(HistoryColumns));
    case Table::Speeds:
        return use(CurveColumns(SpeedsColumns));
    case Table::Velocities:
        return use(CurveColumns(VelocitiesColumns));
    case Table::Rdf:
        return use(CurveColumns(RdfColumns));
    case Table::Msd:
        return use(CurveColumns(MsdColumns));
    case Table::HTheorem:
        break;
    }
    return use(std::span<const Column<HPoint>>(HTheoremColumns));
}

template <typename Row>
std::vector<TableField> Fields(std::span<const Column<Row>> columns, const Row& row) {
    std::vector<TableField> fields;
    fields.reserve(columns.size());
    for (const Column<Row>& column : columns)
        fields.push_back(column.value(row));
    return fields;
}

// Calls `emit(columns, row)` for each row of a table that describes the state after the last
// cycle, in order; nothing for the tables with a row per cycle.
template <typename Emit> void ForEachFinalRow(Table table, const SimulationState& s, Emit&& emit) {
    const auto curve = [&](std::span<const Column<CurveRow>> columns,
                           const std::vector<CurvePoint>& points) {
        for (const CurvePoint& point : points)
            emit(columns, CurveRow{point});
    };
    switch (table) {
    case Table::Records:
        for (int k = 1; k <= HistorySlotsUsed; ++k)
            emit(std::span<const Column<SlotRow>>(RecordsColumns), SlotRow{k, s});
        break;
    case Table::Positions:
        for (int k = 1; k <= ParticlesInUse(s.ParticleCount); ++k)
            emit(std::span<const Column<SlotRow>>(PositionsColumns), SlotRow{k, s});
        break;
    case Table::Summary: {
        for (const SummaryEntry& entry : SummaryEntries(Summarize(s)))
            emit(std::span<const Column<SummaryRow>>(SummaryColumns),
                 SummaryRow{entry.Quantity, entry.Value, entry.Status});
        break;
    }
    case Table::Sweep:
        // Only the slots a swept run has been recorded in.
        for (int k = 1; k <= PhysicalRecordCapacity; ++k)
            if (s.Physics.Records[k].Written)
                emit(std::span<const Column<SweepRow>>(SweepColumns),
                     SweepRow{k, s.Physics.Records[k]});
        break;
    case Table::History:
        for (int k = 1; k <= HistorySlotsUsed; ++k)
            emit(std::span<const Column<SlotRow>>(HistoryColumns), SlotRow{k, s});
        break;
    case Table::Speeds:
        curve(SpeedsColumns, SpeedCurve(s));
        break;
    case Table::Velocities:
        curve(VelocitiesColumns, VelocityCurve(s));
        break;
    case Table::Rdf:
        curve(RdfColumns, RdfCurve(s));
        break;
    case Table::Msd:
        curve(MsdColumns, MsdCurve(s));
        break;
    case Table::HTheorem:
        for (const HPoint& point : HTheoremCurve(s))
            emit(std::span<const Column<HPoint>>(HTheoremColumns), point);
        break;
    case Table::Measurements:
    case Table::Physics:
        break;
    }
}

// The one writer of a row: each field as its type says, an integer as an integer, a double as
// %.17g (empty when not finite), a text as it is.
void WriteFields(CsvWriter& csv, std::span<const TableField> fields) {
    for (const TableField& field : fields) {
        if (const auto* integer = std::get_if<std::int64_t>(&field))
            csv.Integer(*integer);
        else if (const auto* number = std::get_if<double>(&field))
            csv.Number(*number);
        else
            csv.Text(std::get<std::string>(field));
    }
    csv.EndRow();
}

}  // namespace

std::string_view NameOf(Table table) {
    const auto* found = std::find_if(std::begin(TableNames), std::end(TableNames),
                                     [table](const auto& named) { return named.first == table; });
    return found == std::end(TableNames) ? std::string_view() : found->second;
}

std::optional<Table> TableNamed(std::string_view name) {
    for (const auto& [table, tableName] : TableNames)
        if (tableName == name)
            return table;
    return std::nullopt;
}

std::vector<TableColumn> Columns(Table table) {
    return WithColumns(table, [](auto columns) {
        std::vector<TableColumn> described;
        for (const auto& column : columns)
            described.push_back({column.name, column.kind});
        return described;
    });
}

std::vector<std::string_view> ColumnNames(Table table) {
    std::vector<std::string_view> names;
    for (const TableColumn& column : Columns(table))
        names.push_back(column.Name);
    return names;
}

std::vector<std::string_view> SummaryQuantityNames() {
    std::vector<std::string_view> names;
    for (const Quantity& quantity : Quantities())
        if (InSummary(quantity))
            names.push_back(quantity.Key);
    return names;
}

std::vector<SummaryEntry> SummaryEntries(const RunSummary& summary) {
    std::vector<SummaryEntry> entries;
    for (const Quantity& quantity : Quantities())
        if (InSummary(quantity))
            entries.push_back(EntryOf(quantity, summary));
    return entries;
}

void WriteHeader(CsvWriter& csv, Table table) {
    for (const std::string_view name : ColumnNames(table))
        csv.Text(name);
    csv.EndRow();
}

std::vector<TableField> CycleRowFields(Table table, std::int64_t cycle, const Measurement& m) {
    const CycleRow row{cycle, m};
    if (table == Table::Measurements)
        return Fields<CycleRow>(MeasurementColumns, row);
    if (table == Table::Physics)
        return Fields<CycleRow>(PhysicsColumns, row);
    return {};
}

void WriteCycleRow(CsvWriter& csv, Table table, std::int64_t cycle, const Measurement& m) {
    if (table == Table::Measurements || table == Table::Physics)
        WriteFields(csv, CycleRowFields(table, cycle, m));
}

void WriteSummaryRows(CsvWriter& csv, const RunSummary& summary) {
    for (const SummaryEntry& entry : SummaryEntries(summary))
        WriteFields(
            csv, Fields<SummaryRow>(SummaryColumns, {entry.Quantity, entry.Value, entry.Status}));
}

std::vector<std::vector<TableField>> FinalRows(Table table, const SimulationState& s) {
    std::vector<std::vector<TableField>> rows;
    ForEachFinalRow(
        table, s, [&rows](auto columns, const auto& row) { rows.push_back(Fields(columns, row)); });
    return rows;
}

void WriteFinalRows(CsvWriter& csv, Table table, const SimulationState& s) {
    ForEachFinalRow(table, s, [&csv](auto columns, const auto& row) {
        WriteFields(csv, Fields(columns, row));
    });
}

}  // namespace md2d
