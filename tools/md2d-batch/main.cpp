// md2d-batch: the simulation without windows, for scripted runs and timing.
//
// One INITIALIZE with the four input texts as given, the sweep switched on if asked, then N
// step cycles; a table in CSV on stdout. A fault prints its message as the last line on
// stderr and exits 1; a usage error or a particle count above the capacity exits 2 before
// anything runs.
#include "Conversions.h"
#include "DtSeries.h"
#include "Faults.h"
#include "Progress.h"
#include "Run.h"
#include "RunFile.h"
#include "Tables.h"
#include "Version.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using md2d::Table;

// Appends `text` to the usage text, which stands at column `indent` of a line, in lines of at
// most 80 columns, each further line indented by `indent` columns. A line breaks at a space,
// or after a comma of a header too long for it.
void AppendWrapped(std::string& usage, std::string_view text, std::size_t indent) {
    constexpr std::size_t Width = 80;
    std::size_t column = indent;
    bool lineEmpty = true;
    std::size_t gap = 0;  // a space before the next piece, unless it starts the line
    const auto place = [&](std::string_view piece) {
        usage.append(gap, ' ').append(piece);
        column += gap + piece.size();
        lineEmpty = false;
    };
    const auto newLine = [&] {
        usage.append("\n").append(indent, ' ');
        column = indent;
        lineEmpty = true;
    };
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        std::string_view word = text.substr(start, end - start);
        start = end + 1;
        while (!word.empty()) {
            gap = lineEmpty ? 0 : 1;
            if (column + gap + word.size() <= Width) {
                place(word);
                break;
            }
            const std::size_t room = Width > column + gap ? Width - column - gap : 0;
            if (const auto comma = word.substr(0, room).rfind(','); comma != word.npos) {
                place(word.substr(0, comma + 1));
                word.remove_prefix(comma + 1);
                newLine();
            } else if (lineEmpty) {
                place(word);  // longer than a whole line: as it is
                break;
            } else {
                newLine();
            }
        }
    }
    usage += '\n';
}

// A table's entry in the usage text: its name, then its columns and rows beside it.
void AppendTableEntry(std::string& usage, std::string_view name, std::string_view text) {
    constexpr std::size_t Indent = 16;  // "  measurements  "
    usage.append("  ").append(name).append(Indent - 2 - name.size(), ' ');
    AppendWrapped(usage, text, Indent);
}

// The usage text, its list of tables from the core's tables and their columns.
std::string UsageText() {
    std::string usage =
        "usage: md2d-batch [--particles TEXT] [--density TEXT] [--dt TEXT] [--vmax TEXT]\n"
        "                  [--cycles N] [--sweep] [--warmup N] [--table NAME]\n"
        "                  [--quiet] [--version] [--help] [--load FILE] [--save FILE]\n"
        "                  [--dt-series K] [--start random|lattice] [--reverse-at N]\n"
        "                  [--scale-at N:FACTOR]\n"
        "\n";
    AppendWrapped(usage,
                  "Sets up one run from the four input texts (defaults \"100\", \"0.5\", "
                  "\"0.25\", \"1\"), runs N step cycles of 20 integration steps (default 0) "
                  "and prints a CSV table:",
                  0);
    for (const md2d::TableInfo& table : md2d::TableList()) {
        std::string columns;
        for (const std::string_view column : md2d::ColumnNames(table.Id))
            columns.append(columns.empty() ? "" : ",").append(column);
        AppendTableEntry(usage, table.Name, columns + ": " + md2d::RowsText(table.Id));
    }
    AppendTableEntry(usage, "none", "nothing");
    for (const char* paragraph : {
             "Values that are undefined (no particles, too few cycles) are empty. --warmup N "
             "leaves the first N cycles of a run out of the averages; by default the larger of "
             "20 and 1.1/(dt sqrt T) rounded up.",
             "--load FILE starts from a saved run instead of setting one up: its texts, "
             "particles, histories, records and sweep state (none of --particles, --density, "
             "--dt, --vmax). --save FILE writes the run after the last cycle, also after a "
             "fault; --load of it then goes on exactly as the run would have. The cycle column "
             "counts this program's cycles. A bad run file exits 1 with its message, before "
             "any table.",
             "--sweep switches the pressure-temperature sweep on. Exit status: 0 done, 1 a "
             "fault (its message on stderr), 2 a usage error.",
             "--start lattice sets the run (and the sweep's runs) up on a triangular lattice "
             "with the velocities the random start draws. --reverse-at N negates every velocity "
             "after cycle N (time reversal; the reversal table then measures how far the run "
             "comes back); --scale-at N:FACTOR multiplies every velocity by FACTOR after cycle "
             "N (1.1 heats, 0.9 cools) and starts the averages again. Both may be repeated and "
             "are listed in the interventions table; N from 0 to --cycles.",
             "--dt-series K runs the state K times from the same set-up, at dt, dt/2, ... "
             "dt/2^(K-1), each over the same time (N, 2N, ... cycles), and prints one row per "
             "time step and a last row at dt = 0, the averages extrapolated by a weighted "
             "least-squares line in dt (collisions are found late by an overlap that grows "
             "with dt, and Z falls with it): dt,cycles,temperature,temperature_error,pressure,"
             "pressure_error,compressibility,compressibility_error,status,collision_overlap,"
             "energy_drift_relative,time_step_verdict.",
             "A run that takes over a second shows a progress bar on stderr when that is a "
             "terminal; --quiet hides it. --version prints the version.",
         })
        AppendWrapped(usage, paragraph, 0);
    return usage;
}

