// The P-T diagram, physically: over the sweep's record, each swept run's virial pressure
// against its temperature with the pressure's error bar, and what theory expects at the runs'
// number density n: the ideal gas n T, the low-density virial expansion n T (1 + B2 n + B3 n^2)
// and hard discs Z(eta) n T; with a legend. Hidden until shown; hiding it again leaves the
// chart as it was before.
//
// The record's wall-flux pressure adds up a whole cycle's crossings per step, so it runs about
// 20 times the physical pressure: the overlay has a vertical axis of its own, on the right,
// in the overlay's colour, from 0 as the record's axis is. The temperatures share the
// horizontal axis.
//
// Qt Charts draws no error bars, so they are one graphics item on the chart, placed through
// the chart's own mapping of values to positions, and redrawn when the axes or the plot area
// change.
#pragma once

#include <QList>
#include <QObject>
#include <QPointF>

class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace md2d::ui {

class ErrorBarsItem;
class ScatterChartView;
class Session;

class PressureOverlay : public QObject {
    Q_OBJECT

public:
    // Reads the physical records of `session`'s state; follows its records and new runs.
    PressureOverlay(ScatterChartView& view, const Session& session);

    void SetShown(bool shown);
    bool Shown() const { return shown_; }

    // A run's physical point: temperature, pressure and the pressure's standard error (NaN:
    // not known, no bar).
    struct Point {
        double temperature;
        double pressure;
        double error;
    };
    const QList<Point>& Points() const { return points_; }

    // The overlay's series: the physical points and the three references. The legend lists
    // the record's series first, then the references, then the physical points. Null until
    // first shown.
    QScatterSeries* PhysicalSeries() const { return physical_; }
    QLineSeries* IdealGasSeries() const { return idealGas_; }
    QLineSeries* LowDensitySeries() const { return lowDensity_; }
    QLineSeries* HardDiscSeries() const { return hardDiscs_; }
    QValueAxis* PressureAxis() const { return axis_; }
    // The bars as the chart draws them, in the chart's coordinates (from the lower end to the
    // upper end of each bar).
    QList<std::pair<QPointF, QPointF>> BarPositions() const;

private:
    void Build();
    // The points and bars from the records; fits the axes to hold them.
    void Refresh();
    // The reference curves over the horizontal axis' range.
    void Resample();
    // The overlay's vertical axis, from 0 to the top of the highest bar.
    void FitPressureAxis();
    // The legend inside the plot area's lower right corner, 2 pixels in from its edges, one
    // entry a line.
    void PlaceLegend();

    ScatterChartView& view_;
    const Session& session_;
    bool shown_ = false;
    QList<Point> points_;
    QScatterSeries* physical_ = nullptr;
    QLineSeries* idealGas_ = nullptr;
    QLineSeries* lowDensity_ = nullptr;
    QLineSeries* hardDiscs_ = nullptr;
    QValueAxis* axis_ = nullptr;
    ErrorBarsItem* bars_ = nullptr;
    qreal legendMargins_[4] = {};  // the legend's own, while the overlay has it
};

}  // namespace md2d::ui
