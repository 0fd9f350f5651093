// The physical overlay of the P-T diagram: off at start, so the window looks as it always did;
// when checked, each swept run's virial pressure with its error bar where the chart maps it,
// the three reference curves, titles on the axes that tell the record's wall flux (about 20
// times the pressure) from the virial pressure, and a legend clear of the plot; unchecked, the
// chart as before, to the pixel.
#include "PressureOverlay.h"
#include "References.h"
#include "WindowsFixture.h"

#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <functional>

namespace md2d::ui::test {
namespace {

class Overlay : public WindowsTest {
protected:
    Overlay() : check(Find<QAction>(form1, "SHOWPHYSICAL1")), chart(ui2.Chart1->chart()) {
        // Three swept runs of 100 particles at density 0.5; the second without an error yet.
        Initialize("100");
        const double runs[3][3] = {
            {0.2, 0.0006, 0.00005}, {0.3, 0.0009, NAN}, {0.4, 0.0012, 0.0001}};
        for (int k = 1; k <= 3; ++k) {
            md2d::PhysicalRecord& r = state->Physics.Records[k];
            r.Written = true;
            r.Temperature = runs[k - 1][0];
            r.Pressure = runs[k - 1][1];
            r.PressureError = runs[k - 1][2];
        }
        form1.Button6Click();  // the P-T diagram shown, laid out
        QCoreApplication::processEvents();
    }

    QAction* check;
    QChart* chart;

    // Lays the chart out and lets go of what it removed, as the event loop would.
    static void Settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The axes the overlay titles: the record's two and its own.
    std::vector<QAbstractAxis*> TitledAxes() const {
        return {ui2.Chart1->HorizontalAxis(), ui2.Chart1->VerticalAxis(),
                form2.Overlay().PressureAxis()};
    }

    // The text of the title the chart draws that begins with `start`, as laid out: Qt elides a
    // title that does not fit its room with "...". Empty when there is none.
    QString DrawnTitle(const QString& start) const {
        for (QGraphicsItem* item : chart->scene()->items()) {
            auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item);
            if (text != nullptr && text->isVisible() && text->toPlainText().startsWith(start))
                return text->toPlainText();
        }
        return {};
    }
    QRectF DrawnTitleBounds(const QString& start) const {
        for (QGraphicsItem* item : chart->scene()->items()) {
            auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item);
            if (text != nullptr && text->isVisible() && text->toPlainText().startsWith(start))
                return text->sceneBoundingRect();
        }
        return {};
    }
};

TEST_F(Overlay, IsOffAtStartAndTheDiagramAsItWas) {
    EXPECT_TRUE(check->isCheckable());
    EXPECT_FALSE(check->isChecked());
    EXPECT_FALSE(form2.Overlay().Shown());
    EXPECT_EQ(chart->series().size(), 1);
    EXPECT_EQ(chart->axes().size(), 2);
    EXPECT_FALSE(chart->legend()->isVisible());
    EXPECT_TRUE(form2.Overlay().BarPositions().isEmpty());
    for (QAbstractAxis* axis : {ui2.Chart1->HorizontalAxis(), ui2.Chart1->VerticalAxis()}) {
        EXPECT_FALSE(axis->isTitleVisible());
        EXPECT_TRUE(axis->titleText().isEmpty());
    }
    EXPECT_FALSE(ui2.Chart1->HorizontalAxis()->labelsVisible()) << "no numbers on T";
}

