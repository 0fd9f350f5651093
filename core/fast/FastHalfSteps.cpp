// The per-particle phases of a step for all particles at once: vectorised loops where nothing
// can wrap or fault, and the plain checked path (StepPhases.h) from where something can.
#include "DoubleBits.h"
#include "FastPasses.h"
#include "InstructionSets.h"
#include "StepPhases.h"
#include "TwoLanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace md2d::detail {

namespace {

// What the drift terms tell of the step: how many particles leave the box or carry a value that
// could fault (they take the checked path), and the largest squared drift of any particle, as
// the bits of a non-negative double (their order is the values' order; a NaN ranks above all).
struct DriftSummary {
    long Unplain;
    std::uint64_t LargestDrift2;
};

// The drift's terms of particle i, as the plain phase computes them.
[[gnu::always_inline]] inline void
DriftTermsOf(const double* __restrict px, const double* __restrict py, const double* __restrict vx,
             const double* __restrict vy, const double* __restrict ax, const double* __restrict ay,
             int i, double dt, double& x, double& y, double& kx, double& ky) {
    x = px[i] + vx[i] * dt + 0.5 * ax[i] * (dt * dt);
    y = py[i] + vy[i] * dt + 0.5 * ay[i] * (dt * dt);
    kx = vx[i] + 0.5 * ax[i] * dt;
    ky = vy[i] + 0.5 * ay[i] * dt;
}

// Inside the box nothing wraps; with every value finite nothing faults.
[[gnu::always_inline]] inline bool Plain(double x, double y, double kx, double ky, double L) {
    constexpr double largest = std::numeric_limits<double>::max();
    return (x >= 0.0) & (x <= L) & (y >= 0.0) & (y <= L) & (std::fabs(kx) <= largest) &
           (std::fabs(ky) <= largest);
}

[[gnu::always_inline]] inline DriftSummary
DriftSummaryOfBody(const double* __restrict px, const double* __restrict py,
                   const double* __restrict vx, const double* __restrict vy,
                   const double* __restrict ax, const double* __restrict ay, int n, double dt,
                   double L) {
    long unplain = 0;
    std::uint64_t drift2 = 0;
    for (int i = 1; i <= n; ++i) {
        double x, y, kx, ky;
        DriftTermsOf(px, py, vx, vy, ax, ay, i, dt, x, y, kx, ky);
        unplain += Plain(x, y, kx, ky, L) ? 0 : 1;
        const double dx = x - px[i];
        const double dy = y - py[i];
        const std::uint64_t bits = BitsOf(dx * dx + dy * dy);
        drift2 = bits > drift2 ? bits : drift2;
    }
    return {unplain, drift2};
}
MD2D_VECTOR_LOOP(Avx2, DriftSummary, DriftSummaryOf,
                 (const double* __restrict px, const double* __restrict py,
                  const double* __restrict vx, const double* __restrict vy,
                  const double* __restrict ax, const double* __restrict ay, int n, double dt,
                  double L),
                 (px, py, vx, vy, ax, ay, n, dt, L))

// The drift and half kick of every particle in place, when none wraps or could fault.
[[gnu::always_inline]] inline void DriftInPlaceBody(double* __restrict px, double* __restrict py,
                                                    double* __restrict vx, double* __restrict vy,
                                                    const double* __restrict ax,
                                                    const double* __restrict ay, int n, double dt) {
    for (int i = 1; i <= n; ++i) {
        double x, y, kx, ky;
        DriftTermsOf(px, py, vx, vy, ax, ay, i, dt, x, y, kx, ky);
        px[i] = x;
        py[i] = y;
        vx[i] = kx;
        vy[i] = ky;
    }
}
MD2D_VECTOR_LOOP(Avx2, void, DriftInPlace,
                 (double* __restrict px, double* __restrict py, double* __restrict vx,
                  double* __restrict vy, const double* __restrict ax, const double* __restrict ay,
                  int n, double dt),
                 (px, py, vx, vy, ax, ay, n, dt))

#if defined(__x86_64__)
// The drift and half kick in place, four particles at a time from particle 1, for as long as no
// particle of a block wraps or could fault; the same arithmetic, term for term. Returns the first
// particle not stored (n + 1 when every one was), the largest squared drift of those stored in
// `drift2`.
template <bool Interleave>
[[gnu::target("avx2")]] int
DriftBlocksAvx2(double* __restrict px, double* __restrict py, double* __restrict vx,
                double* __restrict vy, const double* __restrict ax, const double* __restrict ay,
                int n, double dt, double L, double& drift2, double* __restrict xy) {
    const __m256d step = _mm256_set1_pd(dt);
    const __m256d step2 = _mm256_set1_pd(dt * dt);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d box = _mm256_set1_pd(L);
    const __m256d largest = _mm256_set1_pd(std::numeric_limits<double>::max());
    const __m256d sign = _mm256_set1_pd(-0.0);
    __m256d farthest = zero;
    int i = 1;
    for (; i + 3 <= n; i += 4) {
        const __m256d x0 = _mm256_loadu_pd(&px[i]);
        const __m256d y0 = _mm256_loadu_pd(&py[i]);
        const __m256d u = _mm256_loadu_pd(&vx[i]);
        const __m256d v = _mm256_loadu_pd(&vy[i]);
        const __m256d halfAx = _mm256_mul_pd(half, _mm256_loadu_pd(&ax[i]));
        const __m256d halfAy = _mm256_mul_pd(half, _mm256_loadu_pd(&ay[i]));
        // x + v dt + (a / 2) dt^2 and v + (a / 2) dt, in the plain phase's order.
        const __m256d x =
            _mm256_add_pd(_mm256_add_pd(x0, _mm256_mul_pd(u, step)), _mm256_mul_pd(halfAx, step2));
        const __m256d y =
            _mm256_add_pd(_mm256_add_pd(y0, _mm256_mul_pd(v, step)), _mm256_mul_pd(halfAy, step2));
        const __m256d kx = _mm256_add_pd(u, _mm256_mul_pd(halfAx, step));
        const __m256d ky = _mm256_add_pd(v, _mm256_mul_pd(halfAy, step));
        const __m256d inside = _mm256_and_pd(
            _mm256_and_pd(_mm256_cmp_pd(x, zero, _CMP_GE_OQ), _mm256_cmp_pd(x, box, _CMP_LE_OQ)),
            _mm256_and_pd(_mm256_cmp_pd(y, zero, _CMP_GE_OQ), _mm256_cmp_pd(y, box, _CMP_LE_OQ)));
        const __m256d finite =
            _mm256_and_pd(_mm256_cmp_pd(_mm256_andnot_pd(sign, kx), largest, _CMP_LE_OQ),
                          _mm256_cmp_pd(_mm256_andnot_pd(sign, ky), largest, _CMP_LE_OQ));
        if (_mm256_movemask_pd(_mm256_and_pd(inside, finite)) != 0xF)
            break;
        // Both ends inside the box: the drift is finite and not negative.
        const __m256d dx = _mm256_sub_pd(x, x0);
        const __m256d dy = _mm256_sub_pd(y, y0);
        farthest =
            _mm256_max_pd(farthest, _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)));
        _mm256_storeu_pd(&px[i], x);
        _mm256_storeu_pd(&py[i], y);
        _mm256_storeu_pd(&vx[i], kx);
        _mm256_storeu_pd(&vy[i], ky);
        if constexpr (Interleave) {
            // The new positions interleaved too, (x, y) of particle i at 2i.
            const __m256d low = _mm256_unpacklo_pd(x, y);   // x0 y0 x2 y2
            const __m256d high = _mm256_unpackhi_pd(x, y);  // x1 y1 x3 y3
            _mm256_storeu_pd(&xy[2 * i], _mm256_permute2f128_pd(low, high, 0x20));
            _mm256_storeu_pd(&xy[2 * i + 4], _mm256_permute2f128_pd(low, high, 0x31));
        }
    }
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, farthest);
    drift2 = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
    return i;
}

