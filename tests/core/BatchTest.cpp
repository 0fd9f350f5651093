// md2d-batch end to end: its tables, its error messages and its exit codes.
#include "ProgramRuns.h"
#include "Tables.h"
#include "TextLines.h"
#include "Version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using md2d::test::Lines;

using BatchRun = md2d::test::ProgramRun;
using md2d::test::ReadWholeFile;

// A path in the temporary folder of this test process: named after the process and the test, so
// that tests running side by side, in this build or another, never share a file.
std::string TestPath(const std::string& name) {
    return ::testing::TempDir() + "md2d-batch-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + name;
}

BatchRun RunBatch(const std::string& arguments) {
    return md2d::test::RunProgram(MD2D_BATCH_PATH, arguments, TestPath("run"));
}

TEST(Batch, PrintsOneMeasurementRowPerCycle) {
    const BatchRun run = RunBatch("--cycles 3");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "cycle,energy,volume,pressure,temperature,energy_text,pressure_text,"
                        "temperature_text");
    EXPECT_EQ(lines[1].substr(0, 2), "1,");
    EXPECT_NE(lines[1].find(",40000,"), std::string::npos);
    EXPECT_EQ(lines[3].substr(0, 2), "3,");
}

TEST(Batch, PositionsOfTheFirstSetUpOfTwoParticles) {
    const BatchRun run = RunBatch("--particles 2 --density 0.5 --table positions");
    EXPECT_EQ(run.exitCode, 0);
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "k,x,y,vx,vy,ax,ay");
    EXPECT_EQ(lines[1], "1,9.3132257461547852e-10,0.12551975809037685,0.27117859805002809,"
                        "0.020392749924212694,0,0");
}

TEST(Batch, RecordsTableHasAllThreeHundredSlots) {
    const BatchRun run = RunBatch("--particles 4 --table records");
    EXPECT_EQ(run.exitCode, 0);
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 301u);
    EXPECT_EQ(lines[300], "300,0,0");
}

// A usage error says what is wrong in one line, then where the options are told.
constexpr const char* UsageHint = "Try 'md2d-batch --help' for the options.";

