// The simulation for the page and for Node: one run, stepped in cycles, read as texts, numbers,
// typed arrays and CSV tables made by the core's own writer.
//
// Faults never cross into JavaScript as C++ exceptions: a call that can fail returns null or a
// fault object {kind, message, text, cycle}, and md2d-post.js turns that into a thrown
// md2d.Fault. The message is the program's own, without the closing full stop md2d-batch adds.
#include "DtSeries.h"
#include "Faults.h"
#include "Physics.h"
#include "References.h"
#include "Run.h"
#include "RunFile.h"
#include "Tables.h"
#include "Version.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>
#include <vector>

namespace {

using emscripten::val;

// A fault as the JavaScript side receives it; cycle 0 for a fault of the set-up.
val FaultObject(const md2d::CommandFault& fault, long long cycle) {
    val object = val::object();
    object.set("kind", std::string(md2d::FaultKindName(fault.Kind())));
    object.set("message", fault.Message());
    object.set("text", fault.Text());
    object.set("cycle", static_cast<double>(cycle));
    return object;
}

// A copy of doubles as a Float64Array, owned by JavaScript.
val Float64Copy(const std::vector<double>& values) {
    return val::global("Float64Array")
        .new_(emscripten::typed_memory_view(values.size(), values.data()))
        .call<val>("slice");
}

// A row's fields by the table's column names: integers and numbers as numbers (NaN where the
// CSV is empty), texts as strings.
val RowObject(md2d::Table table, const std::vector<md2d::TableField>& fields) {
    val object = val::object();
    const auto columns = md2d::Columns(table);
    for (std::size_t c = 0; c < columns.size() && c < fields.size(); ++c) {
        const std::string name(columns[c].Name);
        if (const auto* integer = std::get_if<std::int64_t>(&fields[c]))
            object.set(name, static_cast<double>(*integer));
        else if (const auto* number = std::get_if<double>(&fields[c]))
            object.set(name, *number);
        else
            object.set(name, std::get<std::string>(fields[c]));
    }
    return object;
}

// The core's run (Run.h): its log keeps the per-cycle tables' latest 200,000 cycles, so that a
// page left running all day keeps its memory; a run shorter than that gives the whole tables,
// as md2d-batch prints them.
class Run {
public:
    // A new run from the four texts, all or nothing: null, or the fault that stopped the set-up
    // (a particle count above the capacity among them) with the run as it was.
    val Initialize(const std::string& particles, const std::string& density, const std::string& dt,
                   const std::string& vmax) {
        return InitializeOn(particles, density, dt, vmax, "random");
    }

    // The same on a start: "lattice", the triangular lattice; anything else the random start
    // (md2d-post.js checks the name).
    val InitializeOn(const std::string& particles, const std::string& density,
                     const std::string& dt, const std::string& vmax, const std::string& start) {
        const md2d::StartKind kind =
            start == "lattice" ? md2d::StartKind::Lattice : md2d::StartKind::Random;
        try {
            run_.Start(
                {.Particles = particles, .Density = density, .TimeInterval = dt, .VMax = vmax},
                kind);
        } catch (const md2d::CommandFault& fault) {
            return FaultObject(fault, 0);
        }
        return val::null();
    }

    std::string StartName() const {
        return run_.Start() == md2d::StartKind::Lattice ? "lattice" : "random";
    }

    // Every velocity negated, between cycles: null, or the fault it met.
    val Reverse() {
        try {
            run_.Reverse();
        } catch (const md2d::CommandFault& fault) {
            return FaultObject(fault, run_.CyclesRun());
        }
        return val::null();
    }

    // Every velocity times `factor`: null, or the fault it met (an overflow).
    val Scale(double factor) {
        try {
            run_.ScaleVelocities(factor);
        } catch (const md2d::CommandFault& fault) {
            return FaultObject(fault, run_.CyclesRun());
        }
        return val::null();
    }

    // A saved run in place of the current one, all or nothing: null, or the loader's message
    // (which names `fileName`) with the run as it was.
    val Load(const std::string& text, const std::string& fileName) {
        if (const auto error = run_.Open(text, fileName))
            return val(*error);
        return val::null();
    }

