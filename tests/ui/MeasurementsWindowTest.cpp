// The measurements window: the readouts of a run as the core summarises the same run headless,
// "—" and "not yet" where there is nothing to show, and the table for spreadsheets.
#include "HeadlessWindow.h"
#include "Physics.h"
#include "Simulation.h"
#include "Structure.h"
#include "WindowsFixture.h"
#include "fast/PairSearch.h"

#include <QClipboard>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <cmath>

namespace md2d::ui::test {
namespace {

class Measurements : public WindowsTest {
protected:
    Measurements() : window(forms->Measurements), table(Find<QTableWidget>(window, "Table")) {
        ui1.INTRODUCTION1->trigger();
    }

    // The value and error columns of the row whose quantity is `quantity`.
    std::pair<QString, QString> Row(const char* quantity) const {
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0)->text() == QString::fromUtf8(quantity))
                return {table->item(row, 1)->text(), table->item(row, 2)->text()};
        ADD_FAILURE() << "no row " << quantity;
        return {};
    }

    MeasurementsWindow& window;
    QTableWidget* table;
};

const QString Dash = QStringLiteral("\u2014");
const QString NotYet = QStringLiteral("not yet");

QString Shown(double x) { return QString::number(x, 'g', 6); }
QString ShownError(double x) { return QString::number(x, 'g', 2); }

// The same run without windows: the same inputs, INITIALIZE, `cycles` cycles.
std::unique_ptr<md2d::SimulationState> HeadlessRun(const char* particles, int cycles) {
    auto s = std::make_unique<md2d::SimulationState>();
    auto search = std::make_unique<md2d::PairSearch>();
    md2d::HeadlessWindow window;
    window.SetInputs({particles, "0.5", "0.25", "1"});
    md2d::Initialize(*s, window);
    for (int c = 0; c < cycles; ++c)
        md2d::StepCycle(*s, *search, window);
    return s;
}

md2d::RunSummary HeadlessSummary(const char* particles, int cycles) {
    return md2d::Summarize(*HeadlessRun(particles, cycles));
}

// A mean and its error as the table shows them.
std::pair<QString, QString> ShownEstimate(const md2d::Estimate& e) {
    if (!std::isfinite(e.Mean))
        return {Dash, Dash};
    if (e.Status == md2d::EstimateStatus::Drifting)
        return {Shown(e.Mean), QStringLiteral("drifting")};
    return {Shown(e.Mean), std::isfinite(e.Error) ? ShownError(e.Error) : NotYet};
}

TEST_F(Measurements, BeforeAnyRunShowsNothingToMeasure) {
    window.Refresh();
    EXPECT_EQ(Row("Particles N"), std::pair(QStringLiteral("0"), QString()));
    EXPECT_EQ(Row("Number density n").first, Dash);
    EXPECT_EQ(Row("Temperature T"), std::pair(Dash, Dash));
    EXPECT_EQ(Row("Pressure, virial"), std::pair(Dash, Dash));
    for (const char* quantity : {"Pressure from g(r)", "Contact value g(3+)", "Self-diffusion D"})
        EXPECT_EQ(Row(quantity), std::pair(Dash, Dash)) << quantity;
    EXPECT_EQ(Row("Cycles measured").first, QStringLiteral("0"));
    EXPECT_EQ(Row("Warm-up").first, Dash) << "decided by the run's first cycle";
}

