/*
 * Drives one simulation through its state and its window, either owned or borrowed, and remembers
 * what its cycles measured. A cycle goes through StepCycle, whose outcome feeds the ring of past
 * positions and then the count and log; the tables are read back from that log or from the state.
 * Setting up, starting or opening a run ends in StartCount, which must come after the new state is
 * in place because it may snapshot the positions. Reversal compares later positions with those
 * snapshots.
 */
#include "Run.h"

#include "HeadlessWindow.h"
#include "fast/PairSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace md2d {

namespace {

// A number text written with the separator `from`, as a window writes them with `to`.
std::string WithSeparator(std::string text, char from, char to) {
    if (from != to)
        for (char& c : text)
            if (c == from)
                c = to;
    return text;
}

}  // namespace

// ---- The window's door ----------------------------------------------------------------------

void RunWindowTies::ShowTexts(const RunTexts& texts) {
    // The texts may come from a window with another decimal separator, so each is rewritten to
    // this window's before it is shown.
    const char from = texts.DecimalSeparator;
    const char to = DecimalSeparator();
    for (const auto& [input, name] : InputNames)
        SetInputText(input, WithSeparator(texts.InputText(input), from, to));
    for (const auto& [output, name] : OutputNames)
        ShowOutput(output, WithSeparator(texts.OutputText(output), from, to));
}

RunTexts TextsOf(const RunWindowTies& window) {
    RunTexts texts;
    texts.DecimalSeparator = window.DecimalSeparator();
    for (const auto& [input, name] : InputNames)
        texts.InputText(input) = window.InputText(input);
    for (const auto& [output, name] : OutputNames)
        texts.OutputText(output) = window.OutputText(output);
    return texts;
}

// ---- The cycle log --------------------------------------------------------------------------

CycleLog::CycleLog(std::size_t capacity) : capacity_(capacity) {}

// Grows until full, then overwrites the oldest entry. With capacity 3, a fourth Add leaves cycles
// {4, 2, 3} and oldest_ = 1. Capacity 0 logs nothing.
void CycleLog::Add(std::int64_t cycle, const Measurement& measured) {
    if (capacity_ == 0)
        return;
    if (entries_.size() < capacity_) {
        entries_.push_back({cycle, measured});
        return;
    }
    entries_[oldest_] = {cycle, measured};
    oldest_ = (oldest_ + 1) % capacity_;
}

void CycleLog::Clear() {
    entries_.clear();
    // While the log refills, At relies on oldest_ being 0; a leftover offset would return the
    // entries out of order.
    oldest_ = 0;
}

const CycleLog::Entry& CycleLog::At(std::size_t i) const {
    if (i >= entries_.size())
        throw std::out_of_range("cycle log: entry " + std::to_string(i) + " of " +
                                std::to_string(entries_.size()));
    // Index 0 is the oldest entry. In the example of Add, At(0) reads slot 1 (cycle 2) and At(2)
    // reads slot 0 (cycle 4).
    return entries_[(oldest_ + i) % entries_.size()];
}

// ---- The run --------------------------------------------------------------------------------

Run::Run(RunOptions options)
    : ownState_(std::make_unique<SimulationState>()),
      ownWindow_(std::make_unique<HeadlessWindow>()), state_(ownState_.get()),
      window_(ownWindow_.get()), search_(std::make_unique<PairSearch>()),
      counting_(options.Counting), reversible_(options.Reversible), log_(options.LogCapacity) {}

// Borrows state and window, which must outlive the run. ownState_ stays empty, and Start uses that
// to tell the two cases apart.
Run::Run(SimulationState& state, RunWindowTies& window, RunOptions options)
    : state_(&state), window_(&window), search_(std::make_unique<PairSearch>()),
      counting_(options.Counting), reversible_(options.Reversible), log_(options.LogCapacity) {}

Run::~Run() = default;

void Run::StartCount() {
    cycles_ = 0;
    log_.Clear();
    ForgetPositions();
}

