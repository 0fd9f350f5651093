// One velocity-Verlet step with hard-core collisions and periodic wrapping.
#include "Faults.h"
#include "PairBodies.h"
#include "Simulation.h"
#include "StepPhases.h"
#include "fast/FastPasses.h"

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

namespace detail {

namespace {

// One more image across the upper wall (the particle was carried back down) or one fewer.
void CountImage(std::int32_t& image, bool carriedDown) {
    if (carriedDown && image < std::numeric_limits<std::int32_t>::max())
        ++image;
    else if (!carriedDown && image > std::numeric_limits<std::int32_t>::min())
        --image;
}

}  // namespace

void DriftWrapAndHalfKickOne(SimulationState& s, int i) {
    const double dt = s.TimeStep;
    double x = Checked(s.PosX[i] + s.VelX[i] * dt + 0.5 * s.AccX[i] * (dt * dt));
    double y = Checked(s.PosY[i] + s.VelY[i] * dt + 0.5 * s.AccY[i] * (dt * dt));
    const double unwrappedX = x;
    const double unwrappedY = y;
    WrapPosition(x, y, s.WallFluxX, s.WallFluxY, s.VelX[i], s.VelY[i], s.BoxLength);
    // A wrap moves the particle by one box length; the images keep its unwrapped path.
    if (x != unwrappedX)
        CountImage(s.Structure.ImageX[i], x < unwrappedX);
    if (y != unwrappedY)
        CountImage(s.Structure.ImageY[i], y < unwrappedY);
    s.PosX[i] = x;
    s.PosY[i] = y;
    s.VelX[i] = Checked(s.VelX[i] + 0.5 * s.AccX[i] * dt);
    s.VelY[i] = Checked(s.VelY[i] + 0.5 * s.AccY[i] * dt);
}

void DriftWrapAndHalfKick(SimulationState& s, int n) {
    for (int i = 1; i <= n; ++i)
        DriftWrapAndHalfKickOne(s, i);
}

void HalfKickAndKineticEnergy(SimulationState& s, int n, int first) {
    const double dt = s.TimeStep;
    for (int i = first; i <= n; ++i) {
        s.VelX[i] = Checked(s.VelX[i] + 0.5 * s.AccX[i] * dt);
        s.VelY[i] = Checked(s.VelY[i] + 0.5 * s.AccY[i] * dt);
        s.KineticEnergy =
            Checked(s.KineticEnergy + 0.5 * (s.VelX[i] * s.VelX[i] + s.VelY[i] * s.VelY[i]));
    }
}

void CollisionPassAllPairs(SimulationState& s, int n) {
    // Later pairs see the velocities that earlier ones left.
    for (int i = 1; i < n; ++i)
        for (int j = i + 1; j <= n; ++j)
            CollideIfClose(s, i, j, s.BoxLength);
}

}  // namespace detail

namespace {

// Collisions, drift with wrap and first half kick, forces, second half kick (velocity
// Verlet); then the step's kinetic energy and virial join the cycle's sums (Physics.h), which
// the collisions have already added their impulses to. With a pair search the fast phases,
// without one the plain phases over all pairs.
void Step(SimulationState& s, PairSearch* search) {
    const int n = ParticlesInUse(s.ParticleCount);
    s.PotentialEnergy = 0.0;
    s.KineticEnergy = 0.0;
    CountUp(s.StepCount);
    CountUp(s.ChartStepCount);
    double virial = 0.0;
    if (search != nullptr) {
        detail::CollisionPassFast(s, *search, n);
        detail::DriftWrapAndHalfKickFast(s, *search, n);
        detail::ForcePassFast(s, *search, n, virial);
        detail::HalfKickAndKineticEnergyFast(s, *search, n);
    } else {
        detail::CollisionPassAllPairs(s, n);
        detail::DriftWrapAndHalfKick(s, n);
        ComputeForces(s.PosX, s.PosY, s.ParticleCount, s.BoxLength, s.PotentialEnergy, s.AccX,
                      s.AccY, virial);
        detail::HalfKickAndKineticEnergy(s, n);
    }
    CycleSums& cycle = s.Physics.Cycle;
    ++cycle.Steps;
    cycle.Kinetic += s.KineticEnergy;
    cycle.VirialLJ += virial;
}

}  // namespace

void AdvanceStep(SimulationState& s, PairSearch& search) { Step(s, &search); }

void AdvanceStepAllPairs(SimulationState& s) { Step(s, nullptr); }

}  // namespace md2d
