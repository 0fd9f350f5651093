#include "Session.h"

#include "Faults.h"

#include <QFile>

#include <exception>
#include <filesystem>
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

// A number text written with the separator `from`, as the window writes them with `to`.
std::string WithSeparator(std::string text, char from, char to) {
    if (from != to)
        for (char& c : text)
            if (c == from)
                c = to;
    return text;
}

constexpr md2d::Input Inputs[] = {md2d::Input::Particles, md2d::Input::Density,
                                  md2d::Input::TimeInterval, md2d::Input::VMax};
constexpr md2d::Output Outputs[] = {md2d::Output::Energy, md2d::Output::Volume,
                                    md2d::Output::Pressure, md2d::Output::Temperature};

}  // namespace

Session::Session(md2d::SimulationState& state) : state_(state), faults_(nullptr) {}

Session::~Session() = default;

void Session::Attach(MainWindowSide& window, QWidget* errorBoxParent) {
    window_ = &window;
    faults_.SetParent(errorBoxParent);
}

void Session::EmitRunEvents(const md2d::CommandOutcome& outcome) {
    if (outcome.RecordSlot != 0)
        Q_EMIT RecordAdded(outcome.RecordSlot);
    if (outcome.RunSetUp) {
        cyclesSinceSetUp_ = 0;
        Q_EMIT RunSetUp();
    }
}

void Session::Report(const QString& message, FaultReport::Source source) {
    Q_EMIT FaultOccurred(message);
    faults_.Report(message, source);
}

void Session::Run(const std::function<void()>& command) {
    faults_.CommandGiven();
    if (const std::optional<QString> fault = Attempt(command))
        Report(*fault, FaultReport::Source::UserCommand);
}

void Session::Initialize() {
    if (window_ == nullptr)
        return;
    faults_.CommandGiven();
    md2d::CommandOutcome outcome;
    const std::optional<QString> fault =
        Attempt([&] { md2d::Initialize(state_, *window_, outcome); });
    EmitRunEvents(outcome);
    if (fault)
        Report(*fault, FaultReport::Source::UserCommand);
}

void Session::StepCycle() {
    if (window_ == nullptr)
        return;
    md2d::CommandOutcome outcome;
    const std::optional<QString> fault =
        Attempt([&] { md2d::StepCycle(state_, *search_, *window_, outcome); });
    ++cyclesSinceSetUp_;
    if (outcome.Measured)
        Q_EMIT CycleMeasured(cyclesSinceSetUp_, *outcome.Measured);
    EmitRunEvents(outcome);
    Q_EMIT CycleEnded();
    if (fault)
        Report(*fault, FaultReport::Source::StepCycle);
    else
        faults_.CycleCompleted();
}

void Session::SetSweep(bool on) { state_.SweepActive = on; }

bool Session::OpenRun(const QString& path) {
    faults_.CommandGiven();
    if (window_ == nullptr)
        return false;
    // The whole file is checked before anything changes.
    md2d::RunFileLoad loaded =
        md2d::LoadRunFile(std::filesystem::path(QFile::encodeName(path).toStdString()));
    if (!loaded) {
        Report(QString::fromStdString(loaded.Error), FaultReport::Source::UserCommand);
        return false;
    }
    const md2d::LoadedRun& run = *loaded.Run;
    state_ = run.State;
    cyclesSinceSetUp_ = 0;

    // The texts as the file has them, their numbers written with this window's separator.
    const char from = run.Texts.DecimalSeparator;
    const char to = window_->DecimalSeparator();
    for (const md2d::Input input : Inputs)
        window_->SetInputText(input, WithSeparator(run.Texts.InputText(input), from, to));
    for (const md2d::Output output : Outputs)
        window_->ShowOutput(output, WithSeparator(run.Texts.OutputText(output), from, to));
    if (state_.ParticleCount > 0)
        window_->EnableRun();
    window_->ClearEnergyChart();
    for (const auto& [x, y] : run.EnergyChart)
        window_->AddEnergyPoint(x, y);
    // A position far outside the box has no pixel; the run is opened all the same.
    const std::optional<QString> fault = Attempt([&] { md2d::DrawParticles(state_, *window_); });
    Q_EMIT RunOpened(path);
    if (fault)
        Report(*fault, FaultReport::Source::UserCommand);
    return true;
}

std::string Session::RunFileText() const {
    if (window_ == nullptr)
        return {};
    md2d::RunTexts texts;
    texts.DecimalSeparator = window_->DecimalSeparator();
    for (const md2d::Input input : Inputs)
        texts.InputText(input) = window_->InputText(input);
    for (const md2d::Output output : Outputs)
        texts.OutputText(output) = window_->OutputText(output);
    const std::vector<md2d::EnergyChartPoint> chart = window_->EnergyChartPoints();
    return md2d::RunFileText(state_, texts, chart);
}

void Session::ReportFault(const QString& message) {
    faults_.CommandGiven();
    Report(message, FaultReport::Source::UserCommand);
}

}  // namespace md2d::ui
