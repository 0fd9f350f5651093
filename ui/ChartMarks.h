// Marks drawn over a chart's plot area, which Qt Charts does not draw itself: vertical error
// bars with short caps, and crosses over points that are not to be trusted. Positions are in
// the values of one series' axes and follow the chart as its axes and plot area change.
#pragma once

#include <QColor>
#include <QGraphicsItem>
#include <QList>
#include <QPointF>

#include <utility>

class QAbstractSeries;
class QChart;

namespace md2d::ui {

class ChartMarks final : public QGraphicsItem {
public:
    struct Bar {
        double x, low, high;  // from (x, low) to (x, high)
    };

    ChartMarks(QChart* chart, QAbstractSeries* series, QColor colour, double capHalfWidth);

    void SetBars(QList<Bar> bars);
    // Crosses at these values, in their own colour, of half width `halfWidth` pixels.
    void SetCrosses(QList<QPointF> at, QColor colour, double halfWidth);

    // Where the bars' ends and the crosses are drawn, in the chart's coordinates.
    QList<std::pair<QPointF, QPointF>> BarPositions() const;
    QList<QPointF> CrossPositions() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    QChart* chart_;
    QAbstractSeries* series_;
    QColor colour_;
    double capHalfWidth_;
    QList<Bar> bars_;
    QList<QPointF> crosses_;
    QColor crossColour_;
    double crossHalfWidth_ = 0.0;
};

}  // namespace md2d::ui
