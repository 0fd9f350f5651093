// The phases of one integration step done plainly: particle by particle, every value checked,
// in order. The fast phases (fast/FastPasses.h) store exactly what these store and fall back
// on them wherever a value could fault.
#pragma once

#include "SimulationState.h"

namespace md2d::detail {

// x += v dt + a dt^2 / 2 with the previous forces, wrap into the box, v += a dt / 2; for
// particle i alone.
void DriftWrapAndHalfKickOne(SimulationState& s, int i);
// The same for particles 1..n.
void DriftWrapAndHalfKick(SimulationState& s, int n);

// v += a dt / 2 with the new forces for particles first..n, adding each particle's kinetic
// energy to KineticEnergy: the kinetic energy of the end of the step.
void HalfKickAndKineticEnergy(SimulationState& s, int n, int first = 1);

// Every pair closer than the hard core, in ascending (i, j) order, exchanges momentum.
void CollisionPassAllPairs(SimulationState& s, int n);

}  // namespace md2d::detail
