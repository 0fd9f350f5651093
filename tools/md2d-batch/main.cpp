// md2d-batch: the simulation without windows, for scripted runs and timing.
//
// One INITIALIZE with the four input texts as given, the sweep switched on if asked, then N
// step cycles; a table in CSV on stdout. A fault prints its message as the last line on
// stderr and exits 1; a usage error or a particle count above the capacity exits 2 before
// anything runs.
#include "Conversions.h"
#include "Faults.h"
#include "HeadlessWindow.h"
#include "Progress.h"
#include "RunFile.h"
#include "Simulation.h"
#include "Tables.h"
#include "Version.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* Usage =
    "usage: md2d-batch [--particles TEXT] [--density TEXT] [--dt TEXT] [--vmax TEXT]\n"
    "                  [--cycles N] [--sweep] [--warmup N] [--table NAME]\n"
    "                  [--quiet] [--version] [--help] [--load FILE] [--save FILE]\n"
    "\n"
    "Sets up one run from the four input texts (defaults \"100\", \"0.5\", \"0.25\", \"1\"),\n"
    "runs N step cycles of 20 integration steps (default 0) and prints a CSV table:\n"
    "  measurements  cycle,energy,volume,pressure,temperature and the three field texts,\n"
    "                one row per cycle (default)\n"
    "  records       slot,temperature,pressure of the P-T record after the last cycle\n"
    "  positions     k,x,y,vx,vy,ax,ay of every particle after the last cycle\n"
    "  physics       cycle,kinetic_energy,virial_lj,virial_collisions,pressure,\n"
    "                compressibility,temperature,pressure_flux: the physical measurement\n"
    "                of each cycle (virial pressure, Z = PA/K, T = K/(N-1))\n"
    "  summary       quantity,mean,error: the run's averages after the warm-up, with\n"
    "                block-averaged standard errors, and the theory for the same state\n"
    "  sweep         slot,vmax and T, P, Z with their errors and the mean flux pressure\n"
    "                of every swept run recorded\n"
    "  history       slot,energy of the energy history after the last cycle\n"
    "  none          nothing\n"
    "Values that are undefined (no particles, too few cycles) are empty. --warmup N leaves\n"
    "the first N cycles of a run out of the averages (default max(20, ceil(1.1/(dt sqrt T)))).\n"
    "--load FILE starts from a saved run instead of setting one up: its texts, particles,\n"
    "histories, records and sweep state (none of --particles, --density, --dt, --vmax).\n"
    "--save FILE writes the run after the last cycle, also after a fault; --load of it\n"
    "then goes on exactly as the run would have. The cycle column counts this program's\n"
    "cycles. A bad run file exits 1 with its message, before any table.\n"
    "--sweep switches the pressure-temperature sweep on. Exit status: 0 done, 1 a fault\n"
    "(its message on stderr), 2 a usage error.\n"
    "A run that takes over a second shows a progress bar on stderr when that is a terminal;\n"
    "--quiet hides it. --version prints the version.\n";

using md2d::Table;

struct Options {
    std::string particles = "100";
    std::string density = "0.5";
    std::string dt = "0.25";
    std::string vmax = "1";
    long long cycles = 0;
    bool sweep = false;
    int warmup = -1;     // cycles; -1: from the run's temperature
    bool quiet = false;  // no progress bar

    std::optional<std::string> load;  // run file to start from instead of INITIALIZE
    std::optional<std::string> save;  // run file to write at the end
    std::string inputOption;          // the last of the four input texts given, if any
    std::optional<Table> table = Table::Measurements;  // none: print nothing
};

