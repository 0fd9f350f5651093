// The distributions window: opened from DATA and by Ctrl+D, refreshed only while shown, its
// four charts the core's curves of the same run with their errors, guides and readouts, the
// legends clear of the plots, and pictures of its charts that show the run as it is even while
// the window is hidden.
#include "DistributionsWindow.h"
#include "Run.h"
#include "Structure.h"
#include "WindowsFixture.h"

#include <QAbstractAxis>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QScatterSeries>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <vector>

namespace md2d::ui::test {
namespace {

class Distributions : public WindowsTest {
protected:
    Distributions() : window(forms->Distributions) {
        QSettings().clear();
        forms->Data.SetFileDialogs(dialogs.Dialogs());
        ui1.INTRODUCTION1->trigger();
    }

    QChart* ChartOf(DistributionChart chart) const { return window.ChartView(chart).chart(); }

    // The chart's series named `name`.
    static QXYSeries* SeriesNamed(QChart* chart, const char* name) {
        for (QAbstractSeries* series : chart->series())
            if (series->objectName() == QLatin1String(name))
                return qobject_cast<QXYSeries*>(series);
        ADD_FAILURE() << "no series " << name;
        return nullptr;
    }

    // Whether the chart shows its "not yet" text.
    static bool ShowsNotYet(QChart* chart) {
        for (QGraphicsItem* item : chart->scene()->items()) {
            auto* text = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(item);
            if (text != nullptr && text->text().startsWith(QStringLiteral("not yet")))
                return text->isVisible();
        }
        ADD_FAILURE() << "no \"not yet\" text";
        return false;
    }

    QString Readout(const char* name) const { return Find<QLabel>(window, name)->text(); }

    void Cycles(int cycles) {
        for (int c = 0; c < cycles; ++c)
            form1.Timer1Timer();
    }

    DistributionsWindow& window;
    FileDialogAnswers dialogs;
};

// What a curve's series should hold: the points whose X and value are finite (and positive on
// logarithmic axes).
QList<QPointF> Expected(const std::vector<md2d::CurvePoint>& curve, bool positive,
                        bool reference = false) {
    QList<QPointF> points;
    for (const md2d::CurvePoint& p : curve) {
        const double y = reference ? p.Reference : p.Value;
        if (std::isfinite(p.X) && std::isfinite(y) && (!positive || (p.X > 0.0 && y > 0.0)))
            points.append(QPointF(p.X, y));
    }
    return points;
}

TEST_F(Distributions, OpensFromTheMenuAndByCtrlDAndRefreshesOnlyWhileShown) {
    auto* item = Find<QAction>(form1, "DISTRIBUTIONS1");
    EXPECT_EQ(item->text(), QStringLiteral("&DISTRIBUTIONS"));
    auto* timer = Find<QTimer>(window, "RefreshTimer");
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(timer->isActive());
    EXPECT_GE(timer->interval(), 100);
    EXPECT_LE(timer->interval(), 500);

    // Hidden, it reads nothing: a run leaves its charts as they were.
    Initialize("20");
    Cycles(40);
    QCoreApplication::processEvents();
    EXPECT_EQ(SeriesNamed(ChartOf(DistributionChart::HTheorem), "H")->count(), 0);

    item->trigger();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("DISTRIBUTIONS"));
    const auto hCount = [&] {
        return SeriesNamed(ChartOf(DistributionChart::HTheorem), "H")->count();
    };
    EXPECT_EQ(hCount(), 40) << "shown, it shows the run at once";
    ASSERT_EQ(md2d::HTheoremCurve(*state).size(), 40u);
    // Shown, it follows the run without being asked.
    Cycles(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hCount() == 41; }, 2000));

    window.close();
    EXPECT_FALSE(timer->isActive());

    QApplication::setActiveWindow(&form1);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form1));
    QTest::keyClick(&form1, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(timer->isActive());
}

