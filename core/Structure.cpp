#include "Structure.h"

#include "InstructionSets.h"
#include "Model.h"
#include "References.h"
#include "SimulationState.h"
#include "StructureSearch.h"
#include "fast/Avx2Lanes.h"
#include "fast/TwoLanes.h"
#include "md2d_libm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace md2d {

namespace {

constexpr double Pi = std::numbers::pi;

// Time of one cycle.
double CycleTime(const SimulationState& s) { return StepsPerCycle * s.TimeStep; }

bool AllFinite(const ParticleArray& a, int n) {
    // x * 0 is 0 for every finite x and NaN otherwise; an integer sum of the tests and no
    // early exit, so that it vectorises.
    int broken = 0;
    for (int i = 1; i <= n; ++i)
        broken += a[i] * 0.0 == 0.0 ? 0 : 1;
    return broken == 0;
}

// ---- Boltzmann's H ---------------------------------------------------------------------------

// Whether KeepH keeps this cycle's H: every cycle of the first part, then every HStride-th
// (a stride that only grows, so a cycle it leaves out now it would never keep).
bool HKeeps(const StructureState& st, std::int32_t cycle) {
    if (st.HKept < HTheoremFullCycles)
        return true;
    const std::int64_t after = static_cast<std::int64_t>(cycle) - HTheoremFullCycles;
    return after > 0 && after % st.HStride == 0;
}

void KeepH(StructureState& st, std::int32_t cycle, double h) {
    if (st.HKept < HTheoremFullCycles) {
        st.HCycle[st.HKept] = cycle;
        st.HValue[st.HKept] = h;
        ++st.HKept;
        return;
    }
    // The second part: every HStride-th cycle after the first part, thinned to every second
    // entry whenever it is full.
    const std::int64_t after = static_cast<std::int64_t>(cycle) - HTheoremFullCycles;
    if (after <= 0 || after % st.HStride != 0)
        return;
    if (st.HKept == HTheoremCapacity) {
        int kept = HTheoremFullCycles;
        for (int k = HTheoremFullCycles; k < HTheoremCapacity; ++k) {
            const std::int64_t since = static_cast<std::int64_t>(st.HCycle[k]) - HTheoremFullCycles;
            if (since % (2 * static_cast<std::int64_t>(st.HStride)) == 0) {
                st.HCycle[kept] = st.HCycle[k];
                st.HValue[kept] = st.HValue[k];
                ++kept;
            }
        }
        st.HKept = kept;
        if (st.HStride <= std::numeric_limits<std::int32_t>::max() / 2)
            st.HStride *= 2;
        if (after % st.HStride != 0)
            return;
    }
    st.HCycle[st.HKept] = cycle;
    st.HValue[st.HKept] = h;
    ++st.HKept;
}

// ---- Velocity distributions ------------------------------------------------------------------

// Each particle's speed sqrt(vx^2 + vy^2), of n velocities.
[[gnu::always_inline]] inline void SpeedsBody(const double* __restrict vx,
                                              const double* __restrict vy, int n,
                                              double* __restrict speeds) {
    for (int i = 0; i < n; ++i)
        speeds[i] = std::sqrt(vx[i] * vx[i] + vy[i] * vy[i]);
}
MD2D_VECTOR_LOOP(Avx2, void, Speeds,
                 (const double* __restrict vx, const double* __restrict vy, int n,
                  double* __restrict speeds),
                 (vx, vy, n, speeds))

// The bin of each of n values in a histogram of `bins` bins of 1 / perWidth from `low`: the
// position (v - low) * perWidth truncated, or `bins` for a value outside them.
[[gnu::always_inline]] inline void DensityBinsBody(const double* __restrict values, int n,
                                                   double low, double perWidth, int bins,
                                                   std::int32_t* __restrict out) {
    const double top = static_cast<double>(bins);
    for (int i = 0; i < n; ++i) {
        const double position = (values[i] - low) * perWidth;
        out[i] = position >= 0.0 && position < top ? static_cast<std::int32_t>(position) : bins;
    }
}
MD2D_VECTOR_LOOP(Avx2, void, DensityBins,
                 (const double* __restrict values, int n, double low, double perWidth, int bins,
                  std::int32_t* __restrict out),
                 (values, n, low, perWidth, bins, out))

// Adds one cycle's histogram of `values` (n of them, bins of `width` from `low`) as densities.
template <std::size_t Bins>
void AddDensities(std::array<BinAverage, Bins>& series, const double* values, int n, double low,
                  double width) {
    std::array<int, Bins + 1> counts{};  // the last: outside the bins
    std::array<std::int32_t, ParticleCapacity> bins;
    DensityBins(values, n, low, 1.0 / width, Bins, bins.data());
    for (int i = 0; i < n; ++i)
        ++counts[bins[i]];
    const double scale = 1.0 / (static_cast<double>(n) * width);
    for (std::size_t b = 0; b < Bins; ++b)
        series[b].Add(counts[b] * scale);
}

void MeasureVelocities(SimulationState& s, int n) {
    StructureState& st = s.Structure;
    std::array<double, ParticleCapacity> speeds;
    double sumSquares = 0.0;
    for (int i = 1; i <= n; ++i)
        sumSquares += s.VelX[i] * s.VelX[i] + s.VelY[i] * s.VelY[i];
    Speeds(&s.VelX[1], &s.VelY[1], n, speeds.data());
    const double T = sumSquares / (2.0 * n);
    if (!(T > 0.0) || !std::isfinite(T))
        return;
    if (st.SpeedBinWidth == 0.0) {
        const double range = DistributionRangeInSigmas * std::sqrt(T);
        st.SpeedBinWidth = range / SpeedBinCount;
        st.VelocityBinWidth = 2.0 * range / VelocityBinCount;
    }
    st.VelocityTemperature.Add(T);
    AddDensities(st.Speed, speeds.data(), n, 0.0, st.SpeedBinWidth);
    AddDensities(st.Velocity, &s.VelX[1], n, -0.5 * VelocityBinCount * st.VelocityBinWidth,
                 st.VelocityBinWidth);
}

// ---- g(r) ----------------------------------------------------------------------------------

// The squared distance of a pair at its nearest image, from its separation (xi - xj, yi - yj)
// of positions inside [0, L). The same arithmetic whichever way round the pair is taken
// (x - y and y - x differ only in sign), for every pair of the all-pairs count and of the
// list, so that both give the same bins.
[[gnu::always_inline]] inline double NearestSquare(double dx, double dy, double L, double half) {
    dx += dx < -half ? L : (dx > half ? -L : 0.0);
    dy += dy < -half ? L : (dy > half ? -L : 0.0);
    return dx * dx + dy * dy;
}

// Scratch of one batch of pairs: their squared distances, those within the range, their bins.
struct PairBatch {
    alignas(64) std::array<double, ParticleCapacity> R2;
    alignas(64) std::array<int, ParticleCapacity> Bin;
    std::array<std::array<int, RdfBinCapacity + 1>, 4> Counts;
};
constexpr int BatchSize = ParticleCapacity;

// Adds the batch's first `count` squared distances that lie within the range to the counts:
// each one's bin floor(20 r), or the last slot (beyond the range), in a loop that vectorises;
// then the counts, four sets of them in turn so that a run of pairs in one bin need not wait
// for each increment in memory.
[[gnu::always_inline]] inline void AddWithin(PairBatch& batch, int count, double range2, int bins) {
    for (int k = 0; k < count; ++k) {
        const int b =
            batch.R2[k] < range2 ? static_cast<int>(std::sqrt(batch.R2[k]) * RdfBinsPerUnit) : bins;
        batch.Bin[k] = std::min(b, bins);
    }
    int k = 0;
    for (; k + 3 < count; k += 4) {
        ++batch.Counts[0][batch.Bin[k]];
        ++batch.Counts[1][batch.Bin[k + 1]];
        ++batch.Counts[2][batch.Bin[k + 2]];
        ++batch.Counts[3][batch.Bin[k + 3]];
    }
    for (; k < count; ++k)
        ++batch.Counts[0][batch.Bin[k]];
}

// The four sets of counts into one.
[[gnu::always_inline]] inline void CollectCounts(const PairBatch& batch, int bins,
                                                 std::array<int, RdfBinCapacity + 1>& counts) {
    for (int b = 0; b <= bins; ++b)
        counts[b] +=
            (batch.Counts[0][b] + batch.Counts[1][b]) + (batch.Counts[2][b] + batch.Counts[3][b]);
}

// Pair counts per bin of 1/20 up to `bins` / 20 over every pair (i < j) at its nearest image,
// from positions inside [0, L): the reference the list is checked against, and the count of
// callers that keep no list.
[[gnu::always_inline]] inline void CountAllPairsBody(const ParticleArray& x, const ParticleArray& y,
                                                     int n, double L, int bins,
                                                     std::array<int, RdfBinCapacity + 1>& counts) {
    const double range = static_cast<double>(bins) / RdfBinsPerUnit;
    const double half = 0.5 * L;
    PairBatch batch;
    for (auto& set : batch.Counts)
        std::fill_n(set.begin(), bins + 1, 0);
    for (int i = 1; i < n; ++i) {
        const int count = n - i;
        for (int k = 0; k < count; ++k)
            batch.R2[k] = NearestSquare(x[i] - x[i + 1 + k], y[i] - y[i + 1 + k], L, half);
        AddWithin(batch, count, range * range, bins);
    }
    CollectCounts(batch, bins, counts);
}
MD2D_VECTOR_LOOP(Avx2, void, CountAllPairs,
                 (const ParticleArray& x, const ParticleArray& y, int n, double L, int bins,
                  std::array<int, RdfBinCapacity + 1>& counts),
                 (x, y, n, L, bins, counts))

// The same counts over the listed pairs only, in batches.
[[gnu::always_inline]] inline void CountListedBody(const StructureSearch& list,
                                                   const ParticleArray& x, const ParticleArray& y,
                                                   double L, int bins,
                                                   std::array<int, RdfBinCapacity + 1>& counts) {
    const double range = static_cast<double>(bins) / RdfBinsPerUnit;
    const double half = 0.5 * L;
    PairBatch batch;
    for (auto& set : batch.Counts)
        std::fill_n(set.begin(), bins + 1, 0);
    for (int first = 0; first < list.Pairs; first += BatchSize) {
        const int count = std::min(BatchSize, list.Pairs - first);
        const std::int32_t* pi = &list.PairI[first];
        const std::int32_t* pj = &list.PairJ[first];
        for (int k = 0; k < count; ++k)
            batch.R2[k] = NearestSquare(x[pi[k]] - x[pj[k]], y[pi[k]] - y[pj[k]], L, half);
        AddWithin(batch, count, range * range, bins);
    }
    CollectCounts(batch, bins, counts);
}
MD2D_VECTOR_LOOP(Avx2, void, CountListed,
                 (const StructureSearch& list, const ParticleArray& x, const ParticleArray& y,
                  double L, int bins, std::array<int, RdfBinCapacity + 1>& counts),
                 (list, x, y, L, bins, counts))

// What the interleaved walk takes from the positions: them interleaved, xy[2k] = x_k and
// xy[2k + 1] = y_k, except those of the particles that crossed a wall since the build (where
// the list is split), which are NaN, and which those are, and how many.
struct WalkPositions {
    std::array<double, 2 * (ParticleCapacity + 1)> XY;
    std::array<std::uint8_t, ParticleCapacity + 1> Crossed;
    int Crossings = 0;
};

// Whether the list is walked from interleaved positions: where the processor has AVX2 and the
// list holds at least as many pairs as there are particles to interleave.
[[maybe_unused]] bool WalksInterleaved(const StructureSearch& list, int n) {
#if defined(__x86_64__)
    return ActiveInstructionSet() >= InstructionSet::Avx2 && list.Pairs >= n;
#else
    static_cast<void>(list);
    static_cast<void>(n);
    return false;
#endif
}

#if defined(__x86_64__)
// NearestSquare of four pairs at once: each component d += d < -half ? L : (d > half ? -L : 0.0),
// then dx^2 + dy^2.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d NearestSquareAvx2(__m256d dx, __m256d dy,
                                                                             double L) {
    const __m256d plusHalf = _mm256_set1_pd(0.5 * L);
    const __m256d minusHalf = _mm256_set1_pd(-0.5 * L);
    const __m256d zero = _mm256_setzero_pd();
    const auto nearest = [&](__m256d d) __attribute__((target("avx2"), always_inline)) {
        const __m256d beyond =
            _mm256_blendv_pd(zero, _mm256_set1_pd(-L), _mm256_cmp_pd(d, plusHalf, _CMP_GT_OQ));
        return _mm256_add_pd(d, _mm256_blendv_pd(beyond, _mm256_set1_pd(L),
                                                 _mm256_cmp_pd(d, minusHalf, _CMP_LT_OQ)));
    };
    dx = nearest(dx);
    dy = nearest(dy);
    return _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
}

