// Two doubles as one value, each lane computed as a double is: 128-bit SIMD where the target
// has it (SSE2, WebAssembly's SIMD), plain pairs of doubles elsewhere. The kernels for targets
// without AVX2 are written with it; a lane rounds as the scalar code does and no sum is
// reordered, so their bits are the scalar code's.
#pragma once

#include <cstring>

namespace md2d::detail {

using Double2 = double __attribute__((vector_size(16)));
using Mask2 = long long __attribute__((vector_size(16)));

// a where the mask's lane is all ones, b where it is zero.
[[gnu::always_inline]] inline Double2 Select(Mask2 mask, Double2 a, Double2 b) {
    return reinterpret_cast<Double2>((reinterpret_cast<Mask2>(a) & mask) |
                                     (reinterpret_cast<Mask2>(b) & ~mask));
}

[[gnu::always_inline]] inline Double2 LoadPair(const double* at) {
    Double2 v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void StorePair(double* at, Double2 v) {
    std::memcpy(at, &v, sizeof v);
}

[[gnu::always_inline]] inline Double2 Splat(double v) { return Double2{v, v}; }

}  // namespace md2d::detail