TEST_F(Distributions, ChartsShowTheCoresCurvesOnceTheWarmUpIsOver) {
    forms->Data.ShowDistributions();
    QCoreApplication::processEvents();
    for (const DistributionChart chart : DistributionCharts)
        EXPECT_TRUE(ShowsNotYet(ChartOf(chart))) << "before any run";

    // A liquid-like box (packing fraction about 0.28) whose velocities forget themselves within
    // a few cycles, so that 600 cycles settle the histogram's errors.
    Initialize("100", "2");
    Cycles(600);
    window.Refresh();
    QCoreApplication::processEvents();
    const md2d::StructureSummary summary = md2d::SummarizeStructure(*state);
    ASSERT_GT(summary.Accumulated, 0);

    QChart* speeds = ChartOf(DistributionChart::Speeds);
    QChart* h = ChartOf(DistributionChart::HTheorem);
    QChart* rdf = ChartOf(DistributionChart::Rdf);
    QChart* msd = ChartOf(DistributionChart::Msd);
    const std::vector<md2d::CurvePoint> speedCurve = md2d::SpeedCurve(*state);
    EXPECT_EQ(SeriesNamed(speeds, "Speeds")->points(), Expected(speedCurve, false));
    EXPECT_EQ(SeriesNamed(speeds, "MaxwellBoltzmann")->points(), Expected(speedCurve, false, true));
    QList<QPointF> hPoints;
    for (const md2d::HPoint& p : md2d::HTheoremCurve(*state))
        hPoints.append(QPointF(p.Time, p.H));
    EXPECT_EQ(SeriesNamed(h, "H")->points(), hPoints);
    EXPECT_EQ(SeriesNamed(rdf, "Rdf")->points(), Expected(md2d::RdfCurve(*state), false));
    const QList<QPointF> msdPoints = Expected(md2d::MsdCurve(*state), true);
    ASSERT_FALSE(msdPoints.isEmpty());
    EXPECT_EQ(SeriesNamed(msd, "Msd")->points(), msdPoints);
    for (const DistributionChart chart : DistributionCharts)
        EXPECT_FALSE(ShowsNotYet(ChartOf(chart)));

    // The guides: the equilibrium H across the chart, the core's edge at r = 3, the ballistic
    // 2 T t^2 and, once D is known, the diffusive 4 D t.
    const QList<QPointF> equilibrium = SeriesNamed(h, "HEquilibrium")->points();
    ASSERT_EQ(equilibrium.size(), 2);
    EXPECT_EQ(equilibrium[0].y(), summary.HEquilibrium);
    EXPECT_EQ(equilibrium[1].x(), hPoints.back().x());
    const QList<QPointF> core = SeriesNamed(rdf, "Core")->points();
    ASSERT_EQ(core.size(), 2);
    EXPECT_EQ(core[0].x(), 3.0);
    EXPECT_EQ(core[1].x(), 3.0);
    const QList<QPointF> ballistic = SeriesNamed(msd, "Ballistic")->points();
    ASSERT_FALSE(ballistic.isEmpty());
    EXPECT_DOUBLE_EQ(ballistic[3].y(),
                     2.0 * summary.VelocityTemperature * ballistic[3].x() * ballistic[3].x());
    const QList<QPointF> diffusive = SeriesNamed(msd, "Diffusive")->points();
    EXPECT_EQ(diffusive.isEmpty(), !std::isfinite(summary.Diffusion.Mean));
    if (!diffusive.isEmpty()) {
        EXPECT_DOUBLE_EQ(diffusive[3].y(), 4.0 * summary.Diffusion.Mean * diffusive[3].x());
    }
    EXPECT_NE(qobject_cast<QLogValueAxis*>(msd->axes(Qt::Horizontal).value(0)), nullptr);
    EXPECT_NE(qobject_cast<QLogValueAxis*>(msd->axes(Qt::Vertical).value(0)), nullptr);

    // A bar for every bin whose error is known, where the chart puts its ends; none for NaN.
    int withError = 0;
    for (const md2d::CurvePoint& p : speedCurve)
        withError += std::isfinite(p.Value) && std::isfinite(p.Error);
    const auto bars = window.ErrorBars(DistributionChart::Speeds);
    ASSERT_EQ(bars.size(), withError);
    ASSERT_GT(withError, 0) << "600 cycles give the histogram its errors";
    for (const auto& [low, high] : bars) {
        EXPECT_DOUBLE_EQ(low.x(), high.x());
        EXPECT_GE(low.y(), high.y()) << "the lower end lower on the screen";
    }
    // The first bar is centred on its point.
    const auto first = std::find_if(speedCurve.begin(), speedCurve.end(), [](const auto& p) {
        return std::isfinite(p.Value) && std::isfinite(p.Error);
    });
    const QPointF centre =
        speeds->mapToPosition(QPointF(first->X, first->Value), SeriesNamed(speeds, "Speeds"));
    EXPECT_NEAR(bars[0].first.x(), centre.x(), 1e-6);
    EXPECT_NEAR((bars[0].first.y() + bars[0].second.y()) / 2.0, centre.y(), 1e-6);

    // Every axis says what it shows and in which unit; the legends keep out of the plots, which
    // at the window's designed size (it may open narrower beside the main window, and scroll)
    // are readable.
    window.resize(1200, 760);
    QCoreApplication::processEvents();
    const struct {
        const QChart* chart;
        const char* horizontal;
        const char* vertical;
    } titles[] = {
        {speeds, "speed |v| (length/time)", "probability density (time/length)"},
        {h, "time since set-up", "H"},
        {rdf, "r (length)", "g(r)"},
        {msd, "time", "MSD (length\u00b2)"},
    };
    for (const auto& t : titles) {
        SCOPED_TRACE(t.horizontal);
        EXPECT_EQ(t.chart->axes(Qt::Horizontal).value(0)->titleText(),
                  QString::fromUtf8(t.horizontal));
        EXPECT_EQ(t.chart->axes(Qt::Vertical).value(0)->titleText(), QString::fromUtf8(t.vertical));
        EXPECT_TRUE(t.chart->legend()->isVisible());
        EXPECT_FALSE(t.chart->legend()->geometry().intersects(t.chart->plotArea()));
        EXPECT_GT(t.chart->plotArea().width(), 200.0);
        EXPECT_GT(t.chart->plotArea().height(), 120.0);
    }

    // The readouts give the summary's numbers.
    const auto shown = [](double x, int digits) { return QString::number(x, 'g', digits); };
    EXPECT_TRUE(speeds->title().contains(shown(summary.MaxwellBoltzmannChi2, 3)))
        << speeds->title().toStdString();
    EXPECT_TRUE(Readout("RdfReadout").contains(shown(summary.ContactValue.Mean, 5)));
    EXPECT_TRUE(Readout("HReadout").contains(shown(summary.H.Mean, 5)));
    EXPECT_TRUE(Readout("HReadout").contains(shown(summary.HEquilibrium, 5)));
    EXPECT_TRUE(Readout("MsdReadout").contains(shown(summary.DiffusionEnskog, 4)));
    EXPECT_TRUE(Readout("MsdReadout")
                    .contains(std::isfinite(summary.Diffusion.Mean)
                                  ? shown(summary.Diffusion.Mean, 5)
                                  : QStringLiteral("\u2014")));
    EXPECT_TRUE(Find<QLabel>(window, "MsdNote")->text().contains(QStringLiteral("mean free")));
    // Here every cycle is in the histogram.
    EXPECT_TRUE(
        Readout("SpeedReadout")
            .contains(QStringLiteral("Cycles in the histogram: %1.").arg(summary.Accumulated)))
        << Readout("SpeedReadout").toStdString();

    // A new run starts every curve again.
    Initialize("100");
    window.Refresh();
    for (const DistributionChart chart : DistributionCharts)
        EXPECT_TRUE(ShowsNotYet(ChartOf(chart)));
    EXPECT_EQ(SeriesNamed(ChartOf(DistributionChart::Speeds), "Speeds")->count(), 0);

    // A dilute gas in short cycles (dt 0.02), whose velocities change little from one cycle to
    // the next, has them sampled every 16th cycle: the readout says how many of the cycles
    // measured.
    Initialize("100", "0.5", "0.02");
    Cycles(300);  // past the warm-up, 1.1 / (dt sqrt T) = 190 cycles at T = 0.085
    window.Refresh();
    const md2d::StructureSummary dilute = md2d::SummarizeStructure(*state);
    ASSERT_EQ(md2d::StructureCadence(*state), 16);
    ASSERT_GT(dilute.Accumulated, 16);
    const std::int64_t sampled = (dilute.Accumulated + 15) / 16;  // from the first one on
    EXPECT_TRUE(Readout("SpeedReadout")
                    .contains(QStringLiteral("Cycles in the histogram: %1, one in 16 of the %2 "
                                             "measured.")
                                  .arg(sampled)
                                  .arg(dilute.Accumulated)))
        << Readout("SpeedReadout").toStdString();
}

