// The Python module `md2d`: the simulation driven from Python, with its results as NumPy arrays.
//
// A Run is the core's run (Run.h), as md2d-batch holds it: the state, the pair search, a
// headless main window and the latest 200,000 cycles' measurements. It sets up and steps
// through the same core routines, so a Run and md2d-batch given the same texts and cycles hold
// the same bits, and run.table(name) holds the same values as md2d-batch --table name.
#include "DtSeries.h"
#include "Faults.h"
#include "Run.h"
#include "RunFile.h"
#include "Tables.h"
#include "Version.h"
#include "md2d_catalogue.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace {

// ---- Exceptions ------------------------------------------------------------------------------

// The module's exception types, made once at import and alive as long as the process.
struct ExceptionTypes {
    PyObject* Fault = nullptr;            // base of the two below
    PyObject* InputFault = nullptr;       // a text that does not convert, too many particles
    PyObject* ArithmeticFault = nullptr;  // overflow, division by zero, invalid operation
    PyObject* RunFileError = nullptr;     // a run file refused or not written
};
ExceptionTypes Exceptions;

PyObject* NewException(py::module_& module, const char* name, py::tuple bases, const char* doc) {
    const std::string qualified = std::string("md2d.") + name;
    PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, bases.ptr(), nullptr);
    if (type == nullptr)
        throw py::error_already_set();
    module.add_object(name, py::reinterpret_borrow<py::object>(type));
    return type;
}

bool IsInputFault(md2d::FaultKind kind) {
    return kind == md2d::FaultKind::InvalidInteger || kind == md2d::FaultKind::InvalidReal ||
           kind == md2d::FaultKind::TooManyParticles;
}

// Raises the fault as md2d.InputFault or md2d.ArithmeticFault with the program's message and
// its kind, the text that did not convert and the cycle of the run it ended (None for a set-up).
[[noreturn]] void RaiseFault(const md2d::CommandFault& fault, std::optional<long long> cycle) {
    PyObject* type =
        IsInputFault(fault.Kind()) ? Exceptions.InputFault : Exceptions.ArithmeticFault;
    py::object error = py::reinterpret_borrow<py::object>(type)(fault.Message());
    error.attr("kind") = md2d::FaultKindName(fault.Kind());
    error.attr("text") = fault.Text().empty() ? py::none() : py::object(py::str(fault.Text()));
    error.attr("cycle") = cycle ? py::object(py::int_(*cycle)) : py::none();
    PyErr_SetObject(type, error.ptr());
    throw py::error_already_set();
}

[[noreturn]] void RaiseRunFileError(const std::string& message) {
    PyErr_SetString(Exceptions.RunFileError, message.c_str());
    throw py::error_already_set();
}

// ---- Input texts and counts -----------------------------------------------------------------

// NumPy if this interpreter has imported it, else None. A NumPy value only exists once NumPy is
// imported, so its types are looked up without importing it (the module runs without NumPy).
py::object LoadedNumPy() {
    const py::dict modules = py::module_::import("sys").attr("modules");
    return modules.contains("numpy") ? py::object(modules["numpy"]) : py::object(py::none());
}

std::string TypeName(const py::handle& value) {
    return py::str(value.get_type().attr("__name__")).cast<std::string>();
}

// A 0-d array as the scalar it holds, in its own type (a float32 stays a float32); any other
// value as it is.
py::object Unwrapped(const py::handle& value, const py::object& numpy) {
    if (!numpy.is_none() && py::isinstance(value, numpy.attr("ndarray")) &&
        value.attr("ndim").cast<int>() == 0)
        return value[py::tuple()];
    return py::reinterpret_borrow<py::object>(value);
}

// True and False (and NumPy's) are numbers to Python, but no count or text a user means.
bool IsTruthValue(const py::handle& value, const py::object& numpy) {
    return py::isinstance<py::bool_>(value) ||
           (!numpy.is_none() && py::isinstance(value, numpy.attr("bool_")));
}

// What a refused value is, for the message: its type, and an array's shape.
std::string WhatItIs(const py::handle& value, const py::object& numpy) {
    std::string what = TypeName(value);
    if (!numpy.is_none() && py::isinstance(value, numpy.attr("ndarray")))
        what += " of shape " + py::str(value.attr("shape")).cast<std::string>();
    return what;
}

