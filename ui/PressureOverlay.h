// The P-T diagram, physically: over the sweep's record, each swept run's virial pressure
// against its temperature with the pressure's error bar, and what theory expects of the runs'
// N particles in their box of side L, each the kinetic part K / L^2 = (N - 1) T / L^2 that the
// virial pressure has: the ideal gas, the low-density virial expansion (N - 1) T / L^2 (1 + B2 n
// + B3 n^2) and hard discs Z(eta) (N - 1) T / L^2; with a legend below the plot, titles on the
// axes and the temperatures' numbers. The record's slots that hold no swept run yet, each a
// point at the origin, are not drawn while it is shown. Hidden until shown; hiding it again
// leaves the chart as it was before.
//
// The record's wall-flux pressure adds up a whole cycle's crossings (20 steps) per step's time,
// so it runs about 20 times the physical pressure: the overlay has a vertical axis of its own,
// on the right, in the overlay's colour, from 0 as the record's axis is, and the two vertical
// axes' titles say which is which. The temperatures share the horizontal axis.
//
// Qt Charts draws no error bars, so they are one graphics item on the chart, placed through
// the chart's own mapping of values to positions, and redrawn when the axes or the plot area
// change.
#pragma once

#include <QBrush>
#include <QFont>
#include <QLegend>
#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointF>
#include <QString>

class QAbstractAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace md2d {
struct SimulationState;
}

namespace md2d::ui {

// What theory expects of the swept runs, which share the state's particle count and box
// (md2d::ReferencePressures): the ideal gas, the low-density expansion and hard discs, at
// `samples` + 1 temperatures evenly from max(from, 0) to `to` (T = 0 left out). Empty without
// particles or a range. The overlay and the swept runs' window draw these same curves.
struct ReferenceCurves {
    QList<QPointF> idealGas, lowDensity, hardDiscs;
};
ReferenceCurves SampleReferenceCurves(const md2d::SimulationState& s, double from, double to,
                                      int samples);

// Whether slot k (1..300) of the P-T record holds a swept run's record: the sweep fills the
// slots from 1 up, PTIndex the next, and once past the last it shifts them down, all full.
bool RecordSlotFilled(const md2d::SimulationState& s, int k);

class ChartMarks;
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
        bool notConserved = false;  // the swept run did not conserve its energy: crossed out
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
    // Where the crosses over the points of runs that did not conserve their energy are drawn.
    QList<QPointF> CrossPositions() const;

private:
    void Build();
    // The points and bars from the records; fits the axes to hold them.
    void Refresh();
    // The reference curves over the horizontal axis' range.
    void Resample();
    // The overlay's vertical axis, from 0 to the top of the highest bar.
    void FitPressureAxis();
    // While shown, the record's points of slots that hold no record are not drawn (the series
    // keeps its 300 points, the axes their range); hidden, all are drawn again.
    void HideUnfilledSlots();
    // The legend under the horizontal axis' title, in as few lines as let its columns fit the
    // chart's width; the chart's bottom margin grows by its height, so it covers no point.
    void PlaceLegend();

    // An axis' title: its text, whether it is shown, its font and colour.
    struct AxisTitle {
        QString text;
        bool visible;
        QFont font;
        QBrush brush;
    };
    static AxisTitle TitleOf(const QAbstractAxis& axis);
    static void SetTitle(QAbstractAxis& axis, const AxisTitle& title);

    ScatterChartView& view_;
    const Session& session_;
    bool shown_ = false;
    QList<Point> points_;
    QScatterSeries* physical_ = nullptr;
    QLineSeries* idealGas_ = nullptr;
    QLineSeries* lowDensity_ = nullptr;
    QLineSeries* hardDiscs_ = nullptr;
    QValueAxis* axis_ = nullptr;
    ChartMarks* bars_ = nullptr;
    // The chart's look before the overlay was shown, which hiding it brings back.
    qreal legendMargins_[4] = {};
    struct {
        QFont font;
        QLegend::MarkerShape markerShape;
        Qt::Alignment alignment;
    } legendLook_{};
    QMargins chartMargins_;
    AxisTitle horizontalTitle_;
    AxisTitle verticalTitle_;
    bool temperatureLabels_ = false;  // the horizontal axis' numbers
    QString seriesName_;              // the record's series' name
};

}  // namespace md2d::ui
