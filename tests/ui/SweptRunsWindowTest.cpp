// The swept runs' window: opened from DATA (Ctrl+P), each swept run's virial pressure with
// its error bar where the chart puts it, the P-T overlay's reference curves over its range, the
// record's wall flux in a panel of its own with only the slots that hold a run, and a picture
// of the charts alone.
#include "SweptRunsWindow.h"
#include "PressureOverlay.h"
#include "References.h"
#include "WindowsFixture.h"

#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include <cmath>

namespace md2d::ui::test {
namespace {

class SweptRuns : public WindowsTest {
protected:
    SweptRuns() : window(forms->SweptRuns) {
        QSettings().clear();
        forms->Data.SetFileDialogs(dialogs.Dialogs());
        ui1.INTRODUCTION1->trigger();
        Initialize("100");  // n = 100 / 200^2
        // Three swept runs in the record; the second without an error yet, the third crossed
        // out. Slots 4 to 300 hold no run: (0, 0) in the P-T record.
        const double runs[3][5] = {{0.2, 0.0006, 0.00005, 0.21, 0.011},
                                   {0.3, 0.0009, NAN, 0.31, 0.016},
                                   {0.4, 0.0012, 0.0001, 0.42, 0.021}};
        for (int k = 1; k <= 3; ++k) {
            md2d::PhysicalRecord& r = state->Physics.Records[k];
            r.Written = true;
            r.Temperature = runs[k - 1][0];
            r.Pressure = runs[k - 1][1];
            r.PressureError = runs[k - 1][2];
            state->PTTemperature[k] = runs[k - 1][3];
            state->PTPressure[k] = runs[k - 1][4];
        }
        state->PTIndex = 4;
        state->Physics.Check.RecordNotConserved[3] = true;
    }

    static QXYSeries* SeriesNamed(const QChartView& view, const char* name) {
        for (QAbstractSeries* series : view.chart()->series())
            if (series->objectName() == QLatin1String(name))
                return qobject_cast<QXYSeries*>(series);
        ADD_FAILURE() << "no series " << name;
        return nullptr;
    }

    SweptRunsWindow& window;
    FileDialogAnswers dialogs;
};

TEST_F(SweptRuns, OpensFromTheMenuWithCtrlPAndCanBeResized) {
    auto* item = Find<QAction>(form1, "SWEPTRUNS1");
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    EXPECT_EQ(item->shortcutContext(), Qt::ApplicationShortcut);
    // In the DATA menu under DISTRIBUTIONS.
    const QList<QAction*> items = Find<QMenu>(form1, "DATA1")->actions();
    const qsizetype at = items.indexOf(item);
    ASSERT_GT(at, 0);
    EXPECT_EQ(items[at - 1]->objectName(), QStringLiteral("DISTRIBUTIONS1"));
    EXPECT_FALSE(window.isVisible());

    item->trigger();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("SWEPT RUNS"));

    // Larger, the charts take the room; the readout stays under them.
    const QSize before = window.VirialView().size();
    window.resize(window.size() + QSize(300, 200));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window.VirialView().width() > before.width(); }, 2000));
    EXPECT_GT(window.VirialView().width(), before.width() + 250);
    EXPECT_GT(window.VirialView().height(), before.height());
}