// An input as the window would hold it: a text as it is, a number as the shortest text that
// reads back to the same value in the number's own precision, as Python and NumPy write it
// (0.1 -> "0.1", 1e-5 -> "1e-05", numpy.float32(0.1) -> "0.1", not its double
// 0.10000000149011612). Whole numbers are written in digits; other real numbers (Fraction) as
// the nearest double.
std::string InputText(const py::handle& given, std::string_view name) {
    if (py::isinstance<py::str>(given))
        return given.cast<std::string>();
    const py::object numpy = LoadedNumPy();
    const py::object value = Unwrapped(given, numpy);
    const py::module_ numbers = py::module_::import("numbers");
    if (!IsTruthValue(value, numpy)) {
        if (py::isinstance(value, numbers.attr("Integral")))
            return py::str(py::module_::import("operator").attr("index")(value));
        if (!numpy.is_none() && py::isinstance(value, numpy.attr("floating")))
            return py::str(value);
        if (py::isinstance(value, numbers.attr("Real")))
            return py::repr(py::float_(value));
    }
    throw py::type_error(std::string(name) + " takes a text or a number, not " +
                         WhatItIs(value, numpy));
}

// An argument that a function checks itself, so that the message names it; shown as int.
struct WholeArgument {
    py::object Value;
};

}  // namespace

namespace pybind11::detail {
template <> struct type_caster<WholeArgument> {
    PYBIND11_TYPE_CASTER(WholeArgument, const_name("int"));
    bool load(handle source, bool) {
        value.Value = reinterpret_borrow<object>(source);
        return true;
    }
    static handle cast(const WholeArgument& argument, return_value_policy, handle) {
        return argument.Value.inc_ref();
    }
};
}  // namespace pybind11::detail

namespace {

// A count: a Python int, a NumPy integer or a 0-d array of one, from least to most. A bool or
// a float (even 2.0) is refused, as Python's range() refuses them: a count is not rounded.
long long WholeNumber(const WholeArgument& argument, std::string_view name, std::string_view noun,
                      long long least, long long most = std::numeric_limits<long long>::max()) {
    const py::object numpy = LoadedNumPy();
    const py::object value = Unwrapped(argument.Value, numpy);
    std::string takes = std::string(name) + " takes a whole number" +
                        (noun.empty() ? "" : " of " + std::string(noun));
    takes += most == std::numeric_limits<long long>::max()
                 ? (noun.empty() ? " of " : ", ") + std::to_string(least) + " or more"
                 : " from " + std::to_string(least) + " to " + std::to_string(most);
    if (IsTruthValue(value, numpy) ||
        !py::isinstance(value, py::module_::import("numbers").attr("Integral")))
        throw py::type_error(takes + ", not " + WhatItIs(value, numpy) + " " +
                             py::repr(value).cast<std::string>());
    const py::object whole = py::module_::import("operator").attr("index")(value);
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(whole.ptr(), &overflow);
    if (number == -1 && PyErr_Occurred())
        throw py::error_already_set();
    if (overflow != 0 || number < least || number > most)
        throw py::value_error(takes + ", not " + py::str(whole).cast<std::string>());
    return number;
}

std::optional<int> WarmupCycles(const std::optional<WholeArgument>& cycles) {
    if (!cycles)
        return std::nullopt;
    return static_cast<int>(
        WholeNumber(*cycles, "warmup", "cycles", 0, std::numeric_limits<int>::max()));
}

// The keyword of the k-th input by the core's name for it (a string literal), its default the
// main window's start text.
py::arg_v InputKeyword(std::size_t k) {
    const auto& [input, name] = md2d::InputNames[k];
    return py::arg(name.data()) = md2d::InputTextOf(md2d::RunInputs{}, input);
}

// ---- Tables as NumPy structured arrays -------------------------------------------------------

// NumPy, whose arrays the tables are; imported by the first call that needs it, not with the
// module, so that runs, summaries and run files work without it. Without it, what needs it
// says so and how to get it, before any work that would be lost.
py::module_ NumPy(std::string_view what) {
    try {
        return py::module_::import("numpy");
    } catch (py::error_already_set& error) {
        if (!error.matches(PyExc_ImportError))
            throw;
        const std::string message =
            std::string(what) +
            " needs NumPy: md2d's tables, positions and velocities are NumPy arrays, and this "
            "Python cannot import it (" +
            py::str(error.value()).cast<std::string>() +
            "). Install it: on Debian `apt-get install python3-numpy`, with pip "
            "`pip install numpy`.";
        py::raise_from(error, PyExc_ModuleNotFoundError, message.c_str());
        throw py::error_already_set();
    }
}

// The value of a field for Python: an int, a float (NaN or an infinity where the CSV table is
// empty) or a str.
py::object FieldObject(const md2d::TableField& field) {
    if (const auto* integer = std::get_if<std::int64_t>(&field))
        return py::int_(*integer);
    if (const auto* number = std::get_if<double>(&field))
        return py::float_(*number);
    return py::str(std::get<std::string>(field));
}

// Rows of fields as a structured array whose fields are the table's columns: int64, float64,
// or a str as wide as the column's widest text.
py::object StructuredArray(const py::module_& numpy, const std::vector<md2d::TableColumn>& columns,
                           const std::vector<std::vector<md2d::TableField>>& rows) {
    py::list dtype;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        std::string format;
        switch (columns[c].Kind) {
        case md2d::FieldKind::Integer:
            format = "<i8";
            break;
        case md2d::FieldKind::Number:
            format = "<f8";
            break;
        case md2d::FieldKind::Text: {
            std::size_t width = 1;
            for (const auto& row : rows)
                width = std::max(width, py::len(FieldObject(row[c])));
            format = "<U" + std::to_string(width);
            break;
        }
        }
        dtype.append(py::make_tuple(std::string(columns[c].Name), format));
    }
    py::list records;
    for (const auto& row : rows) {
        py::tuple record(row.size());
        for (std::size_t c = 0; c < row.size(); ++c)
            record[c] = FieldObject(row[c]);
        records.append(std::move(record));
    }
    return numpy.attr("array")(records, py::arg("dtype") = dtype);
}

