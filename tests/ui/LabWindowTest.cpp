// The LAB window: its commands change the run as the core's contract says (Reverse negates every
// velocity, Heat and Cool scale them, the lattice start puts the discs on a triangular lattice,
// INITIALIZE keeps the random one), its run controls drive the step timer, its view draws the
// speeds' colours, the legend and the tagged particle's trail, its experiments list sets the
// main window up, and the example runs open from it and from DATA > Open example.
#include "LabWindow.h"
#include "LabView.h"
#include "WindowsFixture.h"

#include "Fonts.h"
#include "Lab.h"

#include <QButtonGroup>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineSeries>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <algorithm>
#include <cmath>
#include <set>

namespace md2d::ui::test {
namespace {

// One entry of the experiments list as the page and the program read it.
constexpr char OneExperiment[] = R"({
  "version": 1,
  "experiments": [
    {
      "id": "approach-to-equilibrium",
      "title": "The approach to equilibrium",
      "setup": {"particles": "60", "density": "0.5", "dt": "0.01", "vmax": "2",
                "start": "lattice", "sweep": false, "warmup": 40, "cycles": 5},
      "do": "Set it up and let it run.",
      "look": "Watch H fall.",
      "chart": "htheorem",
      "theory": "H falls to its Maxwell-Boltzmann value.",
      "question": "Where does H level off?",
      "answer": "At the Maxwell-Boltzmann value: THE TEACHER'S ANSWER.",
      "runFile": "liquid.md2d"
    }
  ]
})";

class LabWindowTest : public WindowsTest {
protected:
    LabWindowTest() : lab(forms->Lab) {
        ui1.INTRODUCTION1->trigger();  // enables INITIALIZE
        form3.hide();
    }

    QPushButton* Button(const char* name) const { return Find<QPushButton>(lab, name); }
    std::int64_t Cycles() const { return forms->RunSession.CyclesSinceSetUp(); }
    void StepCycles(int n) {
        for (int k = 0; k < n; ++k)
            ASSERT_TRUE(forms->RunSession.StepCycle()) << k;
    }

    static std::vector<Experiment> Experiments(const QByteArray& json) {
        auto list = ParseExperiments(json);
        EXPECT_TRUE(std::holds_alternative<std::vector<Experiment>>(list))
            << std::get<QString>(list).toStdString();
        return std::holds_alternative<std::vector<Experiment>>(list)
                   ? std::get<std::vector<Experiment>>(list)
                   : std::vector<Experiment>{};
    }

    // A folder laid out as share/md2d/lab: runs/liquid.md2d, a stored 200-particle run.
    QString ExampleFolder() {
        const QString lab = folder.filePath(QStringLiteral("lab"));
        QDir().mkpath(lab + QStringLiteral("/runs"));
        QFile::copy(QStringLiteral(MD2D_TEST_RUNS "/liquid-200-particles-30-cycles.md2d"),
                    lab + QStringLiteral("/runs/liquid.md2d"));
        return lab;
    }

    LabWindow& lab;
    QTemporaryDir folder;
};

struct InterventionCase {
    const char* button;
    double factor;  // every velocity times this
    const char* action;
};

TEST_F(LabWindowTest, InterventionsChangeEveryVelocityAndAreRecorded) {
    const InterventionCase cases[] = {
        {"ReverseButton", -1.0, "reverse"},
        {"HeatButton", LabWindow::HeatFactor, "scale"},
        {"CoolButton", LabWindow::CoolFactor, "scale"},
    };
    EXPECT_EQ(LabWindow::HeatFactor, 1.1);
    EXPECT_EQ(LabWindow::CoolFactor, 0.9);
    Initialize("100");
    StepCycles(3);
    int recorded = 0;
    for (const InterventionCase& c : cases) {
        SCOPED_TRACE(c.button);
        const md2d::SimulationState before = *state;
        Button(c.button)->click();
        // Between cycles, nothing else moves; each velocity is multiplied once, so the
        // product is the same double.
        EXPECT_EQ(state->PosX, before.PosX);
        EXPECT_EQ(state->PosY, before.PosY);
        for (int k = 1; k <= 100; ++k) {
            ASSERT_EQ(state->VelX[k], before.VelX[k] * c.factor) << k;
            ASSERT_EQ(state->VelY[k], before.VelY[k] * c.factor) << k;
        }
        EXPECT_EQ(state->VelX[101], 0.0) << "no slot above N";
        // The interventions table: the cycle it followed, the action and the factor.
        const auto rows = forms->RunSession.Rows(md2d::Table::Interventions);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(++recorded));
        EXPECT_EQ(std::get<std::string>(rows.back()[1]), c.action);
        EXPECT_EQ(std::get<double>(rows.back()[2]), c.factor);
        StepCycles(2);
    }
}