// CountListed four pairs at a time over the entries [begin, end), from the positions
// interleaved, xy[2k] = x_k and xy[2k + 1] = y_k, so that one load takes both coordinates of a
// particle (the loop above loads each coordinate alone): NearestSquare, or for pairs whose
// separation is already the nearest image the same squares without the images, the bins of
// AddWithin and its four sets of counts, operation for operation.
using CountSets = std::array<std::array<int, RdfBinCapacity + 1>, 4>;
template <bool Images>
[[gnu::target("avx2")]] void
CountRangeInterleavedAvx2(const StructureSearch& list, const double* __restrict xy, double L,
                          int bins, int begin, int end, CountSets& sets) {
    const double range = static_cast<double>(bins) / RdfBinsPerUnit;
    const __m256d within = _mm256_set1_pd(range * range);
    const __m256d perUnit = _mm256_set1_pd(RdfBinsPerUnit);
    const __m128i last = _mm_set1_epi32(bins);
    const __m256i lowWords = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const std::int32_t* pi = list.PairI.data();
    const std::int32_t* pj = list.PairJ.data();
    const double halfL = 0.5 * L;
    const double range2 = range * range;
    // In batches: the bins first, then the counts (increments whose addresses come at the end of
    // a long chain would hold up the loads after them).
    constexpr int batch = 256;
    alignas(16) std::array<int, batch + 4> binOf;
    for (int first = begin; first < end; first += batch) {
        const int count = std::min(batch, end - first);
        // Each block's bins are taken one block later, beside the next block's gathers, so
        // that neither waits for the other's chain of latencies.
        const auto square = [&](int e) __attribute__((target("avx2"), always_inline)) {
            __m256d sx;
            __m256d sy;
            detail::FourSeparations(xy, pi[e], pi[e + 1], pi[e + 2], pi[e + 3], pj[e], pj[e + 1],
                                    pj[e + 2], pj[e + 3], sx, sy);
            if constexpr (Images)
                return NearestSquareAvx2(sx, sy, L);
            else
                return _mm256_add_pd(_mm256_mul_pd(sx, sx), _mm256_mul_pd(sy, sy));
        };
        const auto bin = [&](int k, __m256d r2) __attribute__((target("avx2"), always_inline)) {
            const __m128i b = _mm_min_epi32(
                _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_sqrt_pd(r2), perUnit)), last);
            const __m128i inRange = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
                _mm256_castpd_si256(_mm256_cmp_pd(r2, within, _CMP_LT_OQ)), lowWords));
            _mm_store_si128(reinterpret_cast<__m128i*>(&binOf[k]),
                            _mm_blendv_epi8(last, b, inRange));
        };
        int k = 0;
        if (count >= 4) {
            __m256d r2 = square(first);
            for (k = 4; k + 3 < count; k += 4) {
                const __m256d next = square(first + k);
                bin(k - 4, r2);
                r2 = next;
            }
            bin(k - 4, r2);
        }
        for (; k < count; ++k) {
            const int i = pi[first + k];
            const int j = pj[first + k];
            const double dx = xy[2 * i] - xy[2 * j];
            const double dy = xy[2 * i + 1] - xy[2 * j + 1];
            const double r2 = Images ? NearestSquare(dx, dy, L, halfL) : dx * dx + dy * dy;
            const int b = r2 < range2 ? static_cast<int>(std::sqrt(r2) * RdfBinsPerUnit) : bins;
            binOf[k] = std::min(b, bins);
        }
        k = 0;
        for (; k + 3 < count; k += 4) {
            ++sets[0][binOf[k]];
            ++sets[1][binOf[k + 1]];
            ++sets[2][binOf[k + 2]];
            ++sets[3][binOf[k + 3]];
        }
        for (; k < count; ++k)
            ++sets[0][binOf[k]];
    }
}

// For each 4-bit mask, its lanes as bytes 0 or 1.
constexpr auto MaskBytes = [] {
    std::array<std::array<std::uint8_t, 4>, 16> bytes{};
    for (int mask = 0; mask < 16; ++mask)
        for (int lane = 0; lane < 4; ++lane)
            bytes[mask][lane] = static_cast<std::uint8_t>((mask >> lane) & 1);
    return bytes;
}();

// The walk's positions, and how many particles are further than `limit` from where the list
// was built, on the torus, as CountMoved counts them, in one pass. A particle that moved less
// than half the skin on the torus has crossed a wall only if x - x_built (or y's) is beyond half
// the box.
[[gnu::target("avx2")]] int PrepareWalkAvx2(const StructureSearch& list, const ParticleArray& x,
                                            const ParticleArray& y, int n, double L, double limit,
                                            WalkPositions& walk) {
    const double half = 0.5 * L;
    const double limit2 = limit * limit;
    const bool split = list.Split;
    const __m256d vHalf = _mm256_set1_pd(half);
    const __m256d vLimit2 = _mm256_set1_pd(limit2);
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d nan = _mm256_set1_pd(std::numeric_limits<double>::quiet_NaN());
    int moved = 0;
    int crossings = 0;
    int k = 1;
    for (; k + 3 <= n; k += 4) {
        const __m256d px = _mm256_loadu_pd(&x[k]);
        const __m256d py = _mm256_loadu_pd(&y[k]);
        const __m256d dx = _mm256_sub_pd(px, _mm256_loadu_pd(&list.BuiltX[k]));
        const __m256d dy = _mm256_sub_pd(py, _mm256_loadu_pd(&list.BuiltY[k]));
        moved += __builtin_popcount(static_cast<unsigned>(
            _mm256_movemask_pd(_mm256_cmp_pd(NearestSquareAvx2(dx, dy, L), vLimit2, _CMP_GT_OQ))));
        __m256d crossed = _mm256_setzero_pd();
        if (split)
            crossed = _mm256_or_pd(_mm256_cmp_pd(_mm256_andnot_pd(sign, dx), vHalf, _CMP_GT_OQ),
                                   _mm256_cmp_pd(_mm256_andnot_pd(sign, dy), vHalf, _CMP_GT_OQ));
        const int mask = _mm256_movemask_pd(crossed);
        crossings += __builtin_popcount(static_cast<unsigned>(mask));
        std::memcpy(&walk.Crossed[k], MaskBytes[mask].data(), 4);
        const __m256d wx = _mm256_blendv_pd(px, nan, crossed);
        const __m256d wy = _mm256_blendv_pd(py, nan, crossed);
        const __m256d low = _mm256_unpacklo_pd(wx, wy);   // x0 y0 x2 y2
        const __m256d high = _mm256_unpackhi_pd(wx, wy);  // x1 y1 x3 y3
        _mm256_storeu_pd(&walk.XY[2 * k], _mm256_permute2f128_pd(low, high, 0x20));
        _mm256_storeu_pd(&walk.XY[2 * k + 4], _mm256_permute2f128_pd(low, high, 0x31));
    }
    for (; k <= n; ++k) {
        const double dx = x[k] - list.BuiltX[k];
        const double dy = y[k] - list.BuiltY[k];
        moved += NearestSquare(dx, dy, L, half) > limit2 ? 1 : 0;
        const bool crossed = split && (std::fabs(dx) > half || std::fabs(dy) > half);
        crossings += crossed ? 1 : 0;
        walk.Crossed[k] = crossed ? 1 : 0;
        walk.XY[2 * k] = crossed ? std::numeric_limits<double>::quiet_NaN() : x[k];
        walk.XY[2 * k + 1] = crossed ? std::numeric_limits<double>::quiet_NaN() : y[k];
    }
    walk.Crossings = crossings;
    return moved;
}

