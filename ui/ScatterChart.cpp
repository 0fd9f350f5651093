/*
 * Builds a chart of one scatter series on two value axes and keeps the automatic axis ranges
 * fitted to the points with a margin in pixels. Plot and SetExtraHorizontal each store what the
 * ranges must hold and then call FitAxes, which also runs when the plot area changes size, since
 * the padding depends on the axis length. PaddedRange and NiceTickInterval do the arithmetic
 * without touching the chart. The bevel is painted separately, in the margins around the viewport.
 */
#include "ScatterChart.h"

#include "Fonts.h"

#include <QChart>
#include <QEvent>
#include <QGraphicsLayout>
#include <QPainter>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace md2d::ui {

namespace {

// Room kept between an extreme point and the end of an automatic axis: half a marker (2.5 px)
// plus its 1 px outline, rounded up.
constexpr double EdgeMarginPixels = 4.0;

}  // namespace

// For 0 to 10 on 108 pixels with a margin of 4, the pad is 10 * 4 / 100 = 0.4. The range -0.4 to
// 10.4 then has 10 pixels a unit, so 0.4 is 4 pixels.
std::pair<double, double> PaddedRange(double low, double high, double axisPixels,
                                      double marginPixels) {
    // The negated comparison also catches NaN. A single value of 3 becomes the range 2 to 4.
    if (!(high > low)) {
        low -= 1.0;
        high += 1.0;
    }
    // An axis no longer than its two margins would make the divisor below zero or negative, so the
    // range stays unpadded.
    if (!(axisPixels > 2.0 * marginPixels))
        return {low, high};
    // Pixels per unit are (axisPixels - 2 margin) / (high - low) once the range is padded by
    // `pad` on both sides, so the pad covers exactly `marginPixels`.
    const double pad = (high - low) * marginPixels / (axisPixels - 2.0 * marginPixels);
    // Values near the limits of double could overflow once padded; the plain range is kept then.
    if (!std::isfinite(low - pad) || !std::isfinite(high + pad))
        return {low, high};
    return {low - pad, high + pad};
}

double NiceTickInterval(double span) {
    // A zero, negative, infinite or NaN span has no usable logarithm.
    if (!(span > 0.0) || !std::isfinite(span))
        return 1.0;
    // A span of 0.8 gives raw 0.16, magnitude 0.1 and normalised 1.6, which rounds up to 2: a step
    // of 0.2 and four intervals. Rounding up makes the intervals fewer than five rather than more.
    const double raw = span / 5.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double normalised = raw / magnitude;
    const double step = normalised <= 1.0   ? 1.0
                        : normalised <= 2.0 ? 2.0
                        : normalised <= 5.0 ? 5.0
                                            : 10.0;
    return step * magnitude;
}

