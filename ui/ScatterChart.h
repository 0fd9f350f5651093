// A chart panel with one point series, as both of the program's charts are built: a title,
// no legend, a flat plot on the window's face colour, a bevelled frame, a horizontal axis
// without numbers and 5-pixel round markers with a black outline.
#pragma once

#include "BevelPanel.h"

#include <QChartView>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

class QScatterSeries;
class QValueAxis;

namespace md2d::ui {

struct ScatterChartLook {
    QString title;
    int titlePixels;  // title font height; the face is Arial's substitute, bold
    QColor titleColour;
    Bevel frame;
    int frameWidth;     // pixels
    QColor markerFill;  // inside of every marker; the outline is black
    // A fixed vertical range; without one the vertical axis follows the points.
    std::optional<std::pair<double, double>> fixedVertical;
};

class ScatterChartView : public QChartView {
    Q_OBJECT

public:
    // Markers are circles 5 pixels across: drawn in the box from x - 2 to x + 2.
    static constexpr int MarkerSize = 5;

    ScatterChartView(QWidget* parent, const ScatterChartLook& look);

    QScatterSeries* Series() const { return series_; }
    QValueAxis* HorizontalAxis() const { return horizontal_; }
    QValueAxis* VerticalAxis() const { return vertical_; }

    // Makes `points` the series' whole content, in ascending order of X (points with equal X
    // keep their order), with one replace() of the series, and fits the automatic axes.
    void Plot(QList<QPointF> points);

    // Horizontal values that the automatic range holds beside the series' points (an overlay's
    // on an axis of its own), and fits the axes again; none by default.
    void SetExtraHorizontal(std::optional<std::pair<double, double>> range);

protected:
    bool event(QEvent* event) override;

private:
    void FitAxes();

    QScatterSeries* series_;
    QValueAxis* horizontal_;
    QValueAxis* vertical_;
    Bevel frame_;
    int frameWidth_;
    bool verticalFixed_;
    struct Extent {
        double minX, maxX, minY, maxY;
    };
    std::optional<Extent> bounds_;  // of the plotted points; none while there are none
    std::optional<std::pair<double, double>> extraHorizontal_;
    QSizeF fittedPlotSize_;  // plot area the axes were last fitted to
};

// The axis range that shows every value of [low, high] with `marginPixels` to spare at both
// ends, on an axis `axisPixels` long. A single value gets one unit on either side.
std::pair<double, double> PaddedRange(double low, double high, double axisPixels,
                                      double marginPixels);

// A round step between ticks, so that about five intervals span `span`: 1, 2 or 5 times a power
// of ten.
double NiceTickInterval(double span);

}  // namespace md2d::ui
