#include "RowKernels.h"

#include "Avx2Lanes.h"
#include "TwoLanes.h"

#include "InstructionSets.h"
#include "Simulation.h"

#include <cmath>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace md2d::detail {

// Comparing squares avoids a root per pair and loses none in reach: the root is correctly rounded,
// so d2 >= 100 never gives r < 10. The reverse is not exact: the double just below 100 has a root
// that rounds to 10, so such a pair passes d2 < Cutoff2 and then gets zero terms from the test on
// r in PairForceTerms.
static_assert(HardCore2 == HardCoreDistance * HardCoreDistance);
static_assert(Cutoff2 == CutoffDistance * CutoffDistance);

// Squared minimum-image distances of particle i to j = i+1..n into d2[j].
[[gnu::always_inline]] inline void RowDistancesBody(const double* __restrict px,
                                                    const double* __restrict py, int i, int n,
                                                    double L, double* __restrict d2) {
    const double half = L / 2.0;
    const double xi = px[i];
    const double yi = py[i];
    // Results are stored by particle number, so d2 needs n + 1 entries, and those up to i keep
    // whatever they held.
    for (int j = i + 1; j <= n; ++j) {
        const double dx = MinimumImageComponent(xi - px[j], half, L);
        const double dy = MinimumImageComponent(yi - py[j], half, L);
        d2[j] = dx * dx + dy * dy;
    }
}
MD2D_VECTOR_LOOP(Avx2, void, RowDistances,
                 (const double* __restrict px, const double* __restrict py, int i, int n, double L,
                  double* __restrict d2),
                 (px, py, i, n, L, d2))

namespace {

// The force terms of one pair from its minimum-image separation (dx, dy), d2 = dx^2 + dy^2.
[[gnu::always_inline]] inline void PairForceTerms(double dx, double dy, double d2, double& fx,
                                                  double& fy, double& u, double& w) {
    const double r = std::sqrt(d2);
    // PairForce, term for term.
    double force;
    double potential;
    LennardJonesTerms(r, force, potential);
    // Inside the hard core the force, and with it the virial term, is zero, but the potential
    // still counts.
    const double F = r < HardCoreDistance ? 0.0 : force;
    // Coinciding particles (r = 0) count as out of reach, so whatever the terms came to at r = 0
    // is discarded. The single & and | keep the function free of branches, which lets the calling
    // loops vectorise.
    const bool inReach = (r < CutoffDistance) & (r != 0.0);
    // The negated test also catches NaN. The root of the largest double is only about 1.3e154, so
    // the 1e300 bound fails just for an infinite or NaN d2.
    const bool risky = (!(r <= 1e300)) | (inReach & (r < SmallestUncheckedDistance));
    // Negative zero is the value that changes no sum it is added to: -0.0 + -0.0 stays -0.0,
    // whereas adding +0.0 would turn it into +0.0. Pairs out of reach can therefore be summed with
    // the rest and the total still matches the plain pass to the bit.
    fx = inReach ? F * dx : -0.0;
    fy = inReach ? F * dy : -0.0;
    w = inReach ? F * d2 : -0.0;
    // NaN in u is the only sign that a pair needs the checked path; fx, fy and w can look ordinary
    // for it, so u has to be tested before any of the terms are used.
    u = risky ? std::numeric_limits<double>::quiet_NaN() : (inReach ? potential : -0.0);
}

}  // namespace

[[gnu::always_inline]] inline void RowForcesBody(const double* __restrict px,
                                                 const double* __restrict py, int i, int n,
                                                 double L, double* __restrict fx,
                                                 double* __restrict fy, double* __restrict u,
                                                 double* __restrict w, double* __restrict d2) {
    const double half = L / 2.0;
    const double xi = px[i];
    const double yi = py[i];
    for (int j = i + 1; j <= n; ++j) {
        const double dx = MinimumImageComponent(xi - px[j], half, L);
        const double dy = MinimumImageComponent(yi - py[j], half, L);
        d2[j] = dx * dx + dy * dy;
        // The terms are left per pair, not added up here, because a vectorised sum would add in
        // another order and could change the last bits.
        PairForceTerms(dx, dy, d2[j], fx[j], fy[j], u[j], w[j]);
    }
}
MD2D_VECTOR_LOOP(Avx512, void, RowForces,
                 (const double* __restrict px, const double* __restrict py, int i, int n, double L,
                  double* __restrict fx, double* __restrict fy, double* __restrict u,
                  double* __restrict w, double* __restrict d2),
                 (px, py, i, n, L, fx, fy, u, w, d2))

// x, y: separations before the minimum image, in place to the minimum-image ones; d2 their
// squares, with the scalar minimum image, vectorised.
[[gnu::always_inline]] inline void BatchSeparationsBody(double* __restrict x, double* __restrict y,
                                                        double* __restrict d2, int count,
                                                        double L) {
    const double half = L / 2.0;
    for (int e = 0; e < count; ++e) {
        const double dx = MinimumImageComponent(x[e], half, L);
        const double dy = MinimumImageComponent(y[e], half, L);
        x[e] = dx;
        y[e] = dy;
        d2[e] = dx * dx + dy * dy;
    }
}
MD2D_VECTOR_LOOP(Avx512, void, BatchSeparations,
                 (double* __restrict x, double* __restrict y, double* __restrict d2, int count,
                  double L),
                 (x, y, d2, count, L))

// Pair e of a batch at minimum-image separation (dx, dy), r2 = dx^2 + dy^2, written at the packed
// end with `number` and kept there when it can be in reach (r2 < 100); its e listed when inside
// the hard core (r2 < 9). Branch-free: every pair is written, the ones that count kept.
[[gnu::always_inline]] inline void PackOne(double dx, double dy, double r2, std::int32_t number,
                                           int e, double* __restrict px, double* __restrict py,
                                           double* __restrict pd2, std::int32_t* __restrict index,
                                           std::int32_t* __restrict hits, int& packed,
                                           int& inCore) {
    px[packed] = dx;
    py[packed] = dy;
    pd2[packed] = r2;
    index[packed] = number;
    packed += r2 < Cutoff2;
    hits[inCore] = e;
    inCore += r2 < HardCore2;
}

int PackInReachPortable(double* __restrict x, double* __restrict y, int count, double L,
                        double* __restrict d2, double* __restrict px, double* __restrict py,
                        double* __restrict pd2, std::int32_t* __restrict index,
                        std::int32_t* __restrict hits, int& hitCount) {
    BatchSeparations(x, y, d2, count, L);
    int packed = 0;
    int inCore = 0;
    for (int e = 0; e < count; ++e)
        PackOne(x[e], y[e], d2[e], e, e, px, py, pd2, index, hits, packed, inCore);
    hitCount = inCore;
    return packed;
}