// The energy leaves the main window's chart (fixed at 0 to 100) above 100; here its axis
// follows it. A run longer than the chart's points is drawn by each bucket's extremes, so the
// highest and lowest energy stay in the line.
TEST_F(Distributions, EnergyFollowsTheRunOnAnAxisOfItsOwn) {
    const auto energyOf = [&] {
        return SeriesNamed(ChartOf(DistributionChart::Energy), "Energy")->points();
    };
    const auto* axis =
        qobject_cast<QValueAxis*>(ChartOf(DistributionChart::Energy)->axes(Qt::Vertical).value(0));
    ASSERT_NE(axis, nullptr);
    const struct {
        const char* what;
        const char* particles;
        const char* vmax;
        int cycles;
    } runs[] = {
        {"above the main window's 100", "500", "2", 30},
        {"more cycles than the chart has points", "20", nullptr, 2500},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.what);
        Initialize(run.particles, nullptr, nullptr, run.vmax);
        Cycles(run.cycles);
        window.Refresh();
        const md2d::CycleLog& log = forms->RunSession.LoggedCycles();
        ASSERT_EQ(log.Size(), static_cast<std::size_t>(run.cycles));
        double low = INFINITY, high = -INFINITY;
        for (std::size_t i = 0; i < log.Size(); ++i) {
            low = std::min(low, log.At(i).Measured.Energy);
            high = std::max(high, log.At(i).Measured.Energy);
        }
        const QList<QPointF> points = energyOf();
        ASSERT_FALSE(points.isEmpty());
        EXPECT_LE(points.size(), 2000);
        double shownLow = INFINITY, shownHigh = -INFINITY;
        for (qsizetype i = 0; i < points.size(); ++i) {
            shownLow = std::min(shownLow, points[i].y());
            shownHigh = std::max(shownHigh, points[i].y());
            if (i > 0) {
                EXPECT_GT(points[i].x(), points[i - 1].x()) << "in time order";
            }
        }
        EXPECT_EQ(shownLow, low);
        EXPECT_EQ(shownHigh, high);
        // Each point at its cycle's time since the set-up, 20 dt a cycle.
        EXPECT_DOUBLE_EQ(points.back().x(), run.cycles * 20 * state->TimeStep);
        EXPECT_LE(axis->min(), low);
        EXPECT_GE(axis->max(), high);
        EXPECT_GT(axis->min(), low - (high - low) * 0.2 - 1.0) << "the axis follows the data";
        EXPECT_FALSE(ShowsNotYet(ChartOf(DistributionChart::Energy)));
    }
    EXPECT_GT(axis->max(), 0.0);
    Initialize("500", nullptr, nullptr, "2");
    Cycles(3);
    window.Refresh();
    EXPECT_GT(axis->min(), 100.0) << "E = 170.9, off the main window's chart";
    EXPECT_TRUE(Readout("EnergyReadout").contains(QStringLiteral("0 to 100")));
}

