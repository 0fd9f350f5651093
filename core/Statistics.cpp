#include "Statistics.h"

#include <algorithm>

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
        if (next < MinimumBlocks)
            break;
        const double e = LevelError(k);
        const double eNext = LevelError(k + 1);
        const double uncertainty = e / std::sqrt(2.0 * static_cast<double>(levels_[k].Blocks - 1));
        if (eNext <= e + uncertainty)
            return std::max(e, eNext);
    }
    return NotAvailable;
}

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
    s.M2T += dt * (t - s.MeanT);
    s.CTY += dt * (y - s.MeanY);
}

double LinearTrend::Slope() const {
    if (sums_.Count < 2 || sums_.M2T <= 0.0)
        return NotAvailable;
    return sums_.CTY / sums_.M2T;
}

}  // namespace md2d
