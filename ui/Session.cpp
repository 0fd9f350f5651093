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

// The door the core is handed by the session's commands: every call goes on to the main window
// in the order the core makes it, and the session notes what the calls mean. EnableRun is the
// first action of every set-up. During a cycle, the sweep reads V-MAX to raise it right after
// it has written its record, and before it sets up the next run.
class Session::ObservedDoor final : public md2d::MainWindowTies {
public:
    ObservedDoor(Session& session, MainWindowSide& window) : session_(session), window_(window) {}

    char DecimalSeparator() const override { return window_.DecimalSeparator(); }
    std::string InputText(md2d::Input input) const override {
        if (input == md2d::Input::VMax && session_.inCycle_ && !session_.recordNoted_) {
            session_.recordNoted_ = true;
            const std::int32_t index = session_.state_.PTIndex;
            const bool shift = !(index >= 1 && index < md2d::HistorySlotsUsed);
            session_.Note(Event::Record, shift ? md2d::HistorySlotsUsed : index);
        }
        return window_.InputText(input);
    }
    void SetInputText(md2d::Input input, std::string_view text) override {
        window_.SetInputText(input, text);
    }
    void ShowOutput(md2d::Output output, std::string_view text) override {
        window_.ShowOutput(output, text);
    }
    void EnableRun() override {
        session_.Note(Event::SetUp);
        window_.EnableRun();
    }
    void BlankParticleView() override { window_.BlankParticleView(); }
    void DrawParticleDisc(std::int64_t px, std::int64_t py) override {
        window_.DrawParticleDisc(px, py);
    }
    void RunInitialize() override {
        // The sweep's own INITIALIZE runs through this door too, so its set-up is noted.
        session_.recordNoted_ = true;  // the record was taken before it
        md2d::Initialize(session_.state_, *this);
    }
    void ClearEnergyChart() override { window_.ClearEnergyChart(); }
    void AddEnergyPoint(double x, double y) override { window_.AddEnergyPoint(x, y); }

private:
    Session& session_;
    MainWindowSide& window_;
};

Session::Session(md2d::SimulationState& state) : state_(state), faults_(nullptr) {}

Session::~Session() = default;

void Session::Attach(MainWindowSide& window, QWidget* errorBoxParent) {
    window_ = &window;
    door_ = std::make_unique<ObservedDoor>(*this, window);
    faults_.SetParent(errorBoxParent);
}

void Session::Note(Event event, int slot) { noted_.push_back({event, slot}); }

void Session::EmitNoted() {
    // Taken out first: a listener may give a command of its own.
    const std::vector<Noted> noted = std::exchange(noted_, {});
    for (const Noted& n : noted) {
        switch (n.event) {
        case Event::Record:
            Q_EMIT RecordAdded(n.slot);
            break;
        case Event::SetUp:
            cyclesSinceSetUp_ = 0;
            Q_EMIT RunSetUp();
            break;
        }
    }
}

void Session::Report(const QString& message, FaultReport::Source source) {
    Q_EMIT FaultOccurred(message);
    faults_.Report(message, source);
}

void Session::Run(const std::function<void()>& command) {
    faults_.CommandGiven();
    const std::optional<QString> fault = Attempt(command);
    EmitNoted();
    if (fault)
        Report(*fault, FaultReport::Source::UserCommand);
}

void Session::Initialize() {
    if (door_ == nullptr)
        return;
    Run([this] { md2d::Initialize(state_, *door_); });
}

void Session::StepCycle() {
    if (door_ == nullptr)
        return;
    md2d::Measurement measurement{};
    inCycle_ = true;
    recordNoted_ = false;
    const std::optional<QString> fault =
        Attempt([&] { measurement = md2d::StepCycle(state_, *door_); });
    inCycle_ = false;
    ++cyclesSinceSetUp_;
    if (!fault)
        Q_EMIT CycleMeasured(cyclesSinceSetUp_, measurement);
    EmitNoted();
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
