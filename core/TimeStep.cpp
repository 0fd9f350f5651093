// One velocity-Verlet step with hard-core collisions and periodic wrapping.
#include "Faults.h"
#include "PairBodies.h"
#include "Simulation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace md2d {

double CollidePair(double dx, double dy, double& vxi, double& vyi, double& vxj, double& vyj) {
    return detail::CollidePairInline(dx, dy, vxi, vyi, vxj, vyj);
}

void WrapPosition(double& x, double& y, double& WallFluxX, double& WallFluxY, double vx, double vy,
                  double L) {
    if (x < 0.0) {
        x = Checked(x + L);
        WallFluxX = Checked(WallFluxX - vx);
    }
    if (y < 0.0) {
        y = Checked(y + L);
        WallFluxY = Checked(WallFluxY - vy);
    }
    if (x > L) {
        x = Checked(x - L);
        WallFluxX = Checked(WallFluxX + vx);
    }
    if (y > L) {
        y = Checked(y - L);
        WallFluxY = Checked(WallFluxY + vy);
    }
}

namespace {

// The step counters stop at the largest 32-bit value instead of overflowing.
void CountStep(std::int32_t& counter) {
    if (counter < std::numeric_limits<std::int32_t>::max())
        ++counter;
}

// x += v dt + a dt^2 / 2 with the previous forces, wrap into the box, v += a dt / 2; for
// particle i alone, every value checked.
void DriftWrapAndHalfKickOne(SimulationState& s, int i) {
    const double dt = s.TimeStep;
    double x = Checked(s.PosX[i] + s.VelX[i] * dt + 0.5 * s.AccX[i] * (dt * dt));
    double y = Checked(s.PosY[i] + s.VelY[i] * dt + 0.5 * s.AccY[i] * (dt * dt));
    WrapPosition(x, y, s.WallFluxX, s.WallFluxY, s.VelX[i], s.VelY[i], s.BoxLength);
    s.PosX[i] = x;
    s.PosY[i] = y;
    s.VelX[i] = Checked(s.VelX[i] + 0.5 * s.AccX[i] * dt);
    s.VelY[i] = Checked(s.VelY[i] + 0.5 * s.AccY[i] * dt);
}

void DriftWrapAndHalfKick(SimulationState& s, int n) {
    for (int i = 1; i <= n; ++i)
        DriftWrapAndHalfKickOne(s, i);
}

// v += a dt / 2 with the new forces; the kinetic energy of the end of the step.
void HalfKickAndKineticEnergy(SimulationState& s, int n) {
    const double dt = s.TimeStep;
    for (int i = 1; i <= n; ++i) {
        s.VelX[i] = Checked(s.VelX[i] + 0.5 * s.AccX[i] * dt);
        s.VelY[i] = Checked(s.VelY[i] + 0.5 * s.AccY[i] * dt);
        s.KineticEnergy =
            Checked(s.KineticEnergy + 0.5 * (s.VelX[i] * s.VelX[i] + s.VelY[i] * s.VelY[i]));
    }
}

// The same two phases with the per-particle arithmetic done for all particles at once.

[[gnu::target_clones("avx2", "default")]] void
DriftTerms(const double* __restrict px, const double* __restrict py, const double* __restrict vx,
           const double* __restrict vy, const double* __restrict ax, const double* __restrict ay,
           int n, double dt, double* __restrict x, double* __restrict y, double* __restrict kickedX,
           double* __restrict kickedY) {
    for (int i = 1; i <= n; ++i) {
        x[i] = px[i] + vx[i] * dt + 0.5 * ax[i] * (dt * dt);
        y[i] = py[i] + vy[i] * dt + 0.5 * ay[i] * (dt * dt);
        kickedX[i] = vx[i] + 0.5 * ax[i] * dt;
        kickedY[i] = vy[i] + 0.5 * ay[i] * dt;
    }
}

void DriftWrapAndHalfKickFast(SimulationState& s, int n) {
    PairSearch& scratch = s.Search;
    double* x = scratch.RowA.data();
    double* y = scratch.RowB.data();
    double* kickedX = scratch.RowC.data();
    double* kickedY = scratch.RowD.data();
    DriftTerms(s.PosX.data(), s.PosY.data(), s.VelX.data(), s.VelY.data(), s.AccX.data(),
               s.AccY.data(), n, s.TimeStep, x, y, kickedX, kickedY);
    const double L = s.BoxLength;
    constexpr double largest = std::numeric_limits<double>::max();
    for (int i = 1; i <= n; ++i) {
        // Inside the box nothing wraps; with every value finite nothing faults.
        const bool plain = x[i] >= 0.0 && x[i] <= L && y[i] >= 0.0 && y[i] <= L &&
                           std::fabs(kickedX[i]) <= largest && std::fabs(kickedY[i]) <= largest;
        if (plain) {
            s.PosX[i] = x[i];
            s.PosY[i] = y[i];
            s.VelX[i] = kickedX[i];
            s.VelY[i] = kickedY[i];
        } else {
            DriftWrapAndHalfKickOne(s, i);
        }
    }
}

[[gnu::target_clones("avx2", "default")]] void
KickTerms(const double* __restrict vx, const double* __restrict vy, const double* __restrict ax,
          const double* __restrict ay, int n, double dt, double* __restrict kickedX,
          double* __restrict kickedY, double* __restrict kinetic) {
    for (int i = 1; i <= n; ++i) {
        kickedX[i] = vx[i] + 0.5 * ax[i] * dt;
        kickedY[i] = vy[i] + 0.5 * ay[i] * dt;
        kinetic[i] = 0.5 * (kickedX[i] * kickedX[i] + kickedY[i] * kickedY[i]);
    }
}

void HalfKickAndKineticEnergyFast(SimulationState& s, int n) {
    PairSearch& scratch = s.Search;
    double* kickedX = scratch.RowA.data();
    double* kickedY = scratch.RowB.data();
    double* kinetic = scratch.RowC.data();
    KickTerms(s.VelX.data(), s.VelY.data(), s.AccX.data(), s.AccY.data(), n, s.TimeStep, kickedX,
              kickedY, kinetic);
    double sum = s.KineticEnergy;
    for (int i = 1; i <= n; ++i)  // in order, as the plain loop adds them
        sum += kinetic[i];
    // A sum of non-negative terms is finite only if every term and velocity was.
    if (!std::isfinite(sum)) {
        HalfKickAndKineticEnergy(s, n);  // faults where the plain loop does
        return;
    }
    for (int i = 1; i <= n; ++i) {
        s.VelX[i] = kickedX[i];
        s.VelY[i] = kickedY[i];
    }
    s.KineticEnergy = sum;
}

// Fast: the fast pair passes and the per-particle phases done for all particles at once.
enum class PairPasses { AllPairs, Fast };

// Collisions, drift with wrap and first half kick, forces, second half kick (velocity
// Verlet); then the step's kinetic energy and virial join the cycle's sums (Physics.h), which
// the collisions have already added their impulses to.
void Step(SimulationState& s, PairPasses passes) {
    const int n = ParticlesInUse(s.ParticleCount);
    s.PotentialEnergy = 0.0;
    s.KineticEnergy = 0.0;
    CountStep(s.StepCount);
    CountStep(s.ChartStepCount);
    double virial = 0.0;
    if (passes == PairPasses::Fast) {
        detail::CollisionPassFast(s, n);
        DriftWrapAndHalfKickFast(s, n);
        detail::ForcePassFast(s, n, virial);
        HalfKickAndKineticEnergyFast(s, n);
    } else {
        detail::CollisionPassAllPairs(s, n);
        DriftWrapAndHalfKick(s, n);
        ComputeForces(s.PosX, s.PosY, s.ParticleCount, s.BoxLength, s.PotentialEnergy, s.AccX,
                      s.AccY, virial);
        HalfKickAndKineticEnergy(s, n);
    }
    CycleSums& cycle = s.Physics.Cycle;
    ++cycle.Steps;
    cycle.Kinetic += s.KineticEnergy;
    cycle.VirialLJ += virial;
}

}  // namespace

namespace detail {

// Every pair closer than the hard core exchanges momentum along its line of centres; later
// pairs see the velocities that earlier ones left.
void CollisionPassAllPairs(SimulationState& s, int n) {
    for (int i = 1; i < n; ++i)
        for (int j = i + 1; j <= n; ++j)
            CollideIfClose(s, i, j, s.BoxLength, s.Physics.Cycle.Impulse);
}

}  // namespace detail

void AdvanceStep(SimulationState& s) { Step(s, PairPasses::Fast); }

void AdvanceStepAllPairs(SimulationState& s) { Step(s, PairPasses::AllPairs); }

}  // namespace md2d