// A row as a dict, column name to value.
py::dict RowDict(md2d::Table table, const std::vector<md2d::TableField>& row) {
    py::dict dict;
    const std::vector<md2d::TableColumn> columns = md2d::Columns(table);
    for (std::size_t c = 0; c < columns.size() && c < row.size(); ++c)
        dict[py::str(std::string(columns[c].Name))] = FieldObject(row[c]);
    return dict;
}

md2d::Table TableNamed(const std::string& name) {
    if (const auto table = md2d::TableNamed(name))
        return *table;
    std::string choices;
    for (const md2d::TableInfo& table : md2d::TableList())
        choices.append(choices.empty() ? "" : ", ").append(table.Name);
    throw py::value_error("no table '" + name + "'; the tables are " + choices);
}

// ---- A run -----------------------------------------------------------------------------------

// "random" or "lattice", as md2d-batch --start takes it.
md2d::StartKind StartNamed(const std::string& start) {
    if (start == "random")
        return md2d::StartKind::Random;
    if (start == "lattice")
        return md2d::StartKind::Lattice;
    throw py::value_error("start is 'random' or 'lattice', not '" + start + "'");
}

const char* StartName(md2d::StartKind start) {
    return start == md2d::StartKind::Lattice ? "lattice" : "random";
}

class Run {
public:
    // INITIALIZE with the four texts, as the main window or md2d-batch does.
    // The log keeps the latest `kept` cycles' measurements (DefaultCycleLogCapacity unless
    // given), the rows of the per-cycle tables, however long the run goes on.
    Run(const py::object& particles, const py::object& density, const py::object& dt,
        const py::object& vmax, const std::optional<WholeArgument>& warmup,
        const std::string& start, const std::optional<WholeArgument>& kept)
        : run_(md2d::RunOptions{.LogCapacity = LogCapacityOf(kept)}) {
        const md2d::StartKind kind = StartNamed(start);
        md2d::RunInputs inputs;
        const py::handle values[] = {particles, density, dt, vmax};
        for (std::size_t k = 0; k < std::size(values); ++k) {
            const auto& [input, name] = md2d::InputNames[k];
            md2d::InputTextOf(inputs, input) = InputText(values[k], name);
        }
        SetWarmup(warmup);
        try {
            run_.Start(inputs, kind);
        } catch (const md2d::CommandFault& fault) {
            RaiseFault(fault, std::nullopt);
        }
    }