TEST_F(SweptRuns, ShowsTheSweptRunsWithTheirErrorsTheReferencesAndTheWallFlux) {
    forms->Data.ShowSweptRuns();
    QCoreApplication::processEvents();
    window.Refresh();
    QChart* virial = window.VirialView().chart();
    QChart* flux = window.WallFluxView().chart();

    EXPECT_EQ(SeriesNamed(window.VirialView(), "VirialPressure")->points(),
              (QList<QPointF>{{0.2, 0.0006}, {0.3, 0.0009}, {0.4, 0.0012}}));
    // The record's filled slots alone: no point at (0, 0).
    EXPECT_EQ(SeriesNamed(window.WallFluxView(), "WallFlux")->points(),
              (QList<QPointF>{{0.21, 0.011}, {0.31, 0.016}, {0.42, 0.021}}));

    // One temperature range for both panels, holding every run; the virial axis holds the bars.
    const auto* t = qobject_cast<QValueAxis*>(virial->axes(Qt::Horizontal).value(0));
    const auto* tFlux = qobject_cast<QValueAxis*>(flux->axes(Qt::Horizontal).value(0));
    const auto* p = qobject_cast<QValueAxis*>(virial->axes(Qt::Vertical).value(0));
    ASSERT_TRUE(t && tFlux && p);
    EXPECT_EQ(t->min(), tFlux->min());
    EXPECT_EQ(t->max(), tFlux->max());
    EXPECT_LT(t->min(), 0.2);
    EXPECT_GT(t->min(), 0.1) << "the range is the runs', not from the origin";
    EXPECT_GT(t->max(), 0.42);
    EXPECT_LT(p->min(), 0.00055);
    EXPECT_GT(p->max(), 0.0013);

    // The overlay's curves, sampled by the same function over this window's range.
    const ReferenceCurves expected = SampleReferenceCurves(*state, t->min(), t->max(), 96);
    const struct {
        const char* name;
        const QList<QPointF>& points;
    } curves[] = {{"IdealGas", expected.idealGas},
                  {"LowDensity", expected.lowDensity},
                  {"HardDiscs", expected.hardDiscs}};
    const double n = 100.0 / (200.0 * 200.0);
    for (const auto& c : curves) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.points.size(), 10);
        EXPECT_EQ(SeriesNamed(window.VirialView(), c.name)->points(), c.points);
    }
    EXPECT_DOUBLE_EQ(expected.idealGas[5].y(), 99.0 / (200.0 * 200.0) * expected.idealGas[5].x());
    EXPECT_DOUBLE_EQ(expected.lowDensity[5].y(),
                     md2d::LowDensityPressure(100, 200.0, expected.lowDensity[5].x()));
    const QList<QPointF> guide = SeriesNamed(window.WallFluxView(), "WallFluxGuide")->points();
    ASSERT_FALSE(guide.isEmpty());
    EXPECT_DOUBLE_EQ(guide[3].y(), 20.0 * n * guide[3].x());

    // Bars for the two runs with an error, where the chart maps P - error and P + error; the
    // third run crossed out on its point.
    const auto bars = window.ErrorBars();
    ASSERT_EQ(bars.size(), 2);
    QXYSeries* points = SeriesNamed(window.VirialView(), "VirialPressure");
    EXPECT_EQ(bars[1].first, virial->mapToPosition(QPointF(0.4, 0.0011), points));
    EXPECT_EQ(bars[1].second, virial->mapToPosition(QPointF(0.4, 0.0013), points));
    EXPECT_TRUE(virial->plotArea().contains(bars[1].second));
    ASSERT_EQ(window.Crosses().size(), 1);
    EXPECT_EQ(window.Crosses()[0], virial->mapToPosition(QPointF(0.4, 0.0012), points));

    // Axis titles in md2d's units; the legends below the plots.
    EXPECT_EQ(p->titleText(), QStringLiteral("virial P (energy/length\u00b2)"));
    EXPECT_TRUE(
        flux->axes(Qt::Vertical).value(0)->titleText().startsWith(QStringLiteral("wall-flux P")));
    for (QChart* chart : {virial, flux}) {
        EXPECT_TRUE(chart->legend()->isVisible());
        EXPECT_FALSE(chart->legend()->geometry().intersects(chart->plotArea()));
    }
    EXPECT_TRUE(Find<QLabel>(window, "SweptRunsReadout")->text().startsWith(QStringLiteral("3 ")));

    // A new record of the sweep comes in while it is shown, past the run's warm-up.
    form1.Button6Click();  // P-V DIAGRAM: the sweep on
    for (int c = 0; c < 25; ++c)
        form1.Timer1Timer();
    state->MeasureCount = 200;
    form1.Timer1Timer();
    ASSERT_TRUE(state->Physics.Records[4].Written);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return SeriesNamed(window.VirialView(), "VirialPressure")->count() == 4; }, 5000));
    EXPECT_EQ(SeriesNamed(window.WallFluxView(), "WallFlux")->count(), 4);
}

TEST_F(SweptRuns, BeforeAnySweptRunItSaysSoAndDrawsNoPoint) {
    state->Physics.Records = {};
    state->PTIndex = 1;
    state->PTTemperature = {};
    state->PTPressure = {};
    window.Refresh();
    EXPECT_EQ(SeriesNamed(window.VirialView(), "VirialPressure")->count(), 0);
    EXPECT_EQ(SeriesNamed(window.WallFluxView(), "WallFlux")->count(), 0);
    EXPECT_EQ(SeriesNamed(window.VirialView(), "IdealGas")->count(), 0);
    EXPECT_TRUE(window.ErrorBars().isEmpty());
}

TEST_F(SweptRuns, APictureIsTheChartsAloneEvenWhileTheWindowIsHidden) {
    QTemporaryDir folder;
    ErrorBoxWatcher watcher;
    const QString path = folder.filePath(QStringLiteral("swept.png"));
    dialogs.answers.append(path);
    Find<QAction>(form1, "SAVEPICTURESWEPTRUNS1")->trigger();
    EXPECT_TRUE(dialogs.proposed.back().endsWith(QStringLiteral("/md2d-swept-runs.png")));
    const QImage picture(path, "PNG");
    ASSERT_FALSE(picture.isNull());
    QWidget& charts = window.ChartArea();
    EXPECT_EQ(picture.size(), charts.size() * charts.devicePixelRatio());
    EXPECT_LT(charts.height(), window.height()) << "without the readout";
    EXPECT_GE(charts.width(), 360);
    // The virial points, in their blue, are in it.
    int blue = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            blue += c.blue() > 120 && c.red() < 60 && c.green() < 60;
        }
    EXPECT_GT(blue, 30);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(watcher.Boxes().empty()) << watcher.Texts().join(' ').toStdString();
}

}  // namespace
}  // namespace md2d::ui::test
