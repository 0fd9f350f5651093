// The run that every front end holds: it sets up, steps, counts, logs and writes tables exactly
// as the core's own routines do when called one by one, keeps only the latest cycles, goes on
// from its run file bit for bit, and a bad text or a bad run file changes nothing.
#include "Run.h"
#include "RunFile.h"
#include "TestProgram.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace md2d {
namespace {

using test::FaultOf;
using test::Program;

// What the core's routines leave, called one by one: a program-start state set up from
// `inputs`, then `cycles` step cycles with the sweep as given, and each cycle's measurement.
struct Direct {
    Program p;
    std::vector<Measurement> measured;

    Direct(const RunInputs& inputs, int cycles, bool sweep = false) {
        p.Initialize(inputs);
        p.s.SweepActive = sweep;
        for (int c = 0; c < cycles; ++c)
            measured.push_back(StepCycle(p.s, p.search, p.window));
    }
    std::string RunFile() const {
        return RunFileText(p.s, p.window.Texts(), p.window.EnergyChart());
    }
};

// A main window that keeps its own decimal separator when a run is opened, as the windows'
// does: the core's default for showing an opened run's texts.
class LocaleWindow : public HeadlessWindow {
public:
    explicit LocaleWindow(char separator) { SetDecimalSeparator(separator); }
    void ShowTexts(const RunTexts& texts) override { RunWindowTies::ShowTexts(texts); }
};

const RunInputs Swept = {"30", "0.3", "0.25", "1"};

// Rows equal field by field, numbers to the bit (an undefined value is a NaN).
bool SameRows(const std::vector<std::vector<TableField>>& a,
              const std::vector<std::vector<TableField>>& b) {
    const auto sameField = [](const TableField& x, const TableField& y) {
        const auto* dx = std::get_if<double>(&x);
        const auto* dy = std::get_if<double>(&y);
        return dx && dy ? test::SameBits(*dx, *dy) : x == y;
    };
    if (a.size() != b.size())
        return false;
    for (std::size_t r = 0; r < a.size(); ++r)
        if (a[r].size() != b[r].size() ||
            !std::equal(a[r].begin(), a[r].end(), b[r].begin(), sameField))
            return false;
    return true;
}

TEST(Run, StartsAndStepsAsTheCoreRoutinesDo) {
    const Direct direct(Swept, 25);
    md2d::Run run;
    run.Start(Swept);
    EXPECT_EQ(run.CyclesRun(), 0);
    EXPECT_EQ(run.Step(25), 25);
    EXPECT_EQ(run.RunFileText(), direct.RunFile());
    EXPECT_EQ(run.Texts().Inputs, direct.p.window.Texts().Inputs);
    EXPECT_EQ(run.Texts().Outputs, direct.p.window.Texts().Outputs);
    EXPECT_EQ(run.CyclesRun(), 25);

    // INITIALIZE in place on a program-start run is the same set-up.
    md2d::Run inPlace;
    inPlace.Initialize(Swept);
    inPlace.Step(25);
    EXPECT_EQ(inPlace.RunFileText(), direct.RunFile());
}

TEST(Run, ACallbackHearsEveryCycleAndCanStopTheRun) {
    const Direct direct(Swept, 3);
    md2d::Run run;
    run.Start(Swept);
    std::vector<std::int64_t> heard;
    const std::int64_t done = run.Step(10, [&](std::int64_t cycle, const Measurement& m) {
        heard.push_back(cycle);
        EXPECT_TRUE(test::SameBits(m.Energy, direct.measured[cycle - 1].Energy));
        return cycle < 3;
    });
    EXPECT_EQ(done, 3);
    EXPECT_EQ(heard, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(run.CyclesRun(), 3);
    EXPECT_EQ(run.RunFileText(), direct.RunFile()) << "no cycle beyond the stop";
}

TEST(Run, TablesAreTheCoreWritersTablesOfTheSameRun) {
    // A sweep past its first record, so that every table has rows.
    const Direct direct(Swept, 230, true);
    ASSERT_TRUE(direct.p.s.Physics.Records[1].Written);
    md2d::Run run;
    run.Start(Swept);
    run.SetSweep(true);
    run.Step(230);
    for (const auto& [table, name, title, rowsText, listedPerCycle] : TableList()) {
        SCOPED_TRACE(name);
        std::string expected;
        CsvWriter csv(expected);
        WriteHeader(csv, table);
        std::vector<std::vector<TableField>> rows;
        if (listedPerCycle) {
            for (std::size_t c = 0; c < direct.measured.size(); ++c) {
                const auto cycle = static_cast<std::int64_t>(c) + 1;
                WriteCycleRow(csv, table, cycle, direct.measured[c]);
                rows.push_back(CycleRowFields(table, cycle, direct.measured[c]));
            }
            ASSERT_TRUE(run.LastRow(table).has_value());
            EXPECT_TRUE(SameRows({*run.LastRow(table)}, {rows.back()}));
        } else {
            WriteFinalRows(csv, table, direct.p.s);
            rows = FinalRows(table, direct.p.s);
            EXPECT_EQ(run.LastRow(table), std::nullopt);
        }
        EXPECT_EQ(run.TableText(table), expected);
        EXPECT_TRUE(SameRows(run.Rows(table), rows));
    }
}

TEST(CycleLog, KeepsTheLatestCyclesOnceFull) {
    struct Case {
        std::size_t capacity;
        int added;
        std::vector<std::int64_t> kept;
    };
    const Case cases[] = {
        {3, 5, {3, 4, 5}}, {3, 2, {1, 2}}, {1, 4, {4}}, {0, 4, {}},  // keeps none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("capacity " + std::to_string(c.capacity));
        CycleLog log(c.capacity);
        for (int cycle = 1; cycle <= c.added; ++cycle) {
            Measurement m{};
            m.Energy = 10.0 * cycle;
            log.Add(cycle, m);
        }
        ASSERT_EQ(log.Size(), c.kept.size());
        for (std::size_t i = 0; i < c.kept.size(); ++i) {
            EXPECT_EQ(log.At(i).Cycle, c.kept[i]);
            EXPECT_EQ(log.At(i).Measured.Energy, 10.0 * static_cast<double>(c.kept[i]));
        }
        EXPECT_THROW(log.At(log.Size()), std::out_of_range);
        log.Clear();
        EXPECT_TRUE(log.Empty());
        EXPECT_THROW(log.Last(), std::out_of_range);
    }
    EXPECT_EQ(md2d::Run().Log().Capacity(), DefaultCycleLogCapacity);
    EXPECT_EQ(DefaultCycleLogCapacity, 200000u);
}

TEST(Run, ALogFullToItsCapKeepsTheLatestCyclesRowsWithTheirNumbers) {
    const Direct direct(Swept, 12);
    md2d::Run run({.LogCapacity = 5});
    run.Start(Swept);
    run.Step(12);
    ASSERT_EQ(run.Log().Size(), 5u);
    EXPECT_EQ(run.CyclesRun(), 12);
    std::string expected;
    CsvWriter csv(expected);
    WriteHeader(csv, Table::Physics);
    for (int cycle = 8; cycle <= 12; ++cycle)
        WriteCycleRow(csv, Table::Physics, cycle, direct.measured[cycle - 1]);
    EXPECT_EQ(run.TableText(Table::Physics), expected);
}

// The two counts: md2d-batch's goes on through the sweep's set-ups and skips a cycle that a
// fault ended; the windows' starts again at every set-up and counts that cycle.
TEST(Run, CountsCyclesByItsRule) {
    struct Case {
        CycleCount counting;
        std::int64_t afterSweepSetUp;  // count and log after a cycle that set up the next run
        std::size_t loggedAfterSweepSetUp;
        std::int64_t afterFault;  // count after a fault in the 201st cycle
    };
    const Case cases[] = {
        {CycleCount::SinceStart, 201, 201, 200},
        {CycleCount::SinceSetUp, 0, 0, 201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counting == CycleCount::SinceStart ? "since start" : "since set-up");
        auto state = std::make_unique<SimulationState>();
        HeadlessWindow window;
        md2d::Run run(*state, window, {.Counting = c.counting});
        run.Start({"10", "0.3", "0.25", "1"});
        run.SetSweep(true);
        run.Step(200);
        EXPECT_EQ(run.CyclesRun(), 200);
        CommandOutcome outcome;
        const std::int64_t number = run.StepCycle(outcome);  // the run's 201st measurement
        ASSERT_TRUE(outcome.RunSetUp);
        EXPECT_EQ(outcome.RecordSlot, 1);
        EXPECT_EQ(number, 201) << "the cycle's own number, before the count starts again";
        EXPECT_EQ(run.CyclesRun(), c.afterSweepSetUp);
        EXPECT_EQ(run.Log().Size(), c.loggedAfterSweepSetUp);

        // The next sweep run's set-up reads a text that does not convert: the cycle is
        // measured but ends in the fault.
        run.Start({"10", "0.3", "0.25", "1"});
        run.SetSweep(true);
        run.Step(200);
        window.SetInputText(Input::Particles, "abc");
        EXPECT_EQ(FaultOf([&] { run.Step(5); }), "'abc' is not a valid integer value");
        EXPECT_EQ(run.CyclesRun(), c.afterFault);
        EXPECT_EQ(run.Log().Size(), 200u);
        EXPECT_EQ(run.Log().Last().Cycle, 200);
    }
}

TEST(Run, BadTextsGiveTheCoresFaultAndLeaveTheRunAsItWas) {
    md2d::Run run;
    run.Start({"40", "1", "0.25", "1"});
    run.Step(10);
    const std::string before = run.RunFileText();
    const RunInputs bad[] = {
        {"abc", "0.5", "0.25", "1"},     {"100", "x", "0.25", "1"},     {"100", "0.5", "", "1"},
        {"501", "0.5", "0.25", "1"},     {"100", "1e400", "0.25", "1"}, {"100", "0", "0.25", "1"},
        {"100", "0.5", "0.25", "1e308"},
    };
    for (const RunInputs& inputs : bad) {
        SCOPED_TRACE(test::Describe(inputs));
        Program direct;
        const std::optional<std::string> expected = FaultOf([&] { direct.Initialize(inputs); });
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(FaultOf([&] { run.Start(inputs); }), expected);
        EXPECT_EQ(run.RunFileText(), before);
        EXPECT_EQ(run.CyclesRun(), 10);
        EXPECT_EQ(run.Log().Size(), 10u);
    }
}

TEST(Run, InitializeInPlaceKeepsWhatItStoredBeforeAFault) {
    md2d::Run run;
    EXPECT_EQ(FaultOf([&] {
                  run.Initialize({"abc", "0.75", "0.25", "1"});
              }),
              "'abc' is not a valid integer value");
    EXPECT_EQ(run.State().Density, 0.75) << "stored before the count was read";
    EXPECT_EQ(run.InputText(Input::Particles), "abc");
}

TEST(Run, AnOpenedRunGoesOnBitForBit) {
    md2d::Run first;
    first.Start(Swept);
    first.SetSweep(true);
    first.Step(230);
    const std::string saved = first.RunFileText();
    first.Step(40);

    md2d::Run opened;
    ASSERT_EQ(opened.Open(saved, "saved.md2d"), std::nullopt);
    EXPECT_EQ(opened.RunFileText(), saved);
    EXPECT_EQ(opened.CyclesRun(), 0);
    EXPECT_TRUE(opened.Log().Empty());
    EXPECT_TRUE(opened.Sweep());
    opened.Step(40);
    EXPECT_EQ(opened.RunFileText(), first.RunFileText());
    EXPECT_EQ(opened.TableText(Table::Summary), first.TableText(Table::Summary));
    EXPECT_EQ(opened.LastRow(Table::Measurements)->front(), TableField{std::int64_t{40}});
}

TEST(Run, AnOpenedRunTakesTheWarmupSettingWhenOneIsSet) {
    struct Case {
        int fileWarmup;
        std::optional<int> setting;
        int expected;
    };
    const Case cases[] = {
        {30, std::nullopt, 30}, {30, 5, 5}, {-1, 0, 0}, {-1, std::nullopt, -1}, {30, -4, 30},
    };
    md2d::Run source;
    for (const Case& c : cases) {
        SCOPED_TRACE("file " + std::to_string(c.fileWarmup));
        source.SetWarmup(c.fileWarmup);
        source.Start({"20", "0.5", "0.25", "1"});
        ASSERT_EQ(source.Warmup(), c.fileWarmup);
        md2d::Run run;
        if (c.setting)
            run.SetWarmup(*c.setting);
        ASSERT_EQ(run.Open(source.RunFileText(), "warm.md2d"), std::nullopt);
        EXPECT_EQ(run.Warmup(), c.expected);
        // A start takes the setting, whatever the opened run had.
        run.Start({"20", "0.5", "0.25", "1"});
        EXPECT_EQ(run.Warmup(), c.setting && *c.setting >= 0 ? *c.setting : -1);
    }
}

TEST(Run, ABadRunFileGivesTheLoadersMessageAndLeavesTheRunAsItWas) {
    md2d::Run run;
    run.Start({"40", "1", "0.25", "1"});
    run.Step(10);
    const std::string before = run.RunFileText();
    const std::string texts[] = {
        "",
        "md2d",
        R"({"format": {"name": "other", "version": "1.0"}})",
        before.substr(0, before.size() / 2),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        const RunFileLoad expected = ParseRunFile(text, "bad.md2d");
        ASSERT_FALSE(expected);
        EXPECT_EQ(run.Open(text, "bad.md2d"), expected.Error);
        EXPECT_EQ(run.RunFileText(), before);
        EXPECT_EQ(run.CyclesRun(), 10);
        EXPECT_EQ(run.Log().Size(), 10u);
    }
    const std::filesystem::path missing = std::filesystem::path(::testing::TempDir()) /
                                          ("md2d-run-missing-" + std::to_string(getpid()));
    EXPECT_EQ(run.OpenFile(missing), LoadRunFile(missing).Error);
    EXPECT_EQ(run.RunFileText(), before);
}

TEST(Run, SavesItsRunFileAtomicallyAndOpensItAgain) {
    md2d::Run run;
    run.Start(Swept);
    run.Step(15);
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) /
                                       ("md2d-run-saved-" + std::to_string(getpid()) + ".md2d");
    ASSERT_EQ(run.Save(path), std::nullopt);
    md2d::Run opened;
    ASSERT_EQ(opened.OpenFile(path), std::nullopt);
    EXPECT_EQ(opened.RunFileText(), run.RunFileText());
    std::filesystem::remove(path);
    EXPECT_NE(run.Save(path / "no-such-folder" / "x.md2d"), std::nullopt);
}

// On the caller's state and window, as the windows hold it: an opened run's numbers are shown
// with the window's own separator, and the run goes on the same.
TEST(Run, OnTheCallersStateAndWindowShowsTextsWithTheWindowsSeparator) {
    md2d::Run headless;
    headless.Start({"30", "0.3", "0.25", "1.5"});
    headless.Step(30);
    const std::string saved = headless.RunFileText();

    auto state = std::make_unique<SimulationState>();
    LocaleWindow window(',');
    md2d::Run run(*state, window, {.Counting = CycleCount::SinceSetUp});
    ASSERT_EQ(run.Open(saved, "saved.md2d"), std::nullopt);
    EXPECT_EQ(&run.State(), state.get());
    EXPECT_EQ(window.InputText(Input::Density), "0,3");
    EXPECT_EQ(window.InputText(Input::VMax), "1,5");
    EXPECT_EQ(window.OutputText(Output::Energy), [&] {
        std::string energy = headless.OutputText(Output::Energy);
        std::replace(energy.begin(), energy.end(), '.', ',');
        return energy;
    }());
    EXPECT_EQ(window.EnergyChartPoints(), headless.EnergyChart());
    EXPECT_TRUE(window.RunEnabled());
    EXPECT_EQ(run.Texts().DecimalSeparator, ',');

    headless.Step(10);
    run.Step(10);
    EXPECT_EQ(test::DynamicsDifference(*state, headless.State()), "");
    EXPECT_EQ(run.CyclesRun(), 10);

    // A start reads the texts with the window's separator too.
    run.Start({"30", "0,3", "0,25", "1,5"});
    EXPECT_EQ(FaultOf([&] {
                  run.Start({"30", "0.3", "0.25", "1.5"});
              }),
              "'0.3' is not a valid floating point value");
}

}  // namespace
}  // namespace md2d