TEST_F(Overlay, ShowsEachSweptRunWithItsErrorBarAndTheReferences) {
    form2.Timer1Timer();  // the record's 300 points, at the origin
    check->setChecked(true);
    QCoreApplication::processEvents();
    const PressureOverlay& overlay = form2.Overlay();
    ASSERT_TRUE(overlay.Shown());
    EXPECT_EQ(chart->series().size(), 5);
    EXPECT_TRUE(chart->legend()->isVisible());

    // The runs' points.
    const QList<QPointF> points = overlay.PhysicalSeries()->points();
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(points[0], QPointF(0.2, 0.0006));
    EXPECT_EQ(points[2], QPointF(0.4, 0.0012));

    // The temperatures share the record's axis, which holds them all with the record's origin
    // points; the pressures have an axis of their own on the right, from 0 to the highest bar.
    QValueAxis* t = ui2.Chart1->HorizontalAxis();
    QValueAxis* p = overlay.PressureAxis();
    ASSERT_EQ(chart->axes(Qt::Vertical).size(), 2);
    EXPECT_EQ(chart->axes(Qt::Vertical, overlay.PhysicalSeries()), QList<QAbstractAxis*>{p});
    EXPECT_EQ(p->alignment(), Qt::AlignRight);
    EXPECT_LT(t->min(), 0.0);
    EXPECT_GT(t->max(), 0.4);
    EXPECT_LT(p->min(), 0.0);
    EXPECT_GT(p->min(), -0.0001);
    EXPECT_GT(p->max(), 0.0013);
    EXPECT_LT(p->max(), 0.0014);

    // The axes say what they hold, in reduced units: the record's wall flux on the left is the
    // momentum of a cycle's 20 steps per step's time, the physical pressure is on the right.
    const QString wallFlux = ui2.Chart1->VerticalAxis()->titleText();
    EXPECT_TRUE(wallFlux.contains(QStringLiteral("wall-flux P"))) << wallFlux.toStdString();
    EXPECT_TRUE(wallFlux.contains(QStringLiteral("20 steps"))) << wallFlux.toStdString();
    EXPECT_EQ(p->titleText(), QStringLiteral("virial P (energy/length\u00b2)"));
    EXPECT_EQ(t->titleText(), QStringLiteral("temperature T (energy)"));
    EXPECT_TRUE(t->labelsVisible()) << "the temperatures' numbers go with their title";
    for (QAbstractAxis* axis : TitledAxes())
        EXPECT_TRUE(axis->isTitleVisible());
    // Each drawn whole, inside the chart, clear of the plot area.
    const QRectF inside = QRectF(QPointF(), chart->size()).adjusted(1, 1, -1, -1);  // the bevel
    for (const char* start : {"wall-flux P", "virial P (energy", "temperature T"}) {
        SCOPED_TRACE(start);
        const QString drawn = DrawnTitle(QString::fromUtf8(start));
        EXPECT_FALSE(drawn.isEmpty());
        EXPECT_FALSE(drawn.contains(QStringLiteral("..."))) << drawn.toStdString();
        const QRectF bounds = DrawnTitleBounds(QString::fromUtf8(start));
        EXPECT_TRUE(inside.contains(bounds));
        EXPECT_FALSE(bounds.intersects(chart->plotArea()));
    }
    EXPECT_TRUE(DrawnTitle(QStringLiteral("wall-flux P")).contains(QStringLiteral("/ dt")));
    EXPECT_TRUE(DrawnTitle(QStringLiteral("wall-flux P"))
                    .endsWith(QStringLiteral("in energy/length\u00b2")));

    // The legend lies in the chart below the plot area and the temperature's title: no point,
    // bar or curve under it, nor any title.
    const QRectF legend = chart->legend()->geometry();
    EXPECT_TRUE(inside.contains(legend));
    EXPECT_FALSE(legend.intersects(chart->plotArea()));
    EXPECT_FALSE(legend.intersects(DrawnTitleBounds(QStringLiteral("temperature T"))));
    EXPECT_FALSE(legend.intersects(DrawnTitleBounds(QStringLiteral("wall-flux P"))));
    EXPECT_FALSE(legend.intersects(DrawnTitleBounds(QStringLiteral("virial P (energy"))));
    EXPECT_EQ(chart->legend()->markers().size(), 5);
    for (QAbstractSeries* series : chart->series()) {
        for (const QPointF& point : static_cast<QXYSeries*>(series)->points()) {
            const QPointF at = chart->mapToPosition(point, series);
            EXPECT_FALSE(legend.contains(at))
                << series->name().toStdString() << " at " << at.x() << ", " << at.y();
        }
    }

    // One bar for each run with an error, from P - error up to P + error where the chart puts
    // those values, vertical, inside the plot area.
    const auto bars = overlay.BarPositions();
    ASSERT_EQ(bars.size(), 2);
    for (const auto& [lower, upper] : bars)
        EXPECT_FALSE(legend.contains(lower) || legend.contains(upper));
    const QPointF low = chart->mapToPosition(QPointF(0.4, 0.0011), overlay.PhysicalSeries());
    const QPointF high = chart->mapToPosition(QPointF(0.4, 0.0013), overlay.PhysicalSeries());
    EXPECT_EQ(bars[1].first, low);
    EXPECT_EQ(bars[1].second, high);
    EXPECT_GT(low.y() - high.y(), 5.0) << "a bar some pixels long";
    EXPECT_TRUE(chart->plotArea().contains(low) && chart->plotArea().contains(high));

    // The references of this run's 100 particles in a box of side 200, each on the kinetic part
    // (N - 1) T / L^2 that the virial pressure has.
    const double n = 100.0 / (200.0 * 200.0);
    const double kinetic = 99.0 / (200.0 * 200.0);
    const QList<QPointF> ideal = overlay.IdealGasSeries()->points();
    const QList<QPointF> lowDensity = overlay.LowDensitySeries()->points();
    const QList<QPointF> hard = overlay.HardDiscSeries()->points();
    ASSERT_GT(ideal.size(), 10);
    EXPECT_EQ(lowDensity.size(), ideal.size());
    EXPECT_EQ(hard.size(), ideal.size());
    const double z = md2d::HardDiscCompressibility(md2d::PackingFraction(n));
    for (qsizetype i = 0; i < ideal.size(); ++i) {
        const double temperature = ideal[i].x();
        EXPECT_GT(temperature, 0.0);
        EXPECT_DOUBLE_EQ(ideal[i].y(), kinetic * temperature);
        EXPECT_DOUBLE_EQ(lowDensity[i].y(),
                         kinetic * temperature * md2d::LowDensityCompressibility(n, temperature));
        EXPECT_DOUBLE_EQ(hard[i].y(), z * kinetic * temperature);
    }
    EXPECT_LE(ideal.back().x(), t->max());
}

