// A fault ends its command and is reported in one error box; a fault that repeats every cycle
// is reported once and does not lock the user out.
#include "FaultReport.h"
#include "WindowsFixture.h"

#include <QAction>
#include <QTest>

namespace md2d::ui::test {
namespace {

using ErrorBox = WindowsTest;

struct InitializeFault {
    const char* name;
    const char* particles;
    const char* density;
    const char* vmax;
    const char* message;
};

class InitializeFaults : public WindowsTest, public testing::WithParamInterface<InitializeFault> {};

TEST_P(InitializeFaults, ShowTheMessageWithAFullStopInACriticalBox) {
    const InitializeFault c = GetParam();
    ui1.INTRODUCTION1->trigger();
    ErrorBoxWatcher watcher;
    Initialize(c.particles, c.density, nullptr, c.vmax);

    ASSERT_EQ(watcher.Boxes().size(), 1u);
    const ErrorBoxWatcher::Box& box = watcher.Boxes().front();
    EXPECT_EQ(box.text, QString::fromUtf8(c.message));
    EXPECT_EQ(box.title, QStringLiteral("md2d"));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttonCount, 1);
    EXPECT_TRUE(box.hasOk);
    // Every one of these stops before the set-up, which would have made RUN available.
    EXPECT_FALSE(ui1.Button7->isEnabled());
    EXPECT_TRUE(form1.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Messages, InitializeFaults,
    testing::Values(
        InitializeFault{"CountNotANumber", "abc", nullptr, nullptr,
                        "'abc' is not a valid integer value."},
        InitializeFault{"CountWithTrailingBlank", "100 ", nullptr, nullptr,
                        "'100 ' is not a valid integer value."},
        InitializeFault{"DensityZero", nullptr, "0", nullptr, "Floating point division by zero."},
        InitializeFault{"DensityAndCountZero", "0", "0", nullptr,
                        "Invalid floating point operation."},
        InitializeFault{"DensityTiny", nullptr, "1e-320", nullptr, "Floating point overflow."},
        InitializeFault{"DensityEmpty", nullptr, "", nullptr,
                        "'' is not a valid floating point value."},
        InitializeFault{"VMaxNotANumber", nullptr, nullptr, "x",
                        "'x' is not a valid floating point value."},
        InitializeFault{"CountAboveCapacity", "501", nullptr, nullptr,
                        "'501' is more than the maximum of 500 particles."}),
    [](const testing::TestParamInfo<InitializeFault>& info) {
        return std::string(info.param.name);
    });

TEST_F(ErrorBox, ATooLargeParticleCountIsRefusedBeforeAnythingIsStored) {
    ui1.INTRODUCTION1->trigger();
    Initialize("100");
    ErrorBoxWatcher watcher;
    Initialize("501", "0.25");
    EXPECT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(state->ParticleCount, 100);
    EXPECT_EQ(state->BoxLength, 200.0);
}

// A run whose every cycle faults: with no particle the temperature is 0/0.
class RepeatingFault : public WindowsTest {
protected:
    RepeatingFault() {
        ui1.INTRODUCTION1->trigger();
        Initialize("0");
        form1.Button7Click();  // RUN; ticks arrive only while an event loop runs, so the
                               // test ticks by hand, and the box's own loop ticks too
    }
};

TEST_F(RepeatingFault, IsReportedOnceAndHeldWhileItRepeats) {
    int stepsWhileOpen = -1;
    bool openDuringBox = false;
    ErrorBoxWatcher watcher([&] {
        // Ticks that fall due while the box is open run no cycle and open no box.
        const int before = state->StepCount;
        openDuringBox = Faults().BoxOpen();
        for (int tick = 0; tick < 5; ++tick)
            form1.Timer1Timer();
        stepsWhileOpen = state->StepCount - before;
    });

    form1.Timer1Timer();
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes().front().text, QStringLiteral("Invalid floating point operation."));
    EXPECT_TRUE(openDuringBox);
    EXPECT_EQ(stepsWhileOpen, 0);
    EXPECT_FALSE(Faults().BoxOpen());

