// The P-T diagram window: the pressure-temperature record of the sweep, replotted from the
// record every 20 seconds once START has been pressed. On request it also shows the swept runs'
// physical pressures and what theory expects (PressureOverlay).
#pragma once

#include <QWidget>

class QPushButton;
class QScatterSeries;
class QTimer;

namespace md2d::ui {

class PressureOverlay;
class ScatterChartView;
class Session;

class TForm2 : public QWidget {
    Q_OBJECT

public:
    // Reads the P-T record of `session`'s state; created hidden.
    explicit TForm2(const Session& session);

    void Button1Click();  // EXIT: hides the window; the timer goes on
    void Button2Click();  // START: enables the timer, without restarting a running period
    void Timer1Timer();   // replots the 300 slots of the record

    // Shows or hides the physical overlay; hidden at start.
    void ShowPhysicalPressure(bool shown);
    const PressureOverlay& Overlay() const { return *overlay_; }

private:
    // The controls, under their numbered names (also their objectName).
    QPushButton* Button1;  // EXIT
    ScatterChartView* Chart1;
    QScatterSeries* Series1;
    QPushButton* Button2;  // START
    QTimer* Timer1;        // the replot timer, 20000 ms

    const Session& session_;
    PressureOverlay* overlay_;
};

}  // namespace md2d::ui
