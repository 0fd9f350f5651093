// A double's bits as an unsigned integer and back, as std::bit_cast gives them (which not every
// standard library md2d is built with has). For doubles that are not negative the bits order as
// the values do.
#pragma once

#include <cstdint>
#include <cstring>

namespace md2d::detail {

inline std::uint64_t BitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline double DoubleOf(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace md2d::detail