    // Between cycles: time reversal, and every velocity times a factor (heat 1.1, cool 0.9).
    void Reverse() { run_.Reverse(); }
    void Scale(const py::object& factor) {
        if (py::isinstance<py::bool_>(factor) || PyNumber_Check(factor.ptr()) == 0)
            throw py::type_error("scale takes a number, not " +
                                 std::string(py::str(py::type::of(factor).attr("__name__"))));
        const double value = factor.cast<double>();
        if (!std::isfinite(value) || value == 0.0)
            throw py::value_error("scale takes a finite factor other than 0, not " +
                                  std::string(py::str(factor)));
        run_.ScaleVelocities(value);
    }
    std::string Start() const { return StartName(run_.Start()); }
    void SetStart(const std::string& start) { run_.SetStart(StartNamed(start)); }

    // A saved run in place of INITIALIZE, as md2d-batch --load takes it.
    explicit Run(const md2d::LoadedRun& loaded) { run_.Open(loaded); }

    // n step cycles, the sweep switched on or off first when asked. The interpreter runs other
    // threads meanwhile; Ctrl-C stops the run after the cycle under way (KeyboardInterrupt).
    // A fault ends the run at its cycle: the cycles before it stay measured.
    void Cycles(const WholeArgument& cycles, std::optional<bool> sweep) {
        const long long n = WholeNumber(cycles, "cycles", "", 0);
        const Claim claim(*this);
        if (sweep)
            run_.SetSweep(*sweep);
        // The interpreter gets a look in about every tenth of a second.
        constexpr auto Slice = std::chrono::milliseconds(100);
        for (long long done = 0; done < n;) {
            std::optional<md2d::CommandFault> fault;
            {
                const py::gil_scoped_release released;
                const auto sliceEnd = std::chrono::steady_clock::now() + Slice;
                try {
                    done += run_.Step(n - done, [&](std::int64_t, const md2d::Measurement&) {
                        return std::chrono::steady_clock::now() < sliceEnd;
                    });
                } catch (const md2d::CommandFault& caught) {
                    fault = caught;
                }
            }
            if (fault)
                RaiseFault(*fault, run_.CyclesRun() + 1);
            if (PyErr_CheckSignals() != 0)
                throw py::error_already_set();
        }
    }

    bool Sweep() const {
        CheckIdle();
        return run_.Sweep();
    }
    void SetSweep(bool on) {
        CheckIdle();
        run_.SetSweep(on);
    }

    std::optional<int> Warmup() const {
        CheckIdle();
        const int fixed = run_.Warmup();
        return fixed >= 0 ? std::optional<int>(fixed) : std::nullopt;
    }
    void SetWarmup(const std::optional<WholeArgument>& cycles) {
        const std::optional<int> warmup = WarmupCycles(cycles);
        CheckIdle();
        run_.SetWarmup(warmup.value_or(-1));
    }

    long long CyclesRun() const {
        CheckIdle();
        return run_.CyclesRun();
    }
    std::size_t KeptCycles() const { return run_.Log().Capacity(); }

    // A value of the state, read while no other thread changes it.
    template <typename Value> Value Read(Value md2d::SimulationState::*member) const {
        CheckIdle();
        return run_.State().*member;
    }

    // Particles 1..N as rows of an (N, 2) array, a copy.
    py::array_t<double> Pairs(md2d::ParticleArray md2d::SimulationState::*x,
                              md2d::ParticleArray md2d::SimulationState::*y,
                              std::string_view what) const {
        NumPy(what);
        CheckIdle();
        const md2d::SimulationState& s = run_.State();
        const int n = md2d::ParticlesInUse(s.ParticleCount);
        py::array_t<double> pairs({n, 2});
        auto out = pairs.mutable_unchecked<2>();
        for (int k = 1; k <= n; ++k) {
            out(k - 1, 0) = (s.*x)[k];
            out(k - 1, 1) = (s.*y)[k];
        }
        return pairs;
    }

    py::object LastRow(md2d::Table table) const {
        CheckIdle();
        const auto row = run_.LastRow(table);
        return row ? py::object(RowDict(table, *row)) : py::none();
    }

    py::object Table(const std::string& name) const {
        const md2d::Table table = TableNamed(name);
        const py::module_ numpy = NumPy("run.table()");
        CheckIdle();
        return StructuredArray(numpy, md2d::Columns(table), run_.Rows(table));
    }

