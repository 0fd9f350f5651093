/*
 * Turns running sums into estimates: a standard error from block levels, a slope from centred
 * sums, and an intercept at x = 0 from a one-pass weighted fit. The first two read state built up
 * by earlier Add calls, while the fit keeps none. Each returns NaN when its data cannot support a
 * result.
 */
#include "Statistics.h"

#include <algorithm>
#include <cmath>

namespace md2d {

template <int LevelCount> double BasicBlockAverage<LevelCount>::LevelError(int k) const {
    const Level& level = levels_[k];
    if (level.Blocks < 2)
        return NotAvailable;
    const double n = static_cast<double>(level.Blocks);
    const double variance = level.M2 / n;  // of the block means
    return std::sqrt(std::max(variance, 0.0) / (n - 1.0));
}

template <int LevelCount> double BasicBlockAverage<LevelCount>::StandardError() const {
    for (int k = 0; k + 1 < Levels; ++k) {
        const std::int64_t next = levels_[k + 1].Blocks;
        // Each level has about half the blocks of the one below, so no higher pair could qualify
        // either.
        if (next < MinimumBlocks)
            break;
        const double e = LevelError(k);
        const double eNext = LevelError(k + 1);
        const double uncertainty = e / std::sqrt(2.0 * static_cast<double>(levels_[k].Blocks - 1));
        // With e = 0.10 from 33 blocks the uncertainty is 0.10 / 8 = 0.0125, so eNext up to 0.1125
        // counts as level.
        if (eNext <= e + uncertainty)
            return std::max(e, eNext);
    }
    return NotAvailable;
}

// The member bodies live in this file, so another LevelCount needs its own line here to link.
template class BasicBlockAverage<48>;
template class BasicBlockAverage<24>;

void LinearTrend::Add(double t, double y) {
    Sums& s = sums_;
    ++s.Count;
    const double n = static_cast<double>(s.Count);
    const double dt = t - s.MeanT;
    s.MeanT += dt / n;
    const double dy = y - s.MeanY;
    s.MeanY += dy / n;
    // One factor uses the old mean, the other the new: (0, 0) then (2, 4) gives M2T = 2 * 1, CTY =
    // 2 * 2, slope 2.
    s.M2T += dt * (t - s.MeanT);
    s.CTY += dt * (y - s.MeanY);
}

double LinearTrend::Slope() const {
    if (sums_.Count < 2 || sums_.M2T <= 0.0)
        return NotAvailable;
    return sums_.CTY / sums_.M2T;
}

LineAtZero ExtrapolateToZero(std::span<const double> x, std::span<const double> y,
                             std::span<const double> errors) {
    const std::size_t n = std::min({x.size(), y.size(), errors.size()});
    bool distinct = false;
    for (std::size_t k = 1; k < n; ++k)
        distinct = distinct || x[k] != x[0];
    if (!distinct)
        return {};
    bool weighted = true;
    for (std::size_t k = 0; k < n; ++k)
        weighted = weighted && std::isfinite(errors[k]) && errors[k] > 0.0;
    double sw = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const double w = weighted ? 1.0 / (errors[k] * errors[k]) : 1.0;
        sw += w;
        sx += w * x[k];
        sy += w * y[k];
        sxx += w * x[k] * x[k];
        sxy += w * x[k] * y[k];
    }
    const double d = sw * sxx - sx * sx;
    LineAtZero zero;
    zero.Value = (sxx * sy - sx * sxy) / d;
    // Catches a d that rounded to zero although the x differ.
    if (!std::isfinite(zero.Value))
        return {};
    if (weighted)
        zero.Error = std::sqrt(sxx / d);
    return zero;
}

}  // namespace md2d