// Lists entry numbers of d2, in ascending order. A NaN compares false and is not listed, unlike in
// ListCoreHits.
int ListInHardCorePortable(const double* __restrict d2, int count, std::int32_t* __restrict hits) {
    int inCore = 0;
    for (int e = 0; e < count; ++e) {
        hits[inCore] = e;
        inCore += d2[e] < HardCore2;
    }
    return inCore;
}

[[gnu::always_inline]] inline bool BatchForcesLoopBody(double* __restrict x, double* __restrict y,
                                                       const double* __restrict d2, int count,
                                                       double* __restrict u, double* __restrict w) {
    for (int e = 0; e < count; ++e)
        PairForceTerms(x[e], y[e], d2[e], x[e], y[e], u[e], w[e]);
    // The flag is as wide as a double, so its lanes line up with those of u, and it is gathered
    // without leaving the loop early.
    std::int64_t risky = 0;
    for (int e = 0; e < count; ++e)
        risky |= std::isnan(u[e]) ? 1 : 0;
    return risky != 0;
}
MD2D_VECTOR_LOOP(Avx512, bool, BatchForcesLoop,
                 (double* __restrict x, double* __restrict y, const double* __restrict d2,
                  int count, double* __restrict u, double* __restrict w),
                 (x, y, d2, count, u, w))

// AppendNearPairs for entries b0 .. b1 - 1 one at a time, the distance of each the minimum image
// of x_a - x_b and y_a - y_b, squared and summed: the vector kernels' last entries, and what
// their lanes compute.
[[gnu::always_inline]] inline int
AppendNearPairsOneByOne(const double* __restrict x, const double* __restrict y,
                        const std::int16_t* __restrict id, int a, int b0, int b1, double L,
                        double reach2, std::int16_t* __restrict lows,
                        std::int16_t* __restrict highs, int count) {
    const double half = L / 2.0;
    const std::int16_t i = id[a];
    for (int b = b0; b < b1; ++b) {
        const double dx = MinimumImageComponent(x[a] - x[b], half, L);
        const double dy = MinimumImageComponent(y[a] - y[b], half, L);
        lows[count] = std::min(i, id[b]);
        highs[count] = std::max(i, id[b]);
        count += dx * dx + dy * dy < reach2;
    }
    return count;
}

int ListCoreHitsPortable(const double* px, const double* py, int i, int n, double L,
                         std::int16_t* hits, double* d2, bool& overflow) {
    RowDistances(px, py, i, n, L, d2);
    int count = 0;
    bool beyond = false;
    for (int j = i + 1; j <= n; ++j) {
        // An infinite or NaN square is listed as a hit as well as reported, so the caller sees the
        // pair instead of losing it to a false comparison. For i = 3, n = 6 and squares 20, 8,
        // infinity the hits are 5 and 6, with overflow set.
        const bool huge = !(d2[j] <= std::numeric_limits<double>::max());
        hits[count] = static_cast<std::int16_t>(j);
        count += (d2[j] < HardCore2) | huge;
        beyond |= huge;
    }
    overflow = beyond;
    return count;
}

namespace {

#if defined(__x86_64__)
// Lane offsets of the set bits of a 4-bit mask, lowest first.
constexpr std::int8_t MaskLanes[16][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0},
                                          {2, 0, 0, 0}, {0, 2, 0, 0}, {1, 2, 0, 0}, {0, 1, 2, 0},
                                          {3, 0, 0, 0}, {0, 3, 0, 0}, {1, 3, 0, 0}, {0, 1, 3, 0},
                                          {2, 3, 0, 0}, {0, 2, 3, 0}, {1, 2, 3, 0}, {0, 1, 2, 3}};

// Four pairs at a time; the listing itself is branch-free.
[[gnu::target("avx2")]] int ListCoreHitsAvx2(const double* px, const double* py, int i, int n,
                                             double L, std::int16_t* hits, bool& overflow) {
    const __m256d half = _mm256_set1_pd(L / 2.0);
    const __m256d box = _mm256_set1_pd(L);
    const __m256d core2 = _mm256_set1_pd(HardCore2);
    const __m256d largest = _mm256_set1_pd(std::numeric_limits<double>::max());
    const __m256d xi = _mm256_set1_pd(px[i]);
    const __m256d yi = _mm256_set1_pd(py[i]);
    int count = 0;
    int beyond = 0;
    int j = i + 1;
    for (; j + 3 <= n; j += 4) {
        const __m256d dx = MinimumImageAvx2(_mm256_sub_pd(xi, _mm256_loadu_pd(&px[j])), half, box);
        const __m256d dy = MinimumImageAvx2(_mm256_sub_pd(yi, _mm256_loadu_pd(&py[j])), half, box);
        const __m256d r2 = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
        const __m256d huge = _mm256_cmp_pd(r2, largest, _CMP_NLE_UQ);
        const int mask =
            _mm256_movemask_pd(_mm256_or_pd(_mm256_cmp_pd(r2, core2, _CMP_LT_OQ), huge));
        beyond |= _mm256_movemask_pd(huge);
        for (int lane = 0; lane < 4; ++lane)
            hits[count + lane] = static_cast<std::int16_t>(j + MaskLanes[mask][lane]);
        count += __builtin_popcount(static_cast<unsigned>(mask));
    }
    const double halfL = L / 2.0;
    for (; j <= n; ++j) {
        const double dx = MinimumImageComponent(px[i] - px[j], halfL, L);
        const double dy = MinimumImageComponent(py[i] - py[j], halfL, L);
        const double r2 = dx * dx + dy * dy;
        const bool huge = !(r2 <= std::numeric_limits<double>::max());
        hits[count] = static_cast<std::int16_t>(j);
        count += (r2 < HardCore2) | huge;
        beyond |= huge;
    }
    overflow = beyond != 0;
    return count;
}