namespace {

// Room for the snapshot at the reversal, ReversalCapacity before it and as many after it, so a
// mirror is still in the ring when its row is due.
constexpr std::int64_t PastCapacity = 2 * std::int64_t{ReversalCapacity} + 1;

}  // namespace

// A reversible run takes snapshot 0 at once, so that a reversal can be followed back to the
// starting positions.
void Run::ForgetPositions() {
    kept_ = 0;
    reversedAt_ = -1;
    if (reversible_)
        Snapshot();
}

std::size_t Run::Snapshot() {
    const SimulationState& s = *state_;
    const int n = ParticlesInUse(s.ParticleCount);
    if (pastX_.empty()) {
        pastX_.resize(PastCapacity);
        pastY_.resize(PastCapacity);
    }
    // kept_ counts every snapshot since the last reset, not those still held; its remainder gives
    // the slot, so the oldest is overwritten.
    const auto slot = static_cast<std::size_t>(kept_ % PastCapacity);
    const double L = s.BoxLength;
    for (int i = 1; i <= n; ++i) {
        // Adds back the box crossings, so a particle that leaves one side and enters the other
        // does not seem to jump. With L = 30, x = 1 and image 1, the stored value is 31.
        pastX_[slot][i] = s.PosX[i] + s.Structure.ImageX[i] * L;
        pastY_[slot][i] = s.PosY[i] + s.Structure.ImageY[i] * L;
    }
    ++kept_;
    return slot;
}

// Called after a measured cycle. It stores the new positions and, after a reversal, records how
// far they are from the mirrored ones.
void Run::KeepPositions(const CommandOutcome& outcome) {
    if (outcome.RunSetUp) {  // new positions, and their images counted from zero
        ForgetPositions();
        return;
    }
    if (!reversible_)
        return;
    SimulationState& s = *state_;
    const int n = ParticlesInUse(s.ParticleCount);
    const std::size_t slot = Snapshot();
    if (reversedAt_ < 0 || n < 1)
        return;
    // k cycles after the reversal, the mirror is k snapshots before it.
    const std::int64_t k = kept_ - 1 - reversedAt_;
    // With the reversal at snapshot 10 and the newest being 13, k = 3 and the mirror is snapshot
    // 7.
    const std::int64_t mirror = reversedAt_ - k;
    LabState& lab = s.Lab;
    // No row when no cycle has passed since the reversal, when the table is full, when the mirror
    // would precede the first snapshot, or when its slot has been reused.
    if (k < 1 || k > ReversalCapacity || mirror < 0 || mirror <= kept_ - 1 - PastCapacity)
        return;
    const ParticleArray& mx = pastX_[static_cast<std::size_t>(mirror % PastCapacity)];
    const ParticleArray& my = pastY_[static_cast<std::size_t>(mirror % PastCapacity)];
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double dx = pastX_[slot][i] - mx[i];
        const double dy = pastY_[slot][i] - my[i];
        sum += dx * dx + dy * dy;
    }
    // Root mean square displacement over the particles; row k - 1 belongs to k cycles after the
    // reversal.
    lab.ReversalDistance[static_cast<std::size_t>(k - 1)] = std::sqrt(sum / n);
    lab.ReversalRows = static_cast<std::int32_t>(k);
}

// The state stores this cycle in 32 bits, so a longer count stays at the largest value instead of
// wrapping.
std::int32_t Run::InterventionCycle() const {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(cycles_, 0, std::numeric_limits<std::int32_t>::max()));
}

void Run::Reverse() {
    if (!reversible_)
        throw std::logic_error("this run keeps no past positions: it cannot be reversed");
    SimulationState& s = *state_;
    // The qualifier is needed: inside the class the plain name finds the member, which would call
    // Reverse again for -1.
    md2d::ScaleVelocities(s, -1.0, InterventionCycle());
    s.Lab.ReversalRows = 0;
    if (kept_ == 0)  // a run that was never set up: its positions as they are
        Snapshot();
    // The newest snapshot becomes the turning point. Unlike another factor, -1 restarts neither
    // the statistics nor the snapshots, since the earlier ones are the mirrors.
    reversedAt_ = kept_ - 1;
}