    // Quantity to (mean, error, status) for a run average and for the verdict and the box's
    // note (their words as the status), to the value for the others.
    py::dict Summary() const {
        CheckIdle();
        py::dict summary;
        for (const md2d::SummaryEntry& entry :
             md2d::SummaryEntries(md2d::Summarize(run_.State()))) {
            const py::str name(std::string(entry.Quantity));
            if (entry.Kind == md2d::SummaryKind::Value)
                summary[name] = entry.Value.Mean;
            else
                summary[name] =
                    py::make_tuple(entry.Value.Mean, entry.Value.Error, std::string(entry.Status));
        }
        return summary;
    }

    py::dict Inputs() const {
        CheckIdle();
        py::dict texts;
        for (const auto& [input, name] : md2d::InputNames)
            texts[py::str(std::string(name))] = run_.InputText(input);
        return texts;
    }

    py::dict Outputs() const {
        CheckIdle();
        py::dict texts;
        for (const auto& [output, name] : md2d::OutputNames)
            texts[py::str(std::string(name))] = run_.OutputText(output);
        return texts;
    }

    std::string RunFileText() const {
        CheckIdle();
        return run_.RunFileText();
    }

    void Save(const std::filesystem::path& path) const {
        std::optional<std::string> error;
        {
            const Claim claim(*this);
            const py::gil_scoped_release released;
            error = run_.Save(path);
        }
        if (error)
            RaiseRunFileError(*error);
    }

    std::string Repr() const {
        if (busy_)
            return "<md2d.Run, busy in another thread>";
        std::string repr = "md2d.Run(";
        for (const auto& [input, name] : md2d::InputNames)
            repr.append(input == md2d::Input::Particles ? "" : ", ")
                .append(name)
                .append("=")
                .append(py::repr(py::str(run_.InputText(input))).cast<std::string>());
        return repr + ")  # " + std::to_string(CyclesRun()) + " cycles run" +
               (run_.Sweep() ? ", sweep on" : "");
    }

private:
    static std::size_t LogCapacityOf(const std::optional<WholeArgument>& kept) {
        if (!kept)
            return md2d::DefaultCycleLogCapacity;
        return static_cast<std::size_t>(
            WholeNumber(*kept, "kept_cycles", "cycles", 0, std::numeric_limits<int>::max()));
    }

    md2d::Run run_;

    // Set while a call works on the run with the interpreter released (stepping, saving).
    // Every call checks it first, under the interpreter's lock, which a claim is only taken
    // under: no call reads or changes a run that another thread is working on.
    mutable std::atomic<bool> busy_{false};

    void CheckIdle() const {
        if (busy_)
            throw std::runtime_error("this run is busy in another thread (stepping or saving)");
    }

    class Claim {
    public:
        explicit Claim(const Run& run) : run_(run) {
            run_.CheckIdle();
            run_.busy_ = true;
        }
        ~Claim() { run_.busy_ = false; }
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

    private:
        const Run& run_;
    };
};

std::unique_ptr<Run> RunFromLoad(md2d::RunFileLoad load) {
    if (!load)
        RaiseRunFileError(load.Error);
    return std::make_unique<Run>(*load.Run);
}

std::unique_ptr<Run> Load(const std::filesystem::path& path) {
    md2d::RunFileLoad load;
    {
        const py::gil_scoped_release released;
        load = md2d::LoadRunFile(path);
    }
    return RunFromLoad(std::move(load));
}

// The time step's series (md2d-batch --dt-series) as a structured array, a row per time step
// and the extrapolation to dt = 0 last. The interpreter runs other threads meanwhile; Ctrl-C
// stops the series after the cycle under way (KeyboardInterrupt).
py::object DtSeries(const py::object& particles, const py::object& density, const py::object& dt,
                    const py::object& vmax, const WholeArgument& stepsGiven,
                    const WholeArgument& cyclesGiven,
                    const std::optional<WholeArgument>& warmupGiven) {
    const int steps =
        static_cast<int>(WholeNumber(stepsGiven, "steps", "", 2, md2d::DtSeriesMostSteps));
    const long long cycles = WholeNumber(cyclesGiven, "cycles", "", 1);
    const std::optional<int> warmup = WarmupCycles(warmupGiven);
    const py::module_ numpy = NumPy("md2d.dt_series()");
    md2d::RunInputs inputs;
    const py::handle values[] = {particles, density, dt, vmax};
    for (std::size_t k = 0; k < std::size(values); ++k) {
        const auto& [input, name] = md2d::InputNames[k];
        md2d::InputTextOf(inputs, input) = InputText(values[k], name);
    }
    md2d::Run run({.LogCapacity = 0});
    run.SetWarmup(warmup.value_or(-1));
    std::vector<std::vector<md2d::TableField>> rows;
    std::optional<md2d::CommandFault> fault;
    bool interrupted = false;
    {
        const py::gil_scoped_release released;
        auto nextLook = std::chrono::steady_clock::now();
        try {
            md2d::RunDtSeries(
                run, inputs, steps, cycles,
                [&](const md2d::DtSeriesRow& row) { rows.push_back(md2d::DtSeriesFields(row)); },
                [&](int, std::int64_t) {
                    // A look for Ctrl-C about every tenth of a second.
                    if (std::chrono::steady_clock::now() < nextLook)
                        return true;
                    nextLook = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
                    const py::gil_scoped_acquire acquired;
                    interrupted = PyErr_CheckSignals() != 0;
                    return !interrupted;
                });
        } catch (const md2d::CommandFault& caught) {
            fault = caught;
        }
    }
    if (interrupted)
        throw py::error_already_set();
    if (fault)
        RaiseFault(*fault, std::nullopt);
    return StructuredArray(numpy, md2d::DtSeriesColumns(), rows);
}

}  // namespace

