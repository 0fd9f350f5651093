// Every command in every state the windows can be brought to leaves the program sound: nothing
// crashes, an error box opens only where the command faults, carries the fault's message and
// is answered, and afterwards the windows and the simulation are exactly as the command says.
//
// The cases are the product of two tables: the states, each reached by driving the real
// windows, and the commands, each given as the user gives it (a real click on Form1's buttons,
// so a disabled button does nothing) or as the timers give it (their tick handlers called
// directly; no test waits for a real timer).
#include "Simulation.h"
#include "WindowsFixture.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QScatterSeries>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>

namespace md2d::ui::test {
namespace {

void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

// ---- What a command can change --------------------------------------------------------------

// The windows' side of the program, and the sweep flag that three of its commands set.
struct Outline {
    bool running;              // Form1's step timer
    QString runCaption;        // RUN / STOP
    bool runAvailable;         // Button7 enabled
    bool initializeAvailable;  // Button1 enabled
    bool sweep;                // SweepActive
    bool diagramShown;         // Form2
    bool replotting;           // Form2's timer
    qsizetype diagramPoints;   // in Form2's series
    bool readMeShown;          // Form3
    QImage view;               // the particle view's picture, null before the first drawing
    QStringList inputs;        // Edit1 to Edit4
    QStringList outputs;       // Edit5 to Edit8

    bool operator==(const Outline&) const = default;
};

Outline OutlineOf(const Forms& forms, const md2d::SimulationState& state) {
    const MainControls f1(forms.Main);
    const DiagramControls f2(forms.Diagram);
    return {
        .running = f1.Timer1->isActive(),
        .runCaption = f1.Button7->text(),
        .runAvailable = f1.Button7->isEnabled(),
        .initializeAvailable = f1.Button1->isEnabled(),
        .sweep = state.SweepActive,
        .diagramShown = forms.Diagram.isVisible(),
        .replotting = f2.Timer1->isActive(),
        .diagramPoints = f2.Series1->count(),
        .readMeShown = forms.ReadMe.isVisible(),
        .view = f1.Image1->Picture(),
        .inputs = {f1.Edit1->text(), f1.Edit2->text(), f1.Edit3->text(), f1.Edit4->text()},
        .outputs = {f1.Edit5->text(), f1.Edit6->text(), f1.Edit7->text(), f1.Edit8->text()},
    };
}

struct ViewPixels {
    int red = 0;
    int white = 0;
    int other = 0;
};

ViewPixels Count(const QImage& view) {
    ViewPixels n;
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x) {
            const QRgb pixel = view.pixel(x, y);
            if (pixel == qRgb(255, 0, 0))
                ++n.red;
            else if (pixel == qRgb(255, 255, 255))
                ++n.white;
            else
                ++n.other;
        }
    return n;
}

void PrintTo(const Outline& o, std::ostream* out) {
    *out << "{timer " << (o.running ? "on" : "off") << ", Button7 \"" << o.runCaption.toStdString()
         << "\" " << (o.runAvailable ? "enabled" : "disabled") << ", INITIALIZE "
         << (o.initializeAvailable ? "enabled" : "disabled") << ", sweep "
         << (o.sweep ? "on" : "off") << ", Form2 " << (o.diagramShown ? "shown" : "hidden")
         << " replot " << (o.replotting ? "on" : "off") << " with " << o.diagramPoints
         << " points, Form3 " << (o.readMeShown ? "shown" : "hidden") << ", view ";
    if (o.view.isNull()) {
        *out << "none";
    } else {
        const ViewPixels n = Count(o.view);
        *out << o.view.width() << " x " << o.view.height() << " (" << n.red << " red, " << n.white
             << " white, " << n.other << " other)";
    }
    *out << ", inputs " << o.inputs.join(QLatin1Char('|')).toStdString() << ", outputs "
         << o.outputs.join(QLatin1Char('|')).toStdString() << '}';
}

// The simulation variables, in the groups that commands change together.
struct Run {
    md2d::ParticleArray PosX, PosY, VelX, VelY, AccX, AccY;
    std::int32_t ParticleCount;
    double Density, BoxLength, VMax, TimeStep;
    double PotentialEnergy, KineticEnergy;
    double WallFluxX, WallFluxY, TemperatureSum, PressureSum;
    std::int32_t MeasureCount;
    std::uint32_t GeneratorSeed;

