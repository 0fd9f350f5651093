// One run as every front end holds it: the simulation state, the pair search kept beside it,
// the main window's door (a headless window of its own, or the windows' main window) and a log
// of the latest cycles' measurements, with the commands that set it up, open it, step it and
// read its tables and texts. md2d-batch, the Python module, the web module and the windows'
// session all run through it, so that they set up, count cycles, apply the warm-up and write
// tables by one set of rules.
//
// Faults (Faults.h) come out of the commands as CommandFault, after the run has taken what
// the command did up to them: the log keeps the cycles before a fault, the count moves on as
// its rule says.
#pragma once

#include "MainWindowTies.h"
#include "RunFile.h"
#include "RunTexts.h"
#include "Simulation.h"
#include "SimulationState.h"
#include "Tables.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace md2d {

class HeadlessWindow;
struct PairSearch;

// The measurements of the latest cycles, in a ring of fixed capacity: once full, each new
// measurement takes the place of the oldest. A capacity of 0 keeps none.
class CycleLog {
public:
    struct Entry {
        std::int64_t Cycle;  // in the run's count (CycleCount)
        Measurement Measured;
    };

    explicit CycleLog(std::size_t capacity);

    void Add(std::int64_t cycle, const Measurement& measured);
    void Clear();

    std::size_t Size() const { return entries_.size(); }
    std::size_t Capacity() const { return capacity_; }
    bool Empty() const { return entries_.empty(); }
    // The i-th entry kept, oldest first; i from 0 to Size() - 1 (beyond: std::out_of_range).
    const Entry& At(std::size_t i) const;
    const Entry& Last() const { return At(Size() - 1); }

private:
    std::size_t capacity_;
    std::vector<Entry> entries_;  // grows to capacity_, then wraps
    std::size_t oldest_ = 0;
};

// How a run counts its cycles, the numbers its log's rows carry.
enum class CycleCount {
    // The cycles completed since the run was started, set up or opened, 1, 2, ... on through
    // the sweep's set-ups: md2d-batch's cycle column, the Python and web modules' count. A
    // cycle that a fault ended is not counted: the next one takes its number.
    SinceStart,
    // The cycles stepped since the last set-up (INITIALIZE, the sweep's, an opened run), one
    // that a fault ended among them: the windows' count. Every set-up empties the log.
    SinceSetUp,
};

// The latest cycles a run keeps for its per-cycle tables: 200,000 cycles of about 100 bytes,
// some 20 MB, so that a run left going all day keeps its memory. A shorter run keeps them all.
inline constexpr std::size_t DefaultCycleLogCapacity = 200000;

struct RunOptions {
    std::size_t LogCapacity = DefaultCycleLogCapacity;  // cycles; 0: no log
    CycleCount Counting = CycleCount::SinceStart;
    // Whether the run can be reversed: it then keeps the positions of the latest cycles that
    // the reversal table measures from (a copy of every position each cycle, 8 MB in all). A
    // run told it will not be (md2d-batch without a reversal) keeps none.
    bool Reversible = true;
};

class Run {
public:
    // Called after each completed cycle with its number and measurement; returns whether to
    // go on (false: stop after this cycle, e.g. for Ctrl-C or a time slice's end).
    using CycleCallback = std::function<bool(std::int64_t cycle, const Measurement& measured)>;

    // A run of its own: a state fresh as at program start, its pair search and a headless
    // window with the main window's start texts.
    explicit Run(RunOptions options = {});
    // A run on a state and a window that the caller keeps (the windows: the program's one
    // state and the main window); both must outlive the run.
    Run(SimulationState& state, RunWindowTies& window, RunOptions options = {});
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // ---- Set-up and opening ------------------------------------------------------------------

    // INITIALIZE in place with the window's four texts, as the window's button does: each
    // value is stored as soon as it is had, so a fault leaves stored what was stored before it
    // (thrown, after the run has counted the set-up if it began, told in `outcome`).
    void Initialize(CommandOutcome& outcome);
    // The same with the four texts given first.
    void Initialize(const RunInputs& inputs);

    // INITIALIZE with the texts given and that start for this and the next set-ups.
    void Initialize(const RunInputs& inputs, StartKind start);

    // A new run from the four texts, all or nothing: a state fresh as at program start, with
    // this run's warm-up setting, is set up and replaces this run's only when the set-up
    // succeeds. A fault is thrown with the run as it was.
    void Start(const RunInputs& inputs, StartKind start = StartKind::Random);

    // Replaces the run with a saved one: its state (the warm-up setting replacing the file's
    // when one is set), its eight texts and its energy chart. The log starts empty.
    void Open(const LoadedRun& run);
    // A run file's text, or a file, opened all or nothing: the loader's message (which names
    // `fileName` or the file), with the run as it was, or none when the run was opened.
    std::optional<std::string> Open(std::string_view text, std::string_view fileName);
    std::optional<std::string> OpenFile(const std::filesystem::path& path);

