// Run files: what is saved comes back to the bit, a saved run goes on exactly as the run
// would have, and a damaged or hostile file is refused with a message and changes nothing.
#include "RunFile.h"
#include "JsonText.h"
#include "ProgramRuns.h"
#include "TestProgram.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace md2d {
namespace {

namespace fs = std::filesystem;
using test::FaultOf;
using test::Program;
using test::SameBits;

// A folder of the test's own, emptied first.
fs::path TestFolder() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path folder =
        fs::path(::testing::TempDir()) / ("md2d-runfile-" + std::to_string(getpid()) + "-" +
                                          test->test_suite_name() + "-" + test->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteWhole(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string TextOf(const Program& p) {
    return RunFileText(p.s, p.window.Texts(), p.window.EnergyChart());
}

// Replaces the one occurrence of `from` in `text`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A program after `cycles` cycles of a run set up from the four texts.
void RunCycles(Program& p, int cycles, std::vector<Measurement>* measurements = nullptr) {
    for (int c = 0; c < cycles; ++c) {
        const Measurement m = StepCycle(p.s, p.search, p.window);
        if (measurements != nullptr)
            measurements->push_back(m);
    }
}

// A program continued from a run file's text, as md2d-batch --load does it.
std::unique_ptr<Program> Opened(const std::string& text) {
    RunFileLoad loaded = ParseRunFile(text, "run.md2d");
    EXPECT_TRUE(loaded) << loaded.Error;
    auto p = std::make_unique<Program>();
    if (!loaded)
        return p;
    p->s = loaded.Run->State;
    p->window.SetTexts(loaded.Run->Texts);
    p->window.SetEnergyChart(loaded.Run->EnergyChart);
    return p;
}

bool SameMeasurement(const Measurement& a, const Measurement& b) {
    const PhysicsCycle& x = a.Physics;
    const PhysicsCycle& y = b.Physics;
    return SameBits(a.Energy, b.Energy) && SameBits(a.Volume, b.Volume) &&
           SameBits(a.Pressure, b.Pressure) && SameBits(a.Temperature, b.Temperature) &&
           SameBits(x.KineticEnergy, y.KineticEnergy) && SameBits(x.VirialLJ, y.VirialLJ) &&
           SameBits(x.VirialCollisions, y.VirialCollisions) && SameBits(x.Pressure, y.Pressure) &&
           SameBits(x.Compressibility, y.Compressibility) &&
           SameBits(x.Temperature, y.Temperature) && SameBits(x.PressureFlux, y.PressureFlux) &&
           SameBits(x.Energy, y.Energy);
}

// ---- Saving and opening again ----------------------------------------------------------

// Every kind of value the state can hold comes back to the bit: signed zeros, subnormals,
// extremes, and in the physics NaN of either sign and infinities.
TEST(RunFile, EveryStoredValueComesBackToTheBit) {
    Program p;
    SimulationState& s = p.s;
    constexpr double tiny = std::numeric_limits<double>::denorm_min();
    constexpr double huge = std::numeric_limits<double>::max();
    constexpr double inf = std::numeric_limits<double>::infinity();
    s.ParticleCount = 3;
    s.PosX[1] = -0.0;
    s.PosX[2] = tiny;
    s.PosX[3] = -huge;
    s.PosY[1] = 0.1;
    s.VelX[2] = 2.2250738585072009e-308;  // largest subnormal
    s.AccY[3] = 1.0 / 3.0;
    s.Density = -0.5;
    s.BoxLength = -6.0;
    s.VMax = 1e300;
    s.TimeStep = 5e-324;
    s.PotentialEnergy = -0.0;
    s.KineticEnergy = 123456.789;
    s.WallFluxX = -1e-310;
    s.WallFluxY = 7;
    s.TemperatureSum = 0.3;
    s.PressureSum = -0.7;
    s.MeasureCount = std::numeric_limits<std::int32_t>::max();
    s.StepCount = 123456789;
    s.ChartStepCount = 7777;
    s.PTIndex = 301;
    s.SweepActive = true;
    s.GeneratorSeed = 0xFFFFFFFFu;
    s.EnergyHistory[1] = -0.0;
    s.EnergyHistory[300] = huge;
    s.PTTemperature[150] = tiny;
    s.PTPressure[300] = -tiny;
    s.Physics.Cycle = {20, NotAvailable, -NotAvailable, inf};
    s.Physics.Run.Cycles = 5;
    s.Physics.Run.Warmup = -1;
    for (double x : {1.0, 2.0, 1e308, 1e308, -1e308, 3.0})
        s.Physics.Run.Pressure.Add(x);  // overflows its sums on the way
    s.Physics.Run.EnergyTrend = LinearTrend::FromData({3, -inf, 0.5, 1.0, -0.0});
    s.Physics.WarmupOverride = 0;
    s.Physics.Records[1] = {true, 1.02, 0.5, NotAvailable, 0.1, -NotAvailable, 1.0, inf, -inf};
    s.Physics.Records[300].PressureFlux = -0.0;  // not written, but not the default either
    p.window.SetInputs(
        {.Particles = "3", .Density = "-0.5", .TimeInterval = "5E-324", .VMax = "1E300"});
    p.window.ShowOutput(Output::Energy, "\u00e9t\u00e9 \"quoted\" \\ \n\t\x01");
    p.window.SetDecimalSeparator(',');
    const std::vector<EnergyChartPoint> chart = {{1, -0.0}, {2, tiny}, {300, huge}};
    p.window.SetEnergyChart(chart);

    const std::string text = TextOf(p);
    const RunFileLoad loaded = ParseRunFile(text, "all.md2d");
    ASSERT_TRUE(loaded) << loaded.Error;
    const SimulationState& r = loaded.Run->State;

    // The text a loaded run writes is the text it was loaded from: every value written is
    // read back the same.
    EXPECT_EQ(RunFileText(r, loaded.Run->Texts, loaded.Run->EnergyChart), text);
    EXPECT_TRUE(test::DynamicsDifference(s, r).empty()) << test::DynamicsDifference(s, r);
    EXPECT_TRUE(SameBits(r.PosX[1], -0.0));
    EXPECT_TRUE(SameBits(r.PosX[2], tiny));
    EXPECT_TRUE(SameBits(r.TimeStep, 5e-324));
    EXPECT_TRUE(SameBits(r.WallFluxX, -1e-310));
    EXPECT_TRUE(SameBits(r.PTPressure[300], -tiny));
    EXPECT_TRUE(SameBits(r.EnergyHistory[300], huge));
    EXPECT_EQ(r.GeneratorSeed, 0xFFFFFFFFu);
    EXPECT_EQ(r.MeasureCount, s.MeasureCount);
    EXPECT_EQ(r.PTIndex, 301);
    EXPECT_TRUE(r.SweepActive);
    EXPECT_TRUE(SameBits(r.Physics.Cycle.Kinetic, NotAvailable));
    EXPECT_TRUE(SameBits(r.Physics.Cycle.VirialLJ, -NotAvailable));
    EXPECT_EQ(r.Physics.Cycle.Impulse, inf);
    EXPECT_EQ(r.Physics.Run.EnergyTrend.Data().MeanT, -inf);
    EXPECT_TRUE(SameBits(r.Physics.Run.EnergyTrend.Data().CTY, -0.0));
    for (int k = 0; k < BlockAverage::Levels; ++k) {
        const auto& a = s.Physics.Run.Pressure.LevelData()[k];
        const auto& b = r.Physics.Run.Pressure.LevelData()[k];
        EXPECT_EQ(a.Blocks, b.Blocks);
        EXPECT_TRUE(SameBits(a.Mean, b.Mean) && SameBits(a.M2, b.M2) &&
                    SameBits(a.Pending, b.Pending) && a.HasPending == b.HasPending)
            << "level " << k;
    }
    EXPECT_TRUE(SameBits(r.Physics.Records[1].CompressibilityError, inf));
    EXPECT_TRUE(SameBits(r.Physics.Records[1].PressureError, -NotAvailable));
    EXPECT_TRUE(SameBits(r.Physics.Records[300].PressureFlux, -0.0));
    EXPECT_EQ(loaded.Run->Texts.OutputText(Output::Energy), "\u00e9t\u00e9 \"quoted\" \\ \n\t\x01");
    EXPECT_EQ(loaded.Run->Texts.InputText(Input::TimeInterval), "5E-324");
    EXPECT_EQ(loaded.Run->Texts.DecimalSeparator, ',');
    ASSERT_EQ(loaded.Run->EnergyChart.size(), 3u);
    EXPECT_TRUE(SameBits(loaded.Run->EnergyChart[0].second, -0.0));
    EXPECT_TRUE(SameBits(loaded.Run->EnergyChart[1].second, tiny));
    EXPECT_EQ(loaded.Run->FormatVersion, "1.5");
    EXPECT_EQ(loaded.Run->ProgramVersion, ProgramVersionText());
}

// Only particles 1..N are stored; everything the file does not hold loads as zero.
TEST(RunFile, SlotsBeyondTheRunLoadAsZero) {
    Program p;
    p.Initialize({.Particles = "300"});
    RunCycles(p, 2);
    p.Initialize();
    RunCycles(p, 1);
    ASSERT_NE(p.s.PosX[200], 0.0);  // left by the larger run

    const RunFileLoad loaded = ParseRunFile(TextOf(p), "stale.md2d");
    ASSERT_TRUE(loaded) << loaded.Error;
    const SimulationState& r = loaded.Run->State;
    for (int k = 101; k <= ParticleCapacity; ++k)
        ASSERT_TRUE(r.PosX[k] == 0.0 && r.PosY[k] == 0.0 && r.VelX[k] == 0.0 && r.VelY[k] == 0.0 &&
                    r.AccX[k] == 0.0 && r.AccY[k] == 0.0)
            << "slot " << k;
    EXPECT_EQ(r.PosX[0], 0.0);
    EXPECT_EQ(r.PosX[100], p.s.PosX[100]);
}

// A count of zero or less is a run without particles: its arrays have no entries.
TEST(RunFile, CountsOfZeroAndBelowHaveEmptyArrays) {
    for (const std::int32_t count : {0, -1, -500, std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(count);
        Program p;
        p.s.ParticleCount = count;
        p.s.PosX[1] = 5.0;  // not part of the run
        const std::string text = TextOf(p);
        EXPECT_NE(text.find("\"PosX\": []"), std::string::npos);
        const RunFileLoad loaded = ParseRunFile(text, "empty.md2d");
        ASSERT_TRUE(loaded) << loaded.Error;
        EXPECT_EQ(loaded.Run->State.ParticleCount, count);
        EXPECT_EQ(loaded.Run->State.PosX[1], 0.0);
    }
}

// JSON texts are UTF-8: a text that is not is saved with U+FFFD for each broken sequence,
// rather than not at all.
TEST(RunFile, TextsThatAreNotUtf8AreSavedWithReplacementCharacters) {
    Program p;
    p.window.SetInputText(Input::VMax, "1\xff");
    p.window.ShowOutput(Output::Volume, "\xc3(");
    const RunFileLoad loaded = ParseRunFile(TextOf(p), "bytes.md2d");
    ASSERT_TRUE(loaded) << loaded.Error;
    EXPECT_EQ(loaded.Run->Texts.InputText(Input::VMax), "1\uFFFD");
    EXPECT_EQ(loaded.Run->Texts.OutputText(Output::Volume), "\uFFFD(");
}

// Texts of any length are saved whole and open as they were: one too long for its line is
// written on the line however long (it once sent the layout round in a circle until the stack
// ran out), at every length about the line's width and far beyond it.
TEST(RunFile, LongTextsAreSavedWhole) {
    for (const std::size_t length : {50, 51, 70, 99, 100, 101, 150, 5000}) {
        SCOPED_TRACE(length);
        Program p;
        const std::string digits = "0." + std::string(length - 2, '5');
        const std::string words(length, 'w');
        p.window.SetInputText(Input::Density, digits);
        p.window.SetInputText(Input::VMax, words);
        p.window.ShowOutput(Output::Energy, words);
        const std::string text = TextOf(p);
        const RunFileLoad loaded = ParseRunFile(text, "long.md2d");
        ASSERT_TRUE(loaded) << loaded.Error;
        EXPECT_EQ(loaded.Run->Texts.InputText(Input::Density), digits);
        EXPECT_EQ(loaded.Run->Texts.InputText(Input::VMax), words);
        EXPECT_EQ(loaded.Run->Texts.OutputText(Output::Energy), words);
        EXPECT_EQ(RunFileText(loaded.Run->State, loaded.Run->Texts, loaded.Run->EnergyChart), text);
    }
}

// ---- Going on bit for bit ----------------------------------------------------------------

// K cycles, save, open, M cycles: every measurement, text, chart point and stored value is
// the same to the bit as K + M cycles without the stop. Sparse and dense boxes (the fast
// passes' neighbour list and rows are rebuilt from nothing), a sweep that records and sets
// up new runs across the stop, and one switched on after the stop.
TEST(RunFile, ASavedRunGoesOnBitForBit) {
    struct Case {
        RunInputs inputs;
        bool sweep;
        int before;  // cycles before the stop
        int after;   // after it
        bool sweepAfterStop = false;
    };
    const Case cases[] = {
        // sparse: neighbour list
        {{}, false, 30, 30, false},
        // dense: rows, collisions
        {{.Particles = "200", .Density = "12", .TimeInterval = "0.05", .VMax = "2"}, false, 7, 25},
        // records on both sides
        {{.Particles = "12", .Density = "0.4"}, true, 190, 230, false},
        // sweep on after the stop
        {{.Particles = "12", .Density = "0.4", .VMax = "1.5"}, false, 150, 120, true},
        // stop right after a record
        {{.Particles = "5"}, true, 201, 2, false},
        // no particles
        {{.Particles = "-3"}, false, 3, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test::Describe(c.inputs));
        Program whole;
        whole.Initialize(c.inputs);
        whole.s.SweepActive = c.sweep;
        RunCycles(whole, c.before);
        const std::string saved = TextOf(whole);

        std::vector<Measurement> expected;
        std::vector<Measurement> got;
        whole.s.SweepActive = whole.s.SweepActive || c.sweepAfterStop;
        RunCycles(whole, c.after, &expected);
        auto opened = Opened(saved);
        opened->s.SweepActive = opened->s.SweepActive || c.sweepAfterStop;
        RunCycles(*opened, c.after, &got);

        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t k = 0; k < got.size(); ++k)
            ASSERT_TRUE(SameMeasurement(got[k], expected[k])) << "cycle " << k + 1;
        EXPECT_EQ(test::DynamicsDifference(opened->s, whole.s), "");
        EXPECT_EQ(TextOf(*opened), TextOf(whole));  // every stored value, texts and chart
        if (c.sweep) {
            EXPECT_GT(whole.s.PTIndex, 1);
        }
    }
}

// A fault stops a cycle half way; the window goes on from what it stored. A run saved there
// goes on the same way.
TEST(RunFile, ARunSavedAfterAFaultGoesOnAsTheWindowWould) {
    Program whole;
    whole.Initialize({.Particles = "10"});
    RunCycles(whole, 5);
    whole.s.SweepActive = true;
    whole.s.MeasureCount = 200;
    whole.window.SetInputText(Input::VMax, "not a number");  // the sweep's raise fails
    ASSERT_TRUE(FaultOf([&] { StepCycle(whole.s, whole.search, whole.window); }));
    const std::string saved = TextOf(whole);

    auto opened = Opened(saved);
    const auto first = FaultOf([&] { StepCycle(whole.s, whole.search, whole.window); });
    const auto second = FaultOf([&] { StepCycle(opened->s, opened->search, opened->window); });
    EXPECT_EQ(first, second);
    EXPECT_EQ(*second, "'not a number' is not a valid floating point value");
    EXPECT_EQ(TextOf(*opened), TextOf(whole));
}

// ---- Stored runs ---------------------------------------------------------------------------

// What md2d-batch printed and how it ended, kept in `folder`.
using BatchRun = test::ProgramRun;

BatchRun RunBatch(const fs::path& folder, const std::string& arguments) {
    return test::RunProgram(MD2D_BATCH_PATH, arguments, (folder / "batch").string());
}

// `text` with the version of its "program" replaced by `version`.
std::string WithProgramVersion(std::string text, const std::string& version) {
    const std::string key = "\"version\": \"";
    const std::size_t program = text.find("\"program\"");
    EXPECT_NE(program, std::string::npos);
    const std::size_t at = text.find(key, program) + key.size();
    text.replace(at, text.find('"', at) - at, version);
    return text;
}

// Run files written by an earlier md2d-batch (tests/data/runs) open, write their own bytes
// again (the program version aside, which names the md2d that writes) and go on exactly as
// they did then: the same particles and the same summary, byte for byte.
TEST(RunFile, StoredRunsWriteTheirOwnBytesAndGoOnAsTheyDid) {
    struct StoredRun {
        const char* name;
        int exitCode;     // of going on from it
        const char* err;  // what going on from it says on stderr
    };
    const StoredRun runs[] = {
        {"sweep-40-particles-650-cycles", 0, ""},
        {"liquid-200-particles-30-cycles", 0, ""},
        {"fault-dt-zero-3-cycles", 1, "Invalid floating point operation.\n"},
        {"default-5-cycles", 0, ""},
        {"structure-40-particles-120-cycles", 0, ""},
        {"sweep-not-conserved-40-particles-450-cycles", 0, ""},
    };
    const fs::path stored = MD2D_TEST_RUNS_DIR;
    const fs::path folder = TestFolder();
    for (const StoredRun& run : runs) {
        SCOPED_TRACE(run.name);
        const fs::path file = stored / (std::string(run.name) + ".md2d");
        const std::string bytes = ReadWhole(file);
        ASSERT_FALSE(bytes.empty()) << file;

        const RunFileLoad loaded = LoadRunFile(file);
        ASSERT_TRUE(loaded) << loaded.Error;
        const std::string written =
            RunFileText(loaded.Run->State, loaded.Run->Texts, loaded.Run->EnergyChart);
        const std::string version = loaded.Run->FormatVersion;
        if (version == "1.0" || version == "1.1" || version == "1.2") {
            // Written again it is a current file: the same fields and bytes, and what the later
            // formats add, empty: the structure's accumulators (1.1), the time step's check
            // (1.2), the collision rate's series (1.3), the lab's start, interventions and
            // psi6 (1.4) and g(r)'s blocks (1.5).
            Json again = Json::parse(written);
            ASSERT_TRUE(again.contains("Lab"));
            EXPECT_EQ(again["Lab"]["Start"], 0);
            EXPECT_EQ(again["Lab"]["InterventionFactor"].size(), 0u);
            EXPECT_EQ(again["Lab"]["Psi6"]["levels"].size(), 0u);
            again.erase("Lab");
            ASSERT_TRUE(again["Physics"]["Run"].contains("CollisionRate"));
            EXPECT_EQ(again["Physics"]["Run"]["CollisionRate"]["levels"].size(), 0u);
            again["Physics"]["Run"].erase("CollisionRate");
            if (version == "1.0") {
                ASSERT_TRUE(again.contains("Structure"));
                EXPECT_EQ(again["Structure"]["Accumulated"], 0);
                EXPECT_EQ(again["Structure"]["Rdf"].size(), 0u);
                again.erase("Structure");
            } else {
                // g(r)'s blocks (1.5): one cycle each once the run has accumulated, none open.
                Json& structure = again["Structure"];
                EXPECT_EQ(structure["RdfBlock"], structure["Accumulated"] > 0 ? 1 : 0);
                EXPECT_EQ(structure["RdfPendingCycles"], 0);
                EXPECT_EQ(structure["RdfPending"],
                          Json(std::vector<int>(structure["RdfBins"].get<std::size_t>(), 0)));
                for (const char* key : {"RdfBlock", "RdfPendingCycles", "RdfPending"})
                    structure.erase(key);
            }
            if (version != "1.2") {
                ASSERT_TRUE(again.contains("TimeStepCheck"));
                EXPECT_EQ(again["TimeStepCheck"]["Collisions"], 0);
                EXPECT_EQ(again["TimeStepCheck"]["RecordsNotConserved"].size(), 0u);
                again.erase("TimeStepCheck");
            }
            again["format"]["version"] = version;
            EXPECT_EQ(LaidOut(again), WithProgramVersion(bytes, ProgramVersionText()));
        } else {
            EXPECT_EQ(written, WithProgramVersion(bytes, ProgramVersionText()));
        }

        for (const char* table : {"positions", "summary"}) {
            SCOPED_TRACE(table);
            const BatchRun onwards = RunBatch(folder, "--load '" + file.string() +
                                                          "' --cycles 7 --quiet --table " + table);
            EXPECT_EQ(onwards.exitCode, run.exitCode);
            EXPECT_EQ(onwards.err, run.err);
            EXPECT_EQ(onwards.out,
                      ReadWhole(stored / (std::string(run.name) + "." + table + ".csv")));
        }
    }
}

// ---- Refused files -------------------------------------------------------------------------

std::string ValidText() {
    Program p;
    p.Initialize({.Particles = "3"});
    RunCycles(p, 27);  // past the first chart refill
    return TextOf(p);
}

std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Each hostile or damaged text is refused with the file's name and its first problem, and
// nothing is returned; a valid file with more than this version knows is opened.
TEST(RunFile, DamagedAndHostileFilesAreRefused) {
    const std::string valid = ValidText();
    ASSERT_TRUE(ParseRunFile(valid, "x.md2d"));
    const std::string pos = valid.substr(valid.find("\"PosX\": ["));
    const std::string posLine = pos.substr(0, pos.find('\n'));  // "PosX": [a, b, c],
    const std::string firstX = posLine.substr(9, posLine.find(',') - 9);

    struct Case {
        std::string text;
        const char* problem;  // the message after "run file 'x.md2d': "
    };
    std::string hugeList = "[1";
    for (int k = 1; k < 100000; ++k)
        hugeList += ",1";
    hugeList += "]";
    std::string manyLevels;
    for (int k = 0; k < BlockAverage::Levels; ++k)
        manyLevels += "{}, ";
    const Case cases[] = {
        {"", "the file is empty"},
        {" \n\t", "the file is empty"},
        {valid.substr(0, valid.size() / 2), "the text ends before the JSON document does"},
        {valid.substr(0, 1), "the text ends before the JSON document does"},
        {"hello", "not valid JSON at line 1, column 1"},
        {valid + "{}", "not valid JSON at line "},
        {Replaced(valid, firstX, "NaN"), "not valid JSON at line 42, column"},
        {Replaced(valid, firstX, "Infinity"), "not valid JSON at line 42"},
        {Replaced(valid, firstX, "-Infinity"), "not valid JSON at line 42"},
        {Replaced(valid, firstX, "1e999"), "a number beyond the range of a double at line 42"},
        {Replaced(valid, firstX, "0x10"), "not valid JSON at line 42"},
        {Replaced(valid, "\"Energy\": \"", "\"Energy\": \"\xff"), "not valid JSON at line"},
        {Nested(65), "objects and lists are nested more than 64 deep"},
        {Nested(1000000), "objects and lists are nested more than 64 deep"},
        {"{\"a\":" + Nested(64) + "}", "objects and lists are nested more than 64 deep"},
        {"[]", "not an md2d run file (it has no 'format')"},
        {"{}", "not an md2d run file (it has no 'format')"},
        {"{\"format\": 1}", "'format' is not an object"},
        {Replaced(valid, "\"md2d run\"", "\"md2d rum\""),
         "not an md2d run file ('format.name' is 'md2d rum', not 'md2d run')"},
        {Replaced(valid, "\"version\": \"1.5\"", "\"version\": \"2.0\""),
         "written by a newer md2d in run file format 2.0; this md2d opens format 1.x and older"},
        {Replaced(valid, "\"version\": \"1.5\"", "\"version\": \"0.9\""),
         "run file format 0.9 is not one this md2d opens"},
        {Replaced(valid, "\"version\": \"1.5\"", "\"version\": \"1\""),
         "'format.version' is '1', not a version major.minor"},
        {Replaced(valid, "\"version\": \"1.5\"", "\"version\": \"1.-1\""),
         "'format.version' is '1.-1', not a version major.minor"},
        {Replaced(valid, "\"version\": \"1.5\"", "\"version\": 1.0"),
         "'format.version' is not a text"},
        {Replaced(valid, "\"ParticleCount\": 3,", "\"ParticleCount\": 3, \"ParticleCount\": 3,"),
         "the key 'ParticleCount' appears twice in the document"},
        {Replaced(valid, "\"Steps\": 20,", "\"Steps\": 20, \"Steps\": 21,"),
         "the key 'Steps' appears twice in 'Physics.Cycle'"},
        {Replaced(valid, "\"VMax\": \"1\"", "\"VMax\": \"1\", \"VMax\": \"2\""),
         "the key 'VMax' appears twice in 'texts.inputs'"},
        {Replaced(valid, "\"StepCount\": 540,", ""), "'StepCount' is missing"},
        {Replaced(valid, "\"program\"", "\"programme\""), "'program' is missing"},
        {Replaced(valid, "\"StepCount\": 540", "\"StepCount\": \"540\""),
         "'StepCount' is not a whole number"},
        {Replaced(valid, "\"StepCount\": 540", "\"StepCount\": 540.0"),
         "'StepCount' is not a whole number"},
        {Replaced(valid, "\"StepCount\": 540", "\"StepCount\": -20"),
         "'StepCount' is -20, less than 0"},
        {Replaced(valid, "\"StepCount\": 540", "\"StepCount\": 2147483648"),
         "'StepCount' is 2147483648, more than 2147483647"},
        {Replaced(valid, "\"StepCount\": 540", "\"StepCount\": 18446744073709551615"),
         "'StepCount' is 18446744073709551615, more than 2147483647"},
        {Replaced(valid, "\"StepCount\": 540", "\"StepCount\": 99999999999999999999"),
         "'StepCount' is not a whole number"},
        {Replaced(valid, "\"PTIndex\": 1", "\"PTIndex\": 0"), "'PTIndex' is 0, less than 1"},
        {Replaced(valid, "\"MeasureCount\": 27", "\"MeasureCount\": -1"),
         "'MeasureCount' is -1, less than 0"},
        {Replaced(valid, "\"ParticleCount\": 3", "\"ParticleCount\": 501"),
         "'ParticleCount' is 501, more than the maximum of 500 particles"},
        {Replaced(valid, "\"ParticleCount\": 3", "\"ParticleCount\": 4"),
         "'PosX' has 3 entries, the run has 4 particles"},
        {Replaced(valid, "\"ParticleCount\": 3", "\"ParticleCount\": -4"),
         "'PosX' has 3 entries, the run has no particles"},
        {Replaced(valid, "\"ParticleCount\": 3", "\"ParticleCount\": -2147483649"),
         "'ParticleCount' is -2147483649, less than -2147483648"},
        {Replaced(valid, "\"GeneratorSeed\": ", "\"GeneratorSeed\": -"), "'GeneratorSeed' is -"},
        {Replaced(valid, "\"SweepActive\": false", "\"SweepActive\": 0"),
         "'SweepActive' is not true or false"},
        {Replaced(valid, "\"Density\": 0.5", "\"Density\": null"), "'Density' is not a number"},
        {Replaced(valid, "\"Density\": 0.5", "\"Density\": \"Infinity\""),
         "'Density' is not a number"},
        {Replaced(valid, posLine, "\"PosX\": [" + firstX + ", null, 1.0],"),
         "'PosX[2]' is not a number"},
        {Replaced(valid, posLine, "\"PosX\": " + hugeList + ","),
         "'PosX' has 100000 entries, the run has 3 particles"},
        {Replaced(valid, posLine, "\"PosX\": {\"1\": 0},"), "'PosX' is not a list"},
        {Replaced(valid, "\"EnergyHistory\": [", "\"EnergyHistory\": [0.0, "),
         "'EnergyHistory' has 301 entries, not 300"},
        {Replaced(valid, "\"PTPressure\": [\n    0.0, ", "\"PTPressure\": [\n    "),
         "'PTPressure' has 299 entries, not 300"},
        {Replaced(valid, "\"decimalSeparator\": \".\"", "\"decimalSeparator\": \"\""),
         "'texts.decimalSeparator' is '', not one character"},
        {Replaced(valid, "\"decimalSeparator\": \".\"", "\"decimalSeparator\": \"\u00b7\""),
         "'texts.decimalSeparator' is '\u00b7', not one character"},
        {Replaced(valid, "\"VMax\": \"1\"", "\"VMax\": 1"), "'texts.inputs.VMax' is not a text"},
        {Replaced(valid, "\"Energy\": \"", "\"Energie\": \""), "'texts.outputs.Energy' is missing"},
        {Replaced(valid, "\"Kinetic\": ", "\"Kinetic\": \"NaN\", \"Old\": "),
         "'Physics.Cycle.Kinetic' is not a number, null, \"-NaN\", \"Infinity\" or \"-Infinity\""},
        {Replaced(valid, "\"Kinetic\": ", "\"Kinetic\": true, \"Old\": "),
         "'Physics.Cycle.Kinetic' is not a number, null"},
        {Replaced(valid, "\"Warmup\": 20", "\"Warmup\": -2"),
         "'Physics.Run.Warmup' is -2, less than -1"},
        {Replaced(valid, "\"WarmupOverride\": -1", "\"WarmupOverride\": -2"),
         "'Physics.WarmupOverride' is -2, less than -1"},
        {Replaced(
             valid,
             "\"Temperature\": {\n        \"levels\": [\n          {\n            \"blocks\": 7",
             "\"Temperature\": {\n        \"levels\": [\n          {\n            \"blocks\": -7"),
         "'Physics.Run.Temperature.levels[1].blocks' is -7, less than 0"},
        {Replaced(valid, "\"PTIndex\": 1", "\"PTIndex\": -0"), "'PTIndex' is 0, less than 1"},
        {Replaced(valid, "\"PTIndex\": 1", "\"PTIndex\": 0"), "'PTIndex' is 0, less than 1"},
        {Replaced(valid,
                  "\"hasPending\": true\n          }\n        ]\n      },\n      \"Pressure\"",
                  "\"hasPending\": 1\n          }\n        ]\n      },\n      \"Pressure\""),
         "'Physics.Run.Temperature.levels[3].hasPending' is not true or false"},
        {Replaced(valid, "\"Compressibility\": {\n        \"levels\": [",
                  "\"Compressibility\": {\n        \"levels\": [" + manyLevels),
         "'Physics.Run.Compressibility.levels' has 51 entries, more than 48"},
        {Replaced(valid, "\"HStride\": 1", "\"HStride\": 0"),
         "'Structure.HStride' is 0, less than 1"},
        {Replaced(valid, "\"ImageX\": [", "\"ImageX\": [1, "),
         "'Structure.ImageX' has 4 entries, the run has 3 particles"},
        {Replaced(valid, "\"RdfBins\": ", "\"RdfBins\": 301, \"Was\": "),
         "'Structure.RdfBins' is 301, more than 300"},
        {Replaced(valid, "\"Snapshots\": [", "\"Snapshots\": [null, "),
         "'Structure.Snapshots' has 57 entries, not 56"},
        {Replaced(valid, "\"Snapshots\": [\n      {\n        \"x\": [",
                  "\"Snapshots\": [\n      {\n        \"x\": [0.5, "),
         "'Structure.Snapshots[1].x' has 4 entries, the run has 3 particles"},
        {Replaced(valid, "\"Snapshots\": [\n      {\n        \"x\"",
                  "\"Snapshots\": [\n      {\n        \"X\""),
         "'Structure.Snapshots[1].x' is missing"},
        {Replaced(valid, "\"Structure\": {", "\"Structure\": null, \"Was\": {"),
         "'Structure' is not an object"},
        {Replaced(valid, "\"SpeedBinWidth\": ", "\"SpeedBinWidth\": -1e-300, \"Was\": "),
         "'Structure.SpeedBinWidth' is negative"},
        {Replaced(valid, "\"HValue\": ", "\"HValue\": " + hugeList + ", \"Was\": "),
         "'Structure.HValue' has 100000 entries, more than 1024"},
        {Replaced(valid, "\"HCycle\": [", "\"HCycle\": [1, "),
         "'Structure.HCycle' has 28 entries, not 27 as 'Structure.HValue'"},
        {Replaced(valid, "\"RdfBins\": 60", "\"RdfBins\": 59"),
         "'Structure.Rdf' has 60 entries, not 59"},
        {Replaced(valid, "\"Speed\": [\n      {\n        \"levels\": [",
                  "\"Speed\": [\n      {\n        \"levels\": [[-1, 0, 0, 0, 0], "),
         "'Structure.Speed[1].levels[1][1]' is -1, less than 0"},
        {Replaced(valid, "\"VelocityTemperature\": {\n      \"levels\": [",
                  "\"VelocityTemperature\": {\n      \"levels\": [[1, 0, 0, 0, 2], "),
         "'Structure.VelocityTemperature.levels[1][5]' is 2, more than 1"},
        {Replaced(valid, "\"H\": {\n      \"levels\": [",
                  "\"H\": {\n      \"levels\": [[1, 0, 0, 0], "),
         "'Structure.H.levels[1]' is not [blocks, mean, m2, pending, hasPending]"},
        {Replaced(valid, "\"TimeStepCheck\": {", "\"TimeStepCheck\": [], \"Was\": {"),
         "'TimeStepCheck' is not an object"},
        {Replaced(valid, "\"EnergyTrend\": {\n        \"count\": 7",
                  "\"EnergyTrend\": {\n        \"count\": 7.5"),
         "'Physics.Run.EnergyTrend.count' is not a whole number"},
        {Replaced(valid, "\"RecordsNotConserved\": []", "\"RecordsNotConserved\": [5, 5]"),
         "'TimeStepCheck.RecordsNotConserved[2]' is 5, not above the slot before it"},
        {Replaced(valid, "\"RecordsNotConserved\": []", "\"RecordsNotConserved\": [301]"),
         "'TimeStepCheck.RecordsNotConserved[1]' is 301, more than 300"},
        {Replaced(valid, "\"Collisions\": ", "\"Collisions\": -1, \"Was\": "),
         "'TimeStepCheck.Collisions' is -1, less than 0"},
        {Replaced(valid, "\"Records\": [\n      null, ", "\"Records\": [\n      [], "),
         "'Physics.Records[1]' is not an object"},
        {Replaced(valid, "\"Records\": [\n      null, ", "\"Records\": [\n      {}, "),
         "'Physics.Records[1].Written' is missing"},
        {Replaced(valid, "\"Records\": [\n      null, ", "\"Records\": [\n      "),
         "'Physics.Records' has 299 entries, not 300"},
        {Replaced(valid, "\"energyChart\": [\n    [1.0, 0.0]", "\"energyChart\": [\n    [1.0]"),
         "'energyChart[1]' is not an [x, y] pair"},
        {Replaced(valid, "\"energyChart\": [\n    [1.0, 0.0]",
                  "\"energyChart\": [\n    [1.0, 0.0], [1.0, 0.0]"),
         "'energyChart' has 301 points, more than 300"},
        {Replaced(valid, "\"energyChart\": [\n    [1.0, 0.0]",
                  "\"energyChart\": [\n    [1.0, null]"),
         "'energyChart[1][2]' is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 200));
        const RunFileLoad loaded = ParseRunFile(c.text, "x.md2d");
        EXPECT_FALSE(loaded);
        EXPECT_EQ(loaded.Run, nullptr);
        EXPECT_EQ(loaded.Error.substr(0, std::strlen("run file 'x.md2d': ")),
                  "run file 'x.md2d': ");
        EXPECT_NE(loaded.Error.find(c.problem), std::string::npos)
            << loaded.Error << "\n  expected: " << c.problem;
        EXPECT_FALSE(loaded.Error.ends_with("."));
    }
}

// A key of a written run: where the messages say it is, "Physics.Run.Energy.levels[2].m2"
// (entries of a list counted from 1), and where nlohmann-json finds it.
struct WrittenKey {
    std::string path;
    nlohmann::ordered_json::json_pointer pointer;
};

void CollectKeys(const nlohmann::ordered_json& value, const std::string& path,
                 const nlohmann::ordered_json::json_pointer& pointer,
                 std::vector<WrittenKey>& keys) {
    if (value.is_object()) {
        for (auto field = value.begin(); field != value.end(); ++field) {
            const std::string at = path.empty() ? field.key() : path + "." + field.key();
            keys.push_back({at, pointer / field.key()});
            CollectKeys(field.value(), at, pointer / field.key(), keys);
        }
    } else if (value.is_array()) {
        for (std::size_t k = 0; k < value.size(); ++k)
            CollectKeys(value[k], path + "[" + std::to_string(k + 1) + "]", pointer / k, keys);
    }
}

// Whatever the writer writes, the reader reads: a written run without any one of its keys,
// at any depth, is refused for that key.
TEST(RunFile, EveryKeyWrittenIsRead) {
    // A sweep past its first record, so that a physical record and block-averaging levels are
    // written too.
    Program p;
    p.Initialize({.Particles = "5"});
    p.s.SweepActive = true;
    RunCycles(p, 260);
    const auto document = nlohmann::ordered_json::parse(TextOf(p));
    std::vector<WrittenKey> keys;
    CollectKeys(document, "", nlohmann::ordered_json::json_pointer(), keys);

    // Every struct is there: a missing one would go untested.
    for (const char* path : {"format.version",
                             "program.name",
                             "texts.decimalSeparator",
                             "texts.outputs.Temperature",
                             "ParticleCount",
                             "GeneratorSeed",
                             "AccY",
                             "PTPressure",
                             "Physics.Cycle.Impulse",
                             "Physics.Run.Warmup",
                             "Physics.Run.Energy.levels[1].hasPending",
                             "Physics.Run.EnergyTrend.cTY",
                             "Physics.Run.CollisionRate.levels[1].mean",
                             "Physics.WarmupOverride",
                             "Physics.Records[1].Written",
                             "Physics.Records[1].PressureFlux",
                             "Structure.ImageY",
                             "Structure.Speed",
                             "Structure.HCycle",
                             "Structure.Snapshots",
                             "Structure.Diffusion",
                             "TimeStepCheck.Overlap",
                             "TimeStepCheck.CompressibilityTrend.cTY",
                             "TimeStepCheck.RecordsNotConserved",
                             "energyChart"})
        EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [&](const WrittenKey& key) {
            return key.path == path;
        })) << path;

    for (const WrittenKey& key : keys) {
        SCOPED_TRACE(key.path);
        nlohmann::ordered_json without = document;
        without.at(key.pointer.parent_pointer()).erase(key.pointer.back());
        const RunFileLoad loaded = ParseRunFile(without.dump(), "x.md2d");
        // As in a 1.0 file the structure's accumulators start empty, as in a 1.1 file the time
        // step's check, as in a 1.2 file the collision rate's series, as in a 1.3 file the lab,
        // as in a 1.4 file g(r)'s blocks.
        if (key.path == "Structure" || key.path == "TimeStepCheck" || key.path == "Lab" ||
            key.path == "Structure.RdfBlock" || key.path == "Structure.RdfPendingCycles" ||
            key.path == "Structure.RdfPending") {
            EXPECT_TRUE(loaded) << loaded.Error;
            continue;
        }
        if (key.path == "Physics.Run.CollisionRate") {
            ASSERT_TRUE(loaded) << loaded.Error;
            EXPECT_EQ(loaded.Run->State.Physics.Run.CollisionRate.Count(), 0);
            EXPECT_GT(p.s.Physics.Run.CollisionRate.Count(), 0);
            continue;
        }
        EXPECT_EQ(loaded.Error, key.path == "format"
                                    ? "run file 'x.md2d': not an md2d run file (it has no 'format')"
                                    : "run file 'x.md2d': '" + key.path + "' is missing");
    }
}

// A file of an earlier minor version lacks what came after it and opens with that part as a
// fresh run holds it: g(r)'s blocks (1.5), the lab (1.4), the collision rate's series (1.3), the
// time step's check (1.2) and the structure's accumulators (1.1), whose count of cycles is then the
// run's, so that H goes on numbering the cycles from the set-up as the run without the stop does.
TEST(RunFile, WhatAnEarlierMinorVersionLacksOpensFresh) {
    Program whole;
    whole.Initialize({.Particles = "5"});
    RunCycles(whole, 60);
    ASSERT_GT(whole.s.Physics.Run.CollisionRate.Count(), 0);
    ASSERT_GT(whole.s.Physics.Check.Collisions, 0);
    ASSERT_GT(whole.s.Structure.Accumulated, 0);
    ASSERT_GT(whole.s.Lab.Psi6.Count(), 0);
    const Json document = Json::parse(TextOf(whole));

    struct Case {
        const char* version;
        bool lacksCheck;
        bool lacksStructure;
    };
    for (const Case& c :
         {Case{"1.4", false, false}, Case{"1.3", false, false}, Case{"1.2", false, false},
          Case{"1.1", true, false}, Case{"1.0", true, true}}) {
        SCOPED_TRACE(c.version);
        Json earlier = document;
        earlier["format"]["version"] = c.version;
        // The state is large: not on the stack.
        const auto expected = std::make_unique<SimulationState>(whole.s);
        // g(r)'s blocks (1.5): an accumulated run goes on with blocks of one cycle, none open.
        for (const char* key : {"RdfBlock", "RdfPendingCycles", "RdfPending"})
            earlier["Structure"].erase(key);
        expected->Structure.RdfBlock = 1;
        expected->Structure.RdfPendingCycles = 0;
        expected->Structure.RdfPending = {};
        const std::string version = c.version;
        if (version != "1.4") {
            earlier.erase("Lab");
            expected->Lab = {};
        }
        if (version != "1.4" && version != "1.3") {
            earlier["Physics"]["Run"].erase("CollisionRate");
            expected->Physics.Run.CollisionRate = {};
        }
        if (c.lacksCheck) {
            earlier.erase("TimeStepCheck");
            expected->Physics.Check = {};
        }
        if (c.lacksStructure) {
            earlier.erase("Structure");
            expected->Structure = {};
            expected->Structure.Cycles = whole.s.Physics.Run.Cycles;
        }
        auto opened = Opened(earlier.dump());
        EXPECT_EQ(TextOf(*opened),
                  RunFileText(*expected, whole.window.Texts(), whole.window.EnergyChart()));

        Program onwards;
        onwards.s = whole.s;
        onwards.window.SetTexts(whole.window.Texts());
        onwards.window.SetEnergyChart(whole.window.EnergyChart());
        RunCycles(onwards, 3);
        RunCycles(*opened, 3);
        const std::vector<HPoint> h = HTheoremCurve(opened->s);
        ASSERT_FALSE(h.empty());
        EXPECT_EQ(h.back().Cycle, HTheoremCurve(onwards.s).back().Cycle);
    }
}

// A newer minor version may add fields: they are ignored. A count of no particles needs no
// particle entries. Null and the spelled-out non-finite values are physics values.
TEST(RunFile, WhatANewerMinorVersionAddsIsIgnored) {
    const std::string valid = ValidText();
    const std::string cases[] = {
        Replaced(valid, "\"version\": \"1.5\"", "\"version\": \"1.17\", \"extra\": [[[{}]]]"),
        Replaced(valid, "\"ParticleCount\": 3,", "\"ParticleCount\": 3, \"Colour\": \"red\","),
        Replaced(valid, "\"Kinetic\": ", "\"Kinetic\": null, \"OldKinetic\": "),
        Replaced(valid, "\"Impulse\": ", "\"Impulse\": \"-Infinity\", \"OldImpulse\": "),
        Replaced(valid, "\"Records\": [\n      null, ",
                 "\"Records\": [\n      {\"Written\": false, \"VMax\": 1, \"Temperature\": null, "
                 "\"TemperatureError\": \"-NaN\", \"Pressure\": 0, \"PressureError\": 0, "
                 "\"Compressibility\": \"Infinity\", \"CompressibilityError\": 0, "
                 "\"PressureFlux\": 0, \"Remark\": \"new\"}, "),
    };
    for (const std::string& text : cases) {
        const RunFileLoad loaded = ParseRunFile(text, "newer.md2d");
        EXPECT_TRUE(loaded) << loaded.Error;
    }
}

// ---- Files on disk -------------------------------------------------------------------------

TEST(RunFile, SavesAndLoadsThroughTheFileSystem) {
    const fs::path folder = TestFolder();
    Program p;
    p.Initialize({.Particles = "4"});
    RunCycles(p, 3);
    const fs::path path = folder / "run.md2d";
    WriteWhole(path, "an earlier file");
    ::chmod(path.c_str(), 0640);

    const auto error = SaveRunFile(path, p.s, p.window.Texts(), p.window.EnergyChart());
    ASSERT_FALSE(error) << *error;
    EXPECT_EQ(ReadWhole(path), TextOf(p));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);  // the earlier file's permissions
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    const RunFileLoad loaded = LoadRunFile(path);
    ASSERT_TRUE(loaded) << loaded.Error;
    EXPECT_EQ(RunFileText(loaded.Run->State, loaded.Run->Texts, loaded.Run->EnergyChart),
              TextOf(p));

    // Through a symbolic link: the link stays and its target gets the text.
    const fs::path link = folder / "link.md2d";
    fs::create_symlink("run.md2d", link);
    RunCycles(p, 1);
    ASSERT_FALSE(SaveRunFile(link, p.s, p.window.Texts(), p.window.EnergyChart()));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadWhole(path), TextOf(p));
}