// CountMoved's particles i.. four at a time, as far as they go; i is left at the first not
// counted.
[[gnu::target("avx2")]] int CountMovedAvx2(const StructureSearch& list, const ParticleArray& x,
                                           const ParticleArray& y, int n, double L, double limit2,
                                           int& i) {
    const __m256d vLimit2 = _mm256_set1_pd(limit2);
    int moved = 0;
    for (; i + 3 <= n; i += 4) {
        const __m256d dx = _mm256_sub_pd(_mm256_loadu_pd(&x[i]), _mm256_loadu_pd(&list.BuiltX[i]));
        const __m256d dy = _mm256_sub_pd(_mm256_loadu_pd(&y[i]), _mm256_loadu_pd(&list.BuiltY[i]));
        moved += __builtin_popcount(static_cast<unsigned>(
            _mm256_movemask_pd(_mm256_cmp_pd(NearestSquareAvx2(dx, dy, L), vLimit2, _CMP_GT_OQ))));
    }
    return moved;
}

// CountOutside's particles i.. four at a time, the same way.
[[gnu::target("avx2")]] int CountOutsideAvx2(const ParticleArray& x, const ParticleArray& y, int n,
                                             double L, int& i) {
    const __m256d zero = _mm256_setzero_pd();
    const __m256d box = _mm256_set1_pd(L);
    int outside = 0;
    for (; i + 3 <= n; i += 4) {
        const __m256d px = _mm256_loadu_pd(&x[i]);
        const __m256d py = _mm256_loadu_pd(&y[i]);
        const __m256d inside = _mm256_and_pd(
            _mm256_and_pd(_mm256_cmp_pd(px, zero, _CMP_GE_OQ), _mm256_cmp_pd(px, box, _CMP_LT_OQ)),
            _mm256_and_pd(_mm256_cmp_pd(py, zero, _CMP_GE_OQ), _mm256_cmp_pd(py, box, _CMP_LT_OQ)));
        outside += 4 - __builtin_popcount(static_cast<unsigned>(_mm256_movemask_pd(inside)));
    }
    return outside;
}

// The pairs of each particle that crossed a wall since the build, with every particle of the
// nine cells about its built cell, each pair once: any pair now within the range was within
// the list's reach at the build, so in neighbouring cells. NearestSquare as everywhere.
void CountCrossedPairs(const StructureSearch& list, const ParticleArray& x, const ParticleArray& y,
                       int n, double L, int bins,
                       const std::array<std::uint8_t, ParticleCapacity + 1>& crossed,
                       std::array<int, RdfBinCapacity + 1>& counts) {
    const double range = static_cast<double>(bins) / RdfBinsPerUnit;
    const double range2 = range * range;
    const double half = 0.5 * L;
    const int m = list.Cells;
    for (int i = 1; i <= n; ++i) {
        if (crossed[i] == 0)
            continue;
        const int cx = list.CellOf[i] / m;
        const int cy = list.CellOf[i] % m;
        for (int ox = -1; ox <= 1; ++ox) {
            const int column = m * ((cx + ox + m) % m);
            for (int oy = -1; oy <= 1; ++oy) {
                const int c = column + (cy + oy + m) % m;
                for (int e = list.CellFirst[c]; e < list.CellFirst[c + 1]; ++e) {
                    const int j = list.CellEntry[e];
                    if (j == i || (crossed[j] != 0 && j < i))
                        continue;
                    const double r2 = NearestSquare(x[i] - x[j], y[i] - y[j], L, half);
                    if (r2 < range2)
                        ++counts[std::min(static_cast<int>(std::sqrt(r2) * RdfBinsPerUnit), bins)];
                }
            }
        }
    }
}
#endif

// CountListed, from interleaved positions where WalksInterleaved: the walk's positions as
// PrepareWalkAvx2 leaves them (found here unless `walk` brings them). Where the list is split,
// its first part is walked without images; a particle that crossed a wall since the build is
// NaN there (so that its pairs fall outside the range in both parts), and its pairs are
// counted on their own.
void CountListedFast(const StructureSearch& list, const ParticleArray& x, const ParticleArray& y,
                     int n, double L, int bins, std::array<int, RdfBinCapacity + 1>& counts,
                     WalkPositions* walk) {
#if defined(__x86_64__)
    if (WalksInterleaved(list, n)) {
        WalkPositions local;
        if (walk == nullptr) {
            PrepareWalkAvx2(list, x, y, n, L, 0.0, local);
            walk = &local;
        }
        CountSets sets;
        for (auto& set : sets)
            std::fill_n(set.begin(), bins + 1, 0);
        const double* xy = walk->XY.data();
        CountRangeInterleavedAvx2<false>(list, xy, L, bins, 0, list.Inside, sets);
        CountRangeInterleavedAvx2<true>(list, xy, L, bins, list.Inside, list.Pairs, sets);
        for (int b = 0; b <= bins; ++b)
            counts[b] += (sets[0][b] + sets[1][b]) + (sets[2][b] + sets[3][b]);
        if (walk->Crossings > 0)
            CountCrossedPairs(list, x, y, n, L, bins, walk->Crossed, counts);
        return;
    }
#endif
    static_cast<void>(n);
    static_cast<void>(walk);
    CountListed(list, x, y, L, bins, counts);
}

// How many particles are further than `limit` from where the list was built, on the torus.
int CountMoved(const StructureSearch& list, const ParticleArray& x, const ParticleArray& y, int n,
               double L, double limit) {
    const double half = 0.5 * L;
    const double limit2 = limit * limit;
    int moved = 0;
    int i = 1;
#if defined(__x86_64__)
    // Four at a time, their count from the comparison's lanes (the compiler's own loop adds
    // the lanes one by one).
    if (ActiveInstructionSet() >= InstructionSet::Avx2)
        moved = CountMovedAvx2(list, x, y, n, L, limit2, i);
#endif
    for (; i <= n; ++i)
        moved +=
            NearestSquare(x[i] - list.BuiltX[i], y[i] - list.BuiltY[i], L, half) > limit2 ? 1 : 0;
    return moved;
}

// How many particles are outside [0, L) (NaN among them).
int CountOutside(const ParticleArray& x, const ParticleArray& y, int n, double L) {
    int outside = 0;
    int i = 1;
#if defined(__x86_64__)
    if (ActiveInstructionSet() >= InstructionSet::Avx2)
        outside = CountOutsideAvx2(x, y, n, L, i);
#endif
    for (; i <= n; ++i)
        outside += x[i] >= 0.0 && x[i] < L && y[i] >= 0.0 && y[i] < L ? 0 : 1;
    return outside;
}