int UsageError(const std::string& message) {
    std::fprintf(stderr, "md2d-batch: %s\n%s", message.c_str(), Usage);
    return 2;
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
        const bool takesValue = arg == "--particles" || arg == "--density" || arg == "--dt" ||
                                arg == "--vmax" || arg == "--cycles" || arg == "--table" ||
                                arg == "--warmup" || arg == "--load" || arg == "--save";
        if (!takesValue)
            return UsageError("unknown argument '" + std::string(arg) + "'");
        if (!hasInlineValue) {
            if (a + 1 >= argc)
                return UsageError(std::string(arg) + " needs a value");
            value = argv[++a];
        }
        if (arg == "--particles" || arg == "--density" || arg == "--dt" || arg == "--vmax")
            options.inputOption = arg;
        if (arg == "--particles") {
            options.particles = value;
        } else if (arg == "--density") {
            options.density = value;
        } else if (arg == "--dt") {
            options.dt = value;
        } else if (arg == "--vmax") {
            options.vmax = value;
        } else if (arg == "--load") {
            options.load = value;
        } else if (arg == "--save") {
            options.save = value;
        } else if (arg == "--cycles") {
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
        } else {
            static constexpr std::pair<std::string_view, std::optional<Table>> tables[] = {
                {"measurements", Table::Measurements}, {"records", Table::Records},
                {"positions", Table::Positions},       {"physics", Table::Physics},
                {"summary", Table::Summary},           {"sweep", Table::Sweep},
                {"history", Table::History},           {"none", std::nullopt}};
            const auto* found = std::find_if(std::begin(tables), std::end(tables),
                                             [&](const auto& t) { return t.first == value; });
            if (found == std::end(tables))
                return UsageError("--table takes measurements, records, positions, physics, "
                                  "summary, sweep, history or none, not '" +
                                  std::string(value) + "'");
            options.table = found->second;
        }
    }
    if (options.load && !options.inputOption.empty())
        return UsageError(options.inputOption +
                          " cannot go with --load: the run file holds the four input texts");
    return -1;
}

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
int SaveRun(const Options& options, const md2d::SimulationState& s,
            const md2d::HeadlessWindow& window, int status) {
    if (!options.save)
        return status;
    if (const auto error =
            md2d::SaveRunFile(*options.save, s, window.Texts(), window.EnergyChart())) {
        std::fprintf(stderr, "%s.\n", error->c_str());
        return 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const int status = ParseArguments(argc, argv, options); status >= 0)
        return status;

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
    if (const auto count = md2d::TextToInteger(options.particles);
        count && *count > md2d::ParticleCapacity) {
        std::fprintf(stderr, "%s.\n",
                     md2d::CommandFault(md2d::FaultKind::TooManyParticles, options.particles)
                         .Message()
                         .c_str());
        return 2;
    }

    auto state = std::make_unique<md2d::SimulationState>();
    md2d::HeadlessWindow window(*state);
    window.SetInputText(md2d::Input::Particles, options.particles);
    window.SetInputText(md2d::Input::Density, options.density);
    window.SetInputText(md2d::Input::TimeInterval, options.dt);
    window.SetInputText(md2d::Input::VMax, options.vmax);

    state->Physics.WarmupOverride = options.warmup;
    std::string text;
    text.reserve(1 << 16);
    try {
        if (loaded) {
            // The saved run in place of INITIALIZE; --sweep switches the sweep on, and
            // without it the run keeps the sweep state it was saved with.
            *state = loaded->State;
            window.SetTexts(loaded->Texts);
            window.SetEnergyChart(loaded->EnergyChart);
            if (options.warmup >= 0)
                state->Physics.WarmupOverride = options.warmup;
            state->SweepActive = state->SweepActive || options.sweep;
        } else {
            md2d::Initialize(*state, window);
            state->SweepActive = options.sweep;
        }
        PrintHeader(options.table, text);
        md2d::batch::Progress progress(
            options.cycles,
            md2d::batch::Progress::ShouldShow(options.quiet, options.table == Table::Measurements ||
                                                                 options.table == Table::Physics));
        for (long long cycle = 1; cycle <= options.cycles; ++cycle) {
            const md2d::Measurement m = md2d::StepCycle(*state, window);
            progress.Update(cycle);
            if (options.table == Table::Measurements || options.table == Table::Physics)
                PrintCycleRow(*options.table, cycle, m, text);
        }
        progress.Finish();  // also blanked before a fault message, as the try block unwinds
        PrintFinalTable(options.table, *state, text);
    } catch (const md2d::CommandFault& fault) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s.\n", fault.Message().c_str());
        return SaveRun(options, *state, window, 1);
    }
    return SaveRun(options, *state, window, std::fflush(stdout) == 0 ? 0 : 1);
}