    bool operator==(const Run&) const = default;
};

struct Counters {
    std::int32_t StepCount, ChartStepCount;
    std::array<double, md2d::EnergyHistoryCapacity + 1> EnergyHistory;

    bool operator==(const Counters&) const = default;
};

struct Record {
    std::int32_t PTIndex;
    std::array<double, md2d::PTRecordCapacity + 1> PTTemperature, PTPressure;

    bool operator==(const Record&) const = default;
};

struct Simulation {
    Run run;
    Counters counters;
    Record record;
};

Simulation SimulationOf(const md2d::SimulationState& s) {
    return {
        .run = {s.PosX, s.PosY, s.VelX, s.VelY, s.AccX, s.AccY, s.ParticleCount, s.Density,
                s.BoxLength, s.VMax, s.TimeStep, s.PotentialEnergy, s.KineticEnergy, s.WallFluxX,
                s.WallFluxY, s.TemperatureSum, s.PressureSum, s.MeasureCount, s.GeneratorSeed},
        .counters = {s.StepCount, s.ChartStepCount, s.EnergyHistory},
        .record = {s.PTIndex, s.PTTemperature, s.PTPressure},
    };
}

// ---- The states ---------------------------------------------------------------------------

QAction* DataItem(Forms& f, const char* name) { return Find<QAction>(f.Main, name); }

void OpenReadMe(Forms& f) { MainControls(f.Main).INTRODUCTION1->trigger(); }

void SetUp(Forms& f, const char* particles) {
    OpenReadMe(f);
    MainControls(f.Main).Edit1->setText(QString::fromLatin1(particles));
    Click(MainControls(f.Main).Button1);
}

// A state, and what it is as the user sees it; unnamed facts are false, 0 or no fault.
struct State {
    const char* name;
    void (*reach)(Forms&);
    bool initializeAvailable = false;  // the read-me has been opened
    bool runAvailable = false;         // a run has been set up
    bool running = false;
    bool sweep = false;
    bool diagramShown = false;
    bool replotting = false;  // Form2's timer
    bool readMeShown = false;
    std::int32_t particles = 0;
    // The faults that the state holds in store.
    const char* initializeFault = nullptr;  // the message INITIALIZE stops with here
    const char* cycleFault = nullptr;       // the message every step cycle stops with here
    bool cycleFaultHeld = false;            // ... reported and dismissed already, so held
};

void Start(Forms&) {}
void ReadMe(Forms& f) { OpenReadMe(f); }
void SetUp100(Forms& f) { SetUp(f, "100"); }
void Running(Forms& f) {
    SetUp100(f);
    Click(MainControls(f.Main).Button7);
    f.Main.Timer1Timer();  // under way: measured once, the outputs written
}
void RunningSweep(Forms& f) {
    Running(f);
    Click(MainControls(f.Main).Button6);
}
void Replotting(Forms& f) {
    RunningSweep(f);
    DiagramControls(f.Diagram).Button2->click();  // START
}
void Stopped(Forms& f) {
    Running(f);
    Click(MainControls(f.Main).Button7);
}
void AfterFault(Forms& f) {
    OpenReadMe(f);
    MainControls(f.Main).Edit1->setText(QStringLiteral("abc"));
    ErrorBoxWatcher watcher;
    Click(MainControls(f.Main).Button1);
    EXPECT_EQ(watcher.Texts(), QStringList{QStringLiteral("'abc' is not a valid integer value.")});
}
void EmptyRunning(Forms& f) {
    SetUp(f, "0");
    Click(MainControls(f.Main).Button7);
    ErrorBoxWatcher watcher;
    f.Main.Timer1Timer();  // the first fault is reported; the same fault of later cycles is held
    EXPECT_EQ(watcher.Texts(), QStringList{QStringLiteral("Invalid floating point operation.")});
}
void Large(Forms& f) { SetUp(f, "500"); }

// With no particle a measurement's temperature is 0 / 0, also in a cycle that a tick runs
// before any set-up.
const char* const ZeroOverZero = "Invalid floating point operation.";

const State States[] = {
    {.name = "Start", .reach = Start, .cycleFault = ZeroOverZero},
    {.name = "ReadMeOpened",
     .reach = ReadMe,
     .initializeAvailable = true,
     .readMeShown = true,
     .cycleFault = ZeroOverZero},
    {.name = "SetUp",
     .reach = SetUp100,
     .initializeAvailable = true,
     .runAvailable = true,
     .readMeShown = true,
     .particles = 100},
    {.name = "Running",
     .reach = Running,
     .initializeAvailable = true,
     .runAvailable = true,
     .running = true,
     .readMeShown = true,
     .particles = 100},
    {.name = "RunningWithSweep",
     .reach = RunningSweep,
     .initializeAvailable = true,
     .runAvailable = true,
     .running = true,
     .sweep = true,
     .diagramShown = true,
     .readMeShown = true,
     .particles = 100},
    {.name = "RunningWithReplot",
     .reach = Replotting,
     .initializeAvailable = true,
     .runAvailable = true,
     .running = true,
     .sweep = true,
     .diagramShown = true,
     .replotting = true,
     .readMeShown = true,
     .particles = 100},
    {.name = "Stopped",
     .reach = Stopped,
     .initializeAvailable = true,
     .runAvailable = true,
     .readMeShown = true,
     .particles = 100},
    {.name = "AfterFault",
     .reach = AfterFault,
     .initializeAvailable = true,
     .readMeShown = true,
     .initializeFault = "'abc' is not a valid integer value.",
     .cycleFault = ZeroOverZero},
    {.name = "NoParticlesRunning",
     .reach = EmptyRunning,
     .initializeAvailable = true,
     .runAvailable = true,
     .running = true,
     .readMeShown = true,
     .cycleFault = ZeroOverZero,
     .cycleFaultHeld = true},
    {.name = "FiveHundredSetUp",
     .reach = Large,
     .initializeAvailable = true,
     .runAvailable = true,
     .readMeShown = true,
     .particles = 500},
};

// ---- The commands -------------------------------------------------------------------------

enum class ViewAfter { Unchanged, White, Drawn };
enum class SimulationAfter { Unchanged, NewRun, Cycle };

struct Expected {
    Outline outline;  // view and outputs as before; ViewAfter and outputsWritten say otherwise
    ViewAfter view = ViewAfter::Unchanged;
    bool outputsWritten = false;
    SimulationAfter simulation = SimulationAfter::Unchanged;
    QStringList boxes{};
};

struct Command {
    const char* name;
    void (*give)(Forms&);
    // Turns `e`, which starts as "nothing changes", into what the command does from `from`.
    void (*expect)(const State& from, Expected& e);
};

const Command Commands[] = {
    {"Initialize", [](Forms& f) { Click(MainControls(f.Main).Button1); },
     [](const State& from, Expected& e) {
         if (!from.initializeAvailable)
             return;  // the click meets a disabled button
         if (from.initializeFault) {
             e.boxes = {QString::fromLatin1(from.initializeFault)};
             return;
         }
         // A new run, drawn; the timer, its caption and the sweep stay as they were.
         e.outline.runAvailable = true;
         e.view = ViewAfter::Drawn;
         e.simulation = SimulationAfter::NewRun;
     }},
    {"RunStop", [](Forms& f) { Click(MainControls(f.Main).Button7); },
     [](const State& from, Expected& e) {
         if (!from.runAvailable)
             return;
         e.outline.running = !from.running;
         e.outline.runCaption = from.running ? QStringLiteral("RUN") : QStringLiteral("STOP");
         e.outline.sweep = false;
     }},
    {"Clear", [](Forms& f) { Click(MainControls(f.Main).Button2); },
     [](const State&, Expected& e) { e.view = ViewAfter::White; }},
    {"PvDiagram", [](Forms& f) { Click(MainControls(f.Main).Button6); },
     [](const State&, Expected& e) {
         e.outline.diagramShown = true;
         e.outline.sweep = true;
     }},
    {"Introduction", [](Forms& f) { MainControls(f.Main).INTRODUCTION1->trigger(); },
     [](const State&, Expected& e) {
         e.outline.readMeShown = true;
         e.outline.initializeAvailable = true;
     }},
    // The secondary windows' buttons may be hidden with their window; click() presses them
    // all the same, as a stray event would.
    {"DiagramStart", [](Forms& f) { DiagramControls(f.Diagram).Button2->click(); },
     [](const State&, Expected& e) { e.outline.replotting = true; }},
    {"DiagramExit", [](Forms& f) { DiagramControls(f.Diagram).Button1->click(); },
     [](const State&, Expected& e) { e.outline.diagramShown = false; }},
    {"ReadMeOk", [](Forms& f) { ReadMeControls(f.ReadMe).Button1->click(); },
     [](const State&, Expected& e) { e.outline.readMeShown = false; }},
    {"MainTick", [](Forms& f) { f.Main.Timer1Timer(); },
     [](const State& from, Expected& e) {
         // A tick runs a cycle whether or not the timer is on (a stray tick of a stopped
         // timer included). A cycle that faults stops in its measurement, after the steps
         // and the redraw and before the output fields.
         e.view = ViewAfter::Drawn;
         e.simulation = SimulationAfter::Cycle;
         e.outputsWritten = from.cycleFault == nullptr;
         if (from.cycleFault != nullptr && !from.cycleFaultHeld)
             e.boxes = {QString::fromLatin1(from.cycleFault)};
     }},
    {"DiagramTick", [](Forms& f) { f.Diagram.Timer1Timer(); },
     [](const State&, Expected& e) { e.outline.diagramPoints = md2d::HistorySlotsUsed; }},
    // The DATA menu's commands read the run and change nothing of it.
    {"Measurements", [](Forms& f) { DataItem(f, "MEASUREMENTS1")->trigger(); },
     [](const State&, Expected&) {}},
    {"MeasurementsRefresh", [](Forms& f) { f.Measurements.Refresh(); },
     [](const State&, Expected&) {}},
    {"Distributions", [](Forms& f) { DataItem(f, "DISTRIBUTIONS1")->trigger(); },
     [](const State&, Expected&) {}},
    {"DistributionsRefresh", [](Forms& f) { f.Distributions.Refresh(); },
     [](const State&, Expected&) {}},
    {"CopyTable", [](Forms& f) { DataItem(f, "COPYTABLE1")->trigger(); },
     [](const State&, Expected&) {}},
    {"PhysicalOverlay", [](Forms& f) { DataItem(f, "SHOWPHYSICAL1")->trigger(); },
     [](const State&, Expected&) {}},
    // A run saved and opened again is the same run, drawn, standing.
    {"SaveAndOpenRun",
     [](Forms& f) {
         static const QTemporaryDir folder;
         const QString path = folder.filePath(QStringLiteral("run.md2d"));
         const auto answer = [path](QWidget*, const QString&, const QString&, const QString&) {
             return path;
         };
         f.Data.SetFileDialogs({.askSave = answer, .askOpen = answer});
         DataItem(f, "SAVERUN1")->trigger();
         DataItem(f, "OPENRUN1")->trigger();
     },
     [](const State& from, Expected& e) {
         e.outline.running = false;
         e.outline.runCaption = QStringLiteral("RUN");
         e.outline.runAvailable = from.runAvailable || from.particles > 0;
         e.outline.diagramPoints = md2d::HistorySlotsUsed;  // the opened record, at once
         e.view = ViewAfter::Drawn;
     }},
};

void PrintTo(const State& s, std::ostream* out) { *out << s.name; }
void PrintTo(const Command& c, std::ostream* out) { *out << c.name; }

// ---- The checks ---------------------------------------------------------------------------

void ExpectReached(const State& s, const Outline& o, const md2d::SimulationState& state) {
    EXPECT_EQ(o.initializeAvailable, s.initializeAvailable);
    EXPECT_EQ(o.runAvailable, s.runAvailable);
    EXPECT_EQ(o.running, s.running);
    EXPECT_EQ(o.runCaption, s.running ? QStringLiteral("STOP") : QStringLiteral("RUN"));
    EXPECT_EQ(o.sweep, s.sweep);
    EXPECT_EQ(o.diagramShown, s.diagramShown);
    EXPECT_EQ(o.replotting, s.replotting);
    EXPECT_EQ(o.readMeShown, s.readMeShown);
    EXPECT_EQ(state.ParticleCount, s.particles);
}

// A drawing of `particles` discs: a whole white picture with red discs, and discs exactly
// when there are particles.
void ExpectDrawn(const QImage& view, std::int32_t particles) {
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(view.size(), QSize(md2d::ParticleViewSize, md2d::ParticleViewSize));
    const ViewPixels n = Count(view);
    EXPECT_EQ(n.other, 0);
    EXPECT_EQ(n.red > 0, particles > 0) << n.red << " red pixels for " << particles << " particles";
}

QImage WhiteView() {
    QImage white(md2d::ParticleViewSize, md2d::ParticleViewSize, QImage::Format_RGB32);
    white.fill(Qt::white);
    return white;
}

void ExpectNumbers(const QStringList& texts) {
    for (const QString& text : texts) {
        bool number = false;
        text.toDouble(&number);
        EXPECT_TRUE(number) << "output field reads \"" << text.toStdString() << '"';
    }
}

void ExpectSimulation(SimulationAfter change, const Simulation& before, const Simulation& after,
                      const QStringList& inputs) {
    switch (change) {
    case SimulationAfter::Unchanged:
        EXPECT_TRUE(after.run == before.run) << "the run changed";
        EXPECT_TRUE(after.counters == before.counters) << "the step counters changed";
        break;
    case SimulationAfter::NewRun: {
        const Run& r = after.run;
        EXPECT_EQ(r.ParticleCount, inputs[0].toInt());
        EXPECT_EQ(r.BoxLength, r.ParticleCount / r.Density);
        EXPECT_EQ(r.MeasureCount, 0);
        EXPECT_EQ(r.TemperatureSum, 0.0);
        EXPECT_EQ(r.PressureSum, 0.0);
        EXPECT_EQ(r.WallFluxX, 0.0);
        EXPECT_EQ(r.WallFluxY, 0.0);
        EXPECT_EQ(r.GeneratorSeed != before.run.GeneratorSeed, r.ParticleCount > 0)
            << "the generator draws 4 N numbers";
        EXPECT_EQ(r.AccX, before.run.AccX) << "the forces of the last step stay";
        EXPECT_EQ(r.AccY, before.run.AccY);
        EXPECT_TRUE(after.counters == before.counters) << "a set-up leaves the step counters";
        break;
    }
    case SimulationAfter::Cycle: {
        const Run& r = after.run;
        const Run& b = before.run;
        EXPECT_EQ(after.counters.StepCount, before.counters.StepCount + md2d::StepsPerCycle);
        EXPECT_EQ(after.counters.ChartStepCount,
                  before.counters.ChartStepCount + md2d::StepsPerCycle);
        EXPECT_EQ(r.MeasureCount, b.MeasureCount + 1);
        EXPECT_EQ(
            std::tie(r.ParticleCount, r.Density, r.BoxLength, r.VMax, r.TimeStep, r.GeneratorSeed),
            std::tie(b.ParticleCount, b.Density, b.BoxLength, b.VMax, b.TimeStep, b.GeneratorSeed))
            << "a cycle leaves the run's parameters";
        EXPECT_EQ(r.PosX != b.PosX || r.PosY != b.PosY, r.ParticleCount > 0)
            << "the particles move exactly when there are particles";
        break;
    }
    }
    // Records come only from the 201st measurement of a sweep, which no case reaches.
    EXPECT_TRUE(after.record == before.record) << "the P-T record changed";
}

using Case = std::tuple<State, Command>;

class CommandState : public WindowsTest, public testing::WithParamInterface<Case> {};

TEST_P(CommandState, LeavesTheProgramAsTheCommandSays) {
    const auto& [from, command] = GetParam();
    from.reach(*forms);
    const Outline before = OutlineOf(*forms, *state);
    ExpectReached(from, before, *state);
    ASSERT_FALSE(HasFailure()) << "the state " << from.name << " was not reached";
    const Simulation simulationBefore = SimulationOf(*state);

    Expected expected{.outline = before};
    command.expect(from, expected);
    ErrorBoxWatcher watcher;
    command.give(*forms);

    EXPECT_EQ(watcher.Texts(), expected.boxes);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a box is left open";
    EXPECT_FALSE(Faults().BoxOpen());
    EXPECT_TRUE(form1.isVisible());

    const Outline after = OutlineOf(*forms, *state);
    switch (expected.view) {
    case ViewAfter::Unchanged:
        break;
    case ViewAfter::White:
        expected.outline.view = WhiteView();
        break;
    case ViewAfter::Drawn:
        ExpectDrawn(after.view, state->ParticleCount);
        expected.outline.view = after.view;
        break;
    }
    if (expected.outputsWritten) {
        ExpectNumbers(after.outputs);
        expected.outline.outputs = after.outputs;
    }
    EXPECT_EQ(after, expected.outline);
    ExpectSimulation(expected.simulation, simulationBefore, SimulationOf(*state), after.inputs);
}

INSTANTIATE_TEST_SUITE_P(CommandStates, CommandState,
                         testing::Combine(testing::ValuesIn(States), testing::ValuesIn(Commands)),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(std::get<State>(info.param).name) + '_' +
                                    std::get<Command>(info.param).name;
                         });