// The half kick in place and the kinetic energy summed in order onto `sum`, four particles at a
// time from particle 1, for as long as the sum stays finite; returns the first particle not
// stored. Each block's four additions are the sum's chain, which the next block's arithmetic
// runs beside.
[[gnu::target("avx2")]] int KickBlocksAvx2(double* __restrict vx, double* __restrict vy,
                                           const double* __restrict ax, const double* __restrict ay,
                                           int n, double dt, double& sum) {
    const __m256d step = _mm256_set1_pd(dt);
    const __m256d half = _mm256_set1_pd(0.5);
    constexpr double largest = std::numeric_limits<double>::max();
    double total = sum;
    int i = 1;
    for (; i + 3 <= n; i += 4) {
        const __m256d kx =
            _mm256_add_pd(_mm256_loadu_pd(&vx[i]),
                          _mm256_mul_pd(_mm256_mul_pd(half, _mm256_loadu_pd(&ax[i])), step));
        const __m256d ky =
            _mm256_add_pd(_mm256_loadu_pd(&vy[i]),
                          _mm256_mul_pd(_mm256_mul_pd(half, _mm256_loadu_pd(&ay[i])), step));
        const __m256d kinetic =
            _mm256_mul_pd(half, _mm256_add_pd(_mm256_mul_pd(kx, kx), _mm256_mul_pd(ky, ky)));
        alignas(32) double k[4];
        _mm256_store_pd(k, kinetic);
        const double next = (((total + k[0]) + k[1]) + k[2]) + k[3];
        // Terms that are not negative: the block's last sum is finite only if every term, every
        // sum before it and every velocity of the block is.
        if (!(std::fabs(next) <= largest))
            break;
        _mm256_storeu_pd(&vx[i], kx);
        _mm256_storeu_pd(&vy[i], ky);
        total = next;
    }
    sum = total;
    return i;
}
#endif

