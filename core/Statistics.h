// Running statistics of a time series without storing it: the mean with its standard error by
// block averaging, and a least-squares straight line. Fixed storage, no allocation, so they can
// live in the simulation state and be added to every cycle.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

namespace md2d {

inline constexpr double NotAvailable = std::numeric_limits<double>::quiet_NaN();

// The whole accumulated state of one level of a block average, for saving and restoring a run
// exactly.
struct BlockLevel {
    std::int64_t Blocks = 0;  // block means added at this level
    double Mean = 0.0;        // of the block means (Welford)
    double M2 = 0.0;          // sum of squared deviations from it
    double Pending = 0.0;     // first half of the next block of the level above
    bool HasPending = false;
};

// Mean and standard error of a correlated series by re-blocking (Flyvbjerg and Petersen,
// J. Chem. Phys. 91, 461 (1989)). Level k averages the series in blocks of 2^k values; the
// naive standard error of the block means,
//     e_k = sqrt(var_k / (n_k - 1)),   var_k the variance of the n_k block means,
// grows with k while the blocks are shorter than the correlation time and then stays on a
// plateau, which is the true standard error. Only levels with at least MinimumBlocks blocks
// are trusted (their e_k is known to about 1 / sqrt(2 (n_k - 1)), 18 % or better).
//
// LevelCount levels hold series of up to 2^LevelCount values exactly; beyond that the top level
// keeps adding blocks of 2^(LevelCount - 1) values.
template <int LevelCount> class BasicBlockAverage {
public:
    static constexpr std::int64_t MinimumBlocks = 16;
    static constexpr int Levels = LevelCount;

    using Level = BlockLevel;
    using LevelArray = std::array<Level, Levels>;
    const LevelArray& LevelData() const { return levels_; }
    static BasicBlockAverage FromLevelData(const LevelArray& levels) {
        BasicBlockAverage b;
        b.levels_ = levels;
        return b;
    }

    void Add(double x) {
        // Level k takes x; every second value of a level, the mean of the pair goes up.
        for (int k = 0;; ++k) {
            Level& level = levels_[k];
            ++level.Blocks;
            const double delta = x - level.Mean;
            level.Mean += delta / static_cast<double>(level.Blocks);
            level.M2 += delta * (x - level.Mean);
            if (k + 1 >= Levels)
                return;
            if (!level.HasPending) {
                level.Pending = x;
                level.HasPending = true;
                return;
            }
            level.HasPending = false;
            x = 0.5 * (level.Pending + x);
        }
    }
    void Clear() { *this = BasicBlockAverage{}; }

    std::int64_t Count() const { return levels_[0].Blocks; }
    double Mean() const { return Count() > 0 ? levels_[0].Mean : NotAvailable; }
    // e_k of level k, NaN below two blocks.
    double LevelError(int k) const;
    std::int64_t LevelBlocks(int k) const { return levels_[k].Blocks; }
    // The plateau: the first trusted level k whose successor (also trusted) is no larger than
    // e_k plus e_k's own uncertainty; the larger of the two is reported. NaN ("not yet") while
    // no such pair of levels exists, i.e. while the error is still growing at the last trusted
    // level or fewer than 32 values have come.
    double StandardError() const;

private:
    LevelArray levels_{};
};

// The run's scalar series.
using BlockAverage = BasicBlockAverage<48>;
// One bin of a histogram or one point of a curve: 2^24 cycles are more than any run reaches,
// and the smaller levels keep a few hundred bins in little memory.
using BinAverage = BasicBlockAverage<24>;

// Least-squares line y = a + b t through the points added so far (Welford-style, so that large
// offsets in t or y cost no precision).
class LinearTrend {
public:
    // The whole accumulated state, for saving and restoring a run exactly.
    struct Sums {
        std::int64_t Count = 0;
        double MeanT = 0.0;
        double MeanY = 0.0;
        double M2T = 0.0;  // sum (t - mean t)^2
        double CTY = 0.0;  // sum (t - mean t)(y - mean y)
    };

    void Add(double t, double y);
    void Clear() { *this = LinearTrend{}; }
    std::int64_t Count() const { return sums_.Count; }
    // The slope b; NaN below two points or when every t is the same.
    double Slope() const;

    const Sums& Data() const { return sums_; }
    static LinearTrend FromData(const Sums& sums) {
        LinearTrend t;
        t.sums_ = sums;
        return t;
    }

private:
    Sums sums_;
};

// The value at x = 0 of the least-squares line y = a + b x through the points (x_k, y_k), and
// its standard error from the fit's covariance, sqrt(S_xx / (S S_xx - S_x^2)) with the sums
// weighted by 1 / error_k^2 (the points independent measurements). While any point has no
// error (not finite, or 0) the line is unweighted and the error is NaN. NaN for fewer than two
// distinct x.
struct LineAtZero {
    double Value = NotAvailable;
    double Error = NotAvailable;
};
LineAtZero ExtrapolateToZero(std::span<const double> x, std::span<const double> y,
                             std::span<const double> errors);

}  // namespace md2d