// For each 4-bit mask, the 32-bit lane pairs that move the mask's double lanes to the front.
alignas(32) constexpr std::int32_t CompressPairs[16][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 0, 1, 0, 1}, {2, 3, 0, 1, 0, 1, 0, 1},
    {0, 1, 2, 3, 0, 1, 0, 1}, {4, 5, 0, 1, 0, 1, 0, 1}, {0, 1, 4, 5, 0, 1, 0, 1},
    {2, 3, 4, 5, 0, 1, 0, 1}, {0, 1, 2, 3, 4, 5, 0, 1}, {6, 7, 0, 1, 0, 1, 0, 1},
    {0, 1, 6, 7, 0, 1, 0, 1}, {2, 3, 6, 7, 0, 1, 0, 1}, {0, 1, 2, 3, 6, 7, 0, 1},
    {4, 5, 6, 7, 0, 1, 0, 1}, {0, 1, 4, 5, 6, 7, 0, 1}, {2, 3, 4, 5, 6, 7, 0, 1},
    {0, 1, 2, 3, 4, 5, 6, 7}};

[[gnu::target("avx2"), gnu::always_inline]] inline __m256d Compress(__m256d v, int mask) {
    const __m256i order = _mm256_load_si256(reinterpret_cast<const __m256i*>(CompressPairs[mask]));
    return _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(v), order));
}

// Pairs e .. e + 3 of a batch, from their separations before the minimum image: the minimum
// image and its square, the lanes in reach moved to the front and stored at the packed end with
// their `numbers` in index (the stores run up to 3 entries past it, into the scratch's slack),
// the e of the lanes inside the hard core listed likewise.
[[gnu::target("avx2"), gnu::always_inline]] inline void
PackFourAvx2(__m256d sx, __m256d sy, int e, __m128i numbers, __m256d half, __m256d box,
             double* __restrict px, double* __restrict py, double* __restrict pd2,
             std::int32_t* __restrict index, std::int32_t* __restrict hits, int& packed,
             int& inCore) {
    const __m256d dx = MinimumImageAvx2(sx, half, box);
    const __m256d dy = MinimumImageAvx2(sy, half, box);
    const __m256d r2 = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
    const int keep = _mm256_movemask_pd(_mm256_cmp_pd(r2, _mm256_set1_pd(Cutoff2), _CMP_LT_OQ));
    const int close = _mm256_movemask_pd(_mm256_cmp_pd(r2, _mm256_set1_pd(HardCore2), _CMP_LT_OQ));
    _mm256_storeu_pd(&px[packed], Compress(dx, keep));
    _mm256_storeu_pd(&py[packed], Compress(dy, keep));
    _mm256_storeu_pd(&pd2[packed], Compress(r2, keep));
    const __m128i first = _mm_set1_epi32(e);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&index[packed]),
                     _mm_castps_si128(_mm_permutevar_ps(
                         _mm_castsi128_ps(numbers),
                         _mm_load_si128(reinterpret_cast<const __m128i*>(MaskLanes32[keep])))));
    packed += __builtin_popcount(static_cast<unsigned>(keep));
    if (close != 0) {  // seldom, but for the densest boxes
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&hits[inCore]),
                         _mm_add_epi32(first, _mm_load_si128(reinterpret_cast<const __m128i*>(
                                                  MaskLanes32[close]))));
        inCore += __builtin_popcount(static_cast<unsigned>(close));
    }
}

// PackInReach four pairs at a time: the minimum image and its square as BatchSeparations takes
// them, the lanes in reach moved to the front and stored at the packed end (the stores run up to
// 3 entries past it, into the scratch's slack).
[[gnu::target("avx2")]] int PackInReachAvx2(const double* __restrict x, const double* __restrict y,
                                            int count, double L, double* __restrict px,
                                            double* __restrict py, double* __restrict pd2,
                                            std::int32_t* __restrict index,
                                            std::int32_t* __restrict hits, int& hitCount) {
    const __m256d half = _mm256_set1_pd(L / 2.0);
    const __m256d box = _mm256_set1_pd(L);
    int packed = 0;
    int inCore = 0;
    int e = 0;
    for (; e + 3 < count; e += 4) {
        PackFourAvx2(_mm256_loadu_pd(&x[e]), _mm256_loadu_pd(&y[e]), e,
                     _mm_add_epi32(_mm_set1_epi32(e), _mm_setr_epi32(0, 1, 2, 3)), half, box, px,
                     py, pd2, index, hits, packed, inCore);
    }
    const double halfL = L / 2.0;
    for (; e < count; ++e) {
        const double dx = MinimumImageComponent(x[e], halfL, L);
        const double dy = MinimumImageComponent(y[e], halfL, L);
        PackOne(dx, dy, dx * dx + dy * dy, e, e, px, py, pd2, index, hits, packed, inCore);
    }
    hitCount = inCore;
    return packed;
}

// ListInHardCore four at a time.
[[gnu::target("avx2")]] int ListInHardCoreAvx2(const double* __restrict d2, int count,
                                               std::int32_t* __restrict hits) {
    const __m256d core2 = _mm256_set1_pd(HardCore2);
    int inCore = 0;
    int e = 0;
    for (; e + 3 < count; e += 4) {
        const int close =
            _mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(&d2[e]), core2, _CMP_LT_OQ));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(&hits[inCore]),
            _mm_add_epi32(_mm_set1_epi32(e),
                          _mm_load_si128(reinterpret_cast<const __m128i*>(MaskLanes32[close]))));
        inCore += __builtin_popcount(static_cast<unsigned>(close));
    }
    for (; e < count; ++e) {
        hits[inCore] = e;
        inCore += d2[e] < HardCore2;
    }
    return inCore;
}

// GatherInReach four pairs at a time from posX and posY (the interleaved positions go to
// GatherForcesAvx2): the separations x_i - x_j taken as the scalar loop takes them, then packed
// as PackInReachAvx2 packs them.
[[gnu::target("avx2")]] int
GatherInReachAvx2(const double* __restrict posX, const double* __restrict posY,
                  const std::int16_t* __restrict rows, const std::int16_t* __restrict partners,
                  const std::int32_t* __restrict words, int count, double L, double* __restrict px,
                  double* __restrict py, double* __restrict pd2, std::int32_t* __restrict index,
                  std::int32_t* __restrict hits, int& hitCount) {
    const __m256d half = _mm256_set1_pd(L / 2.0);
    const __m256d box = _mm256_set1_pd(L);
    int packed = 0;
    int inCore = 0;
    int e = 0;
    for (; e + 3 < count; e += 4) {
        const int i0 = rows[e], i1 = rows[e + 1], i2 = rows[e + 2], i3 = rows[e + 3];
        const int j0 = partners[e], j1 = partners[e + 1], j2 = partners[e + 2],
                  j3 = partners[e + 3];
        const __m256d sx = _mm256_sub_pd(_mm256_setr_pd(posX[i0], posX[i1], posX[i2], posX[i3]),
                                         _mm256_setr_pd(posX[j0], posX[j1], posX[j2], posX[j3]));
        const __m256d sy = _mm256_sub_pd(_mm256_setr_pd(posY[i0], posY[i1], posY[i2], posY[i3]),
                                         _mm256_setr_pd(posY[j0], posY[j1], posY[j2], posY[j3]));
        PackFourAvx2(sx, sy, e, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&words[e])), half,
                     box, px, py, pd2, index, hits, packed, inCore);
    }
    const double halfL = L / 2.0;
    for (; e < count; ++e) {
        const double dx = MinimumImageComponent(posX[rows[e]] - posX[partners[e]], halfL, L);
        const double dy = MinimumImageComponent(posY[rows[e]] - posY[partners[e]], halfL, L);
        PackOne(dx, dy, dx * dx + dy * dy, words[e], e, px, py, pd2, index, hits, packed, inCore);
    }
    hitCount = inCore;
    return packed;
}