// The blocks above two particles at a time (TwoLanes.h), for targets without AVX2.

[[gnu::always_inline]] inline Double2 Magnitude(Double2 v) {
    return reinterpret_cast<Double2>(reinterpret_cast<Mask2>(v) & Mask2{INT64_MAX, INT64_MAX});
}

// DriftBlocksAvx2, two particles at a time.
template <bool Interleave>
int DriftBlocksPairs(double* __restrict px, double* __restrict py, double* __restrict vx,
                     double* __restrict vy, const double* __restrict ax,
                     const double* __restrict ay, int n, double dt, double L, double& drift2,
                     double* __restrict xy) {
    const Double2 step = Splat(dt);
    const Double2 step2 = Splat(dt * dt);
    const Double2 half = Splat(0.5);
    const Double2 zero = Splat(0.0);
    const Double2 box = Splat(L);
    const Double2 largest = Splat(std::numeric_limits<double>::max());
    Double2 farthest = zero;
    int i = 1;
    for (; i + 1 <= n; i += 2) {
        const Double2 x0 = LoadPair(&px[i]);
        const Double2 y0 = LoadPair(&py[i]);
        const Double2 u = LoadPair(&vx[i]);
        const Double2 v = LoadPair(&vy[i]);
        const Double2 halfAx = half * LoadPair(&ax[i]);
        const Double2 halfAy = half * LoadPair(&ay[i]);
        // x + v dt + (a / 2) dt^2 and v + (a / 2) dt, in the plain phase's order.
        const Double2 x = (x0 + u * step) + halfAx * step2;
        const Double2 y = (y0 + v * step) + halfAy * step2;
        const Double2 kx = u + halfAx * step;
        const Double2 ky = v + halfAy * step;
        const Mask2 plain = (x >= zero) & (x <= box) & (y >= zero) & (y <= box) &
                            (Magnitude(kx) <= largest) & (Magnitude(ky) <= largest);
        if ((plain[0] & plain[1]) == 0)
            break;
        // Both ends inside the box: the drift is finite and not negative.
        const Double2 dx = x - x0;
        const Double2 dy = y - y0;
        const Double2 d2 = dx * dx + dy * dy;
        farthest = Select(d2 > farthest, d2, farthest);
        StorePair(&px[i], x);
        StorePair(&py[i], y);
        StorePair(&vx[i], kx);
        StorePair(&vy[i], ky);
        if constexpr (Interleave) {
            // The new positions interleaved too, (x, y) of particle i at 2i.
            StorePair(&xy[2 * i], __builtin_shufflevector(x, y, 0, 2));
            StorePair(&xy[2 * i + 2], __builtin_shufflevector(x, y, 1, 3));
        }
    }
    drift2 = std::max(farthest[0], farthest[1]);
    return i;
}

// KickBlocksAvx2, two particles at a time.
int KickBlocksPairs(double* __restrict vx, double* __restrict vy, const double* __restrict ax,
                    const double* __restrict ay, int n, double dt, double& sum) {
    const Double2 step = Splat(dt);
    const Double2 half = Splat(0.5);
    constexpr double largest = std::numeric_limits<double>::max();
    double total = sum;
    int i = 1;
    for (; i + 1 <= n; i += 2) {
        const Double2 kx = LoadPair(&vx[i]) + (half * LoadPair(&ax[i])) * step;
        const Double2 ky = LoadPair(&vy[i]) + (half * LoadPair(&ay[i])) * step;
        const Double2 kinetic = half * (kx * kx + ky * ky);
        const double next = (total + kinetic[0]) + kinetic[1];
        // Terms that are not negative: the pair's last sum is finite only if every term, every
        // sum before it and every velocity of the pair is.
        if (!(std::fabs(next) <= largest))
            break;
        StorePair(&vx[i], kx);
        StorePair(&vy[i], ky);
        total = next;
    }
    sum = total;
    return i;
}

}  // namespace

