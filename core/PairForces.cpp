// Lennard-Jones pair force with a hard core and a cut-off, minimum image, force pass.
#include "Faults.h"
#include "PairBodies.h"
#include "PairTerms.h"
#include "Simulation.h"

#include <algorithm>
#include <cmath>

namespace md2d {

void PairForce(double r, double& F, double& U) {
    double force;
    double potential;
    LennardJonesTerms(r, force, potential);
    // Both are formed before the hard-core test: a pair so close that they leave the double
    // range is an overflow even though its force is then dropped.
    Checked(force);
    Checked(potential);
    F = r < HardCoreDistance ? 0.0 : force;
    U = potential;
}

void MinimumImage(double& dx, double& dy, double L) {
    dx = MinimumImageComponent(dx, L / 2.0, L);
    dy = MinimumImageComponent(dy, L / 2.0, L);
}

void ComputeForces(const ParticleArray& PosX, const ParticleArray& PosY, std::int32_t N, double L,
                   double& PotentialEnergy, ParticleArray& AccX, ParticleArray& AccY,
                   double& Virial) {
    const int n = ParticlesInUse(N);
    for (int k = 1; k <= n; ++k) {
        AccX[k] = 0.0;
        AccY[k] = 0.0;
    }
    if (n < 2)
        return;  // no pairs
    for (int i = 1; i < n; ++i)
        for (int j = i + 1; j <= n; ++j)
            detail::AddPairForce(PosX, PosY, i, j, L, PotentialEnergy, AccX, AccY, Virial);
}

}  // namespace md2d