// ---- Bad input loses nothing --------------------------------------------------------------

using CommandStateBadInput = WindowsTest;

TEST_F(CommandStateBadInput, AnUnreadableTimeIntervalLeavesTheRunningRunToGoOn) {
    Running(*forms);
    const Simulation before = SimulationOf(*state);
    ASSERT_EQ(before.run.MeasureCount, 1);

    ui1.Edit3->setText(QStringLiteral("x"));
    // A tick that falls due while the box is open must not step the run either.
    ErrorBoxWatcher watcher([&] { form1.Timer1Timer(); });
    Click(ui1.Button1);

    EXPECT_EQ(watcher.Texts(),
              QStringList{QStringLiteral("'x' is not a valid floating point value.")});
    const Simulation afterFault = SimulationOf(*state);
    EXPECT_TRUE(afterFault.run == before.run)
        << "the particles, the parameters or the run's accumulators changed";
    EXPECT_TRUE(afterFault.counters == before.counters);
    EXPECT_TRUE(ui1.Timer1->isActive());
    EXPECT_EQ(ui1.Button7->text(), QStringLiteral("STOP"));

    form1.Timer1Timer();
    const Simulation next = SimulationOf(*state);
    EXPECT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(next.counters.StepCount, before.counters.StepCount + md2d::StepsPerCycle);
    EXPECT_EQ(next.run.MeasureCount, 2);
    EXPECT_NE(next.run.PosX, before.run.PosX) << "the next tick steps the same particles";
    EXPECT_EQ(next.run.ParticleCount, 100);
    EXPECT_EQ(next.run.TimeStep, 0.25);
}

}  // namespace
}  // namespace md2d::ui::test
