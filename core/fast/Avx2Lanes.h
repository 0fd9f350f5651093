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