TEST(Batch, FaultsAndUsageErrorsExitWithTheirCodes) {
    struct Case {
        const char* arguments;
        int exitCode;
        const char* lastErrorLine;  // null: any message at all; empty: nothing on stderr
        bool headerPrinted;
    };
    const Case cases[] = {
        {"--particles abc", 1, "'abc' is not a valid integer value.", false},
        {"--particles '5 '", 1, "'5 ' is not a valid integer value.", false},
        {"--particles ' 5' --cycles 1 --table none", 0, "", false},
        {"--density 0", 1, "Floating point division by zero.", false},
        {"--particles 0 --cycles 2", 1, "Invalid floating point operation.", true},
        {"--dt 0 --cycles 1", 1, "Invalid floating point operation.", true},
        {"--particles 501", 2, "'501' is more than the maximum of 500 particles.", false},
        {"--cycles -1", 2, UsageHint, false},
        {"--table everything", 2, UsageHint, false},
        {"--frobnicate", 2, UsageHint, false},
        {"--density", 2, UsageHint, false},
        {"--load run.md2d --particles 5", 2, UsageHint, false},
        // The lab's options: a start by name, interventions within the run, not with a series
        // or (the start) a run file.
        {"--start hexagonal", 2, UsageHint, false},
        {"--start lattice --load run.md2d", 2, UsageHint, false},
        {"--reverse-at 5 --cycles 4", 2, UsageHint, false},
        {"--reverse-at -1 --cycles 4", 2, UsageHint, false},
        {"--scale-at 2 --cycles 4", 2, UsageHint, false},
        {"--scale-at 2:0 --cycles 4", 2, UsageHint, false},
        {"--scale-at 2:inf --cycles 4", 2, UsageHint, false},
        {"--scale-at 2:1.1x --cycles 4", 2, UsageHint, false},
        {"--reverse-at 1 --cycles 4 --dt-series 2", 2, UsageHint, false},
        {"--start lattice --scale-at 0:1.1 --reverse-at 4 --cycles 4 --table none", 0, "", false},
        // Without --cycles no cycle runs, which is said; --cycles 0 asks for none.
        {"--particles 4 --table none", 0,
         "md2d-batch: no cycle was run; --cycles N runs N step cycles.", false},
        {"--particles 4 --table none --cycles 0", 0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const BatchRun run = RunBatch(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        const auto errors = Lines(run.err);
        if (c.lastErrorLine == nullptr)
            EXPECT_FALSE(errors.empty());
        else if (*c.lastErrorLine == '\0')
            EXPECT_TRUE(errors.empty());
        else
            ASSERT_FALSE(errors.empty()) << run.err;
        if (c.lastErrorLine != nullptr && *c.lastErrorLine != '\0' && !errors.empty()) {
            EXPECT_EQ(errors.back(), c.lastErrorLine);
        }
        EXPECT_EQ(run.out.starts_with("cycle,"), c.headerPrinted);
        if (c.lastErrorLine == UsageHint) {
            EXPECT_EQ(errors.size(), 2u) << run.err;
            EXPECT_TRUE(errors.front().starts_with("md2d-batch: ")) << run.err;
        }
    }
}

TEST(Batch, UsageErrorNamesTheOptionThatCannotGoWithLoad) {
    const BatchRun run = RunBatch("--load run.md2d --vmax 2");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "md2d-batch: --vmax cannot go with --load: the run file holds the four "
                       "input texts\nTry 'md2d-batch --help' for the options.\n");
    EXPECT_EQ(run.out, "");
}

// A negative count is a run without particles: every cycle measures zero energy and the
// volume of the (count / density) box; nothing is indexed, so nothing crashes.
TEST(Batch, NegativeCountsRunWithoutParticles) {
    struct Case {
        const char* arguments;
        const char* secondRow;
    };
    const Case cases[] = {
        {"--particles -1", "2,0,4,-0,-0,0,0,0"},
        {"--particles -2 --density 0.7", "2,0,8.1632653061224492,-0,-0,0,0,0"},
        {"--particles -7 --density 0.7 --dt 27 --vmax 4", "2,0,100,-0,-0,0,0,0"},
        {"--particles -50 --density -0.5 --dt 3 --vmax 10", "2,0,10000,0,-0,0,0,0"},
        {"--particles -500 --density 5 --sweep", "2,0,10000,-0,-0,0,0,0"},
        {"--particles -2147483648 --density -0.5", "2,0,1.8446744073709552e+19,0,-0,0,0,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const BatchRun run = RunBatch(std::string(c.arguments) + " --cycles 3");
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        const auto lines = Lines(run.out);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[2], c.secondRow);
    }
}

// The physical tables: their columns, empty fields where a value is undefined, and rows that
// agree with each other.
TEST(Batch, PhysicsTablesHaveTheirColumnsAndLeaveUndefinedValuesEmpty) {
    const BatchRun physics = RunBatch("--cycles 3 --table physics");
    EXPECT_EQ(physics.exitCode, 0);
    auto lines = Lines(physics.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "cycle,kinetic_energy,virial_lj,virial_collisions,pressure,"
                        "compressibility,temperature,pressure_flux");
    // The flux pressure column is the measurements table's pressure of the same cycle.
    const BatchRun measurements = RunBatch("--cycles 3");
    const auto measured = Lines(measurements.out);
    ASSERT_EQ(measured.size(), 4u);
    const auto field = [](const std::string& row, int k) {
        std::stringstream in(row);
        std::string value;
        for (int i = 0; i <= k; ++i)
            std::getline(in, value, ',');
        return value;
    };
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(field(lines[row], 7), field(measured[row], 3));

    // One particle: no degrees of freedom are left for a temperature, and with no kinetic
    // energy there is no compressibility.
    lines = Lines(RunBatch("--particles 1 --cycles 1 --table physics").out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "1,0,0,0,0,,,0");

    const BatchRun summary = RunBatch("--cycles 40 --warmup 5 --table summary");
    EXPECT_EQ(summary.exitCode, 0);
    lines = Lines(summary.out);
    const std::vector<std::string> quantities = {"quantity",
                                                 "temperature",
                                                 "pressure",
                                                 "compressibility",
                                                 "pressure_flux",
                                                 "energy",
                                                 "energy_drift",
                                                 "packing_fraction",
                                                 "number_density",
                                                 "compressibility_hard_disc",
                                                 "pressure_ideal",
                                                 "pressure_low_density",
                                                 "pressure_rdf",
                                                 "compressibility_rdf",
                                                 "contact_value",
                                                 "diffusion",
                                                 "diffusion_time",
                                                 "diffusion_enskog",
                                                 "collision_rate",
                                                 "collision_rate_enskog",
                                                 "maxwell_boltzmann_chi2",
                                                 "psi6",
                                                 "collision_overlap",
                                                 "energy_drift_relative",
                                                 "time_step_verdict",
                                                 "box_note"};
    ASSERT_EQ(lines.size(), quantities.size());
    for (std::size_t k = 0; k < lines.size(); ++k)
        EXPECT_EQ(field(lines[k], 0), quantities[k]);
    EXPECT_EQ(lines[8], "number_density,0.0025000000000000001,,ok");
}

TEST(Batch, SweepTableHasARowPerRecordedRun) {
    const BatchRun run =
        RunBatch("--particles 20 --density 0.5 --cycles 403 --sweep --table sweep");
    EXPECT_EQ(run.exitCode, 0);
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "slot,vmax,temperature,temperature_error,pressure,pressure_error,"
                        "compressibility,compressibility_error,pressure_flux");
    EXPECT_EQ(lines[1].substr(0, 4), "1,1,");
    EXPECT_EQ(lines[2].substr(0, 7), "2,1.02,");
}