constexpr int MaxDtSeries = md2d::DtSeriesMostSteps;

// Made once at start-up; the option parser prints it as it stands.
const std::string UsageString = UsageText();
const char* const Usage = UsageString.c_str();

// --table's value: a table's name, or "none" for no table; false for any other text.
bool ReadTableOption(std::string_view value, std::optional<Table>& table) {
    if (value == "none") {
        table = std::nullopt;
        return true;
    }
    const auto named = md2d::TableNamed(value);
    if (named)
        table = *named;
    return named.has_value();
}

// The values --table takes, for its usage error.
std::string TableChoices() {
    std::string choices;
    for (const md2d::TableInfo& table : md2d::TableList())
        choices.append(table.Name).append(", ");
    choices.resize(choices.size() - 2);
    return choices + " or none";
}

struct Options {
    md2d::RunInputs inputs;  // the main window's start texts unless given
    long long cycles = 0;
    bool cyclesGiven = false;  // --cycles, also --cycles 0
    bool sweep = false;
    int warmup = -1;     // cycles; -1: from the run's temperature
    bool quiet = false;  // no progress bar

    std::optional<std::string> load;  // run file to start from instead of INITIALIZE
    std::optional<std::string> save;  // run file to write at the end
    std::string inputOption;          // the last of the four input texts given, if any
    std::optional<Table> table = Table::Measurements;  // none: print nothing
    bool tableGiven = false;
    int dtSeries = 0;  // --dt-series K: K time steps, halving; 0: one run
    md2d::StartKind start = md2d::StartKind::Random;
    bool startGiven = false;
    // --reverse-at and --scale-at: after which cycle, by which factor (-1: reverse), in order.
    std::vector<std::pair<long long, double>> interventions;
};

// One line of what is wrong, one of where to read more; the whole usage is --help's.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "md2d-batch: %s\nTry 'md2d-batch --help' for the options.\n",
                 message.c_str());
    return 2;
}

// The input that an option such as --dt sets, by the inputs' names.
std::optional<md2d::Input> InputOption(std::string_view arg) {
    if (arg.starts_with("--"))
        for (const auto& [input, name] : md2d::InputNames)
            if (arg.substr(2) == name)
                return input;
    return std::nullopt;
}

