#include "Statistics.h"

#include <algorithm>

namespace md2d {

void BlockAverage::Add(double x) { AddToLevel(0, x); }

void BlockAverage::AddToLevel(int k, double x) {
    Level& level = levels_[k];
    ++level.blocks;
    const double delta = x - level.mean;
    level.mean += delta / static_cast<double>(level.blocks);
    level.m2 += delta * (x - level.mean);
    if (k + 1 >= Levels)
        return;
    if (level.hasPending) {
        level.hasPending = false;
        AddToLevel(k + 1, 0.5 * (level.pending + x));
    } else {
        level.pending = x;
        level.hasPending = true;
    }
}

double BlockAverage::LevelError(int k) const {
    const Level& level = levels_[k];
    if (level.blocks < 2)
        return NotAvailable;
    const double n = static_cast<double>(level.blocks);
    const double variance = level.m2 / n;  // of the block means
    return std::sqrt(std::max(variance, 0.0) / (n - 1.0));
}

double BlockAverage::StandardError() const {
    for (int k = 0; k + 1 < Levels; ++k) {
        const std::int64_t next = levels_[k + 1].blocks;
        if (next < MinimumBlocks)
            break;
        const double e = LevelError(k);
        const double eNext = LevelError(k + 1);
        const double uncertainty = e / std::sqrt(2.0 * static_cast<double>(levels_[k].blocks - 1));
        if (eNext <= e + uncertainty)
            return std::max(e, eNext);
    }
    return NotAvailable;
}

void LinearTrend::Add(double t, double y) {
    Sums& s = sums_;
    ++s.count;
    const double n = static_cast<double>(s.count);
    const double dt = t - s.meanT;
    s.meanT += dt / n;
    const double dy = y - s.meanY;
    s.meanY += dy / n;
    s.m2T += dt * (t - s.meanT);
    s.cTY += dt * (y - s.meanY);
}

double LinearTrend::Slope() const {
    if (sums_.count < 2 || sums_.m2T <= 0.0)
        return NotAvailable;
    return sums_.cTY / sums_.m2T;
}

}  // namespace md2d