// A file that cannot be read or written gives the reason, and an earlier file is intact.
TEST(RunFile, FileSystemFailuresGiveTheReason) {
    const fs::path folder = TestFolder();
    Program p;
    const auto save = [&](const fs::path& path) {
        return SaveRunFile(path, p.s, p.window.Texts(), p.window.EnergyChart());
    };
    EXPECT_EQ(save("").value_or(""), "run file '': cannot save it: No such file or directory");
    const fs::path missing = folder / "no such folder" / "run.md2d";
    EXPECT_EQ(save(missing).value_or(""),
              "run file '" + missing.string() + "': cannot save it: No such file or directory");
    EXPECT_FALSE(fs::exists(missing.parent_path()));

    const fs::path aFolder = folder / "a folder";
    fs::create_directory(aFolder);
    EXPECT_NE(save(aFolder).value_or("").find("cannot save it: Is a directory"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(aFolder));
    const fs::path file = folder / "file";
    WriteWhole(file, "x");
    EXPECT_NE(save(file / "run.md2d").value_or("").find("cannot save it: Not a directory"),
              std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);

    EXPECT_EQ(LoadRunFile(missing).Error,
              "run file '" + missing.string() + "': cannot open it: No such file or directory");
    EXPECT_EQ(LoadRunFile(aFolder).Error,
              "run file '" + aFolder.string() + "': cannot read it: Is a directory");
    EXPECT_EQ(LoadRunFile(file).Error,
              "run file '" + file.string() + "': not valid JSON at line 1, column 1 (after 'x')");
}

// A write that fails half way (here: the file size limit of the process) leaves the earlier
// file as it was and no temporary file behind.
TEST(RunFile, AWriteThatFailsHalfWayLeavesTheEarlierFile) {
    const fs::path folder = TestFolder();
    const fs::path path = folder / "run.md2d";
    WriteWhole(path, "the earlier run");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        Program p;
        const auto error = SaveRunFile(path, p.s, p.window.Texts(), p.window.EnergyChart());
        const bool expected =
            error && *error == "run file '" + path.string() + "': cannot save it: File too large";
        ::_exit(expected ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadWhole(path), "the earlier run");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// Files above the size limit are refused before they are read whole; their memory is never
// taken.
TEST(RunFile, OversizedFilesAreRefusedUnread) {
    const fs::path folder = TestFolder();
    const fs::path big = folder / "big.md2d";
    {
        std::ofstream out(big, std::ios::binary);
        out << ValidText();
    }
    fs::resize_file(big, 100 * 1024 * 1024);  // a sparse 100 MB file
    EXPECT_EQ(LoadRunFile(big).Error,
              "run file '" + big.string() +
                  "': it is 104857600 bytes long, more than the 16 MiB a run file may have");
    const std::string justOver(RunFileSizeLimit + 1, ' ');
    EXPECT_NE(ParseRunFile(justOver, "x").Error.find("more than the 16 MiB"), std::string::npos);
}

}  // namespace
}  // namespace md2d
