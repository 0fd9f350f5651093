// How many particles the program holds, and the arrays that hold one value per particle.
#pragma once

#include "Model.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace md2d {

// Particle k in slot k, k = 1..N; slot 0 is never used.
using ParticleArray = std::array<double, ParticleCapacity + 1>;

// How many particle slots a loop over particles 1..N visits: N itself, except that a negative
// count visits none and a count above the capacity (never stored) visits no slot beyond it.
// No size or index is ever formed from a count without it.
inline int ParticlesInUse(std::int32_t count) { return std::clamp(count, 0, ParticleCapacity); }

}  // namespace md2d
