// The fast phases of a step: the same stored results as the plain phases (StepPhases.h,
// ComputeForces), bit for bit, with the work done for many particles or pairs at once. What
// they remember between steps (the neighbour list, the pairs inside the hard core, scratch)
// lives in a PairSearch held beside the simulation state; a fresh or stale one changes no
// result, only the time it takes.
#pragma once

#include "PairSearch.h"
#include "SimulationState.h"

namespace md2d::detail {

// Each takes 0 <= n <= ParticleCapacity (ParticlesInUse).

// The collision pass, visiting only the pairs that can be inside the hard core.
void CollisionPassFast(SimulationState& s, PairSearch& search, int n);

// Collide for the pairs (i, partners[e]), e < count, in order, each at its minimum-image
// separation on the torus of side L and inside the hard core: the same arithmetic and faults,
// the choices made without branches (whether a pair approaches is as good as random).
void CollideRow(SimulationState& s, int i, const std::int16_t* partners, int count, double L);

// The force pass (accelerations, potential energy, virial added to `virial`), visiting only
// the pairs that can be in reach.
void ForcePassFast(SimulationState& s, PairSearch& search, int n, double& virial);

// The drift with wrap and first half kick, and the second half kick with the kinetic energy,
// computed for all particles at once; particles that wrap or values that could fault take the
// plain per-particle path. `search` lends its scratch rows.
void DriftWrapAndHalfKickFast(SimulationState& s, PairSearch& search, int n);
void HalfKickAndKineticEnergyFast(SimulationState& s, PairSearch& search, int n);

}  // namespace md2d::detail
