/*
 * Keeps one status line on a terminal up to date and erases it again. Update limits how often it
 * draws, builds the text through Line and sends it to the sink in one piece, while Finish
 * overwrites it with blanks. Both rely on the drawn width: zero means nothing is on the line, so
 * Finish does nothing and the next Update need not wait out the interval.
 */
#include "Progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include <unistd.h>

namespace md2d::batch {

namespace {

// The bar's steps, done and to do.
constexpr char Done[] = "####################";
constexpr char ToDo[] = "....................";
constexpr int BarWidth = sizeof Done - 1;
// Line cuts both strings by the same width, so their lengths must match.
static_assert(sizeof ToDo == sizeof Done);

// Whole seconds, rounded up, as m:ss or h:mm:ss (at most some 30,000 years).
std::string Duration(double seconds) {
    // Clamping comes before the cast so that a huge or infinite estimate still fits; 59.2 becomes
    // 60 and prints as 1:00.
    const long long s = static_cast<long long>(std::ceil(std::clamp(seconds, 0.0, 1e12)));
    char text[48];
    if (s < 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

}  // namespace

Progress::Progress(long long totalCycles, bool shown, Sink sink, Now now)
    : total_(totalCycles), shown_(shown && totalCycles > 0), sink_(std::move(sink)),
      now_(std::move(now)) {
    if (!sink_)
        sink_ = [](std::string_view bytes) {
            std::fwrite(bytes.data(), 1, bytes.size(), stderr);
            std::fflush(stderr);
        };
    if (!now_)
        now_ = [] { return Clock::now(); };
    // Read only after the default clock is in place, since calling an empty std::function throws.
    start_ = now_();
    lastDrawn_ = start_;
}

Progress::~Progress() { Finish(); }

void Progress::Update(long long cyclesDone) {
    if (!shown_)
        return;
    const Clock::time_point t = now_();
    if (t - start_ < Delay || (drawnWidth_ > 0 && t - lastDrawn_ < Interval))
        return;
    lastDrawn_ = t;
    const std::string line =
        Line(cyclesDone, total_, std::chrono::duration<double>(t - start_).count());
    std::string bytes(1, '\r');
    bytes += line;
    // Blank what a longer earlier line left behind.
    if (line.size() < drawnWidth_)
        bytes.append(drawnWidth_ - line.size(), ' ');
    // Keeps the widest line since the last Finish, so its blanks cover every column used.
    drawnWidth_ = std::max(drawnWidth_, line.size());
    sink_(bytes);
}

void Progress::Finish() {
    if (drawnWidth_ == 0)
        return;
    std::string bytes(1, '\r');
    bytes.append(drawnWidth_, ' ');
    bytes += '\r';
    sink_(bytes);
    drawnWidth_ = 0;
}

bool Progress::ShouldShow(bool quiet, bool rowsEveryCycle) {
    if (quiet || isatty(STDERR_FILENO) == 0)
        return false;
    return !(rowsEveryCycle && isatty(STDOUT_FILENO) != 0);
}

std::string Progress::Line(long long cyclesDone, long long totalCycles, double seconds) {
    const long long done = std::clamp(cyclesDone, 0LL, std::max(totalCycles, 0LL));
    // Whole steps of the bar, rounded down, so that it is full only when the run is done.
    int filled = BarWidth;
    // Here done * BarWidth could overflow, so the ratio is taken in floating point.
    if (totalCycles > std::numeric_limits<long long>::max() / BarWidth)
        filled = static_cast<int>(static_cast<double>(done) / static_cast<double>(totalCycles) *
                                  BarWidth);
    else if (totalCycles > 0)
        filled = static_cast<int>(done * BarWidth / totalCycles);
    filled = std::clamp(filled, 0, BarWidth);
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    // With 250 of 1000 cycles done in 5 s, the rate is 50 and the 750 left give 0:15.
    const std::string left =
        rate > 0 ? Duration(static_cast<double>(totalCycles - done) / rate) : "-:--";
    char text[160];
    std::snprintf(text, sizeof text, "[%.*s%.*s] %lld/%lld cycles  %.0f cycles/s  %s left", filled,
                  Done, BarWidth - filled, ToDo, done, totalCycles, rate, left.c_str());
    return text;
}

}  // namespace md2d::batch
