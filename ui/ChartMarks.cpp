/*
 * Paints error bars and crosses as one graphics item on top of a chart. The setters store marks in
 * axis values and ask for a repaint; paint then converts them to chart coordinates through
 * BarPositions and CrossPositions. Since no pixel positions are kept, a changed axis range needs
 * no recalculation here, only another paint.
 */
#include "ChartMarks.h"

#include <QAbstractSeries>
#include <QChart>
#include <QPainter>
#include <QPen>

namespace md2d::ui {

// Being a child item of the chart, the marks share its coordinate system, so mapToPosition's
// results can be drawn without further conversion.
ChartMarks::ChartMarks(QChart* chart, QAbstractSeries* series, QColor colour, double capHalfWidth)
    : QGraphicsItem(chart), chart_(chart), series_(series), colour_(colour),
      capHalfWidth_(capHalfWidth) {
    setZValue(1000.0);  // over the series
    // The marks follow the axes' ranges when painted; the plot area moves them alone.
    QObject::connect(chart, &QChart::plotAreaChanged, chart, [this] {
        prepareGeometryChange();
        update();
    });
}

void ChartMarks::SetBars(QList<Bar> bars) {
    bars_ = std::move(bars);
    // A repaint is enough: the bounding rectangle is the plot area, whatever the bars are.
    update();
}

void ChartMarks::SetCrosses(QList<QPointF> at, QColor colour, double halfWidth) {
    crosses_ = std::move(at);
    crossColour_ = colour;
    crossHalfWidth_ = halfWidth;
    update();
}

QList<std::pair<QPointF, QPointF>> ChartMarks::BarPositions() const {
    QList<std::pair<QPointF, QPointF>> positions;
    for (const Bar& bar : bars_)
        positions.append({chart_->mapToPosition(QPointF(bar.x, bar.low), series_),
                          chart_->mapToPosition(QPointF(bar.x, bar.high), series_)});
    return positions;
}

QList<QPointF> ChartMarks::CrossPositions() const {
    QList<QPointF> positions;
    for (const QPointF& at : crosses_)
        positions.append(chart_->mapToPosition(at, series_));
    return positions;
}

QRectF ChartMarks::boundingRect() const { return chart_->plotArea(); }

void ChartMarks::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    // Values outside the axes map to points outside the plot area; clipping keeps their lines
    // within boundingRect.
    painter->setClipRect(chart_->plotArea());
    painter->setPen(QPen(colour_, 1.0));
    const QPointF cap(capHalfWidth_, 0.0);
    for (const auto& [low, high] : BarPositions()) {
        painter->drawLine(low, high);
        // Caps are measured in pixels, not axis values: a half width of 3 gives a cap 6 wide at
        // any zoom.
        painter->drawLine(low - cap, low + cap);
        painter->drawLine(high - cap, high + cap);
    }
    painter->setPen(QPen(crossColour_, 1.5));
    const double w = crossHalfWidth_;
    for (const QPointF& at : CrossPositions()) {
        painter->drawLine(at + QPointF(-w, -w), at + QPointF(w, w));
        painter->drawLine(at + QPointF(-w, w), at + QPointF(w, -w));
    }
}

}  // namespace md2d::ui
