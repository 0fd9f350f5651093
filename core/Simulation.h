// The simulation routines: run set-up, pair forces, time step, step cycle and measurement.
//
// Every routine works in place on the one SimulationState. A fault (see Faults.h) stops the
// routine where it happens, leaving stored what was stored before it.
#pragma once

#include "Conversions.h"
#include "MainWindowTies.h"
#include "Model.h"
#include "Physics.h"
#include "SimulationState.h"

#include <cstdint>
#include <optional>
#include <string>

namespace md2d {

struct PairSearch;  // fast/PairSearch.h

// What one measurement found.
struct Measurement {
    double Energy;         // E = PotentialEnergy + KineticEnergy
    double Volume;         // L * L
    double Pressure;       // P = (WallFluxX / 2L + WallFluxY / 2L) / dt
    double Temperature;    // T = KineticEnergy / N
    PhysicsCycle Physics;  // the cycle's physical measurement (Physics.h)
};

// ---- Run set-up -------------------------------------------------------------------------

// The next number of the 32-bit linear congruential generator, in [0, 1):
// seed := seed * 134775813 + 1 (mod 2^32); returns seed * 2^-32.
double NextUniform(SimulationState& s);

// The number in a real input text; a text that does not convert is an InvalidReal fault
// carrying the text, a number beyond the double range an overflow.
double RealFromText(const std::string& text, char decimalSeparator);

// What a command did to the run, filled in as it happens: a fault ends a command where it
// happens, and what the command did before it stays done and is told here all the same. The
// windows tell their views from it; nothing needs to guess from the order of the door's calls.
struct CommandOutcome {
    // A set-up began (SetUpParticles ran): the run's accumulators and statistics start again.
    // The sweep's set-up of its next run happens inside a cycle's measurement.
    bool RunSetUp = false;
    // The slot (1..300) that the sweep wrote a P-T record and its physical record into; 0 for
    // none. Slot 300 once the records shift.
    int RecordSlot = 0;
    // The cycle's measurement, once the whole cycle completed.
    std::optional<Measurement> Measured;
};

// The INITIALIZE command: Density, ParticleCount, BoxLength = ParticleCount / Density,
// VMax, TimeStep, each stored as soon as it is had, then SetUpParticles and DrawParticles.
// A particle count above ParticleCapacity is refused before it is stored.
void Initialize(SimulationState& s, MainWindowTies& window, CommandOutcome& outcome);
void Initialize(SimulationState& s, MainWindowTies& window);

// Enables RUN, clears the run accumulators and draws N fresh positions in [0, L) and
// velocity components in [0, VMax), then removes the mean velocity.
void SetUpParticles(SimulationState& s, MainWindowTies& window);

// ---- Pair forces --------------------------------------------------------------------------

// Lennard-Jones pair at distance r > 0 (reduced units):
//   U(r) = 4 (r^-12 - r^-6),   F(r) = -U'(r) / r = 24 (2 r^-14 - r^-8),
// so the force on i from j is F * (r_i - r_j). Below HardCoreDistance the force is switched
// off (F = 0; collisions take over) while U still counts.
void PairForce(double r, double& F, double& U);

// Shifts each separation component by one box length toward zero when its magnitude
// exceeds L/2.
void MinimumImage(double& dx, double& dy, double L);

// Clears AccX/AccY for 1..N, then adds the force of every pair closer than CutoffDistance,
// its potential to PotentialEnergy and its virial term F r^2 to Virial, pairs visited in
// ascending (i, j) order. A pair at distance 0 has no direction and contributes nothing.
void ComputeForces(const ParticleArray& PosX, const ParticleArray& PosY, std::int32_t N, double L,
                   double& PotentialEnergy, ParticleArray& AccX, ParticleArray& AccY,
                   double& Virial);

// ---- Time step ----------------------------------------------------------------------------

// Elastic hard-core collision of an approaching pair of equal masses: the relative velocity's
// component along the line of centres moves from j to i. (dx, dy) is the minimum-image
// separation x_i - x_j of the hard-core test, so D = -(dx, dy) points from i to j whether or
// not a wall of the box lies between them. Coincident particles are left alone. Returns the
// collision's virial term r_ij . dp_i (0 when the pair is not approaching).
double CollidePair(double dx, double dy, double& vxi, double& vyi, double& vxj, double& vyj);

// Wraps a new position back into [0, L] (each coordinate at most once) and books the
// crossing particle's velocity component into the wall flux of that wall.
void WrapPosition(double& x, double& y, double& WallFluxX, double& WallFluxY, double vx, double vy,
                  double L);

// One step of length TimeStep: collision pass, drift with wrap and first half kick, force
// pass, second half kick with the kinetic energy (velocity Verlet). The pair passes visit
// only the pairs that can be in reach, which `search` keeps track of between steps (any
// PairSearch will do: a new one, or one last used with another state); every result is the
// same to the bit as with AdvanceStepAllPairs, the plain reference that visits every pair.
void AdvanceStep(SimulationState& s, PairSearch& search);
void AdvanceStepAllPairs(SimulationState& s);

// ---- Step cycle ---------------------------------------------------------------------------

// The pixel of the particle view that a coordinate maps to: trunc(W * coord / L), formed in
// extended precision. A value that does not fit a 64-bit integer is an invalid operation.
std::int64_t ViewPixel(int extent, double coordinate, double L);

// Blanks the particle view and draws particles 1..N as discs in index order (a window that
// does not use the pixels is told their number at once when none can fault).
void DrawParticles(const SimulationState& s, MainWindowTies& window);

// Measures the state left by the last step physically (never a fault), then counts and
// measures it for display, writes the four output fields, keeps the energy history and,
// during a sweep, records a P-T point after 200 measurements of a run, raises V-MAX by 0.02
// and sets up the next run (told in `outcome`).
// With a StructureSearch the structure's g(r) walks its pair list; the same results without.
Measurement MeasureAndReport(SimulationState& s, StructureSearch& search, MainWindowTies& window,
                             CommandOutcome& outcome);
Measurement MeasureAndReport(SimulationState& s, MainWindowTies& window, CommandOutcome& outcome);

// 20 integration steps (their physical sums started afresh), a redraw, a measurement, and an
// energy-chart refill once more than 500 steps have passed since the last one. `outcome`
// tells what the cycle did, also when a fault ended it.
void StepCycle(SimulationState& s, PairSearch& search, MainWindowTies& window,
               CommandOutcome& outcome);
// The same, for a caller that needs only the measurement.
Measurement StepCycle(SimulationState& s, PairSearch& search, MainWindowTies& window);

}  // namespace md2d