// The list: every pair (i, j) closer than `reach` at its nearest image. In a box of at least
// three cells a side at least `reach` wide, a pair that close is in the same cell or in
// neighbouring ones: the particles sorted by cell, one column of cells after another, each
// cell's particles meet the rest of their own cell and those of four forward neighbours (the
// one above, and the three of the next column), so that each pair is met once. The cell above
// follows its own in the sorting, and the three of the next column each other, unless a wall
// comes between: each particle meets them as a few runs of the sorted arrays, with nothing
// copied. A smaller box: every pair.
//
// appendRow(i, xi, yi, runX, runY, runId, from, to, pairs, images) appends to the list at
// `pairs` every entry e of [from, to) of the run within `reach` of particle i at (xi, yi), in
// order, and returns the new count; without `images` the run's separations are known to be
// their own nearest images already (the same squares, found without them).
template <typename AppendRow>
[[gnu::always_inline]] inline void BuildListCells(StructureSearch& list, const ParticleArray& x,
                                                  const ParticleArray& y, int n, double L,
                                                  double reach, AppendRow&& appendRow) {
    // Each pair is met once, so the list never holds more than all pairs.
    int pairs = 0;
    list.Split = false;
    list.Inside = 0;
    list.Cells = 0;

    constexpr int MostCells = StructureSearch::MostCells;
    constexpr int RunSlack = StructureSearch::RunSlack;
    const int fit = static_cast<int>(std::min(L / reach, static_cast<double>(MostCells)));
    // About four particles a cell: emptier cells cost more in looking (each a few short loops
    // whose ends the processor cannot foresee) than they save in distances. At N = 500,
    // density 1, dt 0.25, where a list lasts one cycle, one a cell was 8 % slower a cycle,
    // and eight 2 %.
    const int m = std::min(fit, std::max(static_cast<int>(std::sqrt(n / 4.0)), 3));
    // The runs' arrays, with RunSlack entries after the last (zero) that a row's last few
    // entries may be read with, four at a time, and left out.
    std::array<double, ParticleCapacity + RunSlack> sortedX;
    std::array<double, ParticleCapacity + RunSlack> sortedY;
    std::int32_t* sortedId = list.CellEntry.data();
    if (m < 3) {
        // Every pair: the particles in number order as one run, each meeting those after it.
        for (int k = 0; k < n; ++k) {
            sortedX[k] = x[k + 1];
            sortedY[k] = y[k + 1];
            sortedId[k] = k + 1;
        }
        std::fill_n(&sortedX[n], RunSlack, 0.0);
        std::fill_n(&sortedY[n], RunSlack, 0.0);
        std::fill_n(&sortedId[n], RunSlack, 0);
        for (int i = 1; i < n; ++i)
            pairs = appendRow(i, x[i], y[i], sortedX.data(), sortedY.data(), sortedId, i, n, pairs,
                              true);
        list.Pairs = pairs;
        return;
    }

    // Counting sort by cell, cell c = m cx + cy holding entries first[c] .. first[c + 1] - 1.
    std::int32_t* first = list.CellFirst.data();
    std::int32_t* cellOf = list.CellOf.data();
    std::fill_n(first, m * m + 1, 0);
    const auto cell = [&](double v) { return std::min(static_cast<int>(v / L * m), m - 1); };
    for (int i = 1; i <= n; ++i) {
        cellOf[i] = m * cell(x[i]) + cell(y[i]);
        ++first[cellOf[i] + 1];
    }
    for (int c = 0; c < m * m; ++c)
        first[c + 1] += first[c];
    std::array<int, MostCells * MostCells> fill;
    std::copy_n(first, m * m, fill.begin());
    for (int i = 1; i <= n; ++i) {
        const int k = fill[cellOf[i]]++;
        sortedX[k] = x[i];
        sortedY[k] = y[i];
        sortedId[k] = i;
    }
    std::fill_n(&sortedX[n], RunSlack, 0.0);
    std::fill_n(&sortedY[n], RunSlack, 0.0);
    std::fill_n(&sortedId[n], RunSlack, 0);
    list.Cells = m;

    // With five cells a side or more, a pair of neighbouring cells that no wall comes between
    // lies less than 2L/5 apart in x and in y, so its pairs' separations need no image, and a
    // pair across a wall more than 3L/5: one pass meets the first kind and a second the rest.
    // In fewer cells every pair is met in one pass and walked at its nearest image.
    const bool split = m >= StructureSearch::MinimumSplitCells;
    for (int pass = split ? 0 : 2; pass < (split ? 2 : 3); ++pass) {
        // pass 0: pairs no wall comes between; 1: across a wall; 2: all of them.
        if (pass == 1)
            list.Inside = pairs;
        for (int c = 0, cy = 0; c < m * m; ++c, cy = cy + 1 == m ? 0 : cy + 1) {
            const int begin = first[c];
            const int end = first[c + 1];
            if (begin == end)
                continue;
            // The neighbours' entries as runs, across the walls (cy is c % m, kept without a
            // division): the cell above, then the next column's below, beside and above, each
            // run joined to the one before where the sorting has them next to each other and
            // they are of the same pass.
            const int column = c - cy;
            const bool lastColumn = column + m == m * m;
            const int next = lastColumn ? 0 : column + m;
            const int up = cy + 1 == m ? 0 : cy + 1;
            const int down = cy == 0 ? m - 1 : cy - 1;
            const std::array<int, 4> neighbours = {column + up, next + down, next + cy, next + up};
            const std::array<bool, 4> across = {cy + 1 == m, lastColumn || cy == 0, lastColumn,
                                                lastColumn || cy + 1 == m};
            std::array<std::array<int, 2>, 4> runs;
            int count = 0;
            for (int k = 0; k < 4; ++k) {
                if (pass != 2 && across[k] != (pass == 1))
                    continue;
                const int from = first[neighbours[k]];
                const int to = first[neighbours[k] + 1];
                if (from == to)
                    continue;
                if (count > 0 && runs[count - 1][1] == from)
                    runs[count - 1][1] = to;
                else
                    runs[count++] = {from, to};
            }
            if (pass == 1 && count == 0)
                continue;
            for (int a = begin; a < end; ++a) {
                const std::int32_t i = sortedId[a];
                const double xi = sortedX[a];
                const double yi = sortedY[a];
                // The rest of its own cell (not across a wall), joined by the cell above where
                // that follows it.
                int from = pass == 1 ? 0 : a + 1;
                int to = pass == 1 ? 0 : end;
                for (int r = 0; r < count; ++r) {
                    if (runs[r][0] == to) {
                        to = runs[r][1];
                        continue;
                    }
                    if (from < to)
                        pairs = appendRow(i, xi, yi, sortedX.data(), sortedY.data(), sortedId, from,
                                          to, pairs, pass != 0);
                    from = runs[r][0];
                    to = runs[r][1];
                }
                if (from < to)
                    pairs = appendRow(i, xi, yi, sortedX.data(), sortedY.data(), sortedId, from, to,
                                      pairs, pass != 0);
            }
        }
    }
    list.Split = split;
    list.Pairs = pairs;
}

// The list's build two entries at a time (128-bit vectors where the target has them, as
// WebAssembly does): each distance as NearestSquare takes it, every entry stored and the list's
// end moved past the close ones (up to one entry past it, into the arrays' slack), so the same
// pairs in the same order.
void BuildListTwoLanes(StructureSearch& list, const ParticleArray& x, const ParticleArray& y, int n,
                       double L, double reach) {
    using detail::Double2;
    using detail::Splat;
    const double half = 0.5 * L;
    const double reach2 = reach * reach;
    const auto nearest = [half, L](Double2 d) {
        return d + detail::Select(d < Splat(-half), Splat(L),
                                  detail::Select(d > Splat(half), Splat(-L), Splat(0.0)));
    };
    BuildListCells(list, x, y, n, L, reach,
                   [&](std::int32_t i, double xi, double yi, const double* rowX, const double* rowY,
                       const std::int32_t* rowId, int from, int length, int pairs, bool images) {
                       const Double2 vxi = Splat(xi);
                       const Double2 vyi = Splat(yi);
                       int l = from;
                       for (; l + 1 < length; l += 2) {
                           Double2 dx = vxi - detail::LoadPair(&rowX[l]);
                           Double2 dy = vyi - detail::LoadPair(&rowY[l]);
                           if (images) {
                               dx = nearest(dx);
                               dy = nearest(dy);
                           }
                           const Double2 r2 = dx * dx + dy * dy;
                           const int first = r2[0] < reach2 ? 1 : 0;
                           const int second = r2[1] < reach2 ? 1 : 0;
                           list.PairI[pairs] = i;
                           list.PairI[pairs + 1] = i;
                           list.PairJ[pairs] = first != 0 ? rowId[l] : rowId[l + 1];
                           list.PairJ[pairs + 1] = rowId[l + 1];
                           pairs += first + second;
                       }
                       for (; l < length; ++l) {
                           list.PairI[pairs] = i;
                           list.PairJ[pairs] = rowId[l];
                           pairs +=
                               NearestSquare(xi - rowX[l], yi - rowY[l], L, half) < reach2 ? 1 : 0;
                       }
                       return pairs;
                   });
}

#if defined(__x86_64__)
// BuildList with the runs' close entries found four at a time and moved to the list's end
// together (the stores run up to 3 entries past it, into the arrays' slack): the same
// NearestSquare, the same pairs in the same order.
[[gnu::target("avx2")]] void BuildListAvx2Packed(StructureSearch& list, const ParticleArray& x,
                                                 const ParticleArray& y, int n, double L,
                                                 double reach) {
    const __m256d within = _mm256_set1_pd(reach * reach);
    BuildListCells(
        list, x, y, n, L, reach,
        [&](std::int32_t i, double xi, double yi, const double* rowX, const double* rowY,
            const std::int32_t* rowId, int from, int length, int pairs,
            bool images) __attribute__((target("avx2"))) {
            const __m256d vxi = _mm256_set1_pd(xi);
            const __m256d vyi = _mm256_set1_pd(yi);
            const __m128i vi = _mm_set1_epi32(i);
            // Entries l .. l + 3 of the run, those of `lanes` kept.
            const auto four = [&](int l, int lanes) __attribute__((target("avx2"), always_inline)) {
                const __m256d sx = _mm256_sub_pd(vxi, _mm256_loadu_pd(&rowX[l]));
                const __m256d sy = _mm256_sub_pd(vyi, _mm256_loadu_pd(&rowY[l]));
                const __m256d r2 =
                    images ? NearestSquareAvx2(sx, sy, L)
                           : _mm256_add_pd(_mm256_mul_pd(sx, sx), _mm256_mul_pd(sy, sy));
                const int close = _mm256_movemask_pd(_mm256_cmp_pd(r2, within, _CMP_LT_OQ)) & lanes;
                const __m128i ids = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&rowId[l]));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(&list.PairI[pairs]), vi);
                _mm_storeu_si128(
                    reinterpret_cast<__m128i*>(&list.PairJ[pairs]),
                    _mm_castps_si128(_mm_permutevar_ps(
                        _mm_castsi128_ps(ids), _mm_load_si128(reinterpret_cast<const __m128i*>(
                                                   detail::MaskLanes32[close])))));
                pairs += __builtin_popcount(static_cast<unsigned>(close));
            };
            int l = from;
            for (; l + 3 < length; l += 4)
                four(l, 0xF);
            // The last one to three entries, four read (the rest from the run after or the
            // slack) and the rest left out.
            if (l < length)
                four(l, (1 << (length - l)) - 1);
            return pairs;
        });
}
#endif

// BuildList, with the close pairs packed four at a time where the processor has AVX2, two at a
// time elsewhere.
void BuildListFast(StructureSearch& list, const ParticleArray& x, const ParticleArray& y, int n,
                   double L, double reach) {
#if defined(__x86_64__)
    if (ActiveInstructionSet() >= InstructionSet::Avx2) {
        BuildListAvx2Packed(list, x, y, n, L, reach);
        return;
    }
#endif
    BuildListTwoLanes(list, x, y, n, L, reach);
}
// Bins of [3, 3.2), for the contact value.
constexpr int ContactFirstBin = static_cast<int>(HardCoreDistance) * RdfBinsPerUnit;
constexpr int CutoffBin = static_cast<int>(CutoffDistance) * RdfBinsPerUnit;

