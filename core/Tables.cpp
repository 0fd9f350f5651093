#include "Tables.h"

#include "Conversions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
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

// One field of a row, written as its type says: an integer as an integer, a double as %.17g
// (empty when not finite), a text as it is.
using Field = std::variant<std::int64_t, double, std::string>;

// A column: its name in the header, and how a row's value is taken.
template <typename Row> struct Column {
    std::string_view name;
    Field (*value)(const Row&);
};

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
};

// The texts the output fields show, with a full stop whatever the locale.
std::string FieldText(double value) { return std::string(FormatGeneral(value, 4, '.')); }

constexpr Column<CycleRow> MeasurementColumns[] = {
    {"cycle", [](const CycleRow& r) -> Field { return r.cycle; }},
    {"energy", [](const CycleRow& r) -> Field { return r.m.Energy; }},
    {"volume", [](const CycleRow& r) -> Field { return r.m.Volume; }},
    {"pressure", [](const CycleRow& r) -> Field { return r.m.Pressure; }},
    {"temperature", [](const CycleRow& r) -> Field { return r.m.Temperature; }},
    {"energy_text", [](const CycleRow& r) -> Field { return FieldText(r.m.Energy); }},
    {"pressure_text", [](const CycleRow& r) -> Field { return FieldText(r.m.Pressure); }},
    {"temperature_text", [](const CycleRow& r) -> Field { return FieldText(r.m.Temperature); }},
};

constexpr Column<CycleRow> PhysicsColumns[] = {
    {"cycle", [](const CycleRow& r) -> Field { return r.cycle; }},
    {"kinetic_energy", [](const CycleRow& r) -> Field { return r.m.Physics.KineticEnergy; }},
    {"virial_lj", [](const CycleRow& r) -> Field { return r.m.Physics.VirialLJ; }},
    {"virial_collisions", [](const CycleRow& r) -> Field { return r.m.Physics.VirialCollisions; }},
    {"pressure", [](const CycleRow& r) -> Field { return r.m.Physics.Pressure; }},
    {"compressibility", [](const CycleRow& r) -> Field { return r.m.Physics.Compressibility; }},
    {"temperature", [](const CycleRow& r) -> Field { return r.m.Physics.Temperature; }},
    // The displayed pressure of the same cycle, beside the virial one.
    {"pressure_flux", [](const CycleRow& r) -> Field { return r.m.Pressure; }},
};

constexpr Column<SlotRow> RecordsColumns[] = {
    {"slot", [](const SlotRow& r) -> Field { return r.k; }},
    {"temperature", [](const SlotRow& r) -> Field { return r.s.PTTemperature[r.k]; }},
    {"pressure", [](const SlotRow& r) -> Field { return r.s.PTPressure[r.k]; }},
};

constexpr Column<SlotRow> PositionsColumns[] = {
    {"k", [](const SlotRow& r) -> Field { return r.k; }},
    {"x", [](const SlotRow& r) -> Field { return r.s.PosX[r.k]; }},
    {"y", [](const SlotRow& r) -> Field { return r.s.PosY[r.k]; }},
    {"vx", [](const SlotRow& r) -> Field { return r.s.VelX[r.k]; }},
    {"vy", [](const SlotRow& r) -> Field { return r.s.VelY[r.k]; }},
    {"ax", [](const SlotRow& r) -> Field { return r.s.AccX[r.k]; }},
    {"ay", [](const SlotRow& r) -> Field { return r.s.AccY[r.k]; }},
};

constexpr Column<SummaryRow> SummaryColumns[] = {
    {"quantity", [](const SummaryRow& r) -> Field { return std::string(r.quantity); }},
    {"mean", [](const SummaryRow& r) -> Field { return r.value.Mean; }},
    {"error", [](const SummaryRow& r) -> Field { return r.value.Error; }},
};

constexpr Column<SweepRow> SweepColumns[] = {
    {"slot", [](const SweepRow& r) -> Field { return r.slot; }},
    {"vmax", [](const SweepRow& r) -> Field { return r.record.VMax; }},
    {"temperature", [](const SweepRow& r) -> Field { return r.record.Temperature; }},
    {"temperature_error", [](const SweepRow& r) -> Field { return r.record.TemperatureError; }},
    {"pressure", [](const SweepRow& r) -> Field { return r.record.Pressure; }},
    {"pressure_error", [](const SweepRow& r) -> Field { return r.record.PressureError; }},
    {"compressibility", [](const SweepRow& r) -> Field { return r.record.Compressibility; }},
    {"compressibility_error",
     [](const SweepRow& r) -> Field { return r.record.CompressibilityError; }},
    {"pressure_flux", [](const SweepRow& r) -> Field { return r.record.PressureFlux; }},
};

