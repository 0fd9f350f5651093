// The simulation for the page and for Node: one run, stepped in cycles, read as texts, numbers,
// typed arrays and CSV tables made by the core's own writer.
//
// Faults never cross into JavaScript as C++ exceptions: a call that can fail returns null or a
// fault object {kind, message, text, cycle}, and md2d-post.js turns that into a thrown
// md2d.Fault. The message is the program's own, without the closing full stop md2d-batch adds.
#include "Faults.h"
#include "HeadlessWindow.h"
#include "Physics.h"
#include "RunFile.h"
#include "Simulation.h"
#include "Tables.h"
#include "Version.h"
#include "fast/PairSearch.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using emscripten::val;

// The per-cycle rows kept for the measurements and physics tables: the latest 200,000 cycles
// (96 bytes each, about 19 MB), so that a page left running all day keeps its memory. A run
// shorter than that gives the whole tables, as md2d-batch prints them.
constexpr std::size_t KeptCycleRows = 200000;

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

class Run {
public:
    // INITIALIZE with the four texts, as the main window and md2d-batch do; null, or the fault
    // that stopped the set-up (a particle count above the capacity among them).
    val Initialize(const std::string& particles, const std::string& density, const std::string& dt,
                   const std::string& vmax) {
        md2d::RunInputs inputs;
        inputs.Particles = particles;
        inputs.Density = density;
        inputs.TimeInterval = dt;
        inputs.VMax = vmax;
        const int warmup = state_->Physics.WarmupOverride;
        *state_ = md2d::SimulationState{};
        state_->Physics.WarmupOverride = warmup;
        ForgetCycles();
        window_.SetInputs(inputs);
        try {
            md2d::Initialize(*state_, window_);
        } catch (const md2d::CommandFault& fault) {
            return FaultObject(fault, 0);
        }
        return val::null();
    }

    // A saved run in place of the current one, all or nothing: null, or the loader's message
    // (which names `fileName`) with the run as it was.
    val Load(const std::string& text, const std::string& fileName) {
        md2d::RunFileLoad load = md2d::ParseRunFile(text, fileName);
        if (!load)
            return val(load.Error);
        const int warmup = state_->Physics.WarmupOverride;
        *state_ = load.Run->State;
        if (warmup >= 0)
            state_->Physics.WarmupOverride = warmup;
        window_.SetTexts(load.Run->Texts);
        window_.SetEnergyChart(load.Run->EnergyChart);
        ForgetCycles();
        return val::null();
    }

    std::string RunFileText() const {
        return md2d::RunFileText(*state_, window_.Texts(), window_.EnergyChart());
    }

    // n step cycles: null, or the fault that ended the run at its cycle (counted from this
    // run's first); the cycles before it stay measured.
    val Cycles(double n) {
        const auto count = static_cast<long long>(n);
        try {
            for (long long done = 0; done < count; ++done) {
                measured_.push_back(md2d::StepCycle(*state_, *search_, window_));
                ++cyclesRun_;
                if (measured_.size() > KeptCycleRows)
                    measured_.pop_front();
            }
        } catch (const md2d::CommandFault& fault) {
            return FaultObject(fault, cyclesRun_ + 1);
        }
        return val::null();
    }

    double CyclesRun() const { return static_cast<double>(cyclesRun_); }
    bool Sweep() const { return state_->SweepActive; }
    void SetSweep(bool on) { state_->SweepActive = on; }
    // Cycles left out of the averages; -1: from the run's temperature.
    int Warmup() const { return state_->Physics.WarmupOverride; }
    void SetWarmup(int cycles) { state_->Physics.WarmupOverride = cycles < 0 ? -1 : cycles; }

    int ParticleCount() const { return md2d::ParticlesInUse(state_->ParticleCount); }
    double BoxLength() const { return state_->BoxLength; }

    // Particles 1..N as x0, y0, x1, y1, ...
    val Positions() const { return Pairs(state_->PosX, state_->PosY); }
    val Velocities() const { return Pairs(state_->VelX, state_->VelY); }

    // The energy chart as shown: x0, y0, x1, y1, ...
    val EnergyChart() const {
        std::vector<double> values;
        for (const md2d::EnergyChartPoint& point : window_.EnergyChart()) {
            values.push_back(point.first);
            values.push_back(point.second);
        }
        return Float64Copy(values);
    }

    val Inputs() const {
        val texts = val::object();
        texts.set("particles", window_.InputText(md2d::Input::Particles));
        texts.set("density", window_.InputText(md2d::Input::Density));
        texts.set("dt", window_.InputText(md2d::Input::TimeInterval));
        texts.set("vmax", window_.InputText(md2d::Input::VMax));
        return texts;
    }

    val Outputs() const {
        val texts = val::object();
        texts.set("energy", window_.OutputText(md2d::Output::Energy));
        texts.set("volume", window_.OutputText(md2d::Output::Volume));
        texts.set("pressure", window_.OutputText(md2d::Output::Pressure));
        texts.set("temperature", window_.OutputText(md2d::Output::Temperature));
        return texts;
    }

    // The last cycle's row of a table with a row per cycle, by column name; null before the
    // first cycle.
    val LastRow(const std::string& name) const {
        const auto table = md2d::TableNamed(name);
        if (!table || measured_.empty() ||
            (*table != md2d::Table::Measurements && *table != md2d::Table::Physics))
            return val::null();
        return RowObject(*table, md2d::CycleRowFields(*table, cyclesRun_, measured_.back()));
    }

    // The summary's rows: {quantity, mean, error, status, kind} with kind "average", "value"
    // or "judged".
    val Summary() const {
        val rows = val::array();
        for (const md2d::SummaryEntry& entry : md2d::SummaryEntries(md2d::Summarize(*state_))) {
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
        std::string text;
        md2d::CsvWriter csv(text);
        md2d::WriteHeader(csv, *table);
        if (*table == md2d::Table::Measurements || *table == md2d::Table::Physics) {
            long long cycle = cyclesRun_ - static_cast<long long>(measured_.size());
            for (const md2d::Measurement& m : measured_)
                md2d::WriteCycleRow(csv, *table, ++cycle, m);
        } else {
            md2d::WriteFinalRows(csv, *table, *state_);
        }
        return val(text);
    }

private:
    std::unique_ptr<md2d::SimulationState> state_ = std::make_unique<md2d::SimulationState>();
    std::unique_ptr<md2d::PairSearch> search_ = std::make_unique<md2d::PairSearch>();
    md2d::HeadlessWindow window_;
    std::deque<md2d::Measurement> measured_;  // the latest cycles' rows, the last one last
    long long cyclesRun_ = 0;                 // since the set-up or the load

    void ForgetCycles() {
        measured_.clear();
        cyclesRun_ = 0;
    }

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

// A run file of `size` bytes is refused before it is read when it is larger than a run file may
// be: the loader's message, else null.
val OversizedRunFile(const std::string& fileName, double size) {
    if (!(size > static_cast<double>(md2d::RunFileSizeLimit)))
        return val::null();
    return val(md2d::OversizedRunFileMessage(fileName, static_cast<std::uintmax_t>(size)));
}

}  // namespace

EMSCRIPTEN_BINDINGS(md2d) {
    using emscripten::class_;
    using emscripten::function;
    class_<Run>("RawRun")
        .constructor<>()
        .function("initialize", &Run::Initialize)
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
}