// g(3+) as the least-squares line through the first ContactFitBins bins outside the core,
// taken at r = 3: with the bins' middles at 3.1 + x_k, x_k = -0.075, -0.025, 0.025, 0.075,
// g(3) = mean - 0.1 * slope, slope = sum x_k g_k / sum x_k^2.
template <typename Value> double ContactOf(Value g) {
    double mean = 0.0;
    double moment = 0.0;
    double squares = 0.0;
    const double middle = HardCoreDistance + 0.5 * ContactFitBins / RdfBinsPerUnit;
    for (int k = 0; k < ContactFitBins; ++k) {
        const int b = ContactFirstBin + k;
        const double x = (b + 0.5) / RdfBinsPerUnit - middle;
        mean += g(b);
        moment += x * g(b);
        squares += x * x;
    }
    mean /= ContactFitBins;
    return mean - (middle - HardCoreDistance) * moment / squares;
}

// What each bin contributes that depends on the bin alone, worked out once: r1^2 - r0^2 of
// its edges r0 = b / 20 and r1 = (b + 1) / 20, and LJVirialIntegral over it. A block of cycles
// closes every cycle in a dense fluid, and these divisions were most of what it cost.
struct RdfBinConstants {
    std::array<double, RdfBinCapacity> Annulus{};
    std::array<double, RdfBinCapacity> LJWeight{};
};

const RdfBinConstants& BinConstants() {
    static const RdfBinConstants constants = [] {
        RdfBinConstants c;
        for (int b = 0; b < RdfBinCapacity; ++b) {
            const double r0 = static_cast<double>(b) / RdfBinsPerUnit;
            const double r1 = static_cast<double>(b + 1) / RdfBinsPerUnit;
            c.Annulus[b] = r1 * r1 - r0 * r0;
            c.LJWeight[b] = LJVirialIntegral(r0, r1);
        }
        return c;
    }();
    return constants;
}

template <typename Value> double LJIntegralOf(Value g) {
    const RdfBinConstants& c = BinConstants();
    double sum = 0.0;
    for (int b = ContactFirstBin; b < CutoffBin; ++b)
        sum += g(b) * c.LJWeight[b];
    return sum;
}

// The ideal-gas count of pairs in each bin b: N (N - 1) / 2 pairs spread evenly over the box,
//     0.5 N (N - 1) pi (r1^2 - r0^2) / L^2,
// in that order of operations, with the bin's part last but one; worked out once for each N
// and L (per thread, as runs of different sizes may go on side by side).
struct IdealPairCounts {
    int N = -1;
    double L = 0.0;
    std::array<double, RdfBinCapacity> Count{};
};

const std::array<double, RdfBinCapacity>& IdealPairs(int n, double L) {
    thread_local IdealPairCounts ideal;
    if (ideal.N != n || ideal.L != L) {
        const double pairs = 0.5 * n * (n - 1.0) * Pi;
        const double area = L * L;
        const RdfBinConstants& c = BinConstants();
        for (int b = 0; b < RdfBinCapacity; ++b)
            ideal.Count[b] = pairs * c.Annulus[b] / area;
        ideal.N = n;
        ideal.L = L;
    }
    return ideal.Count;
}

constexpr double SkinPerSpacing = 0.25;

// The list's skin: the walk costs about (range + skin)^2 per pair, a rebuild a cell search, and
// rebuilds come about every skin / (2 * fastest displacement per cycle) cycles. Measured with
// BM_StructureSearch (bench/core) at N = 500, V-MAX 1, dt 0.005: in a sparse box, where the
// list holds few pairs whatever the skin, the rebuilds dominate and a wide skin pays; in a
// dense one the walk dominates and a narrow skin does. The skin is a share of the mean
// spacing L / sqrt(N) between 1 and 10.
double ListSkin(int n, double L) {
    return std::clamp(SkinPerSpacing * L / std::sqrt(static_cast<double>(n)), 1.0, 10.0);
}

// One cycle's pair counts: over the list when there is one, rebuilt first if it may have
// missed a pair; over every pair otherwise.
void CountPairs(const ParticleArray& x, const ParticleArray& y, int n, double L, int bins,
                StructureSearch* search, std::array<int, RdfBinCapacity + 1>& counts) {
    if (search == nullptr) {
        CountAllPairs(x, y, n, L, bins, counts);
        return;
    }
    StructureSearch& list = *search;
    const double range = static_cast<double>(bins) / RdfBinsPerUnit;
    // The moves are looked at as the walk's positions are put together, where it takes them.
    WalkPositions walk;
    bool prepared = false;
    bool stale = !list.Valid || list.ListCount != n || list.ListBox != L || list.Range != range;
    if (!stale) {
#if defined(__x86_64__)
        prepared = WalksInterleaved(list, n);
        stale = (prepared ? PrepareWalkAvx2(list, x, y, n, L, 0.5 * list.Skin, walk)
                          : CountMoved(list, x, y, n, L, 0.5 * list.Skin)) > 0;
#else
        stale = CountMoved(list, x, y, n, L, 0.5 * list.Skin) > 0;
#endif
    }
    if (stale) {
        prepared = false;
        list.Valid = false;
        list.ListCount = n;
        list.ListBox = L;
        list.Range = range;
        list.Skin = ListSkin(n, L);
        std::copy_n(x.begin(), n + 1, list.BuiltX.begin());
        std::copy_n(y.begin(), n + 1, list.BuiltY.begin());
        BuildListFast(list, x, y, n, L, range + list.Skin);
        list.Valid = true;
        ++list.Builds;
    }
    CountListedFast(list, x, y, n, L, bins, counts, prepared ? &walk : nullptr);
}

// The block's mean g(r) per bin: its summed counts over the ideal-gas count per cycle.
// (A block of one cycle, as a dense fluid's are, divides by 1 to the same bits: left out.)
double BlockRdf(const StructureState& st, const std::array<double, RdfBinCapacity>& ideal, int b) {
    const double perCycle = st.RdfPending[b] / ideal[b];
    return st.RdfPendingCycles == 1 ? perCycle : perCycle / st.RdfPendingCycles;
}

// One block of cycles into g(r)'s series: the block's mean g per bin, and the contact value
// and the virial integral of that mean (both linear in g, so each is the block's mean too).
void CloseRdfBlock(StructureState& st, int n, double L) {
    std::array<double, RdfBinCapacity> g{};
    const std::array<double, RdfBinCapacity>& ideal = IdealPairs(n, L);
    for (int b = 0; b < st.RdfBins; ++b) {
        g[b] = BlockRdf(st, ideal, b);
        st.Rdf[b].Add(g[b]);
    }
    const auto value = [&](int b) { return g[b]; };
    if (st.RdfBins >= ContactFirstBin + ContactFitBins)
        st.Contact.Add(ContactOf(value));
    if (st.RdfBins >= CutoffBin)
        st.LJIntegral.Add(LJIntegralOf(value));
    std::fill_n(st.RdfPending.begin(), st.RdfBins, 0);
    st.RdfPendingCycles = 0;
}

void MeasureRdf(SimulationState& s, int n, int cadence, StructureSearch* search) {
    StructureState& st = s.Structure;
    const double L = s.BoxLength;
    if (n < 2 || !(L > 0.0) || !std::isfinite(L))
        return;
    // Positions inside [0, L), as the box's own nearly always are: they only leave it when a
    // step moved them further than one box length (and NaN is outside).
    const bool inBox = CountOutside(s.PosX, s.PosY, n, L) == 0;
    if (!inBox && (!AllFinite(s.PosX, n) || !AllFinite(s.PosY, n)))
        return;
    if (st.RdfBins == 0) {
        const double range = std::min(0.5 * L, RdfRangeLimit);
        st.RdfBins = std::clamp(static_cast<int>(range * RdfBinsPerUnit), 0, RdfBinCapacity);
        if (st.RdfBins == 0)
            return;
    }
    ParticleArray carried;
    ParticleArray carriedY;
    if (!inBox) {
        const auto inside = [L](double v) {
            if (v >= 0.0 && v < L)
                return v;
            v -= L * std::floor(v / L);
            return v < L ? v : 0.0;  // a tiny negative value rounds up to L
        };
        for (int i = 1; i <= n; ++i) {
            carried[i] = inside(s.PosX[i]);
            carriedY[i] = inside(s.PosY[i]);
        }
    }
    const ParticleArray& x = inBox ? s.PosX : carried;
    const ParticleArray& y = inBox ? s.PosY : carriedY;
    std::array<int, RdfBinCapacity + 1> counts{};  // the last: beyond the range
    CountPairs(x, y, n, L, st.RdfBins, search, counts);
    // The block's sums; a run file may hold any 32-bit count, which stops at the largest.
    // (A count is never negative, so Most - count cannot overflow, nor can a sum below Most;
    // the loop vectorises.)
    constexpr std::int32_t Most = std::numeric_limits<std::int32_t>::max();
    for (int b = 0; b < st.RdfBins; ++b) {
        const std::int32_t room = Most - counts[b];
        st.RdfPending[b] = st.RdfPending[b] > room ? Most : st.RdfPending[b] + counts[b];
    }
    if (st.RdfBlock == 0)
        st.RdfBlock = cadence;
    ++st.RdfPendingCycles;
    if (st.RdfPendingCycles >= st.RdfBlock)
        CloseRdfBlock(st, n, L);
}

// ---- Mean-square displacement --------------------------------------------------------------

int SnapshotSlot(int level, std::int64_t k) {
    return level * MsdDepth + static_cast<int>(k % MsdDepth);
}