    // Draws the particles in the window again (DrawParticles): a position without a pixel is a
    // fault, e.g. in an opened run.
    void Draw();

    // ---- Stepping -----------------------------------------------------------------------------

    // One step cycle; returns its number in the run's count (before a sweep's set-up that the
    // cycle ended with starts the count again). `outcome` tells what the cycle did, also when
    // a fault ended it.
    std::int64_t StepCycle(CommandOutcome& outcome);
    // Up to n step cycles, `onCycle` (if any) told after each; returns the cycles completed.
    // A fault ends them at its cycle: the cycles before it stay counted and logged.
    std::int64_t Step(std::int64_t n, const CycleCallback& onCycle = {});

    // The cycles counted (CycleCount).
    std::int64_t CyclesRun() const { return cycles_; }

    // ---- Between cycles -------------------------------------------------------------------------

    // Time reversal: every velocity negated now, at the end of a cycle, recorded as an
    // intervention (factor -1). The averages go on; from here the run measures each cycle k
    // how far the positions are from those k cycles before the reversal (the `reversal` table),
    // from the positions of the latest 2 ReversalCapacity + 1 cycles it keeps. A run that is
    // not Reversible (RunOptions) throws std::logic_error, unchanged.
    void Reverse();
    // Heat (1.1) or cool (0.9): every velocity times `factor` (finite, not 0) now, recorded as
    // an intervention; the averages, the structure's curves and the warm-up start again, as
    // the temperature is another one. A factor of -1 is Reverse().
    void ScaleVelocities(double factor);

    // The start of the next set-ups (INITIALIZE, the sweep's).
    StartKind Start() const { return StartOf(*state_); }
    void SetStart(StartKind start);
    const CycleLog& Log() const { return log_; }

    // ---- Settings -----------------------------------------------------------------------------

    bool Sweep() const;
    void SetSweep(bool on);

    // Cycles left out of the averages after each set-up; -1: from the run's temperature,
    // max(20, ceil(1.1 / (dt sqrt T))). Setting it (a negative value: -1) changes the run's
    // state at once; a start takes it, and an opened run takes it in place of its own when it
    // is 0 or more. Read: the state's, as the run uses it.
    int Warmup() const;
    void SetWarmup(int cycles);

    // ---- What the run holds -------------------------------------------------------------------

    const SimulationState& State() const { return *state_; }

    std::string InputText(Input input) const;
    std::string OutputText(Output output) const;
    RunTexts Texts() const;  // the eight texts and the separator
    std::vector<EnergyChartPoint> EnergyChart() const;

    // A table's rows, as WriteCycleRow and WriteFinalRows write them: a per-cycle table's from
    // the log, with the cycles' numbers; the others' from the state.
    std::vector<std::vector<TableField>> Rows(Table table) const;
    // The last logged cycle's row of a per-cycle table; none before a cycle or for another
    // table.
    std::optional<std::vector<TableField>> LastRow(Table table) const;
    // A table's CSV text: the header, then the rows.
    std::string TableText(Table table) const;

    // The run file's text, and the run file written atomically (the message of a failure).
    std::string RunFileText() const;
    std::optional<std::string> Save(const std::filesystem::path& path) const;

private:
    // What a set-up or an opened run does to the count and the log.
    void StartCount();
    // What a cycle did, for the count and the log; returns the cycle's number.
    std::int64_t Count(const CommandOutcome& outcome);
    // The positions of the cycle just ended into the ring of past positions, and after a
    // reversal its distance from the mirror time; a set-up empties the ring.
    void KeepPositions(const CommandOutcome& outcome);
    void ForgetPositions();  // and keeps the present ones, a set-up's
    std::size_t Snapshot();  // the present positions into the ring: their slot
    std::int32_t InterventionCycle() const;

    std::unique_ptr<SimulationState> ownState_;  // none when the caller keeps the state
    std::unique_ptr<HeadlessWindow> ownWindow_;  // none when the caller keeps the window
    SimulationState* state_;
    RunWindowTies* window_;
    // What the fast passes keep between steps, beside the state (about 1.2 MB).
    std::unique_ptr<PairSearch> search_;
    CycleCount counting_;
    bool reversible_;
    CycleLog log_;
    std::int64_t cycles_ = 0;
    int warmup_ = -1;  // the setting; -1: none
    // Unwrapped positions of the set-up and the latest cycles, a ring (allocated at the first
    // set-up of a reversible run, 8 MB);
    // `kept_` counts every snapshot taken since the last set-up, the newest at kept_ - 1.
    std::vector<ParticleArray> pastX_, pastY_;
    std::int64_t kept_ = 0;
    std::int64_t reversedAt_ = -1;  // the snapshot the latest reversal followed; -1: none
};

}  // namespace md2d