TEST_F(LabWindowTest, ReversalIsMeasuredAndDrawnCycleByCycle) {
    Initialize("100");
    StepCycles(20);
    Button("ReverseButton")->click();
    StepCycles(12);
    lab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lab));
    lab.Refresh();
    const auto rows = forms->RunSession.Rows(md2d::Table::Reversal);
    ASSERT_EQ(rows.size(), 12u);
    auto* series = qobject_cast<QLineSeries*>(lab.ReversalView().chart()->series().value(0));
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->count(), 12);
    for (int k = 0; k < 12; ++k) {
        // Cycle k + 1 after the reversal, 20 steps of dt each (a few round-offs of 60 at most).
        EXPECT_NEAR(series->at(k).x(), (k + 1) * 20 * state->TimeStep, 1e-9);
        EXPECT_EQ(series->at(k).y(), std::get<double>(rows[static_cast<std::size_t>(k)][2]));
    }
    // The note says what the chart shows of the H theorem.
    const QString note = Find<QLabel>(lab, "ReversalNote")->text();
    for (const char* words : {"H", "reversible", "imperfect and brief", "unstable"})
        EXPECT_TRUE(note.contains(QString::fromLatin1(words))) << words;
}

TEST_F(LabWindowTest, LatticeStartPutsTheDiscsOnATriangularLatticeAndInitializeKeepsTheRandomOne) {
    ui1.Edit1->setText(QStringLiteral("100"));  // the LAB sets up from the main window's texts
    lab.SetStart(LabStart::Lattice);
    Button("SetUpButton")->click();
    ASSERT_EQ(state->ParticleCount, 100);
    EXPECT_EQ(md2d::StartOf(*state), md2d::StartKind::Lattice) << "the sweep's set-ups too";

    // Rows of C = ceil(sqrt(N sqrt(3) / 2)) = 10 sites L / C apart, R = ceil(N / C) = 10 rows
    // equally spaced, every other row shifted by half a spacing: checked from the positions
    // alone. Tolerances: positions are sums of a few multiplications of L = 200, 1e-9 is a
    // million times their round-off.
    const double L = state->BoxLength;
    const int C = static_cast<int>(std::ceil(std::sqrt(100 * std::sqrt(3.0) / 2)));
    ASSERT_EQ(C, 10);
    const double a = L / C, rowGap = L / 10;
    std::set<std::pair<long, long>> sites;
    std::vector<double> phase(10, NAN);  // x mod a of each row
    for (int k = 1; k <= 100; ++k) {
        const double row = state->PosY[k] / rowGap - 0.5;
        ASSERT_NEAR(row, std::round(row), 1e-9) << k;
        const int r = static_cast<int>(std::round(row));
        ASSERT_TRUE(r >= 0 && r < 10) << k;
        const double p = std::fmod(state->PosX[k], a);
        if (std::isnan(phase[r]))
            phase[r] = p;
        EXPECT_NEAR(p, phase[r], 1e-9) << k;
        sites.emplace(r, std::lround(state->PosX[k] / a * 4));
    }
    EXPECT_EQ(sites.size(), 100u) << "one disc a site";
    for (int r = 1; r < 10; ++r)
        EXPECT_NEAR(std::fabs(phase[r] - phase[r - 1]), a / 2, 1e-9) << r;
    // Such a lattice is ordered: its bond order is near 1. The square box stretches the rows
    // to L / R = 1.15 of the triangle's height, turning four of the six bonds by 3.4 degrees:
    // |psi6| = (2 + 4 cos(6 x 3.4 deg)) / 6, about 0.96.
    EXPECT_GT(md2d::Psi6(*state), 0.9);

    // INITIALIZE: the random start again, the bond order a fluid's, about 1/sqrt(N) = 0.1.
    form1.Button1Click();
    EXPECT_EQ(md2d::StartOf(*state), md2d::StartKind::Random);
    EXPECT_LT(md2d::Psi6(*state), 0.5);
}

