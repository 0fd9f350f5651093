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
#include "Version.h"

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
    "                  [--cycles N] [--sweep] [--table measurements|records|positions|none]\n"
    "                  [--quiet] [--version] [--help] [--load FILE] [--save FILE]\n"
    "\n"
    "Sets up one run from the four input texts (defaults \"100\", \"0.5\", \"0.25\", \"1\"),\n"
    "runs N step cycles of 20 integration steps (default 0) and prints a CSV table:\n"
    "  measurements  cycle,energy,volume,pressure,temperature and the three field texts,\n"
    "                one row per cycle (default)\n"
    "  records       slot,temperature,pressure of the P-T record after the last cycle\n"
    "  positions     k,x,y,vx,vy,ax,ay of every particle after the last cycle\n"
    "  none          nothing\n"
    "--load FILE starts from a saved run instead of setting one up: its texts, particles,\n"
    "histories, records and sweep state (none of --particles, --density, --dt, --vmax).\n"
    "--save FILE writes the run after the last cycle, also after a fault; --load of it\n"
    "then goes on exactly as the run would have. The cycle column counts this program's\n"
    "cycles. A bad run file exits 1 with its message, before any table.\n"
    "--sweep switches the pressure-temperature sweep on. Exit status: 0 done, 1 a fault\n"
    "(its message on stderr), 2 a usage error.\n"
    "A run that takes over a second shows a progress bar on stderr when that is a terminal;\n"
    "--quiet hides it. --version prints the version.\n";

enum class Table { Measurements, Records, Positions, None };

struct Options {
    std::string particles = "100";
    std::string density = "0.5";
    std::string dt = "0.25";
    std::string vmax = "1";
    long long cycles = 0;
    bool sweep = false;
    bool quiet = false;  // no progress bar

    std::optional<std::string> load;  // run file to start from instead of INITIALIZE
    std::optional<std::string> save;  // run file to write at the end
    std::string inputOption;          // the last of the four input texts given, if any
    Table table = Table::Measurements;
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
                                arg == "--load" || arg == "--save";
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
        } else {
            if (value == "measurements")
                options.table = Table::Measurements;
            else if (value == "records")
                options.table = Table::Records;
            else if (value == "positions")
                options.table = Table::Positions;
            else if (value == "none")
                options.table = Table::None;
            else
                return UsageError("--table takes measurements, records, positions or none, not '" +
                                  std::string(value) + "'");
        }
    }
    if (options.load && !options.inputOption.empty())
        return UsageError(options.inputOption +
                          " cannot go with --load: the run file holds the four input texts");
    return -1;
}

void PrintHeader(Table table) {
    switch (table) {
    case Table::Measurements:
        std::puts("cycle,energy,volume,pressure,temperature,energy_text,pressure_text,"
                  "temperature_text");
        break;
    case Table::Records:
        std::puts("slot,temperature,pressure");
        break;
    case Table::Positions:
        std::puts("k,x,y,vx,vy,ax,ay");
        break;
    case Table::None:
        break;
    }
}

void PrintMeasurement(long long cycle, const md2d::Measurement& m) {
    const auto text = [](double v) { return md2d::FormatGeneral(v, 4, '.'); };
    const auto e = text(m.Energy);
    const auto p = text(m.Pressure);
    const auto t = text(m.Temperature);
    std::printf("%lld,%.17g,%.17g,%.17g,%.17g,%.*s,%.*s,%.*s\n", cycle, m.Energy, m.Volume,
                m.Pressure, m.Temperature, static_cast<int>(e.View().size()), e.View().data(),
                static_cast<int>(p.View().size()), p.View().data(),
                static_cast<int>(t.View().size()), t.View().data());
}

void PrintFinalTable(Table table, const md2d::SimulationState& s) {
    if (table == Table::Records) {
        for (int k = 1; k <= md2d::HistorySlotsUsed; ++k)
            std::printf("%d,%.17g,%.17g\n", k, s.PTTemperature[k], s.PTPressure[k]);
    } else if (table == Table::Positions) {
        for (int k = 1; k <= md2d::ParticlesInUse(s.ParticleCount); ++k)
            std::printf("%d,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n", k, s.PosX[k], s.PosY[k],
                        s.VelX[k], s.VelY[k], s.AccX[k], s.AccY[k]);
    }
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

    try {
        if (loaded) {
            // The saved run in place of INITIALIZE; --sweep switches the sweep on, and
            // without it the run keeps the sweep state it was saved with.
            *state = loaded->State;
            window.SetTexts(loaded->Texts);
            window.SetEnergyChart(loaded->EnergyChart);
            state->SweepActive = state->SweepActive || options.sweep;
        } else {
            md2d::Initialize(*state, window);
            state->SweepActive = options.sweep;
        }
        PrintHeader(options.table);
        md2d::batch::Progress progress(
            options.cycles,
            md2d::batch::Progress::ShouldShow(options.quiet, options.table == Table::Measurements));
        for (long long cycle = 1; cycle <= options.cycles; ++cycle) {
            const md2d::Measurement m = md2d::StepCycle(*state, window);
            progress.Update(cycle);
            if (options.table == Table::Measurements)
                PrintMeasurement(cycle, m);
        }
        progress.Finish();  // also blanked before a fault message, as the try block unwinds
        PrintFinalTable(options.table, *state);
    } catch (const md2d::CommandFault& fault) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s.\n", fault.Message().c_str());
        return SaveRun(options, *state, window, 1);
    }
    return SaveRun(options, *state, window, std::fflush(stdout) == 0 ? 0 : 1);
}
