// The LAB window: the experiments list, a particle view of its own coloured by speed with the
// trail of one tagged particle, the start on a triangular lattice, the run's speed, pause and
// single cycles, and the interventions Reverse, Heat (every velocity x 1.1) and Cool (x 0.9)
// with the reversal's measurement.
//
// Every command goes through the session. Run and pause are the main window's step timer (as
// RUN / STOP, but leaving the sweep as it is); the speed is the session's cycles per tick.
// Choosing an experiment types its four texts into the main window, picks its start, sets its
// warm-up and tells what to do, what to look at and the question; SET UP then sets the run up
// with that start, the experiment's sweep, and runs to its cycle count.
//
// Shown, it refreshes its view every RefreshMilliseconds when a cycle has run; the tagged
// particle's trail is kept from cycle to cycle also while it is hidden.
#pragma once

#include "Experiments.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <limits>
#include <vector>

class QButtonGroup;
class QChartView;
class QComboBox;
class QLabel;
class QLineSeries;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTextBrowser;
class QValueAxis;

namespace md2d::ui {

class LabView;
class Session;
class SpeedLegend;
class TForm1;

class LabWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int RefreshMilliseconds = 40;
    // The tagged particle's latest positions kept for its trail, one a cycle.
    static constexpr int TrailCycles = 400;
    static constexpr double HeatFactor = 1.1;
    static constexpr double CoolFactor = 0.9;

    // Created hidden; the experiments list is the compiled-in one.
    LabWindow(Session& session, TForm1& main);

    // ---- Commands, as the window's controls give them ------------------------------------
    void SetUp();  // SET UP: the four texts with the chosen start
    void RunOrPause();
    void OneCycle();  // pauses, then one cycle
    void SetSpeed(int cyclesPerTick);
    void Reverse();
    void Heat();
    void Cool();
    void SetStart(LabStart start);
    LabStart Start() const;
    // Chooses the experiment at `index` in the list (-1: none).
    void ChooseExperiment(int index);
    // Opens the chosen experiment's example run file, as DATA > Open run opens a file.
    void OpenExampleRun();
    void TagParticle(int index);  // 0-based; clears the trail

    // ---- What it shows ------------------------------------------------------------------------
    // The view, the readouts and the reversal's chart from the run as it is now.
    void Refresh();
    const std::vector<Experiment>& Experiments() const { return experiments_; }
    // Replaces the list (what the compiled-in one failed to be read as, or a test's own).
    void SetExperiments(std::vector<Experiment> experiments);
    void SetExperimentsError(const QString& message);
    void SetLabFolders(QStringList folders) { labFolders_ = std::move(folders); }
    int TaggedParticle() const { return tagged_; }
    // The tagged particle's latest positions, unwrapped, one a cycle, oldest first; the last is
    // the present one.
    const QList<QPointF>& Trail() const { return trail_; }
    // The cycle the chosen experiment runs to from its set-up; 0: none.
    int TargetCycle() const { return targetCycle_; }
    LabView& View() const { return *view_; }
    SpeedLegend& Legend() const { return *legend_; }
    QChartView& ReversalView() const { return *reversalView_; }
    QString ExperimentText() const;

Q_SIGNALS:
    // The chosen experiment's chart (its "chart" name), for the window that shows it.
    void ChartRequested(const QString& chart);

private:
    void ShowExperiment();
    void NoteCycle();
    void Restart();  // a set-up or an opened run: a new trail and colour scale
    // While shown: the view every refresh, the chart and the bond order every few.
    void Follow();
    void RefreshReversal();
    void ShowRunning(bool running);

    Session& session_;
    TForm1& main_;
    std::vector<Experiment> experiments_;
    QString experimentsError_;
    QStringList labFolders_;
    int chosen_ = -1;
    int targetCycle_ = 0;
    bool settingUp_ = false;  // our SET UP is running: its set-up keeps the target
    bool changed_ = true;
    int refreshes_ = 0;
    int tagged_ = 0;
    double psi6_ = std::numeric_limits<double>::quiet_NaN();  // NaN: not yet
    double speedScale_ = 0.0;  // 0: from the next refresh's temperature
    QList<QPointF> trail_;     // unwrapped, oldest first
    QPointF lastWrapped_;      // the tagged particle's position in the box at the trail's end

    QComboBox* experimentList_;
    QTextBrowser* experimentText_;
    QPushButton *setUpButton_, *exampleButton_, *chartButton_;
    QRadioButton *randomStart_, *latticeStart_;
    QButtonGroup* startGroup_;
    QPushButton *runButton_, *oneCycleButton_;
    QSpinBox* speedBox_;
    QPushButton *reverseButton_, *heatButton_, *coolButton_;
    QLabel* status_;
    LabView* view_;
    SpeedLegend* legend_;
    QLabel* tagLabel_;
    QChartView* reversalView_;
    QLineSeries* reversal_;
    QValueAxis *reversalTimeAxis_, *reversalAxis_;
    QLabel* reversalNote_;
};

}  // namespace md2d::ui
