// The "Total Energy" chart and the P-T diagram: what they plot, in which order, over which
// ranges, and when.
#include "ScatterChart.h"
#include "WindowsFixture.h"

#include <QScatterSeries>
#include <QSignalSpy>
#include <QTest>
#include <QValueAxis>

#include <algorithm>

namespace md2d::ui::test {
namespace {

// Equal neighbours count as ascending, because is_sorted fails only where a later x is smaller.
// The many empty slots at x = 0 therefore pass.
bool AscendingInX(const QList<QPointF>& points) {
    return std::is_sorted(points.begin(), points.end(),
                          [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
}

using Charts = WindowsTest;

TEST_F(Charts, EnergyChartIsRefilledInOneGoEvery26thCycle) {
    // Opening the read-me is what makes INITIALIZE available, so it has to come before the set-up.
    ui1.INTRODUCTION1->trigger();
    Initialize("10");
    // The two spies tell a single bulk replacement, which emits pointsReplaced once, from 300
    // separate appends, which would emit pointAdded each time.
    QSignalSpy replaced(ui1.Series1, &QXYSeries::pointsReplaced);
    QSignalSpy added(ui1.Series1, &QXYSeries::pointAdded);

    for (int cycle = 1; cycle <= 25; ++cycle)
        form1.Timer1Timer();
    EXPECT_EQ(ui1.Series1->count(), 0);

    form1.Timer1Timer();  // the 26th
    const QList<QPointF> points = ui1.Series1->points();
    ASSERT_EQ(points.size(), 300);
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_EQ(added.count(), 0);
    // The history is counted from 1 and the point list from 0, so slot i is compared with point i
    // - 1, and its x is the slot number itself.
    for (int i = 1; i <= 300; ++i) {
        EXPECT_EQ(points[i - 1].x(), i);
        EXPECT_EQ(points[i - 1].y(), state->EnergyHistory[i]);
    }
    // Fixed vertical range; the horizontal one holds 1..300 with room for the end markers.
    QValueAxis* x = ui1.Chart1->HorizontalAxis();
    EXPECT_EQ(ui1.Chart1->VerticalAxis()->min(), 0.0);
    EXPECT_EQ(ui1.Chart1->VerticalAxis()->max(), 100.0);
    EXPECT_LT(x->min(), 1.0);
    EXPECT_GT(x->max(), 300.0);
    // The slots span 299, so a width below 320 leaves less than 21 for both margins together.
    EXPECT_LT(x->max() - x->min(), 320.0);

    // These are cycles 27 to 52, so exactly one more refill falls due.
    for (int cycle = 1; cycle <= 26; ++cycle)
        form1.Timer1Timer();
    EXPECT_EQ(replaced.count(), 2) << "the next refill comes in the 52nd cycle";
}

TEST_F(Charts, PtTickPlotsAll300SlotsInAscendingTemperature) {
    // Three records; the other 297 slots are empty and plot at the origin.
    state->PTTemperature[1] = 2.0, state->PTPressure[1] = 0.5;
    // The records go in with temperatures 2, 1, 3, so plotting them in slot order would fail the
    // ascending check.
    state->PTTemperature[2] = 1.0, state->PTPressure[2] = 0.25;
    state->PTTemperature[3] = 3.0, state->PTPressure[3] = -0.1;
    QSignalSpy replaced(ui2.Series1, &QXYSeries::pointsReplaced);
    form1.Button6Click();  // shown, the chart is laid out
    QCoreApplication::processEvents();

    form2.Timer1Timer();

    const QList<QPointF> points = ui2.Series1->points();
    ASSERT_EQ(points.size(), 300);
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_TRUE(AscendingInX(points));
    EXPECT_EQ(std::count(points.begin(), points.end(), QPointF(0, 0)), 297);
    // After sorting, the 297 origin points come first, then temperatures 1, 2 and 3; the last two
    // positions therefore hold the records from slots 3 and 1.
    EXPECT_EQ(points.back(), QPointF(3.0, -0.1));
    EXPECT_EQ(points[points.size() - 2], QPointF(2.0, 0.5));

    // Automatic ranges hold every point, the origin included, with room at the ends.
    QValueAxis* t = ui2.Chart1->HorizontalAxis();
    QValueAxis* p = ui2.Chart1->VerticalAxis();
    EXPECT_LT(t->min(), 0.0);
    EXPECT_GT(t->max(), 3.0);
    EXPECT_LT(p->min(), -0.1);
    EXPECT_GT(p->max(), 0.5);
    EXPECT_FALSE(t->labelsVisible());
    EXPECT_TRUE(p->labelsVisible());

    // The next tick starts again from the record; nothing accumulates.
    state->PTTemperature[4] = 4.0;
    // Slot 4 has a temperature but its pressure is still 0, so it takes one of the empty slots'
    // places and becomes the last point, at (4, 0).
    form2.Timer1Timer();
    EXPECT_EQ(ui2.Series1->count(), 300);
    EXPECT_EQ(ui2.Series1->points().back(), QPointF(4.0, 0.0));
}

// With all points equal the data has no width, yet the axis must still open up on both sides of 0.
TEST_F(Charts, PtTickBeforeAnyRecordPlots300PointsAtTheOrigin) {
    form1.Button6Click();
    QCoreApplication::processEvents();
    form2.Timer1Timer();
    const QList<QPointF> points = ui2.Series1->points();
    EXPECT_EQ(points.size(), 300);
    EXPECT_EQ(std::count(points.begin(), points.end(), QPointF(0, 0)), 300);
    EXPECT_LT(ui2.Chart1->HorizontalAxis()->min(), 0.0);
    EXPECT_GT(ui2.Chart1->HorizontalAxis()->max(), 0.0);
}

TEST_F(Charts, StartEnablesTheReplotTimerOnceWithoutRestartingIt) {
    EXPECT_FALSE(ui2.Timer1->isActive());
    QTest::mouseClick(ui2.Button2, Qt::LeftButton);  // START
    ASSERT_TRUE(ui2.Timer1->isActive());
    EXPECT_EQ(ui2.Timer1->interval(), 20000);
    // Restarting a QTimer gives it a new id, so an unchanged id shows that the current period was
    // left running.
    const int period = ui2.Timer1->timerId();

    form2.Button2Click();
    EXPECT_EQ(ui2.Timer1->timerId(), period) << "a second START restarted the period";

    form2.Button1Click();  // EXIT hides the window; the timer goes on
    EXPECT_FALSE(form2.isVisible());
    EXPECT_TRUE(ui2.Timer1->isActive());
    EXPECT_EQ(ui2.Series1->count(), 0) << "nothing is plotted before the first tick";
}

struct RangeCase {
    const char* name;
    // The data's ends and the length of the axis in pixels; zero pixels stands for a chart that
    // has not been laid out.
    double low, high, axisPixels;
    double expectedLow, expectedHigh;
};

class PaddedRangeOf : public testing::TestWithParam<RangeCase> {};

// The data has to fit between the margins, so one pixel is worth (high - low) / (axisPixels - 8).
// For 1 to 300 on 307 pixels that is 299 / 299 = 1, giving -3 to 304. A single value 5 is first
// widened to 4 to 6; on 108 pixels a pixel is then 0.02, giving 3.92 to 6.08. Without pixels, or
// where the span overflows a double as 2e308 does, the range comes back unchanged.
TEST_P(PaddedRangeOf, LeavesFourPixelsAtEachEnd) {
    const RangeCase c = GetParam();
    const auto [low, high] = PaddedRange(c.low, c.high, c.axisPixels, 4.0);
    EXPECT_DOUBLE_EQ(low, c.expectedLow);
    EXPECT_DOUBLE_EQ(high, c.expectedHigh);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, PaddedRangeOf,
    testing::Values(RangeCase{"OneUnitAPixel", 0.0, 100.0, 108.0, -4.0, 104.0},
                    RangeCase{"EnergySlots", 1.0, 300.0, 307.0, -3.0, 304.0},
                    RangeCase{"SingleValue", 5.0, 5.0, 108.0, 3.92, 6.08},  // 5 +- 1, padded
                    RangeCase{"NotLaidOut", 0.0, 1.0, 0.0, 0.0, 1.0},
                    RangeCase{"NoRoomToWiden", -1e308, 1e308, 200.0, -1e308, 1e308}),
    [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

// The first three spans are cut into 5, 3.4 and 3 intervals. A span of zero has no power of ten to
// start from and gets an interval of 1.
TEST(NiceTickInterval, IsOneTwoOrFiveTimesAPowerOfTen) {
    EXPECT_DOUBLE_EQ(NiceTickInterval(100.0), 20.0);
    EXPECT_DOUBLE_EQ(NiceTickInterval(0.034), 0.01);
    EXPECT_DOUBLE_EQ(NiceTickInterval(3.0), 1.0);
    EXPECT_DOUBLE_EQ(NiceTickInterval(0.0), 1.0);
}

}  // namespace
}  // namespace md2d::ui::test