TEST_F(LabWindowTest, RunPauseSpeedAndOneCycleDriveTheStepTimer) {
    // Like RUN, they wait for a run to step.
    EXPECT_FALSE(Button("RunButton")->isEnabled());
    EXPECT_FALSE(Button("OneCycleButton")->isEnabled());
    Initialize("40");
    EXPECT_TRUE(Button("RunButton")->isEnabled());
    EXPECT_TRUE(Button("OneCycleButton")->isEnabled());
    form1.Button6Click();  // the sweep on: the LAB's run and pause leave it so
    form2.hide();
    ASSERT_TRUE(state->SweepActive);
    Button("RunButton")->click();
    EXPECT_TRUE(ui1.Timer1->isActive());
    EXPECT_EQ(ui1.Button7->text(), QStringLiteral("STOP"));
    EXPECT_EQ(Button("RunButton")->text(), QStringLiteral("&Pause"));
    EXPECT_TRUE(state->SweepActive);
    Button("RunButton")->click();
    EXPECT_FALSE(ui1.Timer1->isActive());
    EXPECT_EQ(ui1.Button7->text(), QStringLiteral("RUN"));
    EXPECT_EQ(Button("RunButton")->text(), QStringLiteral("Ru&n"));
    EXPECT_TRUE(state->SweepActive);

    // The speed: cycles a tick of the step timer, within 1 .. MaxCyclesPerTick.
    auto* speed = Find<QSpinBox>(lab, "SpeedBox");
    Button("RunButton")->click();
    for (const int cycles : {5, 1, Session::MaxCyclesPerTick}) {
        speed->setValue(cycles);
        const std::int64_t before = Cycles();
        form1.Timer1Timer();
        EXPECT_EQ(Cycles() - before, cycles);
    }
    Button("RunButton")->click();
    forms->RunSession.SetCyclesPerTick(1000);
    EXPECT_EQ(forms->RunSession.CyclesPerTick(), Session::MaxCyclesPerTick);

    // A pause within a tick (the LAB's end of an experiment) ends the tick's cycles there.
    speed->setValue(5);
    Button("RunButton")->click();
    QObject::connect(
        &forms->RunSession, &Session::CycleEnded, &lab,
        [this] { form1.SetStepTimerRunning(false); }, Qt::SingleShotConnection);
    const std::int64_t paused = Cycles();
    form1.Timer1Timer();
    EXPECT_EQ(Cycles(), paused + 1);
    speed->setValue(1);

    // One cycle pauses a running timer first.
    Button("RunButton")->click();
    const std::int64_t before = Cycles();
    Button("OneCycleButton")->click();
    EXPECT_FALSE(ui1.Timer1->isActive());
    EXPECT_EQ(Cycles(), before + 1);
}

TEST_F(LabWindowTest, ViewColoursTheDiscsBySpeedAndDrawsTheTrailAcrossTheWalls) {
    // A box of 100 on a 302 px view: 3 px a length unit, discs 9 px across.
    LabView view(nullptr);
    view.resize(302, 302);
    const double scale = 2.0;
    // The tagged particle 0 at (50, 20), come down across the top wall from (50, 80) unwrapped
    // to (50, 120); a still one and one faster than the scale.
    view.SetFrame({{QPointF(50, 20), 1.0}, {QPointF(15, 50), 0.0}, {QPointF(85, 50), 5.0}}, 100,
                  scale, 0, {QPointF(50, 80), QPointF(50, 100), QPointF(50, 120)});
    const QImage picture = view.grab().toImage();
    const auto pixel = [&](double x, double y) {
        return picture.pixelColor(static_cast<int>(1 + x * 3), static_cast<int>(1 + y * 3));
    };
    EXPECT_EQ(pixel(15, 50), SpeedColour(0.0));
    EXPECT_EQ(pixel(85, 50), SpeedColour(1.0)) << "faster than the scale: the fastest colour";
    EXPECT_EQ(pixel(50, 20), SpeedColour(0.5));
    EXPECT_EQ(SpeedColour(0.0), QColor(0, 0, 255));
    EXPECT_EQ(SpeedColour(1.0), QColor(255, 0, 0));
    // The trail: from (50, -20) down to the particle, and its copy a box lower from (50, 80)
    // to the bottom wall; nothing between.
    const auto dark = [](QColor c) { return c.red() < 120 && c.green() < 120 && c.blue() < 120; };
    for (const double y : {5.0, 12.0, 85.0, 95.0})
        EXPECT_TRUE(dark(pixel(50, y))) << y;
    for (const double y : {40.0, 60.0, 75.0})
        EXPECT_EQ(pixel(50, y), QColor(Qt::white)) << y;

    // The legend: blue to red along its bar, the scale's speeds under it.
    SpeedLegend legend(nullptr);
    legend.resize(300, 44);
    legend.SetScale(scale);
    const QImage bar = legend.grab().toImage();
    const int y = QFontMetrics(SansSerifFont(10)).height() + 8;
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
               std::abs(a.blue() - b.blue()) <= 8;
    };
    EXPECT_TRUE(near(bar.pixelColor(9, y), SpeedColour(0.0)));
    EXPECT_TRUE(near(bar.pixelColor(150, y), SpeedColour(0.5)));
    EXPECT_TRUE(near(bar.pixelColor(290, y), SpeedColour(1.0)));
}

