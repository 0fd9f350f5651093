// AVX2 pieces shared by the pair kernels and the structure's walk: the lane orders that move the
// lanes of a 4-bit mask to the front, and the gather of four pairs' separations from positions
// interleaved as (x_k, y_k) at 2k, one load per particle.
#pragma once

#if defined(__x86_64__)
#include <cstdint>
#include <immintrin.h>

namespace md2d::detail {

// For each 4-bit mask, the 32-bit lanes that move the mask's lanes to the front.
alignas(16) inline constexpr std::int32_t MaskLanes32[16][4] = {
    {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {2, 0, 0, 0}, {0, 2, 0, 0},
    {1, 2, 0, 0}, {0, 1, 2, 0}, {3, 0, 0, 0}, {0, 3, 0, 0}, {1, 3, 0, 0}, {0, 1, 3, 0},
    {2, 3, 0, 0}, {0, 2, 3, 0}, {1, 2, 3, 0}, {0, 1, 2, 3}};

// MinimumImageComponent (and MinimumImageByChoice, the same values), lane by lane.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d MinimumImageAvx2(__m256d d, __m256d half,
                                                                            __m256d box) {
    const __m256d zero = _mm256_setzero_pd();
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d magnitude = _mm256_andnot_pd(sign, d);
    const __m256d beyond = _mm256_and_pd(_mm256_cmp_pd(magnitude, half, _CMP_GT_OQ),
                                         _mm256_cmp_pd(d, zero, _CMP_NEQ_OQ));
    // d - L where d > 0 and d + L where d < 0, as d - (L with its sign flipped where d's is
    // negative): subtracting -L is adding L, to the bit, whatever the sign of L.
    const __m256d shifted = _mm256_sub_pd(d, _mm256_xor_pd(_mm256_and_pd(sign, d), box));
    return _mm256_blendv_pd(d, shifted, beyond);
}

// Particles k and m of interleaved positions as one vector (x_k, y_k, x_m, y_m).
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d TwoPositions(const double* xy, int k,
                                                                        int m) {
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&xy[2 * k])),
                                _mm_loadu_pd(&xy[2 * m]), 1);
}

// The separations x_i - x_j and y_i - y_j of the pairs (i0, j0) .. (i3, j3), before any image:
// (x, y) of pairs 0 and 2 and of pairs 1 and 3, then x of all four and y of all four.
[[gnu::target("avx2"), gnu::always_inline]] inline void
FourSeparations(const double* xy, int i0, int i1, int i2, int i3, int j0, int j1, int j2, int j3,
                __m256d& sx, __m256d& sy) {
    const __m256d s02 = _mm256_sub_pd(TwoPositions(xy, i0, i2), TwoPositions(xy, j0, j2));
    const __m256d s13 = _mm256_sub_pd(TwoPositions(xy, i1, i3), TwoPositions(xy, j1, j3));
    sx = _mm256_unpacklo_pd(s02, s13);
    sy = _mm256_unpackhi_pd(s02, s13);
}

}  // namespace md2d::detail
#endif