// Mean over the particles of |r(now) - r(snapshot)|^2, against K snapshots in one pass over the
// positions. Each snapshot has four running sums, so that each addition need not wait for the
// one before: particle i goes to sum (i - 1) mod 4, the last (n mod 4) particles to the first,
// and the mean is ((s0 + s1) + (s2 + s3)) / n.
template <int K> struct Snapshots {
    std::array<const double*, K> X;
    std::array<const double*, K> Y;
};
template <int K> using LaneSums = std::array<std::array<double, 4>, K>;

// The sums of particles i.. four at a time, as far as they go, two lanes to a vector (SSE2,
// WebAssembly's SIMD); i is left at the first not taken.
template <int K>
void MeanSquareSumsTwoLanes(const double* __restrict x, const double* __restrict y,
                            const Snapshots<K>& s, int n, int& i, LaneSums<K>& sums) {
    using detail::Double2;
    using detail::LoadPair;
    std::array<Double2, K> low;
    std::array<Double2, K> high;
    for (int k = 0; k < K; ++k) {
        low[k] = Double2{sums[k][0], sums[k][1]};
        high[k] = Double2{sums[k][2], sums[k][3]};
    }
    for (; i + 3 <= n; i += 4) {
        const Double2 x0 = LoadPair(&x[i]);
        const Double2 x1 = LoadPair(&x[i + 2]);
        const Double2 y0 = LoadPair(&y[i]);
        const Double2 y1 = LoadPair(&y[i + 2]);
        for (int k = 0; k < K; ++k) {
            const Double2 ex0 = x0 - LoadPair(&s.X[k][i]);
            const Double2 ey0 = y0 - LoadPair(&s.Y[k][i]);
            const Double2 ex1 = x1 - LoadPair(&s.X[k][i + 2]);
            const Double2 ey1 = y1 - LoadPair(&s.Y[k][i + 2]);
            low[k] += ex0 * ex0 + ey0 * ey0;
            high[k] += ex1 * ex1 + ey1 * ey1;
        }
    }
    for (int k = 0; k < K; ++k)
        sums[k] = {low[k][0], low[k][1], high[k][0], high[k][1]};
}

#if defined(__x86_64__)
// The same four lanes to a vector. (The compiler's own vectorisation of the plain loop
// shuffles the four lanes across blocks of sixteen particles and spills them.)
template <int K>
[[gnu::target("avx2")]] void MeanSquareSumsAvx2(const double* __restrict x,
                                                const double* __restrict y, const Snapshots<K>& s,
                                                int n, int& i, LaneSums<K>& sums) {
    __m256d acc[K];
    for (int k = 0; k < K; ++k)
        acc[k] = _mm256_loadu_pd(sums[k].data());
    for (; i + 3 <= n; i += 4) {
        const __m256d px = _mm256_loadu_pd(&x[i]);
        const __m256d py = _mm256_loadu_pd(&y[i]);
        for (int k = 0; k < K; ++k) {
            const __m256d ex = _mm256_sub_pd(px, _mm256_loadu_pd(&s.X[k][i]));
            const __m256d ey = _mm256_sub_pd(py, _mm256_loadu_pd(&s.Y[k][i]));
            acc[k] =
                _mm256_add_pd(acc[k], _mm256_add_pd(_mm256_mul_pd(ex, ex), _mm256_mul_pd(ey, ey)));
        }
    }
    for (int k = 0; k < K; ++k)
        _mm256_storeu_pd(sums[k].data(), acc[k]);
}
#endif

template <int K>
std::array<double, K> MeanSquares(const ParticleArray& x, const ParticleArray& y,
                                  const Snapshots<K>& s, int n) {
    LaneSums<K> sums{};
    int i = 1;
#if defined(__x86_64__)
    if (ActiveInstructionSet() >= InstructionSet::Avx2)
        MeanSquareSumsAvx2<K>(x.data(), y.data(), s, n, i, sums);
    else
#endif
        MeanSquareSumsTwoLanes<K>(x.data(), y.data(), s, n, i, sums);
    for (; i <= n; ++i)
        for (int k = 0; k < K; ++k) {
            const double ex = x[i] - s.X[k][i];
            const double ey = y[i] - s.Y[k][i];
            sums[k][0] += ex * ex + ey * ey;
        }
    std::array<double, K> means;
    for (int k = 0; k < K; ++k)
        means[k] = ((sums[k][0] + sums[k][1]) + (sums[k][2] + sums[k][3])) / n;
    return means;
}

// The unwrapped positions r + image * L; how many of them are not finite.
[[gnu::always_inline]] inline int UnwrapBody(const ParticleArray& px, const ParticleArray& py,
                                             const StructureState& st, double L, int n,
                                             ParticleArray& x, ParticleArray& y) {
    int broken = 0;
    for (int i = 1; i <= n; ++i) {
        x[i] = px[i] + st.ImageX[i] * L;
        y[i] = py[i] + st.ImageY[i] * L;
        broken += x[i] * 0.0 == 0.0 && y[i] * 0.0 == 0.0 ? 0 : 1;
    }
    return broken;
}
MD2D_VECTOR_LOOP(Avx2, int, Unwrap,
                 (const ParticleArray& px, const ParticleArray& py, const StructureState& st,
                  double L, int n, ParticleArray& x, ParticleArray& y),
                 (px, py, st, L, n, x, y))

// Lag index of (level, m): level 0 has m = 1..4, each level above m = 3 and 4.
int LagIndex(int level, int m) { return level == 0 ? m - 1 : MsdDepth + 2 * (level - 1) + (m - 3); }

std::int64_t LagCycles(int index) {
    if (index < MsdDepth)
        return index + 1;
    const int level = 1 + (index - MsdDepth) / 2;
    const int m = 3 + (index - MsdDepth) % 2;
    return static_cast<std::int64_t>(m) << level;
}

// Every cycle's positions feed the levels due, but where the velocities change little from one
// cycle to the next (the cadence K, see StructureCadence) the mean squares of a level spaced
// closer than K are taken only every K-th cycle: the displacements over such short lags at
// neighbouring origins are nearly the same ones. A level's snapshots are then kept only at the
// cycles such a sample reaches back to.
void MeasureDisplacements(SimulationState& s, int n, int cadence) {
    StructureState& st = s.Structure;
    const double L = s.BoxLength;
    ParticleArray x;
    ParticleArray y;
    bool unwrapped = false;
    // t: cycles since the first accumulated one, which is the first time origin.
    const std::int64_t t = st.Accumulated - 1;
    for (int level = 0; level < MsdLevels; ++level) {
        const std::int64_t spacing = std::int64_t{1} << level;
        if (t % spacing != 0)
            break;  // nor is it a multiple of any longer spacing
        const bool every = spacing >= cadence;
        const bool sampled = every || t % cadence == 0;
        bool kept = every;
        for (int m = 1; m <= MsdDepth && !kept; ++m)
            kept = (t + m * spacing) % cadence == 0;
        if (!sampled && !kept)
            continue;
        if (!unwrapped) {
            if (Unwrap(s.PosX, s.PosY, st, L, n, x, y) > 0)
                return;
            unwrapped = true;
        }
        const std::int64_t k = t / spacing;
        if (sampled) {
            std::array<double, MsdDepth + 1> found{};
            std::array<bool, MsdDepth + 1> done{};
            if (level == 0 && k >= MsdDepth) {
                // Every lag of the level is due: all four in one pass.
                static_assert(MsdDepth == 4);
                Snapshots<4> four;
                for (int m = 1; m <= 4; ++m) {
                    const int slot = SnapshotSlot(0, k - m);
                    four.X[m - 1] = st.SnapshotX[slot].data();
                    four.Y[m - 1] = st.SnapshotY[slot].data();
                }
                const std::array<double, 4> means = MeanSquares(x, y, four, n);
                std::copy(means.begin(), means.end(), &found[1]);
                done.fill(true);
            }
            const auto msd = [&](int m) {
                if (!done[m]) {
                    const int slot = SnapshotSlot(level, k - m);
                    found[m] = MeanSquares<1>(
                        x, y, {{st.SnapshotX[slot].data()}, {st.SnapshotY[slot].data()}}, n)[0];
                    done[m] = true;
                }
                return found[m];
            };
            for (int m = level == 0 ? 1 : 3; m <= MsdDepth; ++m)
                if (k >= m)
                    st.Msd[LagIndex(level, m)].Add(msd(m));
            // Disjoint windows [t - 4 * 2^l, t] only, so that the values are nearly independent
            // once 2^l cycles are longer than the velocities remember.
            if (k >= 4 && k % 4 == 0) {
                const double time = static_cast<double>(2 * spacing) * CycleTime(s);
                const double d = (msd(4) - msd(2)) / (4.0 * time);
                if (std::isfinite(d))
                    st.Diffusion[level].Add(d);
            }
        }
        if (kept) {
            const int slot = SnapshotSlot(level, k);
            st.SnapshotX[slot] = x;
            st.SnapshotY[slot] = y;
        }
    }
}

// g(r) in bin b over every counted cycle: the closed blocks' mean and the open block's, weighed
// by their cycles (the closed blocks RdfBlock cycles long); either alone where the other
// has none.
double RdfMean(const SimulationState& s, int b) {
    const StructureState& st = s.Structure;
    const BinAverage& closed = st.Rdf[b];
    if (st.RdfPendingCycles <= 0)
        return closed.Mean();
    const int n = ParticlesInUse(s.ParticleCount);
    const double open = BlockRdf(st, IdealPairs(n, s.BoxLength), b);
    if (closed.Count() == 0)
        return open;
    const double closedCycles = static_cast<double>(closed.Count()) * std::max(st.RdfBlock, 1);
    return (closed.Mean() * closedCycles + open * st.RdfPendingCycles) /
           (closedCycles + st.RdfPendingCycles);
}

double Ratio(double a, double b) {
    const double q = a / b;
    return std::isfinite(q) ? q : NotAvailable;
}