    std::string RunFileText() const { return run_.RunFileText(); }

    // n step cycles: null, or the fault that ended the run at its cycle (counted from this
    // run's first); the cycles before it stay measured.
    val Cycles(double n) {
        try {
            run_.Step(static_cast<long long>(n));
        } catch (const md2d::CommandFault& fault) {
            return FaultObject(fault, run_.CyclesRun() + 1);
        }
        return val::null();
    }

    double CyclesRun() const { return static_cast<double>(run_.CyclesRun()); }
    bool Sweep() const { return run_.Sweep(); }
    void SetSweep(bool on) { run_.SetSweep(on); }
    // Cycles left out of the averages; -1: from the run's temperature.
    int Warmup() const { return run_.Warmup(); }
    void SetWarmup(int cycles) { run_.SetWarmup(cycles); }

    int ParticleCount() const { return md2d::ParticlesInUse(run_.State().ParticleCount); }
    double BoxLength() const { return run_.State().BoxLength; }

    // Particles 1..N as x0, y0, x1, y1, ...
    val Positions() const { return Pairs(run_.State().PosX, run_.State().PosY); }
    val Velocities() const { return Pairs(run_.State().VelX, run_.State().VelY); }
    // Particle k (1..N) as [x, y]; null for another k.
    val Position(int k) const {
        if (k < 1 || k > ParticleCount())
            return val::null();
        return Float64Copy({run_.State().PosX[k], run_.State().PosY[k]});
    }

    // The energy chart as shown: x0, y0, x1, y1, ...
    val EnergyChart() const {
        std::vector<double> values;
        for (const md2d::EnergyChartPoint& point : run_.EnergyChart()) {
            values.push_back(point.first);
            values.push_back(point.second);
        }
        return Float64Copy(values);
    }

    val Inputs() const {
        val texts = val::object();
        for (const auto& [input, name] : md2d::InputNames)
            texts.set(std::string(name), run_.InputText(input));
        return texts;
    }

    val Outputs() const {
        val texts = val::object();
        for (const auto& [output, name] : md2d::OutputNames)
            texts.set(std::string(name), run_.OutputText(output));
        return texts;
    }

    // The last cycle's row of a table with a row per cycle, by column name; null before the
    // first cycle.
    val LastRow(const std::string& name) const {
        const auto table = md2d::TableNamed(name);
        const auto row = table ? run_.LastRow(*table) : std::nullopt;
        return row ? RowObject(*table, *row) : val::null();
    }

    // The summary's rows: {quantity, mean, error, status, kind} with kind "average", "value"
    // or "judged".
    val Summary() const {
        val rows = val::array();
        for (const md2d::SummaryEntry& entry :
             md2d::SummaryEntries(md2d::Summarize(run_.State()))) {
            val row = val::object();
            row.set("quantity", std::string(entry.Quantity));
            row.set("mean", entry.Value.Mean);
            row.set("error", entry.Value.Error);
            row.set("status", std::string(entry.Status));
            row.set("kind", std::string(entry.Kind == md2d::SummaryKind::Average ? "average"
                                        : entry.Kind == md2d::SummaryKind::Value ? "value"
                                                                                 : "judged"));
            rows.call<void>("push", row);
        }
        return rows;
    }

    // A table as md2d-batch --table prints it for this run's cycles: the header, then the rows;
    // null for a name that is not a table's.
    val Table(const std::string& name) const {
        const auto table = md2d::TableNamed(name);
        if (!table)
            return val::null();
        return val(run_.TableText(*table));
    }

private:
    md2d::Run run_;