    // Dismissed: the cycles go on and fail the same way, unreported.
    const int steps = state->StepCount;
    for (int tick = 0; tick < 5; ++tick)
        form1.Timer1Timer();
    EXPECT_EQ(state->StepCount, steps + 5 * 20);
    EXPECT_EQ(watcher.Boxes().size(), 1u);

    // The commands stay reachable: STOP and RUN work, and a command releases the hold.
    QTest::mouseClick(ui1.Button7, Qt::LeftButton);
    EXPECT_FALSE(ui1.Timer1->isActive());
    QTest::mouseClick(ui1.Button7, Qt::LeftButton);
    EXPECT_TRUE(ui1.Timer1->isActive());
    form1.Timer1Timer();
    EXPECT_EQ(watcher.Boxes().size(), 2u) << "after a command the fault is reported again";
}

TEST_F(RepeatingFault, ZeroTimeIntervalIsHeldTheSameWay) {
    ErrorBoxWatcher watcher;
    Initialize("10", nullptr, "0");
    for (int tick = 0; tick < 10; ++tick)
        form1.Timer1Timer();
    EXPECT_EQ(watcher.Texts(), QStringList{QStringLiteral("Invalid floating point operation.")});
    EXPECT_EQ(state->StepCount, 10 * 20);
}

TEST_F(RepeatingFault, AnUndrawableCoordinateIsHeldTheSameWay) {
    ErrorBoxWatcher watcher;
    Initialize("10");
    state->PosX[3] = 1e18;  // its pixel, 300 x / 20, does not fit a 64-bit integer
    state->VelX[3] = 0.0;
    for (int tick = 0; tick < 10; ++tick)
        form1.Timer1Timer();
    EXPECT_EQ(watcher.Texts(), QStringList{QStringLiteral("Invalid floating point operation.")});
}

// The hold's rules, with the box replaced by a note of what it would show.
TEST(FaultHold, ReleasesOnACompletedCycleOrACommandAndNeverHoldsACommand) {
    QStringList shown;
    FaultReport report(nullptr, [&](QWidget*, const QString& text) { shown.append(text); });
    using Source = FaultReport::Source;
    const QString nan = QStringLiteral("Invalid floating point operation");
    const QString zero = QStringLiteral("Floating point division by zero");

    struct Step {
        enum { Cycle, Command, CycleDone, CommandGiven } what;
        QString message;
        qsizetype boxesAfter;
    };
    const Step steps[] = {
        {Step::Cycle, nan, 1},   // first report
        {Step::Cycle, nan, 1},   // held
        {Step::Cycle, zero, 2},  // a different fault is reported, and held in turn
        {Step::Cycle, zero, 2},
        {Step::CycleDone, {}, 2},  // a completed cycle releases the hold
        {Step::Cycle, zero, 3},
        {Step::CommandGiven, {}, 3},
        {Step::Cycle, zero, 4},    // so does a command
        {Step::Command, zero, 5},  // a command's own fault is always reported
        {Step::Command, zero, 6},
        {Step::Cycle, zero, 6},  // ... and holds the same fault of the following cycles
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        switch (step.what) {
        case Step::Cycle:
            report.Report(step.message, Source::StepCycle);
            break;
        case Step::Command:
            report.Report(step.message, Source::UserCommand);
            break;
        case Step::CycleDone:
            report.CycleCompleted();
            break;
        case Step::CommandGiven:
            report.CommandGiven();
            break;
        }
        EXPECT_EQ(shown.size(), step.boxesAfter) << "after step " << i;
    }
    EXPECT_EQ(shown.front(), nan + QLatin1Char('.'));
}

TEST(FaultHold, OpensNoSecondBoxWhileOneIsOpen) {
    int boxes = 0;
    FaultReport* self = nullptr;
    FaultReport report(nullptr, [&](QWidget*, const QString&) {
        ++boxes;
        EXPECT_TRUE(self->BoxOpen());
        self->Report(QStringLiteral("another"), FaultReport::Source::UserCommand);
    });
    self = &report;
    report.Report(QStringLiteral("first"), FaultReport::Source::UserCommand);
    EXPECT_EQ(boxes, 1);
    EXPECT_FALSE(report.BoxOpen());
}

}  // namespace
}  // namespace md2d::ui::test
