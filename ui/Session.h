// The one source of events for every view: the session runs the commands through the core on
// the program's one simulation state and tells whoever listens what happened.
//
// A command runs to its end first; then the session emits what it did, in the order it
// happened:
//   CycleMeasured   a step cycle completed, with its measurement (the cycle's number counts
//                   the cycles run since the last set-up, failed ones included);
//   RecordAdded     the sweep wrote a P-T record (and the run's physical record) into a slot;
//   RunSetUp        a set-up began: the run's accumulators and statistics start again (by
//                   INITIALIZE or by the sweep, which sets up inside a cycle's measurement);
//   RunOpened       a run file replaced the run;
//   CycleEnded      after every cycle, completed or stopped by a fault;
//   FaultOccurred   a fault ended the command; the error box follows, under the rules of
//                   FaultReport.
// A cycle that ends a sweep run thus emits CycleMeasured (its 201st measurement), RecordAdded,
// RunSetUp and CycleEnded, in this order. The core tells the session what each command did
// (CommandOutcome), also when a fault ended it; the session emits from that. Listeners that
// read the state see it as the whole command left it.
#pragma once

#include "FaultReport.h"
#include "MainWindowTies.h"
#include "RunFile.h"
#include "Simulation.h"
#include "SimulationState.h"
#include "fast/PairSearch.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace md2d::ui {

// The main window as the session sees it: the core's door, and what a run file takes from the
// window beyond it.
class MainWindowSide : public md2d::MainWindowTies {
public:
    virtual std::string OutputText(md2d::Output output) const = 0;
    // The energy chart's points as shown.
    virtual std::vector<md2d::EnergyChartPoint> EnergyChartPoints() const = 0;
};

class Session : public QObject {
    Q_OBJECT

public:
    // `state` is the program's one simulation state and must outlive the session.
    explicit Session(md2d::SimulationState& state);
    ~Session() override;

    // The main window, which the core writes to and error boxes are centred on. Commands
    // given before it is attached run against no window and do nothing.
    void Attach(MainWindowSide& window, QWidget* errorBoxParent);

    const md2d::SimulationState& State() const { return state_; }
    const FaultReport& Faults() const { return faults_; }
    std::int64_t CyclesSinceSetUp() const { return cyclesSinceSetUp_; }

    // ---- Commands. A fault ends the command and is reported; none escapes. ----------------

    // A command the user gave on the window side; it releases the fault hold.
    void Run(const std::function<void()>& command);
    void Initialize();  // INITIALIZE, from the four input texts
    void StepCycle();   // one step cycle, as each tick of the step timer runs it
    void SetSweep(bool on);
    // Opens a run file and shows the run; on any failure the run stays as it was. Returns
    // whether the run was opened.
    bool OpenRun(const QString& path);
    // The run's file text: the state, the eight texts and the energy chart.
    std::string RunFileText() const;
    // Reports a fault of a user command that did not run through Run (a file that could not
    // be written); `message` has no closing full stop.
    void ReportFault(const QString& message);

Q_SIGNALS:
    void RunSetUp();
    void CycleMeasured(std::int64_t cycle, const md2d::Measurement& measurement);
    void RecordAdded(int slot);
    void RunOpened(const QString& path);
    void CycleEnded();
    void FaultOccurred(const QString& message);

private:
    // RecordAdded and RunSetUp for what a command did, in that order.
    void EmitRunEvents(const md2d::CommandOutcome& outcome);
    void Report(const QString& message, FaultReport::Source source);

    md2d::SimulationState& state_;
    // What the fast passes keep between steps, beside the state.
    std::unique_ptr<md2d::PairSearch> search_ = std::make_unique<md2d::PairSearch>();
    MainWindowSide* window_ = nullptr;
    FaultReport faults_;
    std::int64_t cyclesSinceSetUp_ = 0;
};

}  // namespace md2d::ui
