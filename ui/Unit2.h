// The P-T diagram window: the pressure-temperature record of the sweep, replotted from the
// record every 20 seconds once START has been pressed.
#pragma once

#include "SimulationState.h"

#include <QWidget>

class QPushButton;
class QScatterSeries;
class QTimer;

namespace md2d::ui {

class ScatterChartView;

class TForm2 : public QWidget {
    Q_OBJECT

public:
    // Reads the P-T record of `state`; created hidden.
    explicit TForm2(const md2d::SimulationState& state);

    // The controls, under their numbered names (also their objectName).
    QPushButton* Button1;  // EXIT
    ScatterChartView* Chart1;
    QScatterSeries* Series1;
    QPushButton* Button2;  // START
    QTimer* Timer1;        // the replot timer, 20000 ms

    void Button1Click();  // EXIT: hides the window; the timer goes on
    void Button2Click();  // START: enables the timer, without restarting a running period
    void Timer1Timer();   // replots the 300 slots of the record

private:
    const md2d::SimulationState& state_;
};

}  // namespace md2d::ui