// H on a logarithmic time axis unless unticked: after a long run its fall from the set-up
// keeps its decades.
TEST_F(Distributions, HHasALogarithmicTimeAxisUnlessUnticked) {
    forms->Data.ShowDistributions();  // laid out, so that the chart maps times to pixels
    Initialize("20");
    Cycles(300);
    window.Refresh();
    QCoreApplication::processEvents();
    QChart* chart = ChartOf(DistributionChart::HTheorem);
    QXYSeries* h = SeriesNamed(chart, "H");
    auto* box = Find<QCheckBox>(window, "HLogTime");
    ASSERT_TRUE(box->isChecked());
    QList<QPointF> expected;
    for (const md2d::HPoint& p : md2d::HTheoremCurve(*state))
        expected.append(QPointF(p.Time, p.H));
    const struct { bool logarithmic; } cases[] = {{true}, {false}, {true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logarithmic);
        box->setChecked(c.logarithmic);
        const QList<QAbstractAxis*> axes = chart->axes(Qt::Horizontal, h);
        ASSERT_EQ(axes.size(), 1);
        EXPECT_TRUE(axes[0]->isVisible());
        EXPECT_EQ(axes[0]->titleText(), QStringLiteral("time since set-up"));
        EXPECT_EQ(chart->axes(Qt::Horizontal, SeriesNamed(chart, "HEquilibrium")), axes);
        for (QAbstractAxis* other : chart->axes(Qt::Horizontal))
            EXPECT_EQ(other->isVisible(), other == axes[0]);
        EXPECT_EQ(h->points(), expected);
        if (c.logarithmic) {
            const auto* log = qobject_cast<QLogValueAxis*>(axes[0]);
            ASSERT_NE(log, nullptr);
            EXPECT_LE(log->min(), expected.front().x());
            EXPECT_GE(log->max(), expected.back().x());
            // The first cycle's time and the last are some decades apart on the axis.
            EXPECT_GT(chart->mapToPosition(expected.back(), h).x() -
                          chart->mapToPosition(expected.front(), h).x(),
                      0.5 * chart->plotArea().width());
        } else {
            EXPECT_NE(qobject_cast<QValueAxis*>(axes[0]), nullptr);
            EXPECT_EQ(qobject_cast<QValueAxis*>(axes[0])->min(), 0.0);
        }
    }
}