constexpr Column<SlotRow> HistoryColumns[] = {
    {"slot", [](const SlotRow& r) -> Field { return r.k; }},
    {"energy", [](const SlotRow& r) -> Field { return r.s.EnergyHistory[r.k]; }},
};

// The structure's curves: a point of a curve, or a kept H.
struct CurveRow {
    const CurvePoint& point;
};

constexpr Column<CurveRow> SpeedsColumns[] = {
    {"speed", [](const CurveRow& r) -> Field { return r.point.X; }},
    {"density", [](const CurveRow& r) -> Field { return r.point.Value; }},
    {"density_error", [](const CurveRow& r) -> Field { return r.point.Error; }},
    {"maxwell_boltzmann", [](const CurveRow& r) -> Field { return r.point.Reference; }},
};

constexpr Column<CurveRow> VelocitiesColumns[] = {
    {"velocity", [](const CurveRow& r) -> Field { return r.point.X; }},
    {"density", [](const CurveRow& r) -> Field { return r.point.Value; }},
    {"density_error", [](const CurveRow& r) -> Field { return r.point.Error; }},
    {"gaussian", [](const CurveRow& r) -> Field { return r.point.Reference; }},
};

constexpr Column<CurveRow> RdfColumns[] = {
    {"r", [](const CurveRow& r) -> Field { return r.point.X; }},
    {"g", [](const CurveRow& r) -> Field { return r.point.Value; }},
    {"g_error", [](const CurveRow& r) -> Field { return r.point.Error; }},
};

constexpr Column<CurveRow> MsdColumns[] = {
    {"time", [](const CurveRow& r) -> Field { return r.point.X; }},
    {"msd", [](const CurveRow& r) -> Field { return r.point.Value; }},
    {"msd_error", [](const CurveRow& r) -> Field { return r.point.Error; }},
};

constexpr Column<HPoint> HTheoremColumns[] = {
    {"cycle", [](const HPoint& r) -> Field { return std::int64_t{r.Cycle}; }},
    {"time", [](const HPoint& r) -> Field { return r.Time; }},
    {"h", [](const HPoint& r) -> Field { return r.H; }},
};

// The summary's rows: the run's averages with their errors, then the values without one.
struct Quantity {
    std::string_view name;
    std::variant<Estimate RunSummary::*, double RunSummary::*> value;

    Estimate Of(const RunSummary& summary) const {
        if (const auto* estimate = std::get_if<Estimate RunSummary::*>(&value))
            return summary.**estimate;
        return {summary.*std::get<double RunSummary::*>(value), NotAvailable};
    }
};

constexpr Quantity SummaryQuantities[] = {
    {"temperature", &RunSummary::Temperature},
    {"pressure", &RunSummary::Pressure},
    {"compressibility", &RunSummary::Compressibility},
    {"pressure_flux", &RunSummary::PressureFlux},
    {"energy", &RunSummary::Energy},
    {"energy_drift", &RunSummary::EnergyDrift},
    {"packing_fraction", &RunSummary::PackingFraction},
    {"number_density", &RunSummary::NumberDensity},
    {"compressibility_hard_disc", &RunSummary::CompressibilityHardDisc},
    {"pressure_ideal", &RunSummary::PressureIdeal},
    {"pressure_low_density", &RunSummary::PressureLowDensity},
    {"pressure_rdf", &RunSummary::PressureRdf},
    {"compressibility_rdf", &RunSummary::CompressibilityRdf},
    {"contact_value", &RunSummary::ContactValue},
    {"diffusion", &RunSummary::Diffusion},
    {"diffusion_enskog", &RunSummary::DiffusionEnskog},
    {"maxwell_boltzmann_chi2", &RunSummary::MaxwellBoltzmannChi2},
};

template <typename Row> std::vector<std::string_view> Names(std::span<const Column<Row>> columns) {
    std::vector<std::string_view> names;
    for (const Column<Row>& column : columns)
        names.push_back(column.name);
    return names;
}