TEST_F(LabWindowTest, TrailFollowsTheTaggedParticleUnwrapped) {
    Initialize("100", "2");  // a dense box, L = 50: the particles cross its walls
    lab.TagParticle(6);
    const auto unwrapped = [this] {
        return QPointF(state->PosX[7] + state->Structure.ImageX[7] * state->BoxLength,
                       state->PosY[7] + state->Structure.ImageY[7] * state->BoxLength);
    };
    const QPointF start = unwrapped();
    StepCycles(30);
    ASSERT_EQ(lab.Trail().size(), 31);
    // The trail's displacement is the core's own unwrapped one (PosX + ImageX L), to round-off
    // of sums of 30 steps of a few length units.
    const QPointF moved = lab.Trail().back() - lab.Trail().front();
    const QPointF core = unwrapped() - start;
    EXPECT_NEAR(moved.x(), core.x(), 1e-9);
    EXPECT_NEAR(moved.y(), core.y(), 1e-9);
    // At most TrailCycles kept; a set-up starts the trail again.
    StepCycles(LabWindow::TrailCycles);
    EXPECT_EQ(lab.Trail().size(), LabWindow::TrailCycles);
    Initialize("50");
    EXPECT_EQ(lab.Trail().size(), 1);
    // Shown, the view has the trail and the ringed particle.
    StepCycles(40);
    lab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lab));
    lab.Refresh();
    EXPECT_NE(lab.View().grab().toImage(), QImage());
    EXPECT_GT(lab.Legend().Scale(), 0.0);
}

TEST_F(LabWindowTest, ExperimentSetsTheMainWindowUpAndRunsToItsCycleCount) {
    lab.SetLabFolders({ExampleFolder()});
    lab.SetExperiments(Experiments(OneExperiment));
    auto* list = Find<QComboBox>(lab, "ExperimentList");
    ASSERT_EQ(list->count(), 2);  // the prompt and the one experiment
    list->setCurrentIndex(1);
    EXPECT_EQ(ui1.Edit1->text(), QStringLiteral("60"));
    EXPECT_EQ(ui1.Edit2->text(), QStringLiteral("0.5"));
    EXPECT_EQ(ui1.Edit3->text(), QStringLiteral("0.01"));
    EXPECT_EQ(ui1.Edit4->text(), QStringLiteral("2"));
    EXPECT_EQ(lab.Start(), LabStart::Lattice);
    EXPECT_EQ(forms->RunSession.Warmup(), 40);
    const QString text = lab.ExperimentText();
    for (const char* shown :
         {"Set it up and let it run.", "Watch H fall.", "Where does H level off?"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(shown))) << shown;
    EXPECT_FALSE(text.contains(QStringLiteral("TEACHER"))) << "the answer is the guide's";

    Button("SetUpButton")->click();
    EXPECT_EQ(state->ParticleCount, 60);
    EXPECT_EQ(md2d::StartOf(*state), md2d::StartKind::Lattice);
    EXPECT_EQ(lab.TargetCycle(), 5);
    Button("RunButton")->click();
    // The timer stops itself at the experiment's cycle count.
    QTRY_VERIFY_WITH_TIMEOUT(!ui1.Timer1->isActive(), 30000);
    EXPECT_EQ(Cycles(), 5);

    // Its example run opens as a run file opens.
    ErrorBoxWatcher watcher;
    Button("ExampleButton")->click();
    EXPECT_EQ(state->ParticleCount, 200);
    EXPECT_TRUE(watcher.Boxes().empty());
    EXPECT_EQ(lab.TargetCycle(), 0);
    // Not installed: said so, and the run stays.
    lab.SetLabFolders({folder.filePath(QStringLiteral("nowhere"))});
    Button("ExampleButton")->click();
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_TRUE(watcher.Texts()[0].contains(QStringLiteral("liquid.md2d")));
    EXPECT_EQ(state->ParticleCount, 200);
}

struct BadList {
    const char* change;  // in OneExperiment
    const char* into;
    const char* message;  // what the error says
};