void Run::ScaleVelocities(double factor) {
    if (factor == -1.0) {
        Reverse();
        return;
    }
    if (!std::isfinite(factor) || factor == 0.0)
        throw std::invalid_argument("a velocity factor is a finite number other than 0");
    md2d::ScaleVelocities(*state_, factor, InterventionCycle());
    RestartRunStatistics(*state_);  // the images start again too: so do the kept positions
    ForgetPositions();
}

void Run::Initialize(CommandOutcome& outcome) {
    try {
        md2d::Initialize(*state_, *window_, outcome);
    } catch (...) {
        // A fault before the set-up leaves the old count and log as they were.
        if (outcome.RunSetUp)  // the accumulators were cleared before the fault
            StartCount();
        throw;
    }
    StartCount();
}

void Run::Initialize(const RunInputs& inputs, StartKind start) {
    SetStart(start);
    Initialize(inputs);
}

void Run::SetStart(StartKind start) { state_->Lab.Start = static_cast<std::int32_t>(start); }

// Writes the texts into the run's own window before trying them, so they remain there if the
// set-up throws; Start avoids that.
void Run::Initialize(const RunInputs& inputs) {
    for (const auto& [input, name] : InputNames)
        window_->SetInputText(input, InputTextOf(inputs, input));
    CommandOutcome outcome;
    Initialize(outcome);
}

// If the trial throws, this run's state, window, count and log are untouched.
void Run::Start(const RunInputs& inputs, StartKind start) {
    // Tried on a state and a window of its own, which read the texts as this run's would.
    auto next = std::make_unique<SimulationState>();
    next->Physics.WarmupOverride = warmup_;
    next->Lab.Start = static_cast<std::int32_t>(start);
    HeadlessWindow trial;
    trial.SetDecimalSeparator(window_->DecimalSeparator());
    trial.SetInputs(inputs);
    md2d::Initialize(*next, trial);

    // Set up: the run takes the state, its window the texts and the picture that INITIALIZE
    // gave the trial (drawing the same positions again cannot fail).
    if (ownState_) {
        ownState_ = std::move(next);
        // The old state has just been freed, so state_ must follow. A borrowed state is instead
        // overwritten in place, because its owner holds the address.
        state_ = ownState_.get();
    } else {
        *state_ = *next;
    }
    for (const auto& [input, name] : InputNames)
        window_->SetInputText(input, InputTextOf(inputs, input));
    window_->EnableRun();
    DrawParticles(*state_, *window_);
    StartCount();
}

void Run::Open(const LoadedRun& run) {
    *state_ = run.State;
    // A warm-up set on this run outranks the one in the file; -1 keeps the file's.
    if (warmup_ >= 0)
        state_->Physics.WarmupOverride = warmup_;
    window_->ShowTexts(run.Texts);
    if (state_->ParticleCount > 0)
        window_->EnableRun();
    // Cleared first, or the loaded points would be appended to the previous run's chart.
    window_->ClearEnergyChart();
    for (const auto& [x, y] : run.EnergyChart)
        window_->AddEnergyPoint(x, y);
    StartCount();
}

// Returns the error text, or nothing on success. The text is parsed completely before the run is
// changed, so a failed load leaves it as it was.
std::optional<std::string> Run::Open(std::string_view text, std::string_view fileName) {
    const RunFileLoad load = ParseRunFile(text, fileName);
    if (!load)
        return load.Error;
    Open(*load.Run);
    return std::nullopt;
}

std::optional<std::string> Run::OpenFile(const std::filesystem::path& path) {
    const RunFileLoad load = LoadRunFile(path);
    if (!load)
        return load.Error;
    Open(*load.Run);
    return std::nullopt;
}

void Run::Draw() { DrawParticles(*state_, *window_); }