    val Pairs(const md2d::ParticleArray& x, const md2d::ParticleArray& y) const {
        const int n = ParticleCount();
        std::vector<double> values(2 * static_cast<std::size_t>(n));
        for (int k = 1; k <= n; ++k) {
            values[2 * (k - 1)] = x[k];
            values[2 * (k - 1) + 1] = y[k];
        }
        return Float64Copy(values);
    }
};

val TableNameList() {
    val names = val::array();
    for (const md2d::TableInfo& table : md2d::TableList())
        names.call<void>("push", std::string(table.Name));
    return names;
}

val ColumnNameList(const std::string& name) {
    const auto table = md2d::TableNamed(name);
    if (!table)
        return val::null();
    val names = val::array();
    for (const std::string_view column : md2d::ColumnNames(*table))
        names.call<void>("push", std::string(column));
    return names;
}

std::string VersionText() { return md2d::Version; }

// The time step's series from the four texts (md2d-batch --dt-series): {text} with its CSV
// table, the extrapolation to dt = 0 last, or a fault object; steps 2 to 8, cycles 1 or more
// (else null).
val DtSeriesTable(const std::string& particles, const std::string& density, const std::string& dt,
                  const std::string& vmax, int steps, double cycles, int warmup) {
    if (steps < 2 || steps > md2d::DtSeriesMostSteps || !(cycles >= 1.0 && cycles <= 1e12))
        return val::null();
    md2d::Run run({.LogCapacity = 0});
    run.SetWarmup(warmup < 0 ? -1 : warmup);
    std::string text;
    md2d::CsvWriter csv(text);
    for (const md2d::TableColumn& column : md2d::DtSeriesColumns())
        csv.Text(column.Name);
    csv.EndRow();
    try {
        md2d::RunDtSeries(
            run, {particles, density, dt, vmax}, steps, static_cast<std::int64_t>(cycles),
            [&](const md2d::DtSeriesRow& row) { md2d::WriteRow(csv, md2d::DtSeriesFields(row)); });
    } catch (const md2d::CommandFault& fault) {
        return FaultObject(fault, 0);
    }
    val result = val::object();
    result.set("text", text);
    return result;
}

// A run file of `size` bytes is refused before it is read when it is larger than a run file may
// be: the loader's message, else null.
val OversizedRunFile(const std::string& fileName, double size) {
    if (!(size > static_cast<double>(md2d::RunFileSizeLimit)))
        return val::null();
    return val(md2d::OversizedRunFileMessage(fileName, static_cast<std::uintmax_t>(size)));
}

// The pressures theory expects of N particles in a box of side L at temperature T (energy/
// length^2): {idealGas, lowDensity, hardDiscs}, NaN where undefined.
val ReferencePressureObject(int particles, double boxLength, double temperature) {
    const md2d::ReferencePressure p = md2d::ReferencePressures(particles, boxLength, temperature);
    val object = val::object();
    object.set("idealGas", p.IdealGas);
    object.set("lowDensity", p.LowDensity);
    object.set("hardDiscs", p.HardDiscs);
    return object;
}

}  // namespace

EMSCRIPTEN_BINDINGS(md2d) {
    using emscripten::class_;
    using emscripten::function;
    class_<Run>("RawRun")
        .constructor<>()
        .function("initialize", &Run::Initialize)
        .function("initializeOn", &Run::InitializeOn)
        .function("start", &Run::StartName)
        .function("reverse", &Run::Reverse)
        .function("scale", &Run::Scale)
        .function("position", &Run::Position)
        .function("load", &Run::Load)
        .function("runFileText", &Run::RunFileText)
        .function("cycles", &Run::Cycles)
        .function("cyclesRun", &Run::CyclesRun)
        .function("sweep", &Run::Sweep)
        .function("setSweep", &Run::SetSweep)
        .function("warmup", &Run::Warmup)
        .function("setWarmup", &Run::SetWarmup)
        .function("particleCount", &Run::ParticleCount)
        .function("boxLength", &Run::BoxLength)
        .function("positions", &Run::Positions)
        .function("velocities", &Run::Velocities)
        .function("energyChart", &Run::EnergyChart)
        .function("inputs", &Run::Inputs)
        .function("outputs", &Run::Outputs)
        .function("lastRow", &Run::LastRow)
        .function("summary", &Run::Summary)
        .function("table", &Run::Table);
    function("tableNames", &TableNameList);
    function("columnNames", &ColumnNameList);
    function("version", &VersionText);
    function("oversizedRunFile", &OversizedRunFile);
    function("rawDtSeries", &DtSeriesTable);
    function("referencePressures", &ReferencePressureObject);
}