TEST_F(Overlay, FollowsNewRecordsAndUncheckedLeavesTheDiagramAsBefore) {
    check->setChecked(true);
    EXPECT_EQ(form2.Overlay().PhysicalSeries()->count(), 3);

    // A record of the sweep comes in while it is shown, past the run's warm-up.
    for (int c = 0; c < 25; ++c)
        form1.Timer1Timer();
    state->PTIndex = 4;
    state->MeasureCount = 200;
    form1.Timer1Timer();
    ASSERT_TRUE(state->Physics.Records[4].Written);
    EXPECT_EQ(form2.Overlay().PhysicalSeries()->count(), 4);

    check->setChecked(false);
    EXPECT_EQ(chart->series().size(), 1);
    EXPECT_EQ(chart->axes().size(), 2);
    EXPECT_FALSE(chart->legend()->isVisible());
    EXPECT_TRUE(form2.Overlay().BarPositions().isEmpty());
    for (QAbstractAxis* axis : {ui2.Chart1->HorizontalAxis(), ui2.Chart1->VerticalAxis()}) {
        EXPECT_FALSE(axis->isTitleVisible());
        EXPECT_TRUE(axis->titleText().isEmpty());
    }
    EXPECT_FALSE(ui2.Chart1->HorizontalAxis()->labelsVisible());
    EXPECT_TRUE(ui2.Chart1->Series()->name().isEmpty());

    // The axes hold the record's points alone again.
    form2.Timer1Timer();
    QCoreApplication::processEvents();  // the plot area grows back without the legend
    double low = 0.0, high = 0.0;
    for (int k = 1; k <= md2d::HistorySlotsUsed; ++k) {
        low = std::min(low, state->PTPressure[k]);
        high = std::max(high, state->PTPressure[k]);
    }
    const auto [y0, y1] = PaddedRange(low, high, chart->plotArea().height(), 4.0);
    EXPECT_DOUBLE_EQ(ui2.Chart1->VerticalAxis()->min(), y0);
    EXPECT_DOUBLE_EQ(ui2.Chart1->VerticalAxis()->max(), y1);
}