// The packing of PackInReach from minimum-image separations x, y and their squares d2, eight
// pairs at a time: the lanes with d2 < 100 compressed to the front and stored at the packed end
// (the stores run up to 7 entries past it, into the scratch's slack), the numbers of the lanes
// with d2 < 9 likewise.
[[gnu::target("avx512f,avx512vl")]] int
CompactInReachAvx512(const double* __restrict x, const double* __restrict y,
                     const double* __restrict d2, int count, double* __restrict px,
                     double* __restrict py, double* __restrict pd2, std::int32_t* __restrict index,
                     std::int32_t* __restrict hits, int& hitCount) {
    const __m512d cutoff2 = _mm512_set1_pd(Cutoff2);
    const __m512d core2 = _mm512_set1_pd(HardCore2);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    int packed = 0;
    int inCore = 0;
    for (int e = 0; e < count; e += 8) {
        // The last group may be partial: with count = 11, e = 8 gives mask 7, three lanes. The
        // shift is only evaluated for fewer than eight remaining pairs.
        const __mmask8 valid = count - e >= 8 ? __mmask8(0xFF) : __mmask8((1u << (count - e)) - 1u);
        const __m512d r2 = _mm512_maskz_loadu_pd(valid, &d2[e]);
        // The comparison must be masked as well as the load: unused lanes are loaded as zero, and
        // 0 < 100 would otherwise add pairs that do not exist.
        const __mmask8 keep = _mm512_mask_cmp_pd_mask(valid, r2, cutoff2, _CMP_LT_OQ);
        // Compressing keeps the lane order, so packed pairs stay in ascending order. The store is
        // always eight wide, so the output arrays need room for count rounded up to a multiple of
        // eight.
        _mm512_storeu_pd(&px[packed],
                         _mm512_maskz_compress_pd(keep, _mm512_maskz_loadu_pd(valid, &x[e])));
        _mm512_storeu_pd(&py[packed],
                         _mm512_maskz_compress_pd(keep, _mm512_maskz_loadu_pd(valid, &y[e])));
        _mm512_storeu_pd(&pd2[packed], _mm512_maskz_compress_pd(keep, r2));
        const __m256i numbers = _mm256_add_epi32(_mm256_set1_epi32(e), lanes);
        // With e = 8 and lanes 1, 2 and 5 kept, this stores 9, 10 and 13.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&index[packed]),
                            _mm256_maskz_compress_epi32(keep, numbers));
        packed += __builtin_popcount(keep);
        const __mmask8 close = _mm512_mask_cmp_pd_mask(valid, r2, core2, _CMP_LT_OQ);
        // Hits are numbers within the batch, not positions among the packed pairs.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&hits[inCore]),
                            _mm256_maskz_compress_epi32(close, numbers));
        inCore += __builtin_popcount(close);
    }
    hitCount = inCore;
    return packed;
}

// ListInHardCore, eight at a time.
[[gnu::target("avx512f,avx512vl")]] int ListInHardCoreAvx512(const double* __restrict d2, int count,
                                                             std::int32_t* __restrict hits) {
    const __m512d core2 = _mm512_set1_pd(HardCore2);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    int inCore = 0;
    for (int e = 0; e < count; e += 8) {
        const __mmask8 valid = count - e >= 8 ? __mmask8(0xFF) : __mmask8((1u << (count - e)) - 1u);
        // Masked for the same reason as in CompactInReachAvx512: a zero-filled lane would pass as
        // a pair at distance 0.
        const __mmask8 close =
            _mm512_mask_cmp_pd_mask(valid, _mm512_maskz_loadu_pd(valid, &d2[e]), core2, _CMP_LT_OQ);
        const __m256i numbers = _mm256_add_epi32(_mm256_set1_epi32(e), lanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&hits[inCore]),
                            _mm256_maskz_compress_epi32(close, numbers));
        inCore += __builtin_popcount(close);
    }
    return inCore;
}