Estimate EstimateOf(const BinAverage& series) { return {series.Mean(), series.StandardError()}; }

// The standard errors of a histogram's bins, all from one block length. Each bin's series
// alone finds its plateau late or, by chance, too early, and the bins that happen to settle
// early are the ones with errors too small; the bins of one histogram share the dynamics that
// correlates them, so their pooled error curve V_k = sum over bins of e_k^2 finds the plateau
// (by the same rule as BlockAverage::StandardError) and each bin's error is its level-0 error
// scaled by sqrt(V_k / V_0). NaN for every bin while the pooled curve has not settled.
template <std::size_t Bins>
std::array<double, Bins> PooledErrors(const std::array<BinAverage, Bins>& series, int count) {
    std::array<double, Bins> errors;
    errors.fill(NotAvailable);
    if (count <= 0)
        return errors;
    const auto pooled = [&](int k) {
        double sum = 0.0;
        for (int b = 0; b < count; ++b) {
            const double e = series[b].LevelError(k);
            if (std::isfinite(e))
                sum += e * e;
        }
        return sum;
    };
    const double v0 = pooled(0);
    if (!(v0 > 0.0))
        return errors;
    for (int k = 0; k + 1 < BinAverage::Levels; ++k) {
        const std::int64_t blocks = series[0].LevelBlocks(k);
        if (series[0].LevelBlocks(k + 1) < BinAverage::MinimumBlocks)
            break;
        const double e = std::sqrt(pooled(k));
        const double eNext = std::sqrt(pooled(k + 1));
        if (eNext <= e + e / std::sqrt(2.0 * static_cast<double>(blocks - 1))) {
            const double scale = std::max(e, eNext) / std::sqrt(v0);
            for (int b = 0; b < count; ++b)
                errors[b] = series[b].LevelError(0) * scale;
            return errors;
        }
    }
    return errors;
}

}  // namespace

// ---- Accumulation --------------------------------------------------------------------------

void RestartStructure(SimulationState& s) { s.Structure = StructureState{}; }

namespace {

void Measure(SimulationState& s, StructureSearch* search) {
    StructureState& st = s.Structure;
    const int n = ParticlesInUse(s.ParticleCount);
    CountUp(st.Cycles);

    const RunStatistics& run = s.Physics.Run;
    const bool accumulated = n >= 2 && run.Cycles > run.Warmup;
    // Cycles since the first accumulated one, which is always sampled.
    const std::int64_t since = static_cast<std::int64_t>(st.Accumulated);
    const int cadence = StructureCadence(s);
    const bool sampled = accumulated && since % cadence == 0;

    double h = NotAvailable;
    const bool keepH = n >= 2 && HKeeps(st, st.Cycles);
    if (keepH || sampled)
        h = VelocityH(&s.VelX[1], &s.VelY[1], n);
    if (keepH)
        KeepH(st, st.Cycles, h);

    if (!accumulated)
        return;
    CountUp(st.Accumulated);
    if (sampled) {
        if (std::isfinite(h))
            st.H.Add(h);
        if (AllFinite(s.VelX, n) && AllFinite(s.VelY, n))
            MeasureVelocities(s, n);
    }
    // The first sample fixes the temperature the cadence is taken at.
    const int fixed = StructureCadence(s);
    MeasureRdf(s, n, fixed, search);
    MeasureDisplacements(s, n, fixed);
}

}  // namespace

void MeasureStructure(SimulationState& s, StructureSearch& search) { Measure(s, &search); }
void MeasureStructure(SimulationState& s) { Measure(s, nullptr); }

int StructureCadence(const SimulationState& s) {
    const StructureState& st = s.Structure;
    const int n = ParticlesInUse(s.ParticleCount);
    if (!(st.SpeedBinWidth > 0.0) || n < 1)
        return 1;
    // The bins are DistributionRangeInSigmas sqrt(T) / SpeedBinCount wide.
    const double sigma = st.SpeedBinWidth * (SpeedBinCount / DistributionRangeInSigmas);
    const double meanFreeTime =
        1.0 / EnskogCollisionRate(NumberDensity(n, s.BoxLength), sigma * sigma);
    const double cycles = std::floor(meanFreeTime / (4.0 * CycleTime(s)));
    if (!(cycles >= 1.0))  // also NaN
        return 1;
    // A cadence pays only where cycles are cheap beside the velocities' histograms and H, in a
    // dilute fluid; elsewhere every cycle is sampled, so that no error waits for more cycles.
    return cycles >= MostStructureCadence ? MostStructureCadence : 1;
}

// ---- Estimators ----------------------------------------------------------------------------

namespace {

// ComponentH of Components series of n values each, side by side: each series' sums are
// chains of additions in order, which the processor then runs together.
// p ln p of each fraction p = k / n a histogram bin of n values can hold, k = 1..n, worked out
// once for each n (per thread, as runs of different sizes may go on side by side), so that H
// costs no logarithm per bin.
struct FractionEntropies {
    int N = 0;
    std::array<double, ParticleCapacity + 1> PLogP{};  // PLogP[0] = 0
};

const FractionEntropies* FractionEntropiesFor(int n) {
    if (n < 1 || n > ParticleCapacity)
        return nullptr;
    thread_local FractionEntropies table;
    if (table.N != n) {
        for (int k = 1; k <= n; ++k) {
            const double p = static_cast<double>(k) / n;
            table.PLogP[k] = p * md2d_log(p);
        }
        table.N = n;
    }
    return &table;
}

template <int Components>
[[gnu::always_inline]] inline std::array<double, Components>
ComponentsH(const std::array<const double*, Components>& values, int n) {
    std::array<double, Components> h;
    h.fill(NotAvailable);
    if (n < 2)
        return h;
    std::array<double, Components> mean{};
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < Components; ++c)
            mean[c] += values[c][i];
    for (double& m : mean)
        m /= n;
    std::array<double, Components> squares{};
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < Components; ++c)
            squares[c] += (values[c][i] - mean[c]) * (values[c][i] - mean[c]);
    std::array<double, Components> width;
    std::array<double, Components> perWidth;
    for (int c = 0; c < Components; ++c) {
        const double sd = std::sqrt(squares[c] / n);
        if (!(sd > 0.0) || !std::isfinite(sd))
            return h;
        width[c] = 2.25 * md2d_cbrt(1.0 / n) * sd;
        perWidth[c] = 1.0 / width[c];
    }
    // No value lies further than sd sqrt(n - 1) from the mean, which is at most
    // sqrt(n - 1) n^(1/3) / 2.25 < 79 bins for n <= 500: the counts below hold them all.
    constexpr int Half = 128;
    std::array<std::array<int, 2 * Half>, Components> counts{};
    std::array<int, Components> lowest;
    std::array<int, Components> highest;
    lowest.fill(2 * Half - 1);
    highest.fill(0);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < Components; ++c) {
            // Offset by Half bins, the position is positive and truncation is floor (the
            // position is finite: so are the mean and the width).
            const double position = (values[c][i] - mean[c]) * perWidth[c] + Half;
            const int b = static_cast<int>(std::min(std::max(position, 0.0), 2.0 * Half - 1.0));
            counts[c][b]++;
            lowest[c] = std::min(lowest[c], b);
            highest[c] = std::max(highest[c], b);
        }
    const FractionEntropies* terms = FractionEntropiesFor(n);
    for (int c = 0; c < Components; ++c) {
        double sum = 0.0;
        int occupied = 0;
        if (terms != nullptr) {
            // The empty bins between add p ln p = 0 (+0.0), which leaves every sum as it is.
            for (int b = lowest[c]; b <= highest[c]; ++b) {
                sum += terms->PLogP[counts[c][b]];
                occupied += counts[c][b] != 0 ? 1 : 0;
            }
        } else {
            for (const int count : counts[c]) {
                if (count == 0)
                    continue;
                const double p = static_cast<double>(count) / n;
                sum += p * md2d_log(p);
                ++occupied;
            }
        }
        h[c] = sum - md2d_log(width[c]) - (occupied - 1.0) / (2.0 * n);
    }
    return h;
}

}  // namespace

double ComponentH(const double* values, int n) { return ComponentsH<1>({values}, n)[0]; }

double VelocityH(const double* vx, const double* vy, int n) {
    const std::array<double, 2> h = ComponentsH<2>({vx, vy}, n);
    return h[0] + h[1];
}

double MaxwellBoltzmannBin(double a, double b, double T) {
    return (md2d_exp(-a * a / (2.0 * T)) - md2d_exp(-b * b / (2.0 * T))) / (b - a);
}

double LJVirialIntegral(double a, double b) {
    const auto primitive = [](double r) {
        const double r2 = r * r;
        const double r4 = r2 * r2;
        return 4.8 / (r4 * r4 * r2) - 6.0 / r4;
    };
    return primitive(b) - primitive(a);
}

double EnskogDiffusion(double n, double T, double sigma) {
    const double eta = PackingFraction(n);
    // g(sigma) from Z = 1 + 2 eta g(sigma); 1 in the dilute limit.
    const double contact = eta > 1e-12 ? (HardDiscCompressibility(eta) - 1.0) / (2.0 * eta) : 1.0;
    const double d = std::sqrt(T / Pi) / (2.0 * n * sigma * contact);
    return std::isfinite(d) && d > 0.0 ? d : NotAvailable;
}

// ---- Curves --------------------------------------------------------------------------------

std::vector<CurvePoint> SpeedCurve(const SimulationState& s) {
    const StructureState& st = s.Structure;
    std::vector<CurvePoint> curve;
    if (st.SpeedBinWidth == 0.0 || st.Speed[0].Count() == 0)
        return curve;
    const double T = st.VelocityTemperature.Mean();
    const double w = st.SpeedBinWidth;
    const auto errors = PooledErrors(st.Speed, SpeedBinCount);
    for (int b = 0; b < SpeedBinCount; ++b)
        curve.push_back({(b + 0.5) * w, st.Speed[b].Mean(), errors[b],
                         MaxwellBoltzmannBin(b * w, (b + 1) * w, T)});
    return curve;
}