TEST(Batch, WarmupTakesAWholeNumberOfCycles) {
    for (const char* arguments : {"--warmup -1", "--warmup x", "--warmup"}) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(RunBatch(arguments).exitCode, 2);
    }
    EXPECT_EQ(RunBatch("--warmup 0 --table none").exitCode, 0);
}

// The help fits 80 columns and lists every table with its header: an entry is the table's name,
// then its text on lines indented alike, a header too long for a line going on after a comma.
TEST(Batch, HelpPrintsTheUsage) {
    const BatchRun run = RunBatch("--help");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("usage: md2d-batch"), std::string::npos);
    const auto lines = Lines(run.out);
    for (const std::string& line : lines)
        EXPECT_LE(line.size(), 80u) << line;
    for (const auto& [table, name, title, rowsText, listedPerCycle] : md2d::TableList()) {
        SCOPED_TRACE(name);
        std::string header;
        for (const std::string_view column : md2d::ColumnNames(table))
            header.append(header.empty() ? "" : ",").append(column);
        const std::string start = "  " + std::string(name) + " ";
        auto line = std::find_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.starts_with(start); });
        ASSERT_NE(line, lines.end());
        const std::size_t indent = line->find_first_not_of(' ', start.size());
        ASSERT_NE(indent, std::string::npos);
        std::string entry = line->substr(indent);
        for (++line; line != lines.end() && line->find_first_not_of(' ') == indent; ++line)
            entry.append(entry.ends_with(',') ? "" : " ").append(*line, indent);
        EXPECT_TRUE(entry.starts_with(header + ": ")) << entry;
    }
}

TEST(Batch, VersionPrintsTheProjectVersion) {
    const BatchRun run = RunBatch("--version");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, std::string("md2d-batch ") + md2d::Version + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_NE(RunBatch("--help").out.find("--version"), std::string::npos);
}

// The progress bar is for a terminal: with stderr in a file, a run that lasts past the bar's
// one-second delay (some 10,000 cycles of 100 particles) writes nothing there; --quiet leaves
// the table as it is.
TEST(Batch, NoProgressOnStderrWhenItIsAFile) {
    const BatchRun longRun = RunBatch("--particles 100 --cycles 10000");
    EXPECT_EQ(longRun.exitCode, 0);
    EXPECT_EQ(longRun.err, "");
    EXPECT_EQ(Lines(longRun.out).size(), 10001u);

    const BatchRun plain = RunBatch("--cycles 5");
    const BatchRun quiet = RunBatch("--cycles 5 --quiet");
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, plain.out);

    const BatchRun withValue = RunBatch("--quiet=yes");
    EXPECT_EQ(withValue.exitCode, 2);
    EXPECT_NE(withValue.err.find("--quiet takes no value"), std::string::npos);
}

