// md2d-batch's progress bar, driven by a made-up clock: when it appears, how often it is
// redrawn, that it leaves a blank line behind, and the text it shows.
#include "Progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace md2d::batch {
namespace {

using namespace std::chrono_literals;

// Tests make a bar, move `now` by hand, call Update and look at what was written. The bar's two
// callbacks work on this fixture's members, so time stands still between steps and writes are kept
// in order, one entry each. The text alone is checked without a bar, by passing counts and elapsed
// seconds to the static Line.
struct ProgressFixture : ::testing::Test {
    Progress::Clock::time_point now{};
    std::vector<std::string> writes;

    // Both callbacks capture the fixture, so the bar must not outlive it. The bytes arrive as a
    // view and are stored as a string.
    Progress Make(long long total, bool shown = true) {
        return Progress(
            total, shown, [this](std::string_view bytes) { writes.emplace_back(bytes); },
            [this] { return now; });
    }
};

TEST_F(ProgressFixture, AppearsAfterASecondAndRedrawsAtMostTenTimesASecond) {
    Progress progress = Make(1000);
    now += 999ms;
    progress.Update(100);
    EXPECT_TRUE(writes.empty());

    now += 1ms;
    progress.Update(101);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].front(), '\r');
    EXPECT_EQ(writes[0].substr(1), Progress::Line(101, 1000, 1.0));

    // The interval runs from the last draw at 1000 ms: 1099 ms is too early, 1100 ms draws again.
    now += 99ms;
    progress.Update(110);
    EXPECT_EQ(writes.size(), 1u);
    now += 1ms;
    progress.Update(111);
    EXPECT_EQ(writes.size(), 2u);
}

TEST_F(ProgressFixture, FinishBlanksTheWidestLineDrawnAndReturnsToTheLineStart) {
    Progress progress = Make(100000);
    now += 1s;
    progress.Update(99999);  // 99999/100000 cycles  99999 cycles/s  0:01 left
    const std::size_t wide = Progress::Line(99999, 100000, 1.0).size();
    now += 999s;
    progress.Update(100000);  // 100 cycles/s: a shorter line, padded over the longer one
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].size(), 1 + wide);
    EXPECT_EQ(writes[1].back(), ' ');

    progress.Finish();
    ASSERT_EQ(writes.size(), 3u);
    // Return, `wide` spaces, return: the first goes back over the drawn line, the last leaves the
    // cursor at its start.
    std::string blank(wide + 2, ' ');
    blank.front() = blank.back() = '\r';
    EXPECT_EQ(writes[2], blank);
    progress.Finish();  // nothing left to blank
    EXPECT_EQ(writes.size(), 3u);
}

TEST_F(ProgressFixture, WritesNothingWhenNotShownOrNeverDrawn) {
    {
        // The inner scopes end each bar before the final check, which so covers the destructors
        // too.
        Progress hidden = Make(1000, false);
        now += 10s;
        hidden.Update(500);
        hidden.Finish();
    }
    {
        Progress quick = Make(1000);
        now += 500ms;
        quick.Update(1000);
    }
    {
        Progress empty = Make(0);  // no cycles to run
        now += 10s;
        empty.Update(0);
    }
    EXPECT_TRUE(writes.empty());
}

TEST_F(ProgressFixture, GoingOutOfScopeBlanksTheLine) {
    // A fault thrown from the cycle loop unwinds the bar before its message is printed.
    {
        Progress progress = Make(1000);
        now += 2s;
        progress.Update(10);
    }
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].front(), '\r');
    EXPECT_EQ(writes[1].back(), '\r');
    EXPECT_EQ(writes[1].find_first_not_of(" \r"), std::string::npos);
}

TEST(ProgressLine, ShowsCyclesRateAndTimeLeft) {
    struct Case {
        long long done, total;
        double seconds;
        const char* line;
    };
    // The 20 cells round down and the time left rounds up: 999 of 1000 fills 19 cells and leaves
    // 1/999 s, shown as 0:01. At 250 in 2 s the rate is 125, so the other 750 take 6 s. A zero
    // rate gives no time, and a count above the total is cut to it.
    const Case cases[] = {
        {0, 1000, 1.0, "[....................] 0/1000 cycles  0 cycles/s  -:-- left"},
        {250, 1000, 2.0, "[#####...............] 250/1000 cycles  125 cycles/s  0:06 left"},
        {999, 1000, 1.0, "[###################.] 999/1000 cycles  999 cycles/s  0:01 left"},
        {1000, 1000, 3.0, "[####################] 1000/1000 cycles  333 cycles/s  0:00 left"},
        {1, 10000, 1.0, "[....................] 1/10000 cycles  1 cycles/s  2:46:39 left"},
        {3, 10, 0.0, "[######..............] 3/10 cycles  0 cycles/s  -:-- left"},
        {12, 10, 1.0, "[####################] 10/10 cycles  10 cycles/s  0:00 left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Progress::Line(c.done, c.total, c.seconds), c.line);
    }
}

}  // namespace
}  // namespace md2d::batch