// Parses the command line into `options`; returns an exit status when the program should
// stop (0 after --help, 2 on a usage error), -1 to go on.
int ParseArguments(int argc, char** argv, Options& options) {
    for (int a = 1; a < argc; ++a) {
        std::string_view arg = argv[a];
        std::string_view value;
        bool hasInlineValue = false;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasInlineValue = true;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("md2d-batch %s\n", md2d::Version);
            return 0;
        }
        if (arg == "--quiet") {
            if (hasInlineValue)
                return UsageError("--quiet takes no value");
            options.quiet = true;
            continue;
        }
        if (arg == "--sweep") {
            if (hasInlineValue)
                return UsageError("--sweep takes no value");
            options.sweep = true;
            continue;
        }
        const std::optional<md2d::Input> input = InputOption(arg);
        const bool takesValue = input || arg == "--cycles" || arg == "--table" ||
                                arg == "--warmup" || arg == "--load" || arg == "--save" ||
                                arg == "--dt-series" || arg == "--start" || arg == "--reverse-at" ||
                                arg == "--scale-at";
        if (!takesValue)
            return UsageError("unknown argument '" + std::string(arg) + "'");
        if (!hasInlineValue) {
            if (a + 1 >= argc)
                return UsageError(std::string(arg) + " needs a value");
            value = argv[++a];
        }
        if (input) {
            options.inputOption = arg;
            md2d::InputTextOf(options.inputs, *input) = value;
        } else if (arg == "--load") {
            options.load = value;
        } else if (arg == "--save") {
            options.save = value;
        } else if (arg == "--cycles") {
            options.cyclesGiven = true;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), options.cycles);
            if (error != std::errc{} || end != value.data() + value.size() || options.cycles < 0)
                return UsageError("--cycles takes a whole number of 0 or more, not '" +
                                  std::string(value) + "'");
        } else if (arg == "--warmup") {
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), options.warmup);
            if (error != std::errc{} || end != value.data() + value.size() || options.warmup < 0)
                return UsageError("--warmup takes a whole number of cycles, 0 or more, not '" +
                                  std::string(value) + "'");
        } else if (arg == "--start") {
            options.startGiven = true;
            if (value == "random")
                options.start = md2d::StartKind::Random;
            else if (value == "lattice")
                options.start = md2d::StartKind::Lattice;
            else
                return UsageError("--start takes random or lattice, not '" + std::string(value) +
                                  "'");
        } else if (arg == "--reverse-at") {
            long long cycle = -1;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), cycle);
            if (error != std::errc{} || end != value.data() + value.size() || cycle < 0)
                return UsageError("--reverse-at takes a whole number of cycles, 0 or more, not '" +
                                  std::string(value) + "'");
            options.interventions.emplace_back(cycle, -1.0);
        } else if (arg == "--scale-at") {
            const std::size_t colon = value.find(':');
            long long cycle = -1;
            double factor = 0.0;
            bool valid = colon != std::string_view::npos;
            if (valid) {
                const auto [cycleEnd, cycleError] =
                    std::from_chars(value.data(), value.data() + colon, cycle);
                // The factor through the program's own conversion (WebAssembly's C++ library
                // has no std::from_chars for doubles), held to from_chars's notation: no blanks
                // around it, no plus sign before it.
                const std::string_view factorString = value.substr(colon + 1);
                const md2d::RealText factorText = md2d::TextToReal(factorString, '.');
                factor = factorText.value;
                valid = cycleError == std::errc{} && cycleEnd == value.data() + colon &&
                        cycle >= 0 && factorText.status == md2d::RealTextStatus::Converted &&
                        factorString.find_first_of(" \t") == std::string_view::npos &&
                        !factorString.starts_with('+') && std::isfinite(factor) && factor != 0.0;
            }
            if (!valid)
                return UsageError("--scale-at takes CYCLE:FACTOR, a whole number of cycles and a "
                                  "finite factor other than 0 (1.1 heats), not '" +
                                  std::string(value) + "'");
            options.interventions.emplace_back(cycle, factor);
        } else if (arg == "--dt-series") {
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), options.dtSeries);
            if (error != std::errc{} || end != value.data() + value.size() ||
                options.dtSeries < 2 || options.dtSeries > MaxDtSeries)
                return UsageError("--dt-series takes a whole number from 2 to " +
                                  std::to_string(MaxDtSeries) + ", not '" + std::string(value) +
                                  "'");
        } else {
            options.tableGiven = true;
            if (!ReadTableOption(value, options.table))
                return UsageError("--table takes " + TableChoices() + ", not '" +
                                  std::string(value) + "'");
        }
    }
    if (options.load && !options.inputOption.empty())
        return UsageError(options.inputOption +
                          " cannot go with --load: the run file holds the four input texts");
    if (options.load && options.startGiven)
        return UsageError("--start cannot go with --load: the run file holds its start");
    for (const auto& [cycle, factor] : options.interventions)
        if (cycle > options.cycles)
            return UsageError(std::string(factor == -1.0 ? "--reverse-at" : "--scale-at") + " " +
                              std::to_string(cycle) + " is after the last cycle (--cycles " +
                              std::to_string(options.cycles) + ")");
    // Applied in the order of their cycles, the order given among those of one cycle.
    std::stable_sort(options.interventions.begin(), options.interventions.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (options.dtSeries > 0) {
        const std::pair<bool, const char*> others[] = {
            {options.load.has_value(), "--load"},
            {options.save.has_value(), "--save"},
            {options.sweep, "--sweep"},
            {options.tableGiven, "--table"},
            {options.startGiven, "--start"},
            {!options.interventions.empty(), "--reverse-at or --scale-at"},
        };
        for (const auto& [given, name] : others)
            if (given)
                return UsageError(std::string(name) +
                                  " cannot go with --dt-series: the series prints its own table");
        if (options.cycles < 1)
            return UsageError("--dt-series needs --cycles N of 1 or more: the cycles at the "
                              "first time step");
    }
    return -1;
}

