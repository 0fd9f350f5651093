// What the two pair passes do for one pair (i, j), shared by the plain all-pairs loops and the
// fast passes so that both do exactly the same arithmetic.
#pragma once

#include "Faults.h"
#include "PairTerms.h"
#include "Simulation.h"

#include <cmath>

namespace md2d::detail {

// CollidePair, for inlining into the pair loops. (dx, dy) is the minimum-image separation
// x_i - x_j that the hard-core test measured, so the line of centres D = -(dx, dy) points from
// i to j also for a pair that meets across a wall of the box. Returns r_ij . dp_i, the
// collision's term of the virial (positive: the kick pushes the pair apart), 0 without one.
inline double CollidePairInline(double dx, double dy, double& vxi, double& vyi, double& vxj,
                                double& vyj) {
    const double DX = -dx;
    const double DY = -dy;
    double q;
    double s;
    if (DX != 0.0) {
        // Slope form: (q, s) = (EX + k EY) / (k^2 + 1) * (1, k), k = DY / DX.
        const double k = CheckedDivide(DY, DX);
        const double EX = Checked(vxj - vxi);
        const double EY = Checked(vyj - vyi);
        if (Checked(EX * DX + EY * DY) >= 0.0)
            return 0.0;  // not approaching
        q = CheckedDivide(Checked(EX + k * EY), Checked(k * k + 1.0));
        s = Checked(k * q);
    } else {
        // Vertical line of centres: the same exchange as (q, s) = ((E.D) / |D|^2) D.
        const double EX = Checked(vxj - vxi);
        const double EY = Checked(vyj - vyi);
        const double approach = Checked(EX * DX + EY * DY);
        const double DD = Checked(DX * DX + DY * DY);
        if (DD == 0.0 || approach >= 0.0)
            return 0.0;  // coincident, or not approaching
        const double f = CheckedDivide(approach, DD);
        q = Checked(f * DX);
        s = Checked(f * DY);
    }
    vxi = Checked(vxi + q);
    vyi = Checked(vyi + s);
    vxj = Checked(vxj - q);
    vyj = Checked(vyj - s);
    return dx * q + dy * s;
}

// The minimum-image separation (i minus j) of particles i and j, unchecked.
inline void PairSeparation(const ParticleArray& PosX, const ParticleArray& PosY, int i, int j,
                           double L, double& dx, double& dy) {
    const double half = L / 2.0;
    dx = MinimumImageComponent(PosX[i] - PosX[j], half, L);
    dy = MinimumImageComponent(PosY[i] - PosY[j], half, L);
}

// The minimum-image distance of particles i and j; the separation (i minus j) in dx, dy.
inline double PairDistance(const ParticleArray& PosX, const ParticleArray& PosY, int i, int j,
                           double L, double& dx, double& dy) {
    PairSeparation(PosX, PosY, i, j, L, dx, dy);
    return Checked(std::sqrt(dx * dx + dy * dy));
}

// A collision of the pair i, j at minimum-image separation (dx, dy) inside the hard core: its
// impulse term joins the cycle's sums and, when the pair was approaching (a positive term),
// the collision and its overlap 3 - r join the time step's check.
inline void Collide(SimulationState& s, int i, int j, double dx, double dy) {
    const double virial = CollidePairInline(dx, dy, s.VelX[i], s.VelY[i], s.VelX[j], s.VelY[j]);
    s.Physics.Cycle.Impulse += virial;
    if (virial > 0.0) {
        TimeStepCheck& check = s.Physics.Check;
        CountUp(check.CycleCollisions);
        check.CycleOverlap += HardCoreDistance - std::sqrt(dx * dx + dy * dy);
    }
}

// Collision pass: an approaching pair inside the hard core exchanges momentum.
inline void CollideIfClose(SimulationState& s, int i, int j, double L) {
    double dx;
    double dy;
    if (PairDistance(s.PosX, s.PosY, i, j, L, dx, dy) < HardCoreDistance)
        Collide(s, i, j, dx, dy);
}

// Force pass: a pair closer than the cut-off adds +F d to i, -F d to j, U to the potential
// and F r^2 to the virial. A pair at distance 0 has no direction and adds nothing.
inline void AddPairForce(const ParticleArray& PosX, const ParticleArray& PosY, int i, int j,
                         double L, double& PotentialEnergy, ParticleArray& AccX,
                         ParticleArray& AccY, double& Virial) {
    double dx;
    double dy;
    const double r = PairDistance(PosX, PosY, i, j, L, dx, dy);
    if (r < CutoffDistance && r != 0.0) {
        double F;
        double U;
        PairForce(r, F, U);
        AccX[i] = Checked(AccX[i] + F * dx);
        AccY[i] = Checked(AccY[i] + F * dy);
        AccX[j] = Checked(AccX[j] - F * dx);
        AccY[j] = Checked(AccY[j] - F * dy);
        PotentialEnergy = Checked(PotentialEnergy + U);
        Virial += F * (dx * dx + dy * dy);
    }
}

}  // namespace md2d::detail