// SinceStart counts measured cycles only and carries on through a set-up within a cycle. The other
// mode counts every call and starts again after a set-up.
std::int64_t Run::Count(const CommandOutcome& outcome) {
    if (counting_ == CycleCount::SinceStart) {
        if (outcome.Measured) {
            ++cycles_;
            log_.Add(cycles_, *outcome.Measured);
        }
        return cycles_;
    }
    // Copied because StartCount zeroes cycles_: if cycle 500 sets up a run, it returns 500 and the
    // next returns 1.
    const std::int64_t cycle = ++cycles_;
    if (outcome.Measured)
        log_.Add(cycle, *outcome.Measured);
    if (outcome.RunSetUp)
        StartCount();
    return cycle;
}

std::int64_t Run::StepCycle(CommandOutcome& outcome) {
    try {
        md2d::StepCycle(*state_, *search_, *window_, outcome);
    } catch (...) {
        // A fault may come after the measurement, which is still counted and logged before the
        // exception goes on.
        Count(outcome);
        throw;
    }
    if (outcome.Measured)
        KeepPositions(outcome);
    return Count(outcome);
}

// Returns the cycles done, including the one at which the callback asked to stop: Step(10) stopped
// at its third returns 3. An n of 0 or less does nothing.
std::int64_t Run::Step(std::int64_t n, const CycleCallback& onCycle) {
    std::int64_t done = 0;
    while (done < n) {
        CommandOutcome outcome;
        const std::int64_t cycle = StepCycle(outcome);
        ++done;
        if (onCycle && !onCycle(cycle, *outcome.Measured))
            break;
    }
    return done;
}

bool Run::Sweep() const { return state_->SweepActive; }

void Run::SetSweep(bool on) { state_->SweepActive = on; }

int Run::Warmup() const { return state_->Physics.WarmupOverride; }

// Any negative value becomes -1, meaning no override. warmup_ is kept apart from the state so that
// it survives Start and Open, which replace the state.
void Run::SetWarmup(int cycles) {
    warmup_ = cycles < 0 ? -1 : cycles;
    state_->Physics.WarmupOverride = warmup_;
}

std::string Run::InputText(Input input) const { return window_->InputText(input); }

std::string Run::OutputText(Output output) const { return window_->OutputText(output); }

RunTexts Run::Texts() const { return TextsOf(*window_); }

std::vector<EnergyChartPoint> Run::EnergyChart() const { return window_->EnergyChartPoints(); }

// Per-cycle tables reach back only as far as the log's capacity; the others are computed from the
// state as it is now.
std::vector<std::vector<TableField>> Run::Rows(Table table) const {
    if (!InfoOf(table).PerCycle)
        return FinalRows(table, *state_);
    std::vector<std::vector<TableField>> rows;
    rows.reserve(log_.Size());
    for (std::size_t i = 0; i < log_.Size(); ++i)
        rows.push_back(CycleRowFields(table, log_.At(i).Cycle, log_.At(i).Measured));
    return rows;
}

std::optional<std::vector<TableField>> Run::LastRow(Table table) const {
    if (!InfoOf(table).PerCycle || log_.Empty())
        return std::nullopt;
    return CycleRowFields(table, log_.Last().Cycle, log_.Last().Measured);
}

// Takes its rows from the same sources as Rows. The header is written even when there are none.
std::string Run::TableText(Table table) const {
    std::string text;
    CsvWriter csv(text);
    WriteHeader(csv, table);
    if (InfoOf(table).PerCycle) {
        for (std::size_t i = 0; i < log_.Size(); ++i)
            WriteCycleRow(csv, table, log_.At(i).Cycle, log_.At(i).Measured);
    } else {
        WriteFinalRows(csv, table, *state_);
    }
    return text;
}

// Gathers the state, the window's texts and the chart points, the same three parts that Open puts
// back.
std::string Run::RunFileText() const { return md2d::RunFileText(*state_, Texts(), EnergyChart()); }

std::optional<std::string> Run::Save(const std::filesystem::path& path) const {
    return SaveRunFile(path, *state_, Texts(), EnergyChart());
}

}  // namespace md2d