ScatterChartView::ScatterChartView(QWidget* parent, const ScatterChartLook& look)
    : QChartView(new QChart, parent), series_(new QScatterSeries), horizontal_(new QValueAxis),
      vertical_(new QValueAxis), frame_(look.frame), frameWidth_(look.frameWidth),
      verticalFixed_(look.fixedVertical.has_value()) {
    QChart* plot = chart();
    plot->setTitle(look.title);
    plot->setTitleFont(ArialFont(look.titlePixels, FontStyle::Bold));
    plot->setTitleBrush(look.titleColour);
    plot->legend()->hide();
    plot->setAnimationOptions(QChart::NoAnimation);
    // Flat, on the window's face colour: no rounded background, no plot-area wall.
    plot->setBackgroundRoundness(0);
    plot->setBackgroundPen(Qt::NoPen);
    plot->setBackgroundBrush(palette().color(QPalette::Button));
    plot->setPlotAreaBackgroundVisible(false);
    plot->setMargins(QMargins(4, 0, 8, 8));
    plot->layout()->setContentsMargins(0, 0, 0, 0);

    series_->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    series_->setMarkerSize(MarkerSize);
    series_->setColor(look.markerFill);
    series_->setBorderColor(Qt::black);
    series_->setPointLabelsVisible(false);
    plot->addSeries(series_);

    const QFont axisFont = WindowFont();
    for (QValueAxis* axis : {horizontal_, vertical_}) {
        axis->setLabelsFont(axisFont);
        axis->setLabelFormat(QStringLiteral("%g"));
        axis->setTitleVisible(false);
    }
    // The points' labels are single blanks, which is what this axis shows: no numbers.
    horizontal_->setLabelsVisible(false);
    plot->addAxis(horizontal_, Qt::AlignBottom);
    plot->addAxis(vertical_, Qt::AlignLeft);
    series_->attachAxis(horizontal_);
    series_->attachAxis(vertical_);
    // Six ticks divide a fixed range into five equal intervals, and FitAxes leaves it alone. An
    // automatic axis instead has its ticks at multiples of the interval, counted from 0.
    if (look.fixedVertical) {
        vertical_->setRange(look.fixedVertical->first, look.fixedVertical->second);
        vertical_->setTickCount(6);
    } else {
        vertical_->setTickType(QValueAxis::TicksDynamic);
        vertical_->setTickAnchor(0.0);
    }
    horizontal_->setTickType(QValueAxis::TicksDynamic);
    horizontal_->setTickAnchor(0.0);

    // The bevel takes the place of the frame; the chart fills what is inside it.
    setFrameStyle(QFrame::NoFrame);
    setViewportMargins(frameWidth_, frameWidth_, frameWidth_, frameWidth_);
    setFocusPolicy(Qt::NoFocus);
    setRenderHint(QPainter::Antialiasing, false);

    // The padding depends only on the area's size, so a plot area that merely moved needs no new
    // fit.
    connect(plot, &QChart::plotAreaChanged, this, [this](const QRectF& area) {
        if (area.size() != fittedPlotSize_)
            FitAxes();
    });
    FitAxes();
}

void ScatterChartView::Plot(QList<QPointF> points) {
    // FitAxes relies on the order made here: the first and last points give the horizontal extent,
    // and only Y needs a scan.
    std::stable_sort(points.begin(), points.end(),
                     [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    if (points.isEmpty()) {
        bounds_.reset();
    } else {
        Extent bounds{points.front().x(), points.back().x(), points.front().y(),
                      points.front().y()};
        for (const QPointF& p : points) {
            bounds.minY = std::min(bounds.minY, p.y());
            bounds.maxY = std::max(bounds.maxY, p.y());
        }
        bounds_ = bounds;
    }
    series_->replace(points);
    FitAxes();
}

void ScatterChartView::SetExtraHorizontal(std::optional<std::pair<double, double>> range) {
    extraHorizontal_ = range;
    FitAxes();
}

void ScatterChartView::FitAxes() {
    const QRectF area = chart()->plotArea();
    // Stored before the ranges are set, so that a plotAreaChanged following from them is compared
    // with the size used here.
    fittedPlotSize_ = area.size();
    double left = bounds_ ? bounds_->minX : 0.0;
    double right = bounds_ ? bounds_->maxX : 1.0;
    // Without points the extra range replaces the default 0 to 1 instead of being joined to it: 3
    // to 5 stays 3 to 5, not 0 to 5.
    if (extraHorizontal_) {
        left = bounds_ ? std::min(left, extraHorizontal_->first) : extraHorizontal_->first;
        right = bounds_ ? std::max(right, extraHorizontal_->second) : extraHorizontal_->second;
    }
    const auto [x0, x1] = PaddedRange(left, right, area.width(), EdgeMarginPixels);
    horizontal_->setRange(x0, x1);
    horizontal_->setTickInterval(NiceTickInterval(x1 - x0));
    if (!verticalFixed_) {
        const double bottom = bounds_ ? bounds_->minY : 0.0;
        const double top = bounds_ ? bounds_->maxY : 1.0;
        const auto [y0, y1] = PaddedRange(bottom, top, area.height(), EdgeMarginPixels);
        vertical_->setRange(y0, y1);
        vertical_->setTickInterval(NiceTickInterval(y1 - y0));
    }
}

bool ScatterChartView::event(QEvent* event) {
    // The viewport is a child widget with paint events of its own. The Paint handled here is the
    // view's, whose visible part is the margins that the constructor left for the bevel.
    const bool handled = QChartView::event(event);
    if (event->type() == QEvent::Paint) {
        QPainter painter(this);
        DrawBevel(painter, rect(), palette(), frame_, frameWidth_);
    }
    return handled;
}

}  // namespace md2d::ui