// --save after K cycles and --load for M more give the tables of K + M cycles without the
// stop, byte for byte, with and without the sweep; --sweep with --load switches it on.
TEST(Batch, SavedRunsGoOnExactly) {
    const std::string folder = TestPath("");
    struct Case {
        const char* arguments;
        int before;
        int after;
    };
    const Case cases[] = {
        {"--particles 20 --density 0.3 --sweep", 250, 300},  // records on both sides
        {"--particles 100", 30, 20},
        {"--particles 200 --density 12 --dt 0.05 --vmax 2", 6, 4},  // dense, colliding
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string file = folder + std::to_string(++number) + ".md2d";
        const BatchRun saved = RunBatch(std::string(c.arguments) + " --table none --cycles " +
                                        std::to_string(c.before) + " --save " + file);
        ASSERT_EQ(saved.exitCode, 0) << saved.err;
        for (const char* table : {"positions", "records", "history", "sweep", "summary"}) {
            SCOPED_TRACE(table);
            const BatchRun whole = RunBatch(std::string(c.arguments) + " --table " + table +
                                            " --cycles " + std::to_string(c.before + c.after));
            const BatchRun continued = RunBatch("--load " + file + " --table " + table +
                                                " --cycles " + std::to_string(c.after));
            EXPECT_EQ(whole.exitCode, 0);
            EXPECT_EQ(continued.exitCode, 0);
            EXPECT_EQ(continued.err, "");
            EXPECT_EQ(continued.out, whole.out);
        }
    }

    // A run saved without the sweep keeps it off, unless --sweep switches it on.
    const std::string plain = folder + "plain.md2d";
    ASSERT_EQ(
        RunBatch("--particles 20 --density 0.3 --cycles 150 --table none --save " + plain).exitCode,
        0);
    const auto firstRecord = [&](const std::string& arguments) {
        const auto lines =
            Lines(RunBatch("--load " + plain + " --cycles 60 --table records " + arguments).out);
        return lines.size() > 1 ? lines[1] : std::string();
    };
    EXPECT_EQ(firstRecord(""), "1,0,0");
    EXPECT_NE(firstRecord("--sweep"), "1,0,0");
    EXPECT_NE(firstRecord("--sweep"), "");
}

