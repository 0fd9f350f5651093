// Block averaging and the least-squares trend against series whose answers are known.
#include "Statistics.h"
#include "Simulation.h"
#include "SimulationState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace md2d {
namespace {

// Standard normal numbers from the program's own generator (Box-Muller), so the series are the
// same on every machine.
class Normal {
public:
    explicit Normal(std::uint32_t seed) { source_.GeneratorSeed = seed; }
    double operator()() {
        const double u = 1.0 - NextUniform(source_);  // (0, 1]
        const double v = NextUniform(source_);
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
    }

private:
    SimulationState source_;
};

TEST(BlockAverage, IndependentNoiseHasTheTextbookError) {
    // n independent values of standard deviation 2: the error of the mean is 2 / sqrt(n).
    const int n = 1 << 14;
    Normal normal(1);
    BlockAverage b;
    for (int k = 0; k < n; ++k)
        b.Add(5.0 + 2.0 * normal());
    EXPECT_EQ(b.Count(), n);
    const double expected = 2.0 / std::sqrt(n);
    EXPECT_NEAR(b.Mean(), 5.0, 4 * expected);
    EXPECT_NEAR(b.StandardError(), expected, 0.15 * expected);
}

TEST(BlockAverage, CorrelatedSeriesErrorIncludesTheCorrelationTime) {
    // AR(1): x_k = phi x_(k-1) + e_k, e of variance s^2. The error of the mean of n values is
    // sqrt(s^2 / (1 - phi)^2 / n) for large n: (1 + phi) / (1 - phi) = 2 tau + 1 times more
    // variance than independent values of the same spread would give.
    for (double phi : {0.5, 0.9, 0.97}) {
        SCOPED_TRACE(phi);
        const int n = 1 << 17;
        Normal normal(7);
        BlockAverage b;
        double x = 0.0;
        for (int k = 0; k < n; ++k) {
            x = phi * x + normal();
            b.Add(x);
        }
        const double expected = 1.0 / (1.0 - phi) / std::sqrt(n);
        EXPECT_NEAR(b.StandardError(), expected, 0.2 * expected);
        // The naive error of the raw values is far too small.
        EXPECT_LT(b.LevelError(0), 0.6 * expected);
    }
}

TEST(BlockAverage, ErrorIsNotAvailableUntilThereAreEnoughBlocks) {
    BlockAverage b;
    EXPECT_TRUE(std::isnan(b.Mean()));
    EXPECT_TRUE(std::isnan(b.StandardError()));
    Normal normal(3);
    for (int k = 0; k < 31; ++k)
        b.Add(normal());
    EXPECT_TRUE(std::isnan(b.StandardError())) << "31 values make 15 blocks of two";
    b.Add(normal());
    EXPECT_FALSE(std::isnan(b.StandardError()));
    // A constant series has no error at all.
    BlockAverage constant;
    for (int k = 0; k < 100; ++k)
        constant.Add(0.25);
    EXPECT_EQ(constant.Mean(), 0.25);
    EXPECT_EQ(constant.StandardError(), 0.0);
}

TEST(BlockAverage, StillGrowingErrorIsNotYetAnEstimate) {
    // A slow ramp looks correlated over the whole series: the error never levels off.
    BlockAverage b;
    for (int k = 0; k < 1000; ++k)
        b.Add(k * 1e-3);
    EXPECT_TRUE(std::isnan(b.StandardError()));
}

TEST(BlockAverage, RestoredLevelsContinueTheSameSeries) {
    Normal normal(11);
    BlockAverage whole;
    BlockAverage first;
    for (int k = 0; k < 777; ++k) {
        const double x = normal();
        whole.Add(x);
        first.Add(x);
    }
    BlockAverage resumed = BlockAverage::FromLevelData(first.LevelData());
    for (int k = 0; k < 555; ++k) {
        const double x = normal();
        whole.Add(x);
        resumed.Add(x);
    }
    EXPECT_EQ(resumed.Mean(), whole.Mean());
    EXPECT_EQ(resumed.StandardError(), whole.StandardError());
}

TEST(LinearTrend, RecoversTheSlopeOfALineWithNoise) {
    Normal normal(5);
    LinearTrend t;
    EXPECT_TRUE(std::isnan(t.Slope()));
    for (int k = 0; k < 2000; ++k) {
        const double time = 1e6 + 0.5 * k;  // a large offset costs no precision
        t.Add(time, -3.0 + 2.5e-4 * time + 1e-3 * normal());
    }
    EXPECT_NEAR(t.Slope(), 2.5e-4, 1e-6);
    LinearTrend same;
    same.Add(1.0, 1.0);
    same.Add(1.0, 2.0);
    EXPECT_TRUE(std::isnan(same.Slope())) << "no spread in time";
}

// The weighted line's value at 0 against the estimator written out for two points: the line
// through (1, y1) and (2, y2) meets x = 0 at 2 y1 - y2, with variance 4 e1^2 + e2^2; three
// points on a line give its intercept; a point without an error leaves the line unweighted
// and without one; one x alone gives none.
TEST(ExtrapolateToZero, WeightedLineThroughIndependentPoints) {
    const double x2[] = {1.0, 2.0}, y2[] = {5.0, 8.0}, e2[] = {0.1, 0.3};
    const LineAtZero two = ExtrapolateToZero(x2, y2, e2);
    EXPECT_NEAR(two.Value, 2 * 5.0 - 8.0, 1e-12);
    EXPECT_NEAR(two.Error, std::sqrt(4 * 0.01 + 0.09), 1e-12);

    const double x3[] = {0.04, 0.02, 0.01}, y3[] = {1.0 - 0.04 * 3, 1.0 - 0.02 * 3, 1.0 - 0.01 * 3};
    const double e3[] = {0.02, 0.01, 0.005};
    EXPECT_NEAR(ExtrapolateToZero(x3, y3, e3).Value, 1.0, 1e-12);

    const double missing[] = {0.02, NotAvailable, 0.005};
    const LineAtZero unweighted = ExtrapolateToZero(x3, y3, missing);
    EXPECT_NEAR(unweighted.Value, 1.0, 1e-12);
    EXPECT_TRUE(std::isnan(unweighted.Error));

    const double same[] = {0.01, 0.01}, values[] = {1.0, 2.0}, errors[] = {0.1, 0.1};
    EXPECT_TRUE(std::isnan(ExtrapolateToZero(same, values, errors).Value));
    EXPECT_TRUE(std::isnan(ExtrapolateToZero({}, {}, {}).Value));
}

}  // namespace
}  // namespace md2d