// D(t): the core's curve with its bars on a logarithmic time axis, Enskog's D across it and the
// time scale the summary reports D at.
TEST_F(Distributions, DiffusionShowsTheLocalSlopeAgainstEnskogsD) {
    forms->Data.ShowDistributions();
    Initialize("100", "2");
    Cycles(600);
    window.Refresh();
    QCoreApplication::processEvents();
    QChart* chart = ChartOf(DistributionChart::Diffusion);
    const std::vector<md2d::CurvePoint> curve = md2d::DiffusionCurve(*state);
    const md2d::StructureSummary summary = md2d::SummarizeStructure(*state);
    const QList<QPointF> expected = Expected(curve, true);
    ASSERT_GE(expected.size(), 3);
    QXYSeries* d = SeriesNamed(chart, "Diffusion");
    EXPECT_EQ(d->points(), expected);
    EXPECT_FALSE(ShowsNotYet(chart));
    const auto* time = qobject_cast<QLogValueAxis*>(chart->axes(Qt::Horizontal, d).value(0));
    ASSERT_NE(time, nullptr);
    EXPECT_LE(time->min(), expected.front().x());
    EXPECT_GE(time->max(), expected.back().x());
    const auto* value = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical, d).value(0));
    ASSERT_NE(value, nullptr);

    // A bar for each scale whose error is known, centred on its point and inside the axis.
    int withError = 0;
    for (const md2d::CurvePoint& p : curve)
        withError += std::isfinite(p.Error) && p.X > 0.0 && std::isfinite(p.Value);
    ASSERT_GT(withError, 0);
    const auto bars = window.ErrorBars(DistributionChart::Diffusion);
    ASSERT_EQ(bars.size(), withError);
    for (const auto& [lower, upper] : bars) {
        EXPECT_DOUBLE_EQ(lower.x(), upper.x());
        EXPECT_TRUE(chart->plotArea().adjusted(-1, -1, 1, 1).contains(lower));
        EXPECT_TRUE(chart->plotArea().adjusted(-1, -1, 1, 1).contains(upper));
    }

    const QList<QPointF> enskog = SeriesNamed(chart, "Enskog")->points();
    ASSERT_EQ(enskog.size(), 2);
    EXPECT_EQ(enskog[0].y(), summary.DiffusionEnskog);
    EXPECT_EQ(enskog[1].y(), summary.DiffusionEnskog);
    EXPECT_EQ(enskog[0].x(), time->min());
    EXPECT_EQ(enskog[1].x(), time->max());
    EXPECT_LE(value->min(), 0.0);
    EXPECT_GE(value->max(), summary.DiffusionEnskog);
    const QList<QPointF> reported = SeriesNamed(chart, "DiffusionReported")->points();
    if (std::isfinite(summary.DiffusionTime)) {
        ASSERT_EQ(reported.size(), 2);
        EXPECT_EQ(reported[0].x(), summary.DiffusionTime);
    } else {
        EXPECT_TRUE(reported.isEmpty());
    }
    EXPECT_TRUE(
        Readout("DiffusionReadout").contains(QString::number(summary.DiffusionEnskog, 'g', 4)));

    // A new run starts it again.
    Initialize("100");
    window.Refresh();
    EXPECT_TRUE(ShowsNotYet(chart));
    EXPECT_EQ(d->count(), 0);
    EXPECT_TRUE(SeriesNamed(chart, "Enskog")->points().isEmpty());
}