// The force terms of four pairs from their minimum-image separations (dx, dy) and r2 = dx^2 +
// dy^2, PairForceTerms operation for operation, for the lanes of `lanes` (a movemask; the other
// lanes' terms are left undefined). Where all those lanes are between the hard core and the
// cut-off, as nearly all are, the choices of PairForceTerms all fall the same way and are
// skipped (unless Choose, where they are as good as random: then every choice is made, without
// a branch). A lane that needs the checked path is marked in risky and given u = NaN.
// ForceTermsOfRootsAvx2 takes r = sqrt(r2) and a = 1 / r already computed.
template <bool Choose>
[[gnu::target("avx2"), gnu::always_inline]] inline void
ForceTermsOfRootsAvx2(__m256d dx, __m256d dy, __m256d r2, __m256d r, __m256d a, int lanes,
                      __m256d& fx, __m256d& fy, __m256d& u, __m256d& w, __m256d& risky) {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d minusZero = _mm256_set1_pd(-0.0);
    const __m256d b = _mm256_mul_pd(_mm256_mul_pd(a, a), a);
    const __m256d c = _mm256_mul_pd(b, b);
    __m256d force = _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(24.0), a), c),
                                  _mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(2.0), c), one));
    force = _mm256_mul_pd(force, a);
    __m256d potential = _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(4.0), c), _mm256_sub_pd(c, one));
    fx = _mm256_mul_pd(force, dx);
    fy = _mm256_mul_pd(force, dy);
    w = _mm256_mul_pd(force, r2);
    const __m256d inCore = _mm256_cmp_pd(r, _mm256_set1_pd(HardCoreDistance), _CMP_LT_OQ);
    const __m256d inReach =
        _mm256_and_pd(_mm256_cmp_pd(r, _mm256_set1_pd(CutoffDistance), _CMP_LT_OQ),
                      _mm256_cmp_pd(r, zero, _CMP_NEQ_UQ));
    // Not all between the hard core and the cut-off (the seldom case): each choice.
    if (Choose || (_mm256_movemask_pd(_mm256_andnot_pd(inCore, inReach)) & lanes) != lanes) {
        const __m256d F = _mm256_blendv_pd(force, zero, inCore);
        const __m256d lane = _mm256_or_pd(
            _mm256_cmp_pd(r, _mm256_set1_pd(1e300), _CMP_NLE_UQ),
            _mm256_and_pd(inReach,
                          _mm256_cmp_pd(r, _mm256_set1_pd(SmallestUncheckedDistance), _CMP_LT_OQ)));
        const __m256d counted = _mm256_castsi256_pd(_mm256_cmpeq_epi64(
            _mm256_and_si256(_mm256_set1_epi64x(lanes), _mm256_setr_epi64x(1, 2, 4, 8)),
            _mm256_setr_epi64x(1, 2, 4, 8)));
        risky = _mm256_or_pd(risky, _mm256_and_pd(lane, counted));
        fx = _mm256_blendv_pd(minusZero, _mm256_mul_pd(F, dx), inReach);
        fy = _mm256_blendv_pd(minusZero, _mm256_mul_pd(F, dy), inReach);
        w = _mm256_blendv_pd(minusZero, _mm256_mul_pd(F, r2), inReach);
        potential =
            _mm256_blendv_pd(_mm256_blendv_pd(minusZero, potential, inReach),
                             _mm256_set1_pd(std::numeric_limits<double>::quiet_NaN()), lane);
    }
    u = potential;
}

// The same from r2 alone, the choices skipped where they can be.
[[gnu::target("avx2"), gnu::always_inline]] inline void
ForceTermsFourAvx2(__m256d dx, __m256d dy, __m256d r2, int lanes, __m256d& fx, __m256d& fy,
                   __m256d& u, __m256d& w, __m256d& risky) {
    const __m256d r = _mm256_sqrt_pd(r2);
    ForceTermsOfRootsAvx2<false>(dx, dy, r2, r, _mm256_div_pd(_mm256_set1_pd(1.0), r), lanes, fx,
                                 fy, u, w, risky);
}

// RowForces four pairs at a time without d2, every choice of PairForceTerms made by selection
// (in the densest boxes, where the rows are used, a group of four often holds a pair inside the
// hard core or beyond the cut-off), each group's separations taken one group ahead of its
// terms; with the row's pairs inside the hard core listed as they are found, and whether a pair
// needs the checked path. Meanwhile the row before it, entries from..n of pfx, pfy, pu, pw (from =
// n + 1: none), added to sums in order and taken from accX, accY, four with each group of row i's
// terms, so that the additions' chain of latencies runs beside the terms' arithmetic instead of
// after it.
[[gnu::target("avx2")]] void RowTermsBesidePreviousAvx2(
    const double* __restrict px, const double* __restrict py, int i, int n, double L,
    double* __restrict fx, double* __restrict fy, double* __restrict u, double* __restrict w,
    std::int32_t* __restrict hits, int& hitCount, bool& risky, const double* __restrict pfx,
    const double* __restrict pfy, const double* __restrict pu, const double* __restrict pw,
    int from, RowSums& sums, double* __restrict accX, double* __restrict accY) {
    const __m256d half = _mm256_set1_pd(L / 2.0);
    const __m256d box = _mm256_set1_pd(L);
    const __m256d xi = _mm256_set1_pd(px[i]);
    const __m256d yi = _mm256_set1_pd(py[i]);
    struct Group {
        __m256d dx, dy, r2;
    };
    const auto roots = [&](int j) __attribute__((target("avx2"), always_inline)) {
        Group g;
        g.dx = MinimumImageAvx2(_mm256_sub_pd(xi, _mm256_loadu_pd(&px[j])), half, box);
        g.dy = MinimumImageAvx2(_mm256_sub_pd(yi, _mm256_loadu_pd(&py[j])), half, box);
        g.r2 = _mm256_add_pd(_mm256_mul_pd(g.dx, g.dx), _mm256_mul_pd(g.dy, g.dy));
        return g;
    };
    __m256d unused = _mm256_setzero_pd();
    __m256d notNumbers = _mm256_setzero_pd();
    int inCore = 0;
    const auto terms = [&](int j, const Group& g) __attribute__((target("avx2"), always_inline)) {
        __m256d tx, ty, tu, tw;
        const __m256d r = _mm256_sqrt_pd(g.r2);
        ForceTermsOfRootsAvx2<true>(g.dx, g.dy, g.r2, r, _mm256_div_pd(_mm256_set1_pd(1.0), r), 0xF,
                                    tx, ty, tu, tw, unused);
        _mm256_storeu_pd(&fx[j], tx);
        _mm256_storeu_pd(&fy[j], ty);
        _mm256_storeu_pd(&u[j], tu);
        _mm256_storeu_pd(&w[j], tw);
        notNumbers = _mm256_or_pd(notNumbers, _mm256_cmp_pd(tu, tu, _CMP_UNORD_Q));
        // The lanes inside the hard core moved to the front, stored whatever their number.
        const int close =
            _mm256_movemask_pd(_mm256_cmp_pd(g.r2, _mm256_set1_pd(HardCore2), _CMP_LT_OQ));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(&hits[inCore]),
            _mm_add_epi32(_mm_set1_epi32(j),
                          _mm_load_si128(reinterpret_cast<const __m128i*>(MaskLanes32[close]))));
        inCore += __builtin_popcount(static_cast<unsigned>(close));
    };
    // The four sums as the lanes of one vector (ax, ay, potential, virial), each lane's chain
    // of additions that of its own sum; four entries of the previous row at a time, turned
    // from four vectors of one term each into four of one entry each.
    __m256d acc = _mm256_setr_pd(sums.ax, sums.ay, sums.potential, sums.virial);
    int k = from;  // the previous row's next entry
    const auto addFour = [&]() __attribute__((target("avx2"), always_inline)) {
        const __m256d a = _mm256_loadu_pd(&pfx[k]);
        const __m256d b = _mm256_loadu_pd(&pfy[k]);
        const __m256d c = _mm256_loadu_pd(&pu[k]);
        const __m256d d = _mm256_loadu_pd(&pw[k]);
        _mm256_storeu_pd(&accX[k], _mm256_sub_pd(_mm256_loadu_pd(&accX[k]), a));
        _mm256_storeu_pd(&accY[k], _mm256_sub_pd(_mm256_loadu_pd(&accY[k]), b));
        const __m256d ab0 = _mm256_unpacklo_pd(a, b);  // a0 b0 a2 b2
        const __m256d ab1 = _mm256_unpackhi_pd(a, b);  // a1 b1 a3 b3
        const __m256d cd0 = _mm256_unpacklo_pd(c, d);
        const __m256d cd1 = _mm256_unpackhi_pd(c, d);
        acc = _mm256_add_pd(acc, _mm256_permute2f128_pd(ab0, cd0, 0x20));
        acc = _mm256_add_pd(acc, _mm256_permute2f128_pd(ab1, cd1, 0x20));
        acc = _mm256_add_pd(acc, _mm256_permute2f128_pd(ab0, cd0, 0x31));
        acc = _mm256_add_pd(acc, _mm256_permute2f128_pd(ab1, cd1, 0x31));
        k += 4;
    };
    int j = i + 1;
    if (j + 3 <= n) {
        Group g = roots(j);
        for (j += 4; j + 3 <= n; j += 4) {
            const Group next = roots(j);
            terms(j - 4, g);
            if (k + 3 <= n)
                addFour();
            g = next;
        }
        terms(j - 4, g);
    }
    while (k + 3 <= n)
        addFour();
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, acc);
    sums = {lanes[0], lanes[1], lanes[2], lanes[3]};
    for (; k <= n; ++k) {
        sums.ax += pfx[k];
        sums.ay += pfy[k];
        sums.potential += pu[k];
        sums.virial += pw[k];
        accX[k] -= pfx[k];
        accY[k] -= pfy[k];
    }
    bool rest = false;
    const double halfL = L / 2.0;
    for (; j <= n; ++j) {
        const double dx = MinimumImageComponent(px[i] - px[j], halfL, L);
        const double dy = MinimumImageComponent(py[i] - py[j], halfL, L);
        const double d2 = dx * dx + dy * dy;
        PairForceTerms(dx, dy, d2, fx[j], fy[j], u[j], w[j]);
        rest |= std::isnan(u[j]);
        hits[inCore] = j;
        inCore += d2 < HardCore2;
    }
    hitCount = inCore;
    risky = rest || _mm256_movemask_pd(notNumbers) != 0;
}