// 0 when everything printed reached stdout, else 1. A write that failed earlier (a full disk, a
// closed pipe) leaves the stream's error flag set even once its buffer is empty.
int OutputStatus() { return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1; }

// The tables are written through one buffer, a row or a table at a time.
void Print(std::string& text) {
    std::fputs(text.c_str(), stdout);
    text.clear();
}

void PrintHeader(std::optional<Table> table, std::string& text) {
    if (!table)
        return;
    md2d::CsvWriter csv(text);
    md2d::WriteHeader(csv, *table);
    Print(text);
}

// A row of the tables with one row per cycle.
void PrintCycleRow(Table table, long long cycle, const md2d::Measurement& m, std::string& text) {
    md2d::CsvWriter csv(text);
    md2d::WriteCycleRow(csv, table, cycle, m);
    Print(text);
}

// The rows of the tables that describe the run after its last cycle.
void PrintFinalTable(std::optional<Table> table, const md2d::SimulationState& s,
                     std::string& text) {
    if (!table)
        return;
    md2d::CsvWriter csv(text);
    md2d::WriteFinalRows(csv, *table, s);
    Print(text);
}

// --save: writes the run as the last cycle left it (a fault's cycle included, as a window
// keeps it); returns the exit status, 1 when the run file could not be written.
int SaveRun(const Options& options, const md2d::Run& run, int status) {
    if (!options.save)
        return status;
    if (const auto error = run.Save(*options.save)) {
        std::fprintf(stderr, "%s.\n", error->c_str());
        return 1;
    }
    return status;
}

// ---- --dt-series --------------------------------------------------------------------------

