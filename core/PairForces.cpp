// Lennard-Jones pair force with a hard core and a cut-off, minimum image, force pass.
#include "Faults.h"
#include "PairBodies.h"
#include "Simulation.h"

#include <algorithm>
#include <cmath>

namespace md2d {

void PairForce(double r, double& F, double& U) {
    const double a = 1.0 / r;
    const double b = a * a * a;
    const double c = b * b;  // r^-6
    double force = 24.0 * a * c * (2.0 * c - 1.0);
    force = force * a;                             // 24 (2 r^-14 - r^-8)
    const double potential = 4.0 * c * (c - 1.0);  // 4 (r^-12 - r^-6)
    // Both are formed before the hard-core test: a pair so close that they leave the double
    // range is an overflow even though its force is then dropped.
    Checked(force);
    Checked(potential);
    F = r < HardCoreDistance ? 0.0 : force;
    U = potential;
}

namespace {

void FoldIntoBox(double& d, double halfL, double L) {
    if (std::fabs(d) > halfL) {
        if (d > 0.0)
            d = d - L;
        else if (d < 0.0)
            d = d + L;
    }
}

}  // namespace

void MinimumImage(double& dx, double& dy, double L) {
    FoldIntoBox(dx, L / 2.0, L);
    FoldIntoBox(dy, L / 2.0, L);
}

void ComputeForces(const ParticleArray& PosX, const ParticleArray& PosY, std::int32_t N, double L,
                   double& PotentialEnergy, ParticleArray& AccX, ParticleArray& AccY) {
    const int n = ParticlesInUse(N);
    for (int k = 1; k <= n; ++k) {
        AccX[k] = 0.0;
        AccY[k] = 0.0;
    }
    if (n < 2)
        return;  // no pairs
    for (int i = 1; i < n; ++i)
        for (int j = i + 1; j <= n; ++j)
            detail::AddPairForce(PosX, PosY, i, j, L, PotentialEnergy, AccX, AccY);
}

}  // namespace md2d