TEST_F(Measurements, ShowsTheReadoutsOfAKnownRunWithTheirErrors) {
    // 40 cycles: 20 of warm-up, 20 averaged, too few for an error.
    Initialize("20");
    for (int c = 0; c < 40; ++c)
        form1.Timer1Timer();
    window.Refresh();
    md2d::RunSummary r = HeadlessSummary("20", 40);
    ASSERT_EQ(r.Warmup, 20);
    ASSERT_TRUE(std::isnan(r.Temperature.Error));

    EXPECT_EQ(Row("Particles N").first, QStringLiteral("20"));
    EXPECT_EQ(Row("Number density n").first, Shown(r.NumberDensity));
    EXPECT_EQ(Row("Number density n").first, QStringLiteral("0.0125")) << "20 / 40^2";
    EXPECT_EQ(Row("Packing fraction \u03b7").first, Shown(r.PackingFraction));
    EXPECT_EQ(Row("Temperature T"), std::pair(Shown(r.Temperature.Mean), NotYet));
    EXPECT_EQ(Row("Pressure, wall flux"), std::pair(Shown(r.PressureFlux.Mean), NotYet));
    EXPECT_EQ(Row("Pressure, virial"), std::pair(Shown(r.Pressure.Mean), NotYet));
    EXPECT_EQ(Row("Compressibility Z"), std::pair(Shown(r.Compressibility.Mean), NotYet));
    EXPECT_EQ(Row("Z of hard discs").first, Shown(r.CompressibilityHardDisc));
    EXPECT_EQ(Row("Pressure, ideal gas").first, Shown(r.PressureIdeal));
    EXPECT_EQ(Row("Pressure, low density").first, Shown(r.PressureLowDensity));
    EXPECT_EQ(Row("Total energy E"), std::pair(Shown(r.Energy.Mean), NotYet));
    EXPECT_EQ(Row("Energy drift dE/dt").first, Shown(r.EnergyDrift));
    EXPECT_EQ(Row("Cycles measured").first, QStringLiteral("40"));
    EXPECT_EQ(Row("Warm-up").first, QStringLiteral("20"));

    // Long enough for the block averages to give their errors.
    for (int c = 40; c < 1000; ++c)
        form1.Timer1Timer();
    window.Refresh();
    r = HeadlessSummary("20", 1000);
    ASSERT_TRUE(std::isfinite(r.Pressure.Error));
    EXPECT_EQ(Row("Pressure, virial"),
              std::pair(Shown(r.Pressure.Mean), ShownError(r.Pressure.Error)));
    EXPECT_EQ(Row("Temperature T"),
              std::pair(Shown(r.Temperature.Mean), std::isfinite(r.Temperature.Error)
                                                       ? ShownError(r.Temperature.Error)
                                                       : NotYet));

    // The structure's readouts, from g(r) and the displacements: D has its error once its
    // time scale has 16 windows, and says it drifts while longer scales read more.
    for (int c = 1000; c < 3000; ++c)
        form1.Timer1Timer();
    window.Refresh();
    const md2d::StructureSummary g = md2d::SummarizeStructure(*HeadlessRun("20", 3000));
    ASSERT_TRUE(std::isfinite(g.ContactValue.Error));
    ASSERT_TRUE(std::isfinite(g.Diffusion.Error));
    EXPECT_EQ(Row("Pressure from g(r)"), ShownEstimate(g.PressureRdf));
    EXPECT_EQ(Row("Contact value g(3+)"), ShownEstimate(g.ContactValue));
    EXPECT_EQ(Row("Self-diffusion D"), ShownEstimate(g.Diffusion));
    EXPECT_EQ(Row("D of hard discs, Enskog"), std::pair(Shown(g.DiffusionEnskog), QString()));
    // The collisions per particle and time beside Enskog's rate.
    const md2d::RunSummary collisions = md2d::Summarize(*HeadlessRun("20", 3000));
    ASSERT_TRUE(std::isfinite(collisions.CollisionRate.Error));
    EXPECT_EQ(Row("Collision rate \u03bd"), ShownEstimate(collisions.CollisionRate));
    EXPECT_EQ(Row("\u03bd of hard discs, Enskog"),
              std::pair(Shown(collisions.CollisionRateEnskog), QString()));
}

TEST_F(Measurements, EveryRowSaysWhatItIsAndInWhichUnit) {
    ASSERT_GE(table->rowCount(), 14);
    for (int row = 0; row < table->rowCount(); ++row) {
        SCOPED_TRACE(table->item(row, 0)->text().toStdString());
        EXPECT_GT(table->item(row, 0)->toolTip().size(), 30);
        EXPECT_TRUE(table->item(row, 0)->toolTip().endsWith(QLatin1Char('.'))) << "one sentence";
    }
    EXPECT_EQ(Row("Temperature T").first, Dash);
    const auto unitOf = [&](const char* quantity) {
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0)->text() == QString::fromUtf8(quantity))
                return table->item(row, 3)->text();
        return QString();
    };
    // md2d's units, in words: k_B = 1, so a temperature is an energy; a 2-D pressure is an
    // energy per area.
    const std::pair<const char*, const char*> units[] = {
        {"Temperature T", "energy"},
        {"Pressure, virial", "energy/length\u00b2"},
        {"Total energy E", "energy"},
        {"Number density n", "1/length\u00b2"},
        {"Pressure from g(r)", "energy/length\u00b2"},
        {"Self-diffusion D", "length\u00b2/time"},
        {"Collision rate \u03bd", "1/time"},
        {"\u03bd of hard discs, Enskog", "1/time"},
        {"Energy drift dE/dt", "energy/time"},
        {"Packing fraction \u03b7", ""},
    };
    for (const auto& [quantity, unit] : units)
        EXPECT_EQ(unitOf(quantity), QString::fromUtf8(unit)) << quantity;
}

