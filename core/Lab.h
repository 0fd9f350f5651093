// What a classroom does to a run besides stepping it, and what it looks at: a start on a
// triangular lattice, velocities scaled (heat, cool) or negated (time reversal) between cycles,
// the record of those interventions, and the bond-orientational order psi6 that tells a
// lattice from a fluid.
//
// md2d's units as everywhere (Model.h): lengths in length units, the core's diameter 3 of them.
// Fixed storage: nothing is allocated while a run goes on.
#pragma once

#include "Statistics.h"

#include <array>
#include <cstdint>

namespace md2d {

struct SimulationState;

// Where a set-up puts the particles: uniformly at random (INITIALIZE's start), or on a
// triangular lattice. Both draw the same velocities from the same texts.
enum class StartKind : std::int32_t { Random = 0, Lattice = 1 };

// The interventions a run keeps since its set-up: each the cycle it followed and the factor
// every velocity was multiplied by (-1: time reversal). Beyond the capacity the first ones stay
// and the rest are not recorded.
inline constexpr int InterventionCapacity = 1000;

// psi6 counts the neighbours within 1.4 spacings of the triangular lattice of the same number
// density n, a = sqrt(2 / (sqrt(3) n)): the lattice's first shell (at a) and not its second (at
// sqrt(3) a), the fluid's first neighbours. 4.7 length units at packing fraction 0.72.
double Psi6NeighbourDistance(double numberDensity);

// After a time reversal, the distance of the positions from those at the mirror time is
// measured for this many cycles (the run keeps twice as many cycles of positions).
inline constexpr int ReversalCapacity = 512;

struct LabState {
    std::int32_t Start = 0;  // StartKind of the set-ups
    std::int32_t Interventions = 0;
    std::array<std::int32_t, InterventionCapacity> InterventionCycle{};
    std::array<double, InterventionCapacity> InterventionFactor{};
    BinAverage Psi6;  // |psi6| of each cycle after the warm-up
    // Since the latest reversal: for k = 1..ReversalRows cycles after it, the root-mean-square
    // distance of the unwrapped positions from those k cycles before it (length units). Kept
    // by the run that reversed (Run.h), not in run files.
    std::int32_t ReversalRows = 0;
    std::array<double, ReversalCapacity> ReversalDistance{};
};

StartKind StartOf(const SimulationState& s);

// The set-up's positions replaced by a triangular lattice filling the box: rows of
// C = ceil(sqrt(N sqrt(3) / 2)) sites a = L / C apart, R = ceil(N / C) rows L / R apart, every
// other row shifted by a / 2; particle k on site k - 1, row by row. (A square box holds no
// perfect triangular lattice: the rows are (L / R) / (a sqrt(3) / 2) apart, near 1.)
void PlaceOnLattice(SimulationState& s);

// Every velocity times `factor`, recorded as an intervention after cycle `cycle`.
void ScaleVelocities(SimulationState& s, double factor, std::int32_t cycle);

// The global bond-orientational order of the present positions,
//     psi6 = | (1/N) sum_j (1/n_j) sum_k exp(6 i theta_jk) |,
// over the n_j neighbours k of particle j closer than Psi6NeighbourDistance (minimum image),
// theta_jk the bond's angle; a particle without neighbours adds 0. 1 on a perfect triangular
// lattice, about 1/sqrt(N) in a fluid. NaN without particles or with a position not finite.
double Psi6(const SimulationState& s);

// The end of a cycle after the warm-up: psi6 into the run's average.
void MeasureOrder(SimulationState& s);

}  // namespace md2d