// BatchForces four pairs at a time.
[[gnu::target("avx2")]] bool BatchForcesAvx2(double* __restrict x, double* __restrict y,
                                             const double* __restrict d2, int count,
                                             double* __restrict u, double* __restrict w) {
    __m256d risky = _mm256_setzero_pd();
    int e = 0;
    for (; e + 3 < count; e += 4) {
        __m256d fx, fy, fu, fw;
        ForceTermsFourAvx2(_mm256_loadu_pd(&x[e]), _mm256_loadu_pd(&y[e]), _mm256_loadu_pd(&d2[e]),
                           0xF, fx, fy, fu, fw, risky);
        _mm256_storeu_pd(&x[e], fx);
        _mm256_storeu_pd(&y[e], fy);
        _mm256_storeu_pd(&w[e], fw);
        _mm256_storeu_pd(&u[e], fu);
    }
    const bool rest = e < count && BatchForcesLoop(&x[e], &y[e], &d2[e], count - e, &u[e], &w[e]);
    return rest || _mm256_movemask_pd(risky) != 0;
}

// GatherInReachAvx2 from interleaved positions and BatchForcesAvx2 in one pass: the force terms of
// four listed pairs computed as they are gathered, and those of the pairs that can be in reach
// (r2 < 100) packed, in order, at the packed end with their words (the stores run up to 3
// entries past it, into the slack); the e of the pairs inside the hard core listed in hits.
// Returns how many it packed; risky tells whether a packed pair needs the checked path.
[[gnu::target("avx2")]] int
GatherForcesAvx2(const double* __restrict xy, const std::int16_t* __restrict rows,
                 const std::int16_t* __restrict partners, const std::int32_t* __restrict words,
                 int count, double L, double* __restrict fx, double* __restrict fy,
                 double* __restrict u, double* __restrict w, std::int32_t* __restrict index,
                 std::int32_t* __restrict hits, int& hitCount, bool& risky) {
    const __m256d half = _mm256_set1_pd(L / 2.0);
    const __m256d box = _mm256_set1_pd(L);
    __m256d marked = _mm256_setzero_pd();
    int packed = 0;
    int inCore = 0;
    int e = 0;
    // Each block's terms are computed and stored one block later, beside the next block's
    // gathers, so that neither waits for the other's long chain of latencies.
    const auto gather = [&](int at, __m256d& dx, __m256d& dy, __m256d& r2)
        __attribute__((target("avx2"), always_inline)) {
        const int i0 = rows[at], i1 = rows[at + 1], i2 = rows[at + 2], i3 = rows[at + 3];
        const int j0 = partners[at], j1 = partners[at + 1], j2 = partners[at + 2],
                  j3 = partners[at + 3];
        __m256d sx;
        __m256d sy;
        FourSeparations(xy, i0, i1, i2, i3, j0, j1, j2, j3, sx, sy);
        dx = MinimumImageAvx2(sx, half, box);
        dy = MinimumImageAvx2(sy, half, box);
        r2 = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
    };
    const auto finish = [&](int at, __m256d dx, __m256d dy, __m256d r2)
        __attribute__((target("avx2"), always_inline)) {
        const int keep = _mm256_movemask_pd(_mm256_cmp_pd(r2, _mm256_set1_pd(Cutoff2), _CMP_LT_OQ));
        const int close =
            _mm256_movemask_pd(_mm256_cmp_pd(r2, _mm256_set1_pd(HardCore2), _CMP_LT_OQ));
        __m256d tx, ty, tu, tw;
        ForceTermsFourAvx2(dx, dy, r2, keep, tx, ty, tu, tw, marked);
        _mm256_storeu_pd(&fx[packed], Compress(tx, keep));
        _mm256_storeu_pd(&fy[packed], Compress(ty, keep));
        _mm256_storeu_pd(&u[packed], Compress(tu, keep));
        _mm256_storeu_pd(&w[packed], Compress(tw, keep));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(&index[packed]),
            _mm_castps_si128(_mm_permutevar_ps(
                _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&words[at]))),
                _mm_load_si128(reinterpret_cast<const __m128i*>(MaskLanes32[keep])))));
        packed += __builtin_popcount(static_cast<unsigned>(keep));
        if (close != 0) {  // seldom, but for the densest boxes
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(&hits[inCore]),
                _mm_add_epi32(_mm_set1_epi32(at), _mm_load_si128(reinterpret_cast<const __m128i*>(
                                                      MaskLanes32[close]))));
            inCore += __builtin_popcount(static_cast<unsigned>(close));
        }
    };
    if (count >= 4) {
        __m256d dx, dy, r2;
        gather(0, dx, dy, r2);
        for (e = 4; e + 3 < count; e += 4) {
            __m256d nx, ny, n2;
            gather(e, nx, ny, n2);
            finish(e - 4, dx, dy, r2);
            dx = nx;
            dy = ny;
            r2 = n2;
        }
        finish(e - 4, dx, dy, r2);
    }
    bool rest = false;
    const double halfL = L / 2.0;
    for (; e < count; ++e) {
        const double* at = &xy[2 * rows[e]];
        const double* to = &xy[2 * partners[e]];
        const double dx = MinimumImageComponent(at[0] - to[0], halfL, L);
        const double dy = MinimumImageComponent(at[1] - to[1], halfL, L);
        const double r2 = dx * dx + dy * dy;
        hits[inCore] = e;
        inCore += r2 < HardCore2;
        if (r2 < Cutoff2) {
            PairForceTerms(dx, dy, r2, fx[packed], fy[packed], u[packed], w[packed]);
            rest |= std::isnan(u[packed]);
            index[packed++] = words[e];
        }
    }
    hitCount = inCore;
    risky = rest || _mm256_movemask_pd(marked) != 0;
    return packed;
}

