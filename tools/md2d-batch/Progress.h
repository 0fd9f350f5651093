// A one-line progress bar for long md2d-batch runs, on stderr: cycles done of all, cycles per
// second and the time left, redrawn in place with a carriage return.
//
// It appears only once a run has taken a second, so short runs print nothing, and only on a
// terminal. Finish() blanks the line again, so that whatever is written next (a table, a fault
// message) starts on a clean line.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace md2d::batch {

class Progress {
public:
    using Clock = std::chrono::steady_clock;
    using Sink = std::function<void(std::string_view)>;
    using Now = std::function<Clock::time_point()>;

    // Shows nothing unless `shown`; `sink` receives the bytes for the terminal (stderr by
    // default) and `now` tells the time (the steady clock by default).
    Progress(long long totalCycles, bool shown, Sink sink = {}, Now now = {});
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // After each cycle, with the number of cycles done so far.
    void Update(long long cyclesDone);
    // Blanks the line if one was drawn. Later updates draw again.
    void Finish();

    // Whether the bar belongs on stderr: not after --quiet, only when stderr is a terminal,
    // and not when the rows of a per-cycle table scroll past on the same terminal.
    static bool ShouldShow(bool quiet, bool rowsEveryCycle);

    // The text of the bar after `cyclesDone` of `totalCycles` cycles in `seconds`.
    static std::string Line(long long cyclesDone, long long totalCycles, double seconds);

    static constexpr std::chrono::milliseconds Delay{1000};    // before the first drawing
    static constexpr std::chrono::milliseconds Interval{100};  // between two drawings

private:
    long long total_;
    bool shown_;
    Sink sink_;
    Now now_;
    Clock::time_point start_;
    Clock::time_point lastDrawn_;
    std::size_t drawnWidth_ = 0;  // characters on the line now, 0 when blank
};

}  // namespace md2d::batch