// The one writer of a row: each column's value in the column's order.
template <typename Row>
void WriteRow(CsvWriter& csv, std::span<const Column<Row>> columns, const Row& row) {
    for (const Column<Row>& column : columns) {
        const Field field = column.value(row);
        if (const auto* integer = std::get_if<std::int64_t>(&field))
            csv.Integer(*integer);
        else if (const auto* number = std::get_if<double>(&field))
            csv.Number(*number);
        else
            csv.Text(std::get<std::string>(field));
    }
    csv.EndRow();
}

void WriteCurve(CsvWriter& csv, std::span<const Column<CurveRow>> columns,
                const std::vector<CurvePoint>& curve) {
    for (const CurvePoint& point : curve)
        WriteRow<CurveRow>(csv, columns, {point});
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

std::vector<std::string_view> ColumnNames(Table table) {
    switch (table) {
    case Table::Measurements:
        return Names<CycleRow>(MeasurementColumns);
    case Table::Records:
        return Names<SlotRow>(RecordsColumns);
    case Table::Positions:
        return Names<SlotRow>(PositionsColumns);
    case Table::Physics:
        return Names<CycleRow>(PhysicsColumns);
    case Table::Summary:
        return Names<SummaryRow>(SummaryColumns);
    case Table::Sweep:
        return Names<SweepRow>(SweepColumns);
    case Table::History:
        return Names<SlotRow>(HistoryColumns);
    case Table::Speeds:
        return Names<CurveRow>(SpeedsColumns);
    case Table::Velocities:
        return Names<CurveRow>(VelocitiesColumns);
    case Table::Rdf:
        return Names<CurveRow>(RdfColumns);
    case Table::Msd:
        return Names<CurveRow>(MsdColumns);
    case Table::HTheorem:
        return Names<HPoint>(HTheoremColumns);
    }
    return {};
}

std::vector<std::string_view> SummaryQuantityNames() {
    std::vector<std::string_view> names;
    for (const Quantity& quantity : SummaryQuantities)
        names.push_back(quantity.name);
    return names;
}

void WriteHeader(CsvWriter& csv, Table table) {
    for (const std::string_view name : ColumnNames(table))
        csv.Text(name);
    csv.EndRow();
}

void WriteCycleRow(CsvWriter& csv, Table table, std::int64_t cycle, const Measurement& m) {
    const CycleRow row{cycle, m};
    if (table == Table::Measurements)
        WriteRow<CycleRow>(csv, MeasurementColumns, row);
    else if (table == Table::Physics)
        WriteRow<CycleRow>(csv, PhysicsColumns, row);
}

void WriteSummaryRows(CsvWriter& csv, const RunSummary& summary) {
    for (const Quantity& quantity : SummaryQuantities)
        WriteRow<SummaryRow>(csv, SummaryColumns, {quantity.name, quantity.Of(summary)});
}

void WriteFinalRows(CsvWriter& csv, Table table, const SimulationState& s) {
    switch (table) {
    case Table::Records:
        for (int k = 1; k <= HistorySlotsUsed; ++k)
            WriteRow<SlotRow>(csv, RecordsColumns, {k, s});
        break;
    case Table::Positions:
        for (int k = 1; k <= ParticlesInUse(s.ParticleCount); ++k)
            WriteRow<SlotRow>(csv, PositionsColumns, {k, s});
        break;
    case Table::Summary:
        WriteSummaryRows(csv, Summarize(s));
        break;
    case Table::Sweep:
        // Only the slots a swept run has been recorded in.
        for (int k = 1; k <= PhysicalRecordCapacity; ++k)
            if (s.Physics.Records[k].Written)
                WriteRow<SweepRow>(csv, SweepColumns, {k, s.Physics.Records[k]});
        break;
    case Table::History:
        for (int k = 1; k <= HistorySlotsUsed; ++k)
            WriteRow<SlotRow>(csv, HistoryColumns, {k, s});
        break;
    case Table::Speeds:
        WriteCurve(csv, SpeedsColumns, SpeedCurve(s));
        break;
    case Table::Velocities:
        WriteCurve(csv, VelocitiesColumns, VelocityCurve(s));
        break;
    case Table::Rdf:
        WriteCurve(csv, RdfColumns, RdfCurve(s));
        break;
    case Table::Msd:
        WriteCurve(csv, MsdColumns, MsdCurve(s));
        break;
    case Table::HTheorem:
        for (const HPoint& point : HTheoremCurve(s))
            WriteRow<HPoint>(csv, HTheoremColumns, point);
        break;
    case Table::Measurements:
    case Table::Physics:
        break;
    }
}

}  // namespace md2d