// AppendNearPairs four entries b at a time: their distances as AppendNearPairsOneByOne takes them,
// the close ones' numbers moved to the front and stored at the end (up to 3 entries past it).
[[gnu::target("avx2")]] int AppendNearPairsAvx2(const double* __restrict x,
                                                const double* __restrict y,
                                                const std::int16_t* __restrict id, int a, int b0,
                                                int b1, double L, double reach2,
                                                std::int16_t* __restrict lows,
                                                std::int16_t* __restrict highs, int count) {
    const __m256d half = _mm256_set1_pd(L / 2.0);
    const __m256d box = _mm256_set1_pd(L);
    const __m256d xa = _mm256_set1_pd(x[a]);
    const __m256d ya = _mm256_set1_pd(y[a]);
    const __m256d within = _mm256_set1_pd(reach2);
    const __m128i i = _mm_set1_epi32(id[a]);
    int b = b0;
    for (; b + 3 < b1; b += 4) {
        const __m256d dx = MinimumImageAvx2(_mm256_sub_pd(xa, _mm256_loadu_pd(&x[b])), half, box);
        const __m256d dy = MinimumImageAvx2(_mm256_sub_pd(ya, _mm256_loadu_pd(&y[b])), half, box);
        const __m256d d2 = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
        const int close = _mm256_movemask_pd(_mm256_cmp_pd(d2, within, _CMP_LT_OQ));
        const __m128i j =
            _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&id[b])));
        const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(MaskLanes32[close]));
        const __m128i low =
            _mm_castps_si128(_mm_permutevar_ps(_mm_castsi128_ps(_mm_min_epi32(i, j)), order));
        const __m128i high =
            _mm_castps_si128(_mm_permutevar_ps(_mm_castsi128_ps(_mm_max_epi32(i, j)), order));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&lows[count]), _mm_packs_epi32(low, low));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&highs[count]), _mm_packs_epi32(high, high));
        count += __builtin_popcount(static_cast<unsigned>(close));
    }
    return AppendNearPairsOneByOne(x, y, id, a, b, b1, L, reach2, lows, highs, count);
}

bool HasAvx512() { return ActiveInstructionSet() == InstructionSet::Avx512; }
#endif

}  // namespace

bool BatchForces(double* x, double* y, const double* d2, int count, double* u, double* w) {
#if defined(__x86_64__)
    if (ActiveInstructionSet() == InstructionSet::Avx2)
        return BatchForcesAvx2(x, y, d2, count, u, w);
#endif
    return BatchForcesLoop(x, y, d2, count, u, w);
}

int ListInHardCore(const double* d2, int count, std::int32_t* hits) {
#if defined(__x86_64__)
    if (HasAvx512())
        return ListInHardCoreAvx512(d2, count, hits);
    if (ActiveInstructionSet() == InstructionSet::Avx2)
        return ListInHardCoreAvx2(d2, count, hits);
#endif
    return ListInHardCorePortable(d2, count, hits);
}

int PackInReach(double* x, double* y, int count, double L, double* d2, double* px, double* py,
                double* pd2, std::int32_t* index, std::int32_t* hits, int& hitCount) {
#if defined(__x86_64__)
    if (HasAvx512()) {
        BatchSeparations(x, y, d2, count, L);
        return CompactInReachAvx512(x, y, d2, count, px, py, pd2, index, hits, hitCount);
    }
    if (ActiveInstructionSet() == InstructionSet::Avx2)
        return PackInReachAvx2(x, y, count, L, px, py, pd2, index, hits, hitCount);
#endif
    return PackInReachPortable(x, y, count, L, d2, px, py, pd2, index, hits, hitCount);
}

void InterleavePositions(const double* __restrict posX, const double* __restrict posY, int n,
                         double* __restrict xy) {
    for (int k = 1; k <= n; ++k) {
        xy[2 * k] = posX[k];
        xy[2 * k + 1] = posY[k];
    }
}