TEST_F(Distributions, PicturesShowTheRunAsItIsWhileTheWindowIsHidden) {
    QTemporaryDir folder;
    Initialize("20");
    Cycles(60);
    ErrorBoxWatcher watcher;

    // The window was never shown: each picture is its chart as laid out in the window, with
    // the run's curves in it (Maxwell-Boltzmann's red line on the speeds).
    const struct {
        const char* item;
        QWidget* widget;
    } pictures[] = {
        {"SAVEPICTURESPEEDS1", &window.ChartView(DistributionChart::Speeds)},
        {"SAVEPICTUREHTHEOREM1", &window.ChartView(DistributionChart::HTheorem)},
        {"SAVEPICTURERDF1", &window.ChartView(DistributionChart::Rdf)},
        {"SAVEPICTUREMSD1", &window.ChartView(DistributionChart::Msd)},
        {"SAVEPICTUREENERGY1", &window.ChartView(DistributionChart::Energy)},
        {"SAVEPICTUREDIFFUSION1", &window.ChartView(DistributionChart::Diffusion)},
        {"SAVEPICTUREFORM5", &window},
    };
    ASSERT_FALSE(window.isVisible());
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.item);
        const QString path = folder.filePath(QString::fromLatin1(p.item) + ".png");
        dialogs.answers.append(path);
        Find<QAction>(form1, p.item)->trigger();
        const QImage picture(path, "PNG");
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), p.widget->size() * p.widget->devicePixelRatio());
        EXPECT_GE(p.widget->width(), 320);
        EXPECT_GE(p.widget->height(), 240);
    }
    const QImage speeds(folder.filePath(QStringLiteral("SAVEPICTURESPEEDS1.png")), "PNG");
    int red = 0;
    for (int y = 0; y < speeds.height(); ++y)
        for (int x = 0; x < speeds.width(); ++x) {
            const QColor c = speeds.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 90 && c.blue() < 90;
        }
    EXPECT_GT(red, 50) << "the Maxwell-Boltzmann curve";
    EXPECT_FALSE(window.isVisible()) << "a picture does not show the window";
    EXPECT_TRUE(watcher.Boxes().empty()) << watcher.Texts().join(' ').toStdString();
}

}  // namespace
}  // namespace md2d::ui::test