std::vector<CurvePoint> VelocityCurve(const SimulationState& s) {
    const StructureState& st = s.Structure;
    std::vector<CurvePoint> curve;
    if (st.VelocityBinWidth == 0.0 || st.Velocity[0].Count() == 0)
        return curve;
    const double T = st.VelocityTemperature.Mean();
    const double w = st.VelocityBinWidth;
    const double low = -0.5 * VelocityBinCount * w;
    const double scale = std::sqrt(2.0 * T);
    const auto errors = PooledErrors(st.Velocity, VelocityBinCount);
    for (int b = 0; b < VelocityBinCount; ++b) {
        const double a = low + b * w;
        // The Gaussian's probability in the bin over its width.
        const double gauss = 0.5 * (md2d_erf((a + w) / scale) - md2d_erf(a / scale)) / w;
        curve.push_back({a + 0.5 * w, st.Velocity[b].Mean(), errors[b], gauss});
    }
    return curve;
}

std::vector<CurvePoint> RdfCurve(const SimulationState& s) {
    const StructureState& st = s.Structure;
    std::vector<CurvePoint> curve;
    if (st.RdfBins == 0 || (st.Rdf[0].Count() == 0 && st.RdfPendingCycles == 0))
        return curve;
    const auto errors = PooledErrors(st.Rdf, st.RdfBins);
    for (int b = 0; b < st.RdfBins; ++b)
        curve.push_back({(b + 0.5) / RdfBinsPerUnit, RdfMean(s, b), errors[b], NotAvailable});
    return curve;
}

std::vector<CurvePoint> MsdCurve(const SimulationState& s) {
    const StructureState& st = s.Structure;
    std::vector<CurvePoint> curve;
    for (int index = 0; index < MsdLagCount; ++index) {
        const BinAverage& series = st.Msd[index];
        if (series.Count() == 0)
            continue;
        curve.push_back({static_cast<double>(LagCycles(index)) * CycleTime(s), series.Mean(),
                         series.StandardError(), NotAvailable});
    }
    std::sort(curve.begin(), curve.end(),
              [](const CurvePoint& a, const CurvePoint& b) { return a.X < b.X; });
    return curve;
}

std::vector<HPoint> HTheoremCurve(const SimulationState& s) {
    const StructureState& st = s.Structure;
    std::vector<HPoint> curve;
    for (int k = 0; k < std::clamp(st.HKept, 0, HTheoremCapacity); ++k)
        curve.push_back({st.HCycle[k], st.HCycle[k] * CycleTime(s), st.HValue[k]});
    return curve;
}

namespace {

// 4 * 2^l cycles' time: the window over which level l measures D.
double DiffusionScale(const SimulationState& s, int level) {
    return static_cast<double>(std::int64_t{4} << level) * CycleTime(s);
}

// A level's D error: its plateau, or while it has none the spread of its windows.
double DiffusionError(const BinAverage& series) {
    const double settled = series.StandardError();
    return std::isfinite(settled) ? settled : series.LevelError(0);
}

}  // namespace

int DiffusionLevel(const SimulationState& s, double meanFreeTime) {
    const double target = DiffusionMeanFreeTimes * meanFreeTime;
    if (!(target > 0.0) || !std::isfinite(target) || !(CycleTime(s) > 0.0))
        return -1;
    // The nearest in ratio: the first scale whose sqrt(2) times reaches the target, which
    // compares doubles only, so that every build picks the same level.
    for (int level = 0; level < MsdLevels; ++level)
        if (DiffusionScale(s, level) * std::numbers::sqrt2 >= target)
            return level;
    return MsdLevels - 1;
}

std::vector<CurvePoint> DiffusionCurve(const SimulationState& s) {
    const StructureState& st = s.Structure;
    std::vector<CurvePoint> curve;
    for (int level = 0; level < MsdLevels; ++level) {
        const BinAverage& series = st.Diffusion[level];
        if (series.Count() < 2)
            continue;
        curve.push_back(
            {DiffusionScale(s, level), series.Mean(),
             series.Count() >= MinimumDiffusionWindows ? DiffusionError(series) : NotAvailable,
             NotAvailable});
    }
    return curve;
}

StructureSummary SummarizeStructure(const SimulationState& s) {
    const StructureState& st = s.Structure;
    StructureSummary r;
    r.Accumulated = st.Accumulated;
    r.VelocityTemperature = st.VelocityTemperature.Mean();

    // chi^2 of the speed histogram against Maxwell-Boltzmann, over the bins with an error;
    // the histogram's normalisation takes one degree of freedom.
    double chi2 = 0.0;
    int bins = 0;
    for (const CurvePoint& p : SpeedCurve(s)) {
        if (!(p.Error > 0.0) || !std::isfinite(p.Value) || !std::isfinite(p.Reference))
            continue;
        const double z = (p.Value - p.Reference) / p.Error;
        chi2 += z * z;
        ++bins;
    }
    r.Chi2Bins = bins;
    if (bins >= 2)
        r.MaxwellBoltzmannChi2 = chi2 / (bins - 1);

    r.H = EstimateOf(st.H);
    if (r.VelocityTemperature > 0.0)
        r.HEquilibrium = -md2d_log(2.0 * Pi * r.VelocityTemperature) - 1.0;

    const int n = ParticlesInUse(s.ParticleCount);
    const double L = s.BoxLength;
    const double density = n > 0 ? NumberDensity(n, L) : NotAvailable;
    const double eta = PackingFraction(density);
    const BlockAverage& temperatures = s.Physics.Run.Temperature;
    const double T = temperatures.Mean();
    // T's own error, or while it has not settled the largest of its trusted levels': at high
    // temperature K hardly changes and its tiny error can take long to show a plateau, which
    // must not leave the pressure from g(r) without an error.
    double TError = temperatures.StandardError();
    if (!std::isfinite(TError)) {
        TError = 0.0;
        for (int k = 0; k < BlockAverage::Levels; ++k) {
            const double e = temperatures.LevelError(k);
            if (temperatures.LevelBlocks(k) >= BlockAverage::MinimumBlocks && std::isfinite(e))
                TError = std::max(TError, e);
        }
    }

    const bool counted = st.Rdf[0].Count() > 0 || st.RdfPendingCycles > 0;
    const auto rdf = [&](int b) { return RdfMean(s, b); };
    const bool contact = counted && st.RdfBins >= ContactFirstBin + ContactFitBins;
    if (contact) {
        // From the mean g(r), so that it is the value the rdf table's bins give.
        r.ContactValue = {ContactOf(rdf), st.Contact.StandardError()};
    }
    if (contact && st.RdfBins >= CutoffBin) {
        // Z = 1 + 2 eta g(3+) - (pi n / 2T) * integral of r^2 u'(r) g(r) dr from 3 to 10.
        const double integral = LJIntegralOf(rdf);
        const double factor = Pi * density / (2.0 * T);
        const double z = 1.0 + 2.0 * eta * r.ContactValue.Mean - factor * integral;
        const double zError =
            md2d_hypot(2.0 * eta * r.ContactValue.Error, factor * st.LJIntegral.StandardError());
        r.CompressibilityRdf = {Ratio(z, 1.0), Ratio(zError, 1.0)};
        // The kinetic term as the virial pressure has it: K / L^2 with K = (N - 1) T.
        const double kinetic = (n - 1.0) * T / (L * L);
        const double kineticError = (n - 1.0) * TError / (L * L);
        r.PressureRdf = {Ratio(z * kinetic, 1.0),
                         Ratio(md2d_hypot(zError * kinetic, z * kineticError), 1.0)};
    }

    // D at the time scale nearest DiffusionMeanFreeTimes of Enskog's mean free times, so that
    // runs of any length report D at the same time and D / D_E compares between them; its
    // error by block averaging once the series shows its plateau, until then the spread of
    // the windows' values, which are nearly independent as they do not overlap. Fewer than
    // MinimumDiffusionWindows windows: the mean alone, not yet. In two dimensions the local
    // slope keeps growing with time (the velocities' long-time tail): D is drifting while the
    // longest scale with enough windows reads more than two combined errors above it.
    const double freeTime = 1.0 / EnskogCollisionRate(density, T);
    const int level = DiffusionLevel(s, freeTime);
    if (level >= 0) {
        r.DiffusionTime = DiffusionScale(s, level);
        const BinAverage& series = st.Diffusion[level];
        if (series.Count() >= 2)
            r.Diffusion.Mean = series.Mean();
        if (series.Count() >= MinimumDiffusionWindows) {
            r.Diffusion.Error = DiffusionError(series);
            r.Diffusion.Status =
                std::isfinite(r.Diffusion.Error) ? EstimateStatus::Ok : EstimateStatus::NotYet;
        }
        for (int top = MsdLevels - 1; top > level; --top) {
            const BinAverage& longest = st.Diffusion[top];
            if (longest.Count() < MinimumDiffusionWindows)
                continue;
            const double growth = longest.Mean() - r.Diffusion.Mean;
            const double error = md2d_hypot(DiffusionError(longest), r.Diffusion.Error);
            if (r.Diffusion.Status == EstimateStatus::Ok && growth > 2.0 * error) {
                r.Diffusion.Status = EstimateStatus::Drifting;
                r.Diffusion.Drift = growth / (DiffusionScale(s, top) - r.DiffusionTime);
            }
            break;
        }
    }
    if (std::isfinite(T) && std::isfinite(density))
        r.DiffusionEnskog = EnskogDiffusion(density, T, HardCoreDistance);
    return r;
}

}  // namespace md2d
