// The one source of events for every view: the session runs the commands through the core's
// Run (Run.h) on the program's one simulation state and the main window, and tells whoever
// listens what happened.
//
// A command runs to its end first; then the session emits what it did, in the order it
// happened:
//   CycleMeasured   a step cycle completed, with its measurement (the cycle's number counts
//                   the cycles run since the last set-up, failed ones included);
//   RecordAdded     the sweep wrote a P-T record (and the run's physical record) into a slot;
//   RunSetUp        a set-up began: the run's accumulators and statistics start again (by
//                   INITIALIZE or by the sweep, which sets up inside a cycle's measurement);
//   RunOpened       a run file replaced the run;
//   Intervened      the LAB window's Reverse, Heat or Cool changed the velocities between
//                   cycles (recorded in the run's interventions table);
//   CycleEnded      after every cycle, completed or stopped by a fault;
//   FaultOccurred   a fault ended the command; the error box follows, under the rules of
//                   FaultReport.
// A cycle that ends a sweep run thus emits CycleMeasured (its 201st measurement), RecordAdded,
// RunSetUp and CycleEnded, in this order. The core tells the session what each command did
// (CommandOutcome), also when a fault ended it; the session emits from that. Listeners that
// read the state see it as the whole command left it.
#pragma once

#include "FaultReport.h"
#include "Run.h"
#include "RunTexts.h"
#include "Simulation.h"
#include "SimulationState.h"
#include "Tables.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace md2d::ui {

class Session : public QObject {
    Q_OBJECT

public:
    // `state` is the program's one simulation state and must outlive the session.
    explicit Session(md2d::SimulationState& state);
    ~Session() override;

    // The main window, which the core writes to and error boxes are centred on. Commands
    // given before it is attached run against no window and do nothing.
    void Attach(md2d::RunWindowTies& window, QWidget* errorBoxParent);

    const md2d::SimulationState& State() const { return state_; }
    // The attached main window, beside which the other windows open; null before Attach.
    QWidget* MainWindow() const { return mainWindow_; }
    const FaultReport& Faults() const { return faults_; }
    std::int64_t CyclesSinceSetUp() const { return run_ ? run_->CyclesRun() : 0; }
    // The measurements of the cycles since the last set-up or opened run, the latest
    // md2d::DefaultCycleLogCapacity of them; none before the main window is attached.
    const md2d::CycleLog& LoggedCycles() const;

    // ---- Commands. A fault ends the command and is reported; none escapes. ----------------

    // A command the user gave on the window side; it releases the fault hold.
    void Run(const std::function<void()>& command);
    void Initialize();  // INITIALIZE, from the four input texts, with the random start
    // One step cycle, as each tick of the step timer runs it; returns whether it completed
    // (false: a fault ended it, or there is no main window).
    bool StepCycle();

    // ---- The LAB window's commands ---------------------------------------------------------

    // The set-up from the four input texts with `start`, as INITIALIZE sets up; the sweep's
    // next set-ups use the same start.
    void SetUp(md2d::StartKind start);
    // Every velocity negated, between cycles: the run measures its return from there.
    void Reverse();
    // Every velocity times `factor` (Heat 1.1, Cool 0.9): the averages start again.
    void ScaleVelocities(double factor);
    // The four input texts, as typed into the main window.
    void SetInputTexts(const md2d::RunInputs& inputs);
    // Cycles left out of the averages after each set-up; -1: the automatic warm-up.
    void SetWarmup(int cycles);
    int Warmup() const { return run_ ? run_->Warmup() : -1; }

    // How many step cycles each tick of the step timer runs: 1 at start, up to
    // MaxCyclesPerTick.
    static constexpr int MaxCyclesPerTick = 50;
    int CyclesPerTick() const { return cyclesPerTick_; }
    void SetCyclesPerTick(int cycles);

    // A table's rows as the core holds them (Run::Rows), none before the main window is
    // attached.
    std::vector<std::vector<md2d::TableField>> Rows(md2d::Table table) const;
    void SetSweep(bool on);
    // Opens a run file and shows the run; on any failure the run stays as it was. Returns
    // whether the run was opened.
    bool OpenRun(const QString& path);
    // The run's file text: the state, the eight texts and the energy chart.
    std::string RunFileText() const;
    // A table as md2d-batch prints it: a per-cycle one holds the cycles since the last set-up
    // or opened run (the latest md2d::DefaultCycleLogCapacity), numbered from it.
    std::string TableText(md2d::Table table) const;
    // Reports a fault of a user command that did not run through Run (a file that could not
    // be written); `message` has no closing full stop.
    void ReportFault(const QString& message);

Q_SIGNALS:
    void RunSetUp();
    void CycleMeasured(std::int64_t cycle, const md2d::Measurement& measurement);
    void RecordAdded(int slot);
    void RunOpened(const QString& path);
    void Intervened();
    void CycleEnded();
    void FaultOccurred(const QString& message);

private:
    // RecordAdded and RunSetUp for what a command did, in that order.
    void EmitRunEvents(const md2d::CommandOutcome& outcome);
    void Report(const QString& message, FaultReport::Source source);

    md2d::SimulationState& state_;
    // The run on the state and the main window, from Attach on: it counts the cycles since the
    // last set-up, as the tables number them.
    std::unique_ptr<md2d::Run> run_;
    FaultReport faults_;
    QWidget* mainWindow_ = nullptr;
    md2d::RunWindowTies* window_ = nullptr;
    int cyclesPerTick_ = 1;
};

}  // namespace md2d::ui