// The wall flux, the pressure the main window shows, is a cycle's momentum over one step's
// time: the window says so, and which pressure is the physical one, under the table and in the
// two rows' tooltips.
TEST_F(Measurements, SaysTheWallFluxRunsTwentyFoldAndTheVirialPressureIsPhysical) {
    const auto tipOf = [&](const char* quantity) {
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0)->text() == QString::fromUtf8(quantity))
                return table->item(row, 0)->toolTip();
        return QString();
    };
    const struct {
        const char* where;
        QString text;
        std::vector<const char*> says;
    } cases[] = {
        {"note",
         Find<QLabel>(window, "PressureNote")->text(),
         {"wall-flux pressure", "20 steps", "one step's time", "20 n T", "20 times",
          "virial pressure is the physical", "equations of state"}},
        {"wall flux tip",
         tipOf("Pressure, wall flux"),
         {"main window", "20 steps", "one step's time", "20 n T", "20 times the virial"}},
        {"virial tip", tipOf("Pressure, virial"), {"physical pressure", "equations of state"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        for (const char* words : c.says)
            EXPECT_TRUE(c.text.contains(QString::fromUtf8(words))) << "missing: " << words;
    }
    EXPECT_FALSE(tipOf("Pressure, wall flux").contains(QStringLiteral("physical")));

    // Shown, the note stands under the table, which still shows all its rows.
    forms->Data.ShowMeasurements();
    QCoreApplication::processEvents();
    const auto* note = Find<QLabel>(window, "PressureNote");
    EXPECT_TRUE(note->isVisible());
    EXPECT_GE(note->geometry().top(), table->geometry().bottom());
    EXPECT_FALSE(table->verticalScrollBar()->isVisible()) << "rows hidden under the note";
    EXPECT_GE(note->height(), note->heightForWidth(note->width())) << "the note cut short";
}

TEST_F(Measurements, RefreshesAFewTimesASecondOnlyWhileShown) {
    auto* timer = Find<QTimer>(window, "RefreshTimer");
    EXPECT_FALSE(timer->isActive());
    forms->Data.ShowMeasurements();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(timer->isActive());
    EXPECT_GE(timer->interval(), 100);
    EXPECT_LE(timer->interval(), 500);

    // Shown, it follows the run without being asked.
    Initialize("20");
    form1.Timer1Timer();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Row("Cycles measured").first == "1"; }, 2000));

    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(timer->isActive());
}

TEST_F(Measurements, CopiesTheTableAsTabSeparatedText) {
    Initialize("20");
    for (int c = 0; c < 30; ++c)
        form1.Timer1Timer();
    QApplication::clipboard()->clear();
    forms->Data.ShowMeasurements();
    window.activateWindow();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);  // Ctrl+C in the window

    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), table->rowCount() + 2) << "a header, the rows, a final line break";
    EXPECT_EQ(lines.front(), QStringLiteral("Quantity\tValue\t\u00b1 error\tUnit"));
    EXPECT_EQ(lines[1], QStringLiteral("Particles N\t20\t\t"));
    const QStringList temperature = lines[4].split(QLatin1Char('\t'));
    ASSERT_EQ(temperature.size(), 4);
    EXPECT_EQ(temperature[0], QStringLiteral("Temperature T"));
    bool number = false;
    temperature[1].toDouble(&number);
    EXPECT_TRUE(number) << temperature[1].toStdString();
    EXPECT_EQ(temperature[2], QString()) << "\"not yet\" is left empty for a spreadsheet";
    EXPECT_EQ(lines.back(), QString());

    // The DATA menu copies the same.
    QApplication::clipboard()->clear();
    Find<QAction>(form1, "COPYTABLE1")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), window.TableText());
}

// Averages say why they have no error, and the time step is judged: at the start texts with
// V-MAX 10 the energy runs away, so every average is "not conserved" and so is the verdict;
// a fine step at the start texts gives "fine" with Z's bias beside it; a box under 20 across
// gets its note, the infinite fluid none.
TEST_F(Measurements, SaysWhyAveragesHaveNoErrorAndJudgesTheTimeStep) {
    Initialize("100", "0.5", "0.25", "10");
    for (int c = 0; c < 2000; ++c)
        form1.Timer1Timer();
    window.Refresh();
    for (const char* quantity : {"Temperature T", "Pressure, virial", "Total energy E"})
        EXPECT_EQ(Row(quantity).second, QStringLiteral("not conserved")) << quantity;
    EXPECT_EQ(Row("Time step").first, QStringLiteral("not conserved"));
    for (const QString& line : window.TableText().split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Temperature T\t"))) {
            EXPECT_EQ(line.split(QLatin1Char('\t'))[2], QString())
                << "no words in a spreadsheet's number column";
        }
    }

    Initialize("100", "0.5", "0.25", "1");
    for (int c = 0; c < 200; ++c)
        form1.Timer1Timer();
    window.Refresh();
    // The start texts' bias by the law: about -0.16 % (the collisions found 2 % of a diameter
    // deep at this dilute state).
    const auto [verdict, bias] = Row("Time step");
    EXPECT_TRUE(verdict == QStringLiteral("fine") || verdict == QStringLiteral("biased"))
        << verdict.toStdString();
    ASSERT_TRUE(bias.endsWith(QStringLiteral(" %"))) << bias.toStdString();
    EXPECT_NEAR(bias.chopped(2).toDouble(), -0.16, 0.03);
    EXPECT_TRUE(Find<QLabel>(window, "ModelNote")->isHidden()) << "L = 200";

    Initialize("12", "0.8", "0.25", "1");
    window.Refresh();
    const auto* note = Find<QLabel>(window, "ModelNote");
    EXPECT_FALSE(note->isHidden());
    EXPECT_TRUE(note->text().contains(QStringLiteral("not the infinite fluid"))) << "L = 15";
    Initialize("500", "50", "0.25", "1");
    window.Refresh();
    EXPECT_TRUE(note->text().contains(QStringLiteral("not a physical state")));
}

}  // namespace
}  // namespace md2d::ui::test
