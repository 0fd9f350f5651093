/*
 * Carries out commands on the simulation run and turns their results into signals. Attach creates
 * the run; before that, set-ups, step cycles and file opening return early. Exceptions thrown by a
 * command become a message instead of reaching the event loop, and set-ups and step cycles emit
 * what was done before they report the fault. User commands release the fault hold first, while
 * the timer's cycles leave it in place.
 */
#include "Session.h"

#include "Faults.h"

#include <QFile>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <utility>

namespace md2d::ui {

namespace {

// Runs `command` and returns the message of the fault that ended it, if one did.
std::optional<QString> Attempt(const std::function<void()>& command) {
    try {
        command();
    } catch (const md2d::CommandFault& fault) {
        return QString::fromStdString(fault.Message());
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    }
    return std::nullopt;
}

}  // namespace

Session::Session(md2d::SimulationState& state) : state_(state), faults_(nullptr) {}

Session::~Session() = default;

const md2d::CycleLog& Session::LoggedCycles() const {
    // The caller gets a reference, so the empty log is static and outlives the call.
    static const md2d::CycleLog none(0);
    return run_ ? run_->Log() : none;
}

void Session::Attach(md2d::RunWindowTies& window, QWidget* errorBoxParent) {
    run_ = std::make_unique<md2d::Run>(state_, window,
                                       md2d::RunOptions{.Counting = md2d::CycleCount::SinceSetUp});
    faults_.SetParent(errorBoxParent);
    mainWindow_ = errorBoxParent;
    window_ = &window;
}

void Session::EmitRunEvents(const md2d::CommandOutcome& outcome) {
    // Slot 0 means that no record was written, as the record's slots count from 1. The record goes
    // first because a sweep run is recorded before the next one is set up.
    if (outcome.RecordSlot != 0)
        Q_EMIT RecordAdded(outcome.RecordSlot);
    if (outcome.RunSetUp)
        Q_EMIT RunSetUp();
}

void Session::Report(const QString& message, FaultReport::Source source) {
    // The signal precedes the report, so listeners have heard of the fault before an error box can
    // open.
    Q_EMIT FaultOccurred(message);
    faults_.Report(message, source);
}

void Session::Run(const std::function<void()>& command) {
    faults_.CommandGiven();
    if (const std::optional<QString> fault = Attempt(command))
        Report(*fault, FaultReport::Source::UserCommand);
}

void Session::Initialize() { SetUp(md2d::StartKind::Random); }

void Session::SetUp(md2d::StartKind start) {
    if (!run_)
        return;
    faults_.CommandGiven();
    // Declared outside the lambda so that what the command did before a fault is still known and
    // emitted after the exception is caught.
    md2d::CommandOutcome outcome;
    const std::optional<QString> fault = Attempt([&] {
        run_->SetStart(start);
        run_->Initialize(outcome);
    });
    EmitRunEvents(outcome);
    if (fault)
        Report(*fault, FaultReport::Source::UserCommand);
}

void Session::Reverse() {
    if (!run_)
        return;
    Run([this] { run_->Reverse(); });
    // Emitted once Run has returned, also when a fault was reported.
    Q_EMIT Intervened();
}

void Session::ScaleVelocities(double factor) {
    if (!run_)
        return;
    Run([this, factor] { run_->ScaleVelocities(factor); });
    Q_EMIT Intervened();
}

void Session::SetInputTexts(const md2d::RunInputs& inputs) {
    if (window_ == nullptr)
        return;
    // Only the window's texts change here; a later set-up is what reads them.
    for (const auto& [input, name] : md2d::InputNames)
        window_->SetInputText(input, md2d::InputTextOf(inputs, input));
}

void Session::SetWarmup(int cycles) {
    if (run_)
        run_->SetWarmup(cycles);
}

void Session::SetCyclesPerTick(int cycles) {
    // Out-of-range requests are clamped, not refused: 0 becomes 1 and 80 becomes 50.
    cyclesPerTick_ = std::clamp(cycles, 1, MaxCyclesPerTick);
}

std::vector<std::vector<md2d::TableField>> Session::Rows(md2d::Table table) const {
    return run_ ? run_->Rows(table) : std::vector<std::vector<md2d::TableField>>();
}

bool Session::StepCycle() {
    if (!run_)
        return false;
    md2d::CommandOutcome outcome;
    std::int64_t cycle = 0;
    const std::optional<QString> fault = Attempt([&] { cycle = run_->StepCycle(outcome); });
    if (outcome.Measured)
        Q_EMIT CycleMeasured(cycle, *outcome.Measured);
    EmitRunEvents(outcome);
    Q_EMIT CycleEnded();
    // CommandGiven is not called in this method, since a tick is no user command. CycleCompleted
    // is reached only by a cycle without a fault.
    if (fault) {
        Report(*fault, FaultReport::Source::StepCycle);
        return false;
    }
    faults_.CycleCompleted();
    return true;
}

void Session::SetSweep(bool on) { state_.SweepActive = on; }

bool Session::OpenRun(const QString& path) {
    faults_.CommandGiven();
    if (!run_)
        return false;
    // The whole file is checked before anything changes; the texts' numbers are shown with
    // this window's separator.
    if (const std::optional<std::string> error =
            run_->OpenFile(std::filesystem::path(QFile::encodeName(path).toStdString()))) {
        // A refused file comes back as a message, before Draw and RunOpened, so no listener hears
        // of a new run.
        Report(QString::fromStdString(*error), FaultReport::Source::UserCommand);
        return false;
    }
    // A position far outside the box has no pixel; the run is opened all the same.
    const std::optional<QString> fault = Attempt([&] { run_->Draw(); });
    // The run has already been replaced, so listeners are told even if drawing it failed, and the
    // result is still true.
    Q_EMIT RunOpened(path);
    if (fault)
        Report(*fault, FaultReport::Source::UserCommand);
    return true;
}

std::string Session::RunFileText() const { return run_ ? run_->RunFileText() : std::string(); }

std::string Session::TableText(md2d::Table table) const {
    return run_ ? run_->TableText(table) : std::string();
}

void Session::ReportFault(const QString& message) {
    faults_.CommandGiven();
    Report(message, FaultReport::Source::UserCommand);
}

}  // namespace md2d::ui