namespace {

// The drift and half kick of particles first..n, after those before them were stored with the
// largest squared drift `drift2`: the rest's terms looked at first (the bound covers what a fault
// ends), then stored at once where none of them wraps or could fault, in order otherwise.
void DriftRest(SimulationState& s, PairSearch& search, int n, int first, double drift2) {
    const double L = s.BoxLength;
    const double dt = s.TimeStep;
    const int offset = first - 1;  // the loops count from 1
    const int count = n - offset;
    const DriftSummary rest = DriftSummaryOf(
        s.PosX.data() + offset, s.PosY.data() + offset, s.VelX.data() + offset,
        s.VelY.data() + offset, s.AccX.data() + offset, s.AccY.data() + offset, count, dt, L);
    const double farthest = std::max(drift2, DoubleOf(rest.LargestDrift2));
    // A wrap moves a particle by one box length, which the torus does not see, plus the
    // rounding of x - L.
    if (search.Tracking)
        search.MovedBound += std::sqrt(farthest) + 1e-12 * L;
    else
        search.MovedBound = std::numeric_limits<double>::infinity();
    search.DriftedInside = rest.Unplain == 0;
    if (rest.Unplain == 0) {
        DriftInPlace(s.PosX.data() + offset, s.PosY.data() + offset, s.VelX.data() + offset,
                     s.VelY.data() + offset, s.AccX.data() + offset, s.AccY.data() + offset, count,
                     dt);
        return;
    }
    for (int i = first; i <= n; ++i) {
        double x, y, kx, ky;
        DriftTermsOf(s.PosX.data(), s.PosY.data(), s.VelX.data(), s.VelY.data(), s.AccX.data(),
                     s.AccY.data(), i, dt, x, y, kx, ky);
        if (Plain(x, y, kx, ky, L)) {
            s.PosX[i] = x;
            s.PosY[i] = y;
            s.VelX[i] = kx;
            s.VelY[i] = ky;
        } else {
            DriftWrapAndHalfKickOne(s, i);
        }
    }
}

}  // namespace

void DriftWrapAndHalfKickFast(SimulationState& s, PairSearch& search, int n) {
    search.PositionsInterleaved = false;
    // Where the listed force pass will read the positions interleaved, the drift stores them
    // so as well, which costs less than a pass of its own.
    const bool interleave =
        search.Valid && search.ListCount == n && InterleavingPays(search.First[n], n);
    using Blocks = int (*)(double*, double*, double*, double*, const double*, const double*, int,
                           double, double, double&, double*);
    Blocks blocks = interleave ? DriftBlocksPairs<true> : DriftBlocksPairs<false>;
#if defined(__x86_64__)
    if (ActiveInstructionSet() >= InstructionSet::Avx2)
        blocks = interleave ? DriftBlocksAvx2<true> : DriftBlocksAvx2<false>;
#endif
    double drift2 = 0.0;
    const int first =
        blocks(s.PosX.data(), s.PosY.data(), s.VelX.data(), s.VelY.data(), s.AccX.data(),
               s.AccY.data(), n, s.TimeStep, s.BoxLength, drift2, search.PositionsXY.data());
    DriftRest(s, search, n, first, drift2);
    if (interleave) {
        // The rest's positions beside the blocks' (once the rest has not faulted).
        for (int k = first; k <= n; ++k) {
            search.PositionsXY[2 * k] = s.PosX[k];
            search.PositionsXY[2 * k + 1] = s.PosY[k];
        }
        search.PositionsInterleaved = true;
    }
}

void HalfKickAndKineticEnergyFast(SimulationState& s, PairSearch&, int n) {
    const double dt = s.TimeStep;
    double sum = s.KineticEnergy;
    int first;
#if defined(__x86_64__)
    if (ActiveInstructionSet() >= InstructionSet::Avx2)
        first =
            KickBlocksAvx2(s.VelX.data(), s.VelY.data(), s.AccX.data(), s.AccY.data(), n, dt, sum);
    else
#endif
        first =
            KickBlocksPairs(s.VelX.data(), s.VelY.data(), s.AccX.data(), s.AccY.data(), n, dt, sum);
    // One loop in order, as the plain loop adds the kinetic energy: the sum's chain of
    // additions is what this pass waits on, and the kicks and their stores go on beside it.
    for (int i = first; i <= n; ++i) {
        const double vx = s.VelX[i] + 0.5 * s.AccX[i] * dt;
        const double vy = s.VelY[i] + 0.5 * s.AccY[i] * dt;
        const double next = sum + 0.5 * (vx * vx + vy * vy);
        // A sum of non-negative terms is finite only if every term and velocity was; from the
        // first particle that makes it otherwise, the plain loop, which faults where it must.
        if (!std::isfinite(next)) [[unlikely]] {
            s.KineticEnergy = sum;
            HalfKickAndKineticEnergy(s, n, i);
            return;
        }
        s.VelX[i] = vx;
        s.VelY[i] = vy;
        sum = next;
    }
    s.KineticEnergy = sum;
}

}  // namespace md2d::detail