TEST(Experiments, AListThatBreaksTheFormIsRefusedWithWhatIsWrong) {
    const BadList cases[] = {
        {"\"version\": 1", "\"version\": 2", "not version 1"},
        {"\"start\": \"lattice\"", "\"start\": \"hexagonal\"", "'hexagonal'"},
        {"\"chart\": \"htheorem\"", "\"chart\": \"pie\"", "chart 'pie'"},
        {"\"runFile\": \"liquid.md2d\"", "\"runFile\": \"../liquid.md2d\"", "runFile"},
        {"\"cycles\": 5", "\"cycles\": -5", "cycles"},
        {"\"warmup\": 40", "\"warmup\": 2.5", "warmup"},
        {"\"particles\": \"60\"", "\"particles\": 60", "'particles'"},
        {"\"question\"", "\"questions\"", "'question'"},
        {"}\n  ]", "", "not JSON"},
    };
    for (const BadList& c : cases) {
        SCOPED_TRACE(c.into);
        QByteArray json(OneExperiment);
        ASSERT_TRUE(json.contains(c.change));
        json.replace(c.change, c.into);
        const auto list = ParseExperiments(json);
        ASSERT_TRUE(std::holds_alternative<QString>(list));
        EXPECT_TRUE(std::get<QString>(list).contains(QString::fromLatin1(c.message)))
            << std::get<QString>(list).toStdString();
    }
    // Two entries with one id.
    QByteArray twice(OneExperiment);
    const qsizetype open = twice.indexOf("    {"), close = twice.lastIndexOf("    }") + 5;
    twice.insert(close, "," + twice.mid(open, close - open));
    const auto list = ParseExperiments(twice);
    ASSERT_TRUE(std::holds_alternative<QString>(list));
    EXPECT_TRUE(std::get<QString>(list).contains(QStringLiteral("two experiments")));
    // The optional fields: no runFile, a null warm-up.
    QByteArray plain(OneExperiment);
    plain.replace(",\n      \"runFile\": \"liquid.md2d\"", "")
        .replace("\"warmup\": 40", "\"warmup\": null");
    const auto parsed = ParseExperiments(plain);
    ASSERT_TRUE(std::holds_alternative<std::vector<Experiment>>(parsed));
    const Experiment& e = std::get<std::vector<Experiment>>(parsed).at(0);
    EXPECT_TRUE(e.RunFile.isEmpty());
    EXPECT_FALSE(e.SetUp.Warmup.has_value());
    EXPECT_EQ(e.SetUp.Cycles, 5);
}

TEST_F(LabWindowTest, TheCompiledInListIsTheSourceFile) {
    const QByteArray source = FileBytes(QStringLiteral(MD2D_SOURCE_LAB "/experiments.json"));
    if (source.isEmpty())
        GTEST_SKIP() << "no lab/experiments.json in this source tree";
    EXPECT_EQ(FileBytes(QString::fromLatin1(ExperimentsResource)), source);
    const auto list = CompiledInExperiments();
    ASSERT_TRUE(std::holds_alternative<std::vector<Experiment>>(list))
        << std::get<QString>(list).toStdString();
    const auto& experiments = std::get<std::vector<Experiment>>(list);
    EXPECT_GE(experiments.size(), 6u);
    EXPECT_EQ(Find<QComboBox>(lab, "ExperimentList")->count(),
              static_cast<int>(experiments.size()) + 1);
    // Every example run an experiment names is in lab/runs and opens.
    for (const Experiment& e : experiments) {
        if (e.RunFile.isEmpty())
            continue;
        SCOPED_TRACE(e.RunFile.toStdString());
        const QString path = ExampleRun(e.RunFile, {QStringLiteral(MD2D_SOURCE_LAB)});
        ASSERT_FALSE(path.isEmpty());
        ErrorBoxWatcher watcher;
        EXPECT_TRUE(forms->RunSession.OpenRun(path));
        EXPECT_TRUE(watcher.Boxes().empty());
    }
}

TEST_F(LabWindowTest, DataMenuOpensTheLabAndTheExampleRuns) {
    Find<QAction>(form1, "LAB1")->trigger();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&lab));

    forms->Data.SetLabFolders({ExampleFolder()});
    auto* examples = Find<QMenu>(form1, "OPENEXAMPLE1");
    forms->Data.ListExamples();
    ASSERT_EQ(examples->actions().size(), 1);
    QAction* liquid = examples->actions()[0];
    EXPECT_EQ(liquid->objectName(), QStringLiteral("OPENEXAMPLE_liquid"));
    ErrorBoxWatcher watcher;
    liquid->trigger();
    EXPECT_EQ(state->ParticleCount, 200);
    EXPECT_TRUE(watcher.Boxes().empty());

    // None found: a disabled item says so.
    forms->Data.SetLabFolders({folder.filePath(QStringLiteral("nowhere"))});
    forms->Data.ListExamples();
    ASSERT_EQ(examples->actions().size(), 1);
    EXPECT_FALSE(examples->actions()[0]->isEnabled());
}

}  // namespace
}  // namespace md2d::ui::test
