// The swept runs, measured physically, in a window of their own that can be made as large as
// the user likes: each run's virial pressure P = (K + W/2)/L^2 with its standard error against
// its temperature T = K/(N - 1), beside what theory expects at the runs' number density (the
// ideal gas, the low-density expansion and hard discs: the curves the P-T overlay draws); and
// under it, on an axis of its own, the P-T record's wall-flux pressure of the same runs against
// their displayed temperature K/N, about 20 n T. Both panels share the temperature range.
// Only the slots that hold a swept run are drawn.
//
// Like the distributions window it reads the session's state a few times a second while it is
// shown, and only when the record or the run has changed since.
#pragma once

#include <QList>
#include <QPointF>
#include <QWidget>

#include <utility>

class QChart;
class QChartView;
class QGraphicsSimpleTextItem;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace md2d::ui {

class ChartMarks;
class Session;

class SweptRunsWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int RefreshMilliseconds = 250;

    // Reads `session`'s state; created hidden.
    explicit SweptRunsWindow(const Session& session);

    // Reads the latest records into the charts and the readout.
    void Refresh();

    // The two panels together, without the readout: what a picture of the chart shows.
    QWidget& ChartArea() const { return *chartArea_; }
    QChartView& VirialView() const { return *virialView_; }
    QChartView& WallFluxView() const { return *wallFluxView_; }

    // Before a picture: the latest records, and a window that was never shown laid out at its
    // size.
    void PrepareForPicture();

    // The virial pressures' error bars and the crosses over the runs that did not conserve
    // their energy, in the virial chart's coordinates.
    QList<std::pair<QPointF, QPointF>> ErrorBars() const;
    QList<QPointF> Crosses() const;

private:
    const Session& session_;
    bool changed_ = true;  // a record, a set-up or an opened run since the last refresh

    QWidget* chartArea_;
    QChartView* virialView_;
    QChartView* wallFluxView_;
    QGraphicsSimpleTextItem* notYet_;
    QLabel* readout_;

    QScatterSeries* virial_;
    QLineSeries *idealGas_, *lowDensity_, *hardDiscs_;
    QValueAxis *virialTemperatureAxis_, *virialAxis_;
    ChartMarks* virialMarks_;
    QScatterSeries* wallFlux_;
    QLineSeries* wallFluxGuide_;  // 20 n T
    QValueAxis *wallFluxTemperatureAxis_, *wallFluxAxis_;
};

}  // namespace md2d::ui