PYBIND11_MODULE(md2d, module) {
    module.doc() =
        "md2d: two-dimensional molecular dynamics of up to 500 discs (hard cores with a "
        "Lennard-Jones tail) in a periodic box.\n\n"
        "    run = md2d.Run(particles=100, density=0.5, dt=0.25, vmax=1)\n"
        "    run.cycles(1000)             # 1000 step cycles of 20 steps each\n"
        "    run.summary()['pressure']    # (mean, error, status)\n"
        "    md2d.QUANTITIES['pressure']  # its label, unit and description\n"
        "    run.table('speeds')          # NumPy structured array, md2d-batch's columns\n";
    module.attr("__version__") = md2d::Version;
    AddQuantityCatalogue(module);

    Exceptions.Fault = NewException(
        module, "Fault", py::make_tuple(py::handle(PyExc_Exception)),
        "A fault that stopped a command, with the program's message; .kind, .text (the text "
        "that did not convert) and .cycle (the cycle of this Run that it ended, None for a "
        "set-up).");
    Exceptions.InputFault = NewException(
        module, "InputFault",
        py::make_tuple(py::handle(Exceptions.Fault), py::handle(PyExc_ValueError)),
        "An input text that does not convert, or more particles than the program holds.");
    Exceptions.ArithmeticFault = NewException(
        module, "ArithmeticFault",
        py::make_tuple(py::handle(Exceptions.Fault), py::handle(PyExc_ArithmeticError)),
        "A floating-point overflow, division by zero or invalid operation.");
    Exceptions.RunFileError =
        NewException(module, "RunFileError", py::make_tuple(py::handle(PyExc_ValueError)),
                     "A run file that was refused or could not be written, with the reason.");

    py::list tables;
    for (const md2d::TableInfo& table : md2d::TableList())
        tables.append(std::string(table.Name));
    module.attr("TABLES") = py::tuple(tables);
    module.def(
        "columns",
        [](const std::string& name) {
            std::vector<std::string> names;
            for (const std::string_view column : md2d::ColumnNames(TableNamed(name)))
                names.emplace_back(column);
            return names;
        },
        py::arg("table"), "The column names of a table, in order.");

    py::class_<Run>(module, "Run",
                    "One run, set up from the four input texts as the main window's INITIALIZE "
                    "does; numbers are written as texts first (0.1 -> '0.1').")
        .def(py::init<const py::object&, const py::object&, const py::object&, const py::object&,
                      const std::optional<WholeArgument>&, const std::string&,
                      const std::optional<WholeArgument>&>(),
             InputKeyword(0), InputKeyword(1), InputKeyword(2), InputKeyword(3), py::kw_only(),
             py::arg("warmup") = py::none(), py::arg("start") = "random",
             py::arg("kept_cycles") = py::none())
        .def("reverse", &Run::Reverse,
             "Time reversal: every velocity negated now, between cycles; the reversal table "
             "then measures how far the run comes back.")
        .def("scale", &Run::Scale, py::arg("factor"),
             "Every velocity times factor now (1.1 heats, 0.9 cools); the averages start again.")
        .def_property("start", &Run::Start, &Run::SetStart,
                      "Where set-ups put the particles: 'random' or 'lattice'.")
        .def("cycles", &Run::Cycles, py::arg("n"), py::arg("sweep") = py::none(),
             "Runs n step cycles of 20 steps; sweep=True or False switches the pressure-"
             "temperature sweep first (None: as it is). Raises md2d.Fault when a fault ends "
             "the run; the cycles before it stay.")
        .def_property("sweep", &Run::Sweep, &Run::SetSweep, "Whether the sweep is on.")
        .def_property("warmup", &Run::Warmup, &Run::SetWarmup,
                      "Cycles left out of the averages after each set-up; None: from the "
                      "temperature, max(20, ceil(1.1/(dt sqrt T))).")
        .def_property_readonly("cycles_run", &Run::CyclesRun,
                               "The cycles this object has run (the tables' cycle column).")
        .def_property_readonly(
            "kept_cycles", &Run::KeptCycles,
            "The most cycles the per-cycle tables (measurements, physics) hold: the latest "
            "ones, so that a long run keeps its memory; Run(kept_cycles=...) sets it, "
            "200,000 (some 20 MB) unless given; 0 keeps none, and measurement and physics "
            "are then None.")
        .def_property_readonly("particle_count",
                               [](const Run& run) {
                                   return md2d::ParticlesInUse(
                                       run.Read(&md2d::SimulationState::ParticleCount));
                               })
        .def_property_readonly(
            "box_length",
            [](const Run& run) { return run.Read(&md2d::SimulationState::BoxLength); })
        .def_property_readonly(
            "dt", [](const Run& run) { return run.Read(&md2d::SimulationState::TimeStep); })
        .def_property_readonly(
            "vmax", [](const Run& run) { return run.Read(&md2d::SimulationState::VMax); })
        .def_property_readonly(
            "positions",
            [](const Run& run) {
                return run.Pairs(&md2d::SimulationState::PosX, &md2d::SimulationState::PosY,
                                 "run.positions");
            },
            "Positions of particles 1..N, an (N, 2) array (a copy).")
        .def_property_readonly(
            "velocities",
            [](const Run& run) {
                return run.Pairs(&md2d::SimulationState::VelX, &md2d::SimulationState::VelY,
                                 "run.velocities");
            },
            "Velocities of particles 1..N, an (N, 2) array (a copy).")
        .def_property_readonly(
            "measurement", [](const Run& run) { return run.LastRow(md2d::Table::Measurements); },
            "The last cycle's row of the measurements table as a dict (None before a cycle).")
        .def_property_readonly(
            "physics", [](const Run& run) { return run.LastRow(md2d::Table::Physics); },
            "The last cycle's row of the physics table as a dict (None before a cycle).")
        .def_property_readonly("inputs", &Run::Inputs,
                               "The four input texts as the window shows them.")
        .def_property_readonly("outputs", &Run::Outputs,
                               "The four output texts as the window shows them.")
        .def("summary", &Run::Summary,
             "The summary table as a dict: (mean, error, status) for a run average (status "
             "'ok', 'not yet', 'drifting' or 'not conserved') and for time_step_verdict and "
             "box_note (their words as the status); the value for the others.")
        .def("table", &Run::Table, py::arg("name"),
             "A table of md2d-batch as a NumPy structured array with its column names; empty "
             "fields of the CSV are NaN. measurements and physics hold this object's cycles, "
             "the latest kept_cycles of them.")
        .def("save", &Run::Save, py::arg("path"),
             "Writes the run file: an earlier file at path is replaced whole or not at all.")
        .def("__repr__", &Run::Repr)
        .def(py::pickle([](const Run& run) { return run.RunFileText(); },
                        [](const std::string& text) {
                            return RunFromLoad(md2d::ParseRunFile(text, "pickled run"));
                        }));

    module.def("dt_series", &DtSeries, py::arg("particles") = "100", py::arg("density") = "0.5",
               py::arg("dt") = "0.25", py::arg("vmax") = "1", py::kw_only(), py::arg("steps"),
               py::arg("cycles"), py::arg("warmup") = py::none(),
               "The state run at dt, dt/2, ... dt/2^(steps-1) from the same set-up, each over "
               "the same time (cycles, 2 cycles, ...), and the averages extrapolated to dt = 0: "
               "md2d-batch --dt-series as a structured array, the extrapolation last.");
    module.def("load", &Load, py::arg("path"),
               "Opens a run file (all or nothing) and returns the run, to continue exactly "
               "as it would have.");
}
