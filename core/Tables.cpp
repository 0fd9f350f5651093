/*
 * Turns the measurements of a run and its final state into named tables of typed rows, and writes
 * those rows as CSV. A column pairs a name with a getter, and a table's header and fields both
 * come from its list of columns. Definitions joins each table's description to its columns and to
 * one source of rows: a function called once per cycle, or one that walks the state and hands rows
 * to a callback. The public functions look a table up there by its enumeration number, then return
 * the typed rows or pass them through WriteRow to CsvWriter. The writer remembers only whether the
 * current row has begun, so EndRow must close a row before the next one starts.
 */
#include "Tables.h"

#include "Conversions.h"
#include "Quantities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <span>
#include <type_traits>
#include <variant>

namespace md2d {

void CsvWriter::Separate() {
    // The comma goes before a field, not after it, so a row never ends in a stray comma and the
    // number of fields need not be known beforehand.
    if (rowStarted_)
        out_ += ',';
    rowStarted_ = true;
}

CsvWriter& CsvWriter::Number(double value) {
    // Separating comes before the finite test, so an undefined value still takes its place in the
    // row: 1, NaN, 3 is written as "1,,3" and later fields stay under their headings.
    Separate();
    if (std::isfinite(value)) {
        // The longest text %.17g can give has 24 characters, as in -1.7976931348623157e+308: a
        // sign, 17 digits, the point and a five-character exponent. With the terminating zero that
        // is 25 bytes, so 32 are enough and the length is never that of a truncated text.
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

// The text is neither quoted nor escaped, so a comma or line break inside it would shift the
// fields after it or split the row. New names and status words have to avoid both.
CsvWriter& CsvWriter::Text(std::string_view text) {
    Separate();
    out_ += text;
    return *this;
}

void CsvWriter::EndRow() {
    out_ += '\n';
    // Without this reset the next row would begin with a comma. Calling EndRow with no field
    // written gives an empty line.
    rowStarted_ = false;
}

namespace {

using Field = TableField;

// The match is on the exact type: an int32 or a string_view is rejected when compiling, not
// converted. Getters therefore widen or copy such values themselves, and a column's kind cannot
// disagree with the alternative its fields hold.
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
    // A plain function pointer lets columns with different getters share one array type and lets
    // the lists be constants.
    Field (*value)(const Row&);
};

// A column from its name and a getter; the getter's return type gives the column's kind.
template <typename Row, typename Get> constexpr Column<Row> Col(std::string_view name, Get) {
    using Value = std::remove_cvref_t<std::invoke_result_t<Get, const Row&>>;
    // The getter is not stored: its type alone is kept, and Get{} makes a fresh one for each call.
    // That works only for a lambda without captures, so a getter must take everything it needs
    // from the row.
    return {name, KindOf<Value>(), [](const Row& row) -> Field { return Get{}(row); }};
}

// The rows the tables are made of.
struct CycleRow {
    std::int64_t cycle;
    // The row types borrow their source through references and live only while one row is being
    // made. The fields taken from them are values of their own, so finished rows do not depend on
    // the measurement or state.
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

// The _text columns repeat a value as FieldText formats it. Being of the text kind, they go
// through CsvWriter::Text and are written as they are, even where the number beside them is not
// finite and leaves its own field empty.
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

// Here "pressure" is the value from m.Physics, while in MeasurementColumns the same name stands
// for m.Pressure, which this list calls pressure_flux. The same holds for "temperature", so
// columns of the two tables must not be matched by name alone.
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

// Slots are numbered from 1 and index the state's arrays directly, so the number printed in a row
// is also the index its values were read from.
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

// The quantity and status are copied into strings because a field cannot hold a string_view. Mean
// and error come from one Estimate, and either leaves an empty CSV field when it is not finite.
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

// Every curve uses the same CurvePoint, and the list gives its members their meaning: X is a speed
// here, a distance or a time in the lists below, and Reference is the theoretical density.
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

// Reference is left out here and in the two lists that follow, so these tables have three columns
// and show nothing of what a curve may have put in that member.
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

constexpr Column<CurveRow> DiffusionColumns[] = {
    Col<CurveRow>("time", [](const CurveRow& r) { return r.point.X; }),
    Col<CurveRow>("diffusion", [](const CurveRow& r) { return r.point.Value; }),
    Col<CurveRow>("diffusion_error", [](const CurveRow& r) { return r.point.Error; }),
};

struct InterventionRow {
    std::int32_t cycle;
    double factor;
};
constexpr Column<InterventionRow> InterventionColumns[] = {
    Col<InterventionRow>("cycle", [](const InterventionRow& r) { return std::int64_t{r.cycle}; }),
    Col<InterventionRow>("action",
                         [](const InterventionRow& r) {
                             // The action is derived from the factor by exact comparison: -1.0
                             // gives "reverse", while 0.5 or 1.1 gives "scale". The kind of change
                             // is not kept separately, so a scaling by exactly -1.0 is listed as a
                             // reversal too.
                             return std::string(r.factor == -1.0 ? "reverse" : "scale");
                         }),
    Col<InterventionRow>("factor", [](const InterventionRow& r) { return r.factor; }),
};

struct ReversalRow {
    std::int32_t cycle;
    double time;
    double distance;
};
constexpr Column<ReversalRow> ReversalColumns[] = {
    Col<ReversalRow>("cycle", [](const ReversalRow& r) { return std::int64_t{r.cycle}; }),
    Col<ReversalRow>("time", [](const ReversalRow& r) { return r.time; }),
    Col<ReversalRow>("distance", [](const ReversalRow& r) { return r.distance; }),
};

// HPoint serves as the row itself, with no wrapper, since one point already carries all the
// columns need. Its cycle is widened because KindOf accepts only a 64-bit integer.
constexpr Column<HPoint> HTheoremColumns[] = {
    Col<HPoint>("cycle", [](const HPoint& r) { return std::int64_t{r.Cycle}; }),
    Col<HPoint>("time", [](const HPoint& r) { return r.Time; }),
    Col<HPoint>("h", [](const HPoint& r) { return r.H; }),
};

// A summary row from its quantity: an average with its error and status ("ok", "not yet",
// "drifting", "not conserved"); a value without an error, "ok" when defined and "not yet"
// when not; or a value beside its own words (the time step's verdict, the box's note).
SummaryEntry EntryOf(const Quantity& quantity, const RunSummary& summary) {
    // The quantity holds a pointer to a member of RunSummary, and get_if returns a pointer to
    // that. In summary.**estimate the second star undoes get_if, and the operator .* then picks
    // the member out of this summary.
    if (const auto* estimate = std::get_if<Estimate RunSummary::*>(&quantity.Summary)) {
        const Estimate& e = summary.**estimate;
        return {quantity.Key, e, StatusText(e.Status), SummaryKind::Average};
    }
    // The words are worked out from the whole summary, not just from the value beside them, so a
    // verdict can weigh several members. There is no error to show, hence NotAvailable.
    if (const auto* judged = std::get_if<Judged>(&quantity.Summary))
        return {quantity.Key,
                {summary.*judged->value, NotAvailable},
                judged->words(summary),
                SummaryKind::Judged};
    // The quantity must have passed InSummary: with monostate inside, std::get throws
    // std::bad_variant_access.
    const double x = summary.*std::get<double RunSummary::*>(quantity.Summary);
    // Only finiteness decides the status, so a value of 0 is "ok". As CSV, a value of 1.5 gives
    // "key,1.5,,ok" and an undefined one "key,,,not yet".
    return {
        quantity.Key, {x, NotAvailable}, std::isfinite(x) ? "ok" : "not yet", SummaryKind::Value};
}

// A quantity holding monostate has no row in the summary. The list of names and the list of
// entries both filter with this test over the same quantities, which keeps the n-th name and the
// n-th entry on the same quantity.
bool InSummary(const Quantity& quantity) {
    return !std::holds_alternative<std::monostate>(quantity.Summary);
}

// Fields come out in the order of the columns, the same order Describe uses, so position n in a
// row belongs to column n of the header.
template <typename Row>
std::vector<TableField> Fields(std::span<const Column<Row>> columns, const Row& row) {
    std::vector<TableField> fields;
    fields.reserve(columns.size());
    for (const Column<Row>& column : columns)
        fields.push_back(column.value(row));
    return fields;
}

template <typename Row> std::vector<TableColumn> Describe(std::span<const Column<Row>> columns) {
    std::vector<TableColumn> described;
    for (const Column<Row>& column : columns)
        described.push_back({column.name, column.kind});
    return described;
}

// Hands each row of a final table to the caller, as its fields.
using EmitRow = std::function<void(std::vector<TableField>)>;

// A table: what it is, its columns, and its rows, either one per cycle from that cycle's
// measurement or all of them from the state after the last cycle.
struct Definition {
    TableInfo info;
    std::vector<TableColumn> (*columns)();
    // In each entry one of cycleRow and finalRows is set and the other is null. Callers test the
    // pointer, not PerCycle, so that flag has to be kept in step with the pointers by hand.
    std::vector<TableField> (*cycleRow)(std::int64_t cycle, const Measurement& m);
    void (*finalRows)(const SimulationState& s, const EmitRow& emit);
};

// Row can be deduced from an array of columns but not from a span that the array would first have
// to be converted to. This wrapper, like DescribeOf, does the deduction and then names Row
// explicitly.
template <typename Row, std::size_t Size>
std::vector<TableField> FieldsOf(const Column<Row> (&columns)[Size], const Row& row) {
    return Fields<Row>(std::span<const Column<Row>>(columns), row);
}

template <typename Row, std::size_t Size>
std::vector<TableColumn> DescribeOf(const Column<Row> (&columns)[Size]) {
    return Describe<Row>(std::span<const Column<Row>>(columns));
}

// The points of a curve of the structure, a row each.
template <std::size_t Size>
void EmitCurve(const Column<CurveRow> (&columns)[Size], const std::vector<CurvePoint>& points,
               const EmitRow& emit) {
    for (const CurvePoint& point : points)
        emit(FieldsOf(columns, CurveRow{point}));
}

// The lambdas capture nothing and so become plain function pointers, which lets the whole array be
// a constant and be checked while compiling. An entry's position must equal its enumerator's
// number.
constexpr Definition Definitions[] = {
    {{Table::Measurements, "measurements", "Measurements, per cycle",
      "one row per cycle, the texts as the output fields show them (default)", true},
     [] { return DescribeOf(MeasurementColumns); },
     [](std::int64_t cycle, const Measurement& m) {
         return FieldsOf(MeasurementColumns, CycleRow{cycle, m});
     },
     nullptr},
    {{Table::Records, "records", "P-T record",
      "slots 1 to 300 of the P-T record after the last cycle", false},
     [] { return DescribeOf(RecordsColumns); },
     nullptr,
     [](const SimulationState& s, const EmitRow& emit) {
         // Every slot in the range is emitted, with no test of whether it has been filled, so the
         // number of rows does not depend on how long the run was. Slot 0 is not read.
         for (int k = 1; k <= HistorySlotsUsed; ++k)
             emit(FieldsOf(RecordsColumns, SlotRow{k, s}));
     }},
    {{Table::Positions, "positions", "Particles", "every particle after the last cycle", false},
     [] { return DescribeOf(PositionsColumns); },
     nullptr,
     [](const SimulationState& s, const EmitRow& emit) {
         // The bound comes from ParticlesInUse rather than from the raw count in the state.
         // Particles are numbered from 1, as the slots are.
         for (int k = 1; k <= ParticlesInUse(s.ParticleCount); ++k)
             emit(FieldsOf(PositionsColumns, SlotRow{k, s}));
     }},
    {{Table::Physics, "physics", "Physical measurements, per cycle",
      "the physical measurement of each cycle (virial pressure, Z=PA/K, T=K/(N-1))", true},
     [] { return DescribeOf(PhysicsColumns); },
     [](std::int64_t cycle, const Measurement& m) {
         return FieldsOf(PhysicsColumns, CycleRow{cycle, m});
     },
     nullptr},
    {{Table::Summary, "summary", "Summary of the run",
      "after the last cycle, the run's averages after the warm-up with block-averaged standard "
      "errors, and the theory for the same state, a row each",
      false},
     [] { return DescribeOf(SummaryColumns); },
     nullptr,
     [](const SimulationState& s, const EmitRow& emit) {
         // The RunSummary is a temporary that may be gone before the first row is made. The
         // entries hold copies of the numbers but only views of their texts, so the status words
         // must be text that outlives the summary, such as a literal.
         for (const SummaryEntry& entry : SummaryEntries(Summarize(s)))
             emit(FieldsOf(SummaryColumns, SummaryRow{entry.Quantity, entry.Value, entry.Status}));
     }},
    {{Table::Sweep, "sweep", "Swept runs, measured physically",
      "every swept run recorded, its mean values after its warm-up", false},
     [] { return DescribeOf(SweepColumns); },
     nullptr,
     [](const SimulationState& s, const EmitRow& emit) {
         // Only the slots a swept run has been recorded in.
         for (int k = 1; k <= PhysicalRecordCapacity; ++k)
             if (s.Physics.Records[k].Written)
                 emit(FieldsOf(SweepColumns, SweepRow{k, s.Physics.Records[k]}));
     }},
    {{Table::History, "history", "Energy history",
      "slots 1 to 300 of the energy history after the last cycle", false},
     [] { return DescribeOf(HistoryColumns); },
     nullptr,
     [](const SimulationState& s, const EmitRow& emit) {
         for (int k = 1; k <= HistorySlotsUsed; ++k)
             emit(FieldsOf(HistoryColumns, SlotRow{k, s}));
     }},
    {{Table::Speeds, "speeds", "Speed histogram",
      "the speed distribution after the warm-up, a row per bin of 0.1 sqrt(T) from 0: the "
      "density with its block-averaged error, and the 2-D Maxwell-Boltzmann density "
      "(v/T)exp(-v^2/2T) averaged over the bin, T=K/N of the velocities",
      false},
     [] { return DescribeOf(SpeedsColumns); },
     nullptr,
     [](const SimulationState& s, const EmitRow& emit) {
         // The curve is a temporary that lives until EmitCurve returns. That is long enough,
         // because the fields are copied out of each point before they reach the callback.
         EmitCurve(SpeedsColumns, SpeedCurve(s), emit);
     }},
    {{Table::Velocities, "velocities", "Velocity distribution",
      "the distribution of vx after the warm-up, a row per bin of 0.2 sqrt(T), beside the "
      "Gaussian averaged over the bin",
      false},
     [] { return DescribeOf(VelocitiesColumns); },
     nullptr,
     [](const SimulationState& s, const EmitRow& emit) {
         EmitCurve(VelocitiesColumns, VelocityCurve(s), emit);
     }},
    {{Table::Rdf, "rdf", "Radial distribution g(r)",
      "g(r) after the warm-up, a row per bin 0.05 wide from 0 to min(L/2,15), normalised by the "
      "ideal-gas pair count, with its block-averaged error",
      false},
     [] { return DescribeOf(RdfColumns); },
     nullptr,
     [](const SimulationState& s, const EmitRow& emit) {
         EmitCurve(RdfColumns, RdfCurve(s), emit);
     }},
    {{Table::Msd, "msd", "Mean-square displacement",
      "the mean-square displacement of the unwrapped positions after the warm-up, a row per lag "
      "(1, 2, 3, 4, 6, 8, 12, 16, ... cycles), its time, value and error",
      false},
     [] { return DescribeOf(MsdColumns); },
     nullptr,
     [](const SimulationState& s, const EmitRow& emit) {
         EmitCurve(MsdColumns, MsdCurve(s), emit);
     }},
    {{Table::HTheorem, "htheorem", "H theorem",
      "Boltzmann's H=H_x+H_y of the velocities from the set-up: every cycle up to 512, then "
      "thinned to at most 512 more",
      false},
     [] { return DescribeOf(HTheoremColumns); },
     nullptr,
     [](const SimulationState& s, const EmitRow& emit) {
         // HTheoremCurve has already chosen which cycles to keep, so the cycle numbers in the rows
         // may have gaps, and the cycle column rather than the row's position tells when a point
         // was taken.
         for (const HPoint& point : HTheoremCurve(s))
             emit(FieldsOf(HTheoremColumns, point));
     }},
    {{Table::Diffusion, "diffusion", "Self-diffusion D(t)",
      "D(t) after the warm-up, a row per time scale t = 4*2^l cycles with two windows or more: "
      "the mean-square displacement's local slope (msd(t)-msd(t/2))/(2t) over disjoint windows, "
      "with its error from 16 windows on",
      false},
     [] { return DescribeOf(DiffusionColumns); },
     nullptr,
     [](const SimulationState& s, const EmitRow& emit) {
         EmitCurve(DiffusionColumns, DiffusionCurve(s), emit);
     }},
    {{Table::Interventions, "interventions", "Interventions",
      "the velocities changed between cycles since the set-up, a row each: the cycle it "
      "followed, reverse (every velocity negated) or scale, and the factor",
      false},
     [] { return DescribeOf(InterventionColumns); },
     nullptr,
     [](const SimulationState& s, const EmitRow& emit) {
         // The cap keeps the loop inside the two arrays if the counter stands above their
         // capacity. Then only the first InterventionCapacity entries are listed. Unlike the
         // history slots, these entries are counted from 0.
         const int kept = std::min(s.Lab.Interventions, InterventionCapacity);
         for (int k = 0; k < kept; ++k)
             emit(FieldsOf(InterventionColumns, InterventionRow{s.Lab.InterventionCycle[k],
                                                                s.Lab.InterventionFactor[k]}));
     }},
    {{Table::Reversal, "reversal", "Time reversal",
      "after the latest reversal, a row per cycle k after it: the time k*20*dt and the "
      "root-mean-square distance of the unwrapped positions from those k cycles before it",
      false},
     [] { return DescribeOf(ReversalColumns); },
     nullptr,
     [](const SimulationState& s, const EmitRow& emit) {
         // Clamping guards both ends: a negative count gives no rows, and one above the capacity
         // cannot read past the distances.
         const int rows = std::clamp(s.Lab.ReversalRows, 0, ReversalCapacity);
         // Row k is k cycles after the reversal, and its distance sits at index k - 1. With 20
         // steps a cycle and a time step of 0.005, a cycle lasts 0.1, so row 3 has time 0.3 and
         // reads ReversalDistance[2].
         for (int k = 1; k <= rows; ++k)
             emit(FieldsOf(ReversalColumns, ReversalRow{k, k * (StepsPerCycle * s.TimeStep),
                                                        s.Lab.ReversalDistance[k - 1]}));
     }},
};

// The list holds every table, in the enumeration's order, so a table's entry is found by its
// number.
constexpr bool InEnumerationOrder() {
    // An entry out of place stops the build. Otherwise DefinitionOf would quietly return another
    // table's columns and rows.
    for (std::size_t k = 0; k < std::size(Definitions); ++k)
        if (static_cast<std::size_t>(Definitions[k].info.Id) != k)
            return false;
    // The length is checked against the last enumerator by name. Whoever appends a table after
    // Reversal has to name the new one here as well as add its entry.
    return std::size(Definitions) == static_cast<std::size_t>(Table::Reversal) + 1;
}
static_assert(InEnumerationOrder());

// The number is used as an index without a check, so the argument must be one of the enumerators.
// A name that comes from outside goes through TableNamed first, which can answer that there is no
// such table.
const Definition& DefinitionOf(Table table) { return Definitions[static_cast<std::size_t>(table)]; }

}  // namespace

std::span<const TableInfo> TableList() {
    // Built on the first call and kept until the program ends, so the returned span stays valid.
    // Its order is that of Definitions, hence a table's number is its index here too.
    static const std::vector<TableInfo> list = [] {
        std::vector<TableInfo> infos;
        for (const Definition& d : Definitions)
            infos.push_back(d.info);
        return infos;
    }();
    return list;
}

const TableInfo& InfoOf(Table table) { return DefinitionOf(table).info; }

std::string RowsText(Table table) {
    std::string rows(InfoOf(table).Rows);
    if (table != Table::Summary)
        return rows;
    rows += ", in md2d's units of length, energy and time:";
    // The first key follows the colon after a space, the later ones after a comma. Two keys, the
    // first with a unit, read "time: a (u), b".
    const char* separator = " ";
    for (const std::string_view key : SummaryQuantityNames()) {
        rows.append(separator).append(key);
        // A key with no quantity found, or with an empty unit, is listed bare, without brackets.
        const Quantity* quantity = QuantityNamed(key);
        if (quantity != nullptr && !quantity->Unit.empty())
            rows.append(" (").append(quantity->Unit).append(")");
        separator = ", ";
    }
    return rows;
}

std::string_view NameOf(Table table) { return InfoOf(table).Name; }

std::optional<Table> TableNamed(std::string_view name) {
    // The match is exact, so case and surrounding spaces count.
    for (const Definition& d : Definitions)
        if (d.info.Name == name)
            return d.info.Id;
    return std::nullopt;
}

std::vector<TableColumn> Columns(Table table) { return DefinitionOf(table).columns(); }

std::vector<std::string_view> ColumnNames(Table table) {
    std::vector<std::string_view> names;
    // The vector of columns is a temporary, but each name is a view of a literal in the column
    // lists, so the views returned remain valid after it is gone.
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
    // The order of Quantities is the order of the summary's rows. The test must come before
    // EntryOf, which cannot handle a quantity without a summary member.
    for (const Quantity& quantity : Quantities())
        if (InSummary(quantity))
            entries.push_back(EntryOf(quantity, summary));
    return entries;
}

void WriteRow(CsvWriter& csv, std::span<const TableField> fields) {
    // The alternative held by the field picks the writer's method. The last branch takes whatever
    // remains to be text, so a further alternative in TableField needs its own branch here, or
    // std::get throws.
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

void WriteHeader(CsvWriter& csv, Table table) {
    // Names go through the same writer as the values, so the header has as many separators as each
    // row.
    for (const std::string_view name : ColumnNames(table))
        csv.Text(name);
    csv.EndRow();
}

std::vector<TableField> CycleRowFields(Table table, std::int64_t cycle, const Measurement& m) {
    const Definition& d = DefinitionOf(table);
    // An empty vector means that the table has no rows per cycle.
    return d.cycleRow != nullptr ? d.cycleRow(cycle, m) : std::vector<TableField>{};
}

void WriteCycleRow(CsvWriter& csv, Table table, std::int64_t cycle, const Measurement& m) {
    // The pointer is tested here instead of writing the result of CycleRowFields, because WriteRow
    // would turn its empty vector into a blank line.
    if (const Definition& d = DefinitionOf(table); d.cycleRow != nullptr)
        WriteRow(csv, d.cycleRow(cycle, m));
}

// Uses the same entries and columns as the Summary table's finalRows, but spares a caller who
// already holds a RunSummary from computing it again. The two have to stay alike for their rows to
// match.
void WriteSummaryRows(CsvWriter& csv, const RunSummary& summary) {
    for (const SummaryEntry& entry : SummaryEntries(summary))
        WriteRow(csv,
                 Fields<SummaryRow>(SummaryColumns, {entry.Quantity, entry.Value, entry.Status}));
}

std::vector<std::vector<TableField>> FinalRows(Table table, const SimulationState& s) {
    std::vector<std::vector<TableField>> rows;
    // The callback owns the fields it is given and moves them into the result, so texts are not
    // copied. It refers to the local rows, which is sound because finalRows emits everything
    // before it returns.
    if (const Definition& d = DefinitionOf(table); d.finalRows != nullptr)
        d.finalRows(s,
                    [&rows](std::vector<TableField> fields) { rows.push_back(std::move(fields)); });
    return rows;
}

void WriteFinalRows(CsvWriter& csv, Table table, const SimulationState& s) {
    // Each row is written as soon as it is made, so the table is not held in memory as typed rows.
    // The order is that of FinalRows, since both run the same finalRows function.
    if (const Definition& d = DefinitionOf(table); d.finalRows != nullptr)
        d.finalRows(s, [&csv](std::vector<TableField> fields) { WriteRow(csv, fields); });
}

}  // namespace md2d