namespace {

// MinimumImageComponent of both lanes, for a box L > 0 (half = L / 2 > 0, so that a lane
// beyond half is not zero).
[[gnu::always_inline]] inline Double2 MinimumImage2(Double2 d, Double2 half, Double2 box) {
    const Double2 zero = {0.0, 0.0};
    const Mask2 beyond = (d > half) | (d < -half);
    return Select(beyond, Select(d > zero, d - box, d + box), d);
}

// GatherInReach from the interleaved positions, pair by pair, both coordinates of a
// separation at once, each pair's numbers from its word (one array to read instead of three,
// and, compiled to WebAssembly, fewer values the loop has to keep in registers); L > 0.
int GatherInReachPairs(const double* __restrict xy, const std::int32_t* __restrict words, int count,
                       double L, double* __restrict px, double* __restrict py,
                       double* __restrict pd2, std::int32_t* __restrict packedWords,
                       std::int32_t* __restrict hits, int& hitCount) {
    const Double2 half = {L / 2.0, L / 2.0};
    const Double2 box = {L, L};
    int packed = 0;
    int inCore = 0;
    for (int e = 0; e < count; ++e) {
        const std::int32_t word = words[e];
        const Double2 d = MinimumImage2(LoadPair(&xy[2 * PairWordRow(word)]) -
                                            LoadPair(&xy[2 * PairWordPartner(word)]),
                                        half, box);
        const double dx = d[0];
        const double dy = d[1];
        PackOne(dx, dy, dx * dx + dy * dy, word, e, px, py, pd2, packedWords, hits, packed, inCore);
    }
    hitCount = inCore;
    return packed;
}

// AppendNearPairs two entries b at a time, each distance as AppendNearPairsOneByOne takes it.
int AppendNearPairsTwoLanes(const double* __restrict x, const double* __restrict y,
                            const std::int16_t* __restrict id, int a, int b0, int b1, double L,
                            double reach2, std::int16_t* __restrict lows,
                            std::int16_t* __restrict highs, int count) {
    const Double2 half = {L / 2.0, L / 2.0};
    const Double2 box = {L, L};
    const Double2 xa = {x[a], x[a]};
    const Double2 ya = {y[a], y[a]};
    const std::int16_t i = id[a];
    int b = b0;
    for (; b + 1 < b1; b += 2) {
        const Double2 dx = MinimumImage2(xa - LoadPair(&x[b]), half, box);
        const Double2 dy = MinimumImage2(ya - LoadPair(&y[b]), half, box);
        const Double2 d2 = dx * dx + dy * dy;
        for (int lane = 0; lane < 2; ++lane) {
            const std::int16_t j = id[b + lane];
            lows[count] = std::min(i, j);
            highs[count] = std::max(i, j);
            count += d2[lane] < reach2;
        }
    }
    return AppendNearPairsOneByOne(x, y, id, a, b, b1, L, reach2, lows, highs, count);
}

}  // namespace

int AppendNearPairs(const double* x, const double* y, const std::int16_t* id, int a, int b0, int b1,
                    double L, double reach2, std::int16_t* lows, std::int16_t* highs, int count) {
#if defined(__x86_64__)
    if (ActiveInstructionSet() >= InstructionSet::Avx2)
        return AppendNearPairsAvx2(x, y, id, a, b0, b1, L, reach2, lows, highs, count);
#endif
    return AppendNearPairsTwoLanes(x, y, id, a, b0, b1, L, reach2, lows, highs, count);
}

int GatherInReach(const double* posX, const double* posY, const double* xy,
                  const std::int16_t* rows, const std::int16_t* partners, const std::int32_t* words,
                  int count, double L, double* x, double* y, double* d2, double* px, double* py,
                  double* pd2, std::int32_t* packedWords, std::int32_t* hits, int& hitCount) {
#if defined(__x86_64__)
    if (ActiveInstructionSet() == InstructionSet::Avx2)
        return GatherInReachAvx2(posX, posY, rows, partners, words, count, L, px, py, pd2,
                                 packedWords, hits, hitCount);
    if (xy != nullptr && ActiveInstructionSet() == InstructionSet::Baseline)
#else
    if (xy != nullptr)
#endif
        return GatherInReachPairs(xy, words, count, L, px, py, pd2, packedWords, hits, hitCount);
    for (int e = 0; e < count; ++e) {
        x[e] = posX[rows[e]] - posX[partners[e]];
        y[e] = posY[rows[e]] - posY[partners[e]];
    }
    const int packed = PackInReach(x, y, count, L, d2, px, py, pd2, packedWords, hits, hitCount);
    for (int k = 0; k < packed; ++k)
        packedWords[k] = words[packedWords[k]];
    return packed;
}

int GatherForcesInReach(const double* posX, const double* posY, const double* xy,
                        const std::int16_t* rows, const std::int16_t* partners,
                        const std::int32_t* words, int count, double L, double* x, double* y,
                        double* d2, double* pd2, double* fx, double* fy, double* u, double* w,
                        std::int32_t* packedWords, std::int32_t* hits, int& hitCount, bool& risky) {
#if defined(__x86_64__)
    if (xy != nullptr && ActiveInstructionSet() == InstructionSet::Avx2)
        return GatherForcesAvx2(xy, rows, partners, words, count, L, fx, fy, u, w, packedWords,
                                hits, hitCount, risky);
#endif
    const int packed = GatherInReach(posX, posY, xy, rows, partners, words, count, L, x, y, d2, fx,
                                     fy, pd2, packedWords, hits, hitCount);
    risky = BatchForces(fx, fy, pd2, packed, u, w);
    return packed;
}

#if defined(__x86_64__)
bool RowTermsBesidePrevious(const double* px, const double* py, int i, int n, double L, double* fx,
                            double* fy, double* u, double* w, std::int32_t* hits, int& hitCount,
                            bool& risky, const double* pfx, const double* pfy, const double* pu,
                            const double* pw, int from, RowSums& sums, double* accX, double* accY) {
    if (ActiveInstructionSet() != InstructionSet::Avx2)
        return false;
    RowTermsBesidePreviousAvx2(px, py, i, n, L, fx, fy, u, w, hits, hitCount, risky, pfx, pfy, pu,
                               pw, from, sums, accX, accY);
    return true;
}
#else
bool RowTermsBesidePrevious(const double*, const double*, int, int, double, double*, double*,
                            double*, double*, std::int32_t*, int&, bool&, const double*,
                            const double*, const double*, const double*, int, RowSums&, double*,
                            double*) {
    return false;
}
#endif

// scratch is filled only on the portable path, so its contents must not be read as distances
// afterwards.
int ListCoreHits(const double* px, const double* py, int i, int n, double L, std::int16_t* hits,
                 double* scratch, bool& overflow) {
#if defined(__x86_64__)
    // Relies on InstructionSet being ordered: AVX-512 machines take this four-wide path too.
    if (ActiveInstructionSet() >= InstructionSet::Avx2)
        return ListCoreHitsAvx2(px, py, i, n, L, hits, overflow);
#endif
    return ListCoreHitsPortable(px, py, i, n, L, hits, scratch, overflow);
}

}  // namespace md2d::detail