// A fault ends the run but loses nothing: --save writes the run as the fault left it, and a
// run loaded from it meets the same fault. A bad run file or a failed save exits 1 with its
// message; the four input texts cannot go with --load.
TEST(Batch, RunFileFaultsAndMessages) {
    const std::string folder = TestPath("");
    const std::string faulted = folder + "faulted.md2d";
    const BatchRun fault = RunBatch("--particles 0 --cycles 2 --save " + faulted);
    EXPECT_EQ(fault.exitCode, 1);
    ASSERT_FALSE(Lines(fault.err).empty());
    EXPECT_EQ(Lines(fault.err).back(), "Invalid floating point operation.");
    const BatchRun again = RunBatch("--load " + faulted + " --cycles 1 --table none");
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, "Invalid floating point operation.\n");

    const std::string good = folder + "good.md2d";
    ASSERT_EQ(RunBatch("--particles 3 --cycles 2 --table none --save " + good).exitCode, 0);
    const std::string text = ReadWholeFile(good);
    const std::string truncated = folder + "truncated.md2d";
    std::ofstream(truncated) << text.substr(0, text.size() / 3);
    const std::string newer = folder + "newer.md2d";
    std::string newerText = text;
    newerText.replace(newerText.find("\"1.5\""), 5, "\"2.0\"");
    std::ofstream(newer) << newerText;
    const std::string missing = folder + "missing.md2d";

    struct Case {
        std::string arguments;
        int exitCode;
        std::string lastErrorLine;
    };
    const Case cases[] = {
        {"--load " + truncated, 1,
         "run file '" + truncated + "': the text ends before the JSON document does."},
        {"--load " + newer + " --table positions", 1,
         "run file '" + newer +
             "': written by a newer md2d in run file format 2.0; this md2d "
             "opens format 1.x and older."},
        {"--load " + missing, 1,
         "run file '" + missing + "': cannot open it: No such file or directory."},
        {"--cycles 1 --save " + folder + "no/such/folder/x.md2d", 1,
         "run file '" + folder +
             "no/such/folder/x.md2d': cannot save it: No such file or "
             "directory."},
        {"--load " + good + " --particles 5", 2, ""},
        {"--load " + good + " --vmax 2", 2, ""},
        {"--load", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const BatchRun run = RunBatch(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        const auto errors = Lines(run.err);
        ASSERT_FALSE(errors.empty());
        if (c.exitCode == 1) {
            EXPECT_EQ(errors.back(), c.lastErrorLine);
            EXPECT_EQ(run.out.starts_with("cycle,"), c.arguments.starts_with("--cycles"));
        }
        if (c.exitCode == 2) {
            EXPECT_EQ(run.out, "");
        }
    }
    EXPECT_NE(RunBatch("--load " + good + " --dt 1").err.find("--dt cannot go with --load"),
              std::string::npos);
    EXPECT_NE(RunBatch("--help").out.find("--load FILE"), std::string::npos);
}

// --dt-series takes 2 to 8 time steps, needs cycles and prints its own table of one run.
TEST(Batch, DtSeriesArgumentsAreChecked) {
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"--dt-series 1 --cycles 5", "--dt-series takes a whole number from 2 to 8, not '1'"},
        {"--dt-series 9 --cycles 5", "--dt-series takes a whole number from 2 to 8, not '9'"},
        {"--dt-series x --cycles 5", "--dt-series takes a whole number from 2 to 8, not 'x'"},
        {"--dt-series 3", "--dt-series needs --cycles N of 1 or more"},
        {"--dt-series 3 --cycles 5 --sweep", "--sweep cannot go with --dt-series"},
        {"--dt-series 3 --cycles 5 --table summary", "--table cannot go with --dt-series"},
        {"--dt-series 3 --cycles 5 --save x.md2d", "--save cannot go with --dt-series"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const BatchRun run = RunBatch(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    const BatchRun fault = RunBatch("--dt-series 2 --cycles 5 --dt abc");
    EXPECT_EQ(fault.exitCode, 1);
    EXPECT_EQ(fault.err, "'abc' is not a valid floating point value.\n");
}

// A row per time step, each halving dt over twice the cycles; each row the run md2d-batch
// makes at that dt alone; and a last row at dt = 0 on the weighted least-squares line through
// them (recomputed here from the printed rows).
TEST(Batch, DtSeriesExtrapolatesToZeroTimeStep) {
    const std::string state = "--particles 60 --density 1.4 --vmax 4 --warmup 20";
    const BatchRun run = RunBatch(state + " --dt 0.02 --dt-series 3 --cycles 600 --quiet");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "dt,cycles,temperature,temperature_error,pressure,pressure_error,"
                        "compressibility,compressibility_error,status,collision_overlap,"
                        "energy_drift_relative,time_step_verdict");
    const auto fields = [&](int row) { return md2d::test::Split(lines[row], ','); };
    double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int k = 0; k < 3; ++k) {
        const auto f = fields(k + 1);
        ASSERT_EQ(f.size(), 12u);
        const double dt = std::stod(f[0]);
        EXPECT_EQ(dt, 0.02 / (1 << k));
        EXPECT_EQ(f[1], std::to_string(600 << k));
        // The same run by itself: its summary's Z, to the bit.
        const BatchRun alone =
            RunBatch(state + " --dt " + f[0] + " --cycles " + f[1] + " --quiet --table summary");
        const auto summary = Lines(alone.out);
        const auto z = md2d::test::Split(summary[3], ',');
        EXPECT_EQ(z[0], "compressibility");
        EXPECT_EQ(f[6], z[1]);
        EXPECT_EQ(f[7], z[2]);
        ASSERT_FALSE(f[7].empty()) << "Z has no error yet: a longer run is needed";
        const double w = 1.0 / (std::stod(f[7]) * std::stod(f[7]));
        const double y = std::stod(f[6]);
        sw += w, sx += w * dt, sy += w * y, sxx += w * dt * dt, sxy += w * dt * y;
    }
    const auto zero = fields(4);
    EXPECT_EQ(zero[0], "0");
    EXPECT_EQ(zero[11], "extrapolated");
    const double d = sw * sxx - sx * sx;
    EXPECT_NEAR(std::stod(zero[6]), (sxx * sy - sx * sxy) / d, 1e-12);
    EXPECT_NEAR(std::stod(zero[7]), std::sqrt(sxx / d), 1e-12);
}

}  // namespace