TEST_F(Overlay, OffOnOffLeavesTheChartAsItWasToThePixel) {
    form2.Timer1Timer();
    Settle();
    const QMargins margins = chart->margins();
    const QRectF area = chart->plotArea();
    const QImage before = ui2.Chart1->grab().toImage();

    // Shown twice, the same both times: titles, legend and the plot area it leaves.
    QRectF legend, shownArea;
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        check->setChecked(true);
        Settle();
        EXPECT_LT(chart->plotArea().height(), area.height()) << "room for the legend";
        if (showing == 0) {
            legend = chart->legend()->geometry();
            shownArea = chart->plotArea();
        } else {
            EXPECT_EQ(chart->legend()->geometry(), legend);
            EXPECT_EQ(chart->plotArea(), shownArea);
        }
        for (QAbstractAxis* axis : TitledAxes())
            EXPECT_FALSE(axis->titleText().isEmpty());

        check->setChecked(false);
        Settle();
        EXPECT_EQ(chart->margins(), margins);
        EXPECT_EQ(chart->plotArea(), area);
        EXPECT_TRUE(DrawnTitle(QStringLiteral("temperature")).isEmpty());
        EXPECT_TRUE(DrawnTitle(QStringLiteral("wall-flux")).isEmpty());
        EXPECT_TRUE(DrawnTitle(QStringLiteral("virial")).isEmpty());
        const QImage after = ui2.Chart1->grab().toImage();
        EXPECT_TRUE(after == before) << "the chart looks otherwise than before";
    }
}

// A swept run that did not conserve its energy keeps its point, crossed out where it is drawn;
// the others are not.
TEST_F(Overlay, CrossesOutTheRunsThatDidNotConserveTheirEnergy) {
    state->Physics.Check.RecordNotConserved[3] = true;
    check->setChecked(true);
    Settle();
    auto& overlay = form2.Overlay();
    ASSERT_EQ(overlay.PhysicalSeries()->count(), 3);
    const QList<QPointF> crosses = overlay.CrossPositions();
    ASSERT_EQ(crosses.size(), 1);
    const QPointF third =
        chart->mapToPosition(overlay.PhysicalSeries()->at(2), overlay.PhysicalSeries());
    EXPECT_EQ(crosses[0], third);
    EXPECT_TRUE(overlay.Points()[2].notConserved);
    EXPECT_FALSE(overlay.Points()[0].notConserved || overlay.Points()[1].notConserved);
    check->setChecked(false);
    EXPECT_TRUE(overlay.CrossPositions().empty());
}

// The record's slots without a swept run hold (0, 0): shown, the overlay draws the filled slots
// alone (the series keeps its 300 points), hidden the diagram draws all 300 again.
TEST_F(Overlay, LeavesOutTheRecordsUnfilledSlotsWhileShown) {
    state->PTIndex = 4;
    for (int k = 1; k <= 3; ++k) {
        state->PTTemperature[k] = 0.1 * k;
        state->PTPressure[k] = 0.01 * k;
    }
    form2.Timer1Timer();
    QScatterSeries* record = ui2.Chart1->Series();
    const auto drawn = [record] {
        int count = 0;
        for (int i = 0; i < record->count(); ++i)
            count += record->pointConfiguration(i)
                         .value(QXYSeries::PointConfiguration::Visibility, true)
                         .toBool();
        return count;
    };
    // Whether a marker is drawn at the origin: its black outline around the red fill.
    const auto markedAtOrigin = [&] {
        Settle();
        const QImage image = ui2.Chart1->grab().toImage();
        const QPoint at = chart->mapToPosition(QPointF(0.0, 0.0), record).toPoint();
        int dark = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const QColor c = image.pixelColor(at + QPoint(dx, dy));
                dark += c.red() > 150 && c.green() < 90 && c.blue() < 90;
            }
        return dark > 0;
    };
    ASSERT_TRUE(markedAtOrigin()) << "the diagram as it always was: 297 points at (0, 0)";

    const struct {
        const char* what;
        std::function<void()> act;
        int expected;
    } steps[] = {
        {"shown", [&] { check->setChecked(true); }, 3},
        {"a tick while shown", [&] { form2.Timer1Timer(); }, 3},
        {"a fourth record and a tick",
         [&] {
             state->PTIndex = 5;
             state->PTTemperature[4] = 0.4;
             state->PTPressure[4] = 0.04;
             form2.Timer1Timer();
         },
         4},
        {"hidden", [&] { check->setChecked(false); }, 300},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(record->count(), 300);
        EXPECT_EQ(drawn(), step.expected);
        EXPECT_EQ(markedAtOrigin(), step.expected == 300);
    }
}

}  // namespace
}  // namespace md2d::ui::test
