// The session's events: what each command emits, in which order, and what the state is when a
// listener hears it.
#include "Simulation.h"
#include "WindowsFixture.h"

#include <QTest>

#include <cmath>

namespace md2d::ui::test {
namespace {

// Every event of the session as a line of text, in the order they came.
class EventLog {
public:
    explicit EventLog(Session& session) {
        QObject::connect(&session, &Session::RunSetUp, &context_,
                         [this] { lines_.append(QStringLiteral("RunSetUp")); });
        QObject::connect(&session, &Session::CycleMeasured, &context_,
                         [this](std::int64_t cycle, const md2d::Measurement& m) {
                             lines_.append(QStringLiteral("CycleMeasured %1").arg(cycle));
                             measurements_.push_back(m);
                         });
        QObject::connect(&session, &Session::RecordAdded, &context_, [this](int slot) {
            lines_.append(QStringLiteral("RecordAdded %1").arg(slot));
        });
        QObject::connect(&session, &Session::RunOpened, &context_,
                         [this] { lines_.append(QStringLiteral("RunOpened")); });
        QObject::connect(&session, &Session::CycleEnded, &context_,
                         [this] { lines_.append(QStringLiteral("CycleEnded")); });
        QObject::connect(&session, &Session::FaultOccurred, &context_,
                         [this](const QString& message) {
                             lines_.append(QStringLiteral("FaultOccurred ") + message);
                         });
    }

    // The events since the last call.
    QStringList Take() { return std::exchange(lines_, {}); }
    qsizetype Count() const { return lines_.size(); }
    const std::vector<md2d::Measurement>& Measurements() const { return measurements_; }

private:
    QObject context_;
    QStringList lines_;
    std::vector<md2d::Measurement> measurements_;
};

class SessionEvents : public WindowsTest {
protected:
    SessionEvents() : events(forms->RunSession) { ui1.INTRODUCTION1->trigger(); }

    EventLog events;
};

TEST_F(SessionEvents, InitializeSetsUpAndACycleIsMeasuredThenEnds) {
    Initialize("20");
    EXPECT_EQ(events.Take(), QStringList{QStringLiteral("RunSetUp")});

    form1.Timer1Timer();
    form1.Timer1Timer();
    EXPECT_EQ(events.Take(),
              (QStringList{"CycleMeasured 1", "CycleEnded", "CycleMeasured 2", "CycleEnded"}));
    // The measurement is the cycle's, with its physical part: the shown texts come from it.
    ASSERT_EQ(events.Measurements().size(), 2u);
    const md2d::Measurement& m = events.Measurements().back();
    EXPECT_EQ(m.Volume, 1600.0) << "L = 20 / 0.5";
    EXPECT_EQ(ui1.Edit6->text(), QStringLiteral("1600"));
    EXPECT_EQ(m.Energy, state->PotentialEnergy + state->KineticEnergy);
    EXPECT_TRUE(std::isfinite(m.Physics.Pressure));
    EXPECT_EQ(m.Physics.PressureFlux, m.Pressure);
    EXPECT_EQ(forms->RunSession.CyclesSinceSetUp(), 2);
}

TEST_F(SessionEvents, CycleThatEndsASweepRunRecordsThenSetsUpTheNextRun) {
    Initialize("20");
    form1.Button6Click();  // P-V DIAGRAM: the sweep
    form1.Timer1Timer();
    events.Take();
    state->MeasureCount = 200;  // the next measurement is the run's 201st

    // What a listener finds when it hears each event.
    std::int32_t measureCountAtRecord = -1;
    QObject context;
    QObject::connect(&forms->RunSession, &Session::RecordAdded, &context,
                     [&] { measureCountAtRecord = state->MeasureCount; });
    form1.Timer1Timer();

    EXPECT_EQ(events.Take(),
              (QStringList{"CycleMeasured 2", "RecordAdded 1", "RunSetUp", "CycleEnded"}));
    EXPECT_EQ(measureCountAtRecord, 0) << "listeners see the state as the whole cycle left it";
    EXPECT_EQ(state->PTIndex, 2);
    EXPECT_TRUE(state->Physics.Records[1].Written);
    EXPECT_EQ(forms->RunSession.CyclesSinceSetUp(), 0);

    // Once the record is full, each record lands in slot 300.
    state->PTIndex = 300;
    state->MeasureCount = 200;
    form1.Timer1Timer();
    EXPECT_EQ(events.Take(),
              (QStringList{"CycleMeasured 1", "RecordAdded 300", "RunSetUp", "CycleEnded"}));
}

TEST_F(SessionEvents, FaultComesAfterWhatTheCommandDidAndBeforeItsBox) {
    Initialize("0");
    events.Take();
    qsizetype eventsWhileBoxOpen = -1;
    ErrorBoxWatcher watcher([&] { eventsWhileBoxOpen = events.Count(); });

    form1.Timer1Timer();  // no particle: the temperature is 0 / 0

    const QStringList expected = {"CycleEnded", "FaultOccurred Invalid floating point operation"};
    EXPECT_EQ(events.Take(), expected);
    EXPECT_EQ(eventsWhileBoxOpen, 2) << "the events come before the box";
    EXPECT_EQ(watcher.Texts(), QStringList{"Invalid floating point operation."});

    // A held fault is not shown again, but still told.
    form1.Timer1Timer();
    EXPECT_EQ(events.Take(), expected);
    EXPECT_EQ(watcher.Boxes().size(), 1u);
}

TEST_F(SessionEvents, SweepWhoseInitializeFailsTellsTheRecordButNoSetUp) {
    Initialize("20");
    form1.Button6Click();
    ui1.Edit3->setText(QStringLiteral("x"));  // TIME INTERVAL: the sweep's INITIALIZE fails
    state->MeasureCount = 200;
    events.Take();
    ErrorBoxWatcher watcher;

    form1.Timer1Timer();

    EXPECT_EQ(events.Take(),
              (QStringList{"RecordAdded 1", "CycleEnded",
                           "FaultOccurred 'x' is not a valid floating point value"}));
    EXPECT_EQ(state->PTIndex, 1);
}

TEST_F(SessionEvents, FailedInitializeTellsOnlyTheFault) {
    ErrorBoxWatcher watcher;
    Initialize("abc");
    EXPECT_EQ(events.Take(), QStringList{"FaultOccurred 'abc' is not a valid integer value"});

    // A set-up that begins and then faults has cleared the run all the same.
    Initialize("20", nullptr, nullptr, "1e308");
    EXPECT_EQ(events.Take(), (QStringList{"RunSetUp", "FaultOccurred Floating point overflow"}));
    EXPECT_EQ(state->MeasureCount, 0);
}

TEST_F(SessionEvents, CommandsThatDoNotChangeTheRunTellNothing) {
    Initialize("20");
    events.Take();
    form1.Button2Click();  // CLEAR
    form1.Button7Click();  // RUN
    form1.Button7Click();  // STOP
    form1.Button6Click();  // P-V DIAGRAM
    form2.Timer1Timer();
    EXPECT_EQ(events.Take(), QStringList{});
}

}  // namespace
}  // namespace md2d::ui::test