// Runs the series and prints its table, a row as soon as it is had; returns the exit status.
int RunDtSeries(const Options& options) {
    // One run, started afresh for each time step, never reversed; the rows are printed, not
    // kept.
    md2d::Run run({.LogCapacity = 0, .Reversible = false});
    run.SetWarmup(options.warmup);
    std::string text;
    md2d::CsvWriter csv(text);
    std::optional<md2d::batch::Progress> progress;
    int progressRun = -1;
    try {
        // A TIME INTERVAL that is not a number is refused before the header.
        (void)md2d::RealFromText(options.inputs.TimeInterval, run.Texts().DecimalSeparator);
        for (const md2d::TableColumn& column : md2d::DtSeriesColumns())
            csv.Text(column.Name);
        csv.EndRow();
        Print(text);
        md2d::RunDtSeries(
            run, options.inputs, options.dtSeries, options.cycles,
            [&](const md2d::DtSeriesRow& row) {
                if (progress)
                    progress->Finish();
                progress.reset();
                md2d::WriteRow(csv, md2d::DtSeriesFields(row));
                Print(text);
            },
            [&](int k, std::int64_t cycle) {
                if (k != progressRun) {
                    progress.emplace(options.cycles << k,
                                     md2d::batch::Progress::ShouldShow(options.quiet, false));
                    progressRun = k;
                }
                progress->Update(cycle);
                return true;
            });
    } catch (const md2d::CommandFault& fault) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s.\n", fault.Message().c_str());
        return 1;
    }
    return OutputStatus();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const int status = ParseArguments(argc, argv, options); status >= 0)
        return status;

    if (options.dtSeries > 0) {
        if (const auto count = md2d::TextToInteger(options.inputs.Particles);
            count && *count > md2d::ParticleCapacity) {
            std::fprintf(
                stderr, "%s.\n",
                md2d::CommandFault(md2d::FaultKind::TooManyParticles, options.inputs.Particles)
                    .Message()
                    .c_str());
            return 2;
        }
        return RunDtSeries(options);
    }

    // A run file is checked whole before anything runs or prints.
    std::unique_ptr<md2d::LoadedRun> loaded;
    if (options.load) {
        md2d::RunFileLoad load = md2d::LoadRunFile(*options.load);
        if (!load) {
            std::fprintf(stderr, "%s.\n", load.Error.c_str());
            return 1;
        }
        loaded = std::move(load.Run);
    }

    // The particle arrays hold 500: a larger count is refused before anything runs.
    if (const auto count = md2d::TextToInteger(options.inputs.Particles);
        count && *count > md2d::ParticleCapacity) {
        std::fprintf(stderr, "%s.\n",
                     md2d::CommandFault(md2d::FaultKind::TooManyParticles, options.inputs.Particles)
                         .Message()
                         .c_str());
        return 2;
    }

    // The rows with one per cycle are printed as they come, every one: the run keeps none, nor
    // past positions unless it is to be reversed.
    const bool reversed = std::any_of(options.interventions.begin(), options.interventions.end(),
                                      [](const auto& at) { return at.second == -1.0; });
    md2d::Run run({.LogCapacity = 0, .Reversible = reversed});
    run.SetWarmup(options.warmup);
    const bool rowPerCycle = options.table && md2d::InfoOf(*options.table).PerCycle;
    std::string text;
    text.reserve(1 << 16);
    try {
        if (loaded) {
            // The saved run in place of INITIALIZE; --sweep switches the sweep on, and
            // without it the run keeps the sweep state it was saved with.
            run.Open(*loaded);
            if (options.sweep)
                run.SetSweep(true);
        } else {
            run.Initialize(options.inputs, options.start);
            run.SetSweep(options.sweep);
        }
        PrintHeader(options.table, text);
        md2d::batch::Progress progress(
            options.cycles, md2d::batch::Progress::ShouldShow(options.quiet, rowPerCycle));
        // The interventions due after `cycle`, the cycles this program ran.
        std::size_t due = 0;
        const auto intervene = [&](long long cycle) {
            for (; due < options.interventions.size() && options.interventions[due].first == cycle;
                 ++due)
                run.ScaleVelocities(options.interventions[due].second);
        };
        intervene(0);
        long long ran = 0;
        run.Step(options.cycles, [&](std::int64_t cycle, const md2d::Measurement& m) {
            progress.Update(cycle);
            if (rowPerCycle)
                PrintCycleRow(*options.table, cycle, m, text);
            intervene(++ran);
            return true;
        });
        progress.Finish();  // also blanked before a fault message, as the try block unwinds
        PrintFinalTable(options.table, run.State(), text);
        if (!options.cyclesGiven) {
            std::fflush(stdout);
            std::fputs("md2d-batch: no cycle was run; --cycles N runs N step cycles.\n", stderr);
        }
    } catch (const md2d::CommandFault& fault) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s.\n", fault.Message().c_str());
        return SaveRun(options, run, 1);
    }
    return SaveRun(options, run, OutputStatus());
}
