// The pair interaction, written once: every pair pass, plain or fast, scalar or vectorised,
// evaluates these inline functions, so all of them do the same arithmetic to the bit.
#pragma once

#include <cmath>

namespace md2d {

// Minimum image of one separation component d in a periodic box of side L (half = L / 2):
// shifted by one box length toward zero when |d| > L / 2; a component of exactly L / 2 keeps
// its value and sign. Written without branches so that loops over pairs vectorise.
inline double MinimumImageComponent(double d, double half, double L) {
    const bool beyond = std::fabs(d) > half;
    const double shifted = d > 0.0 ? d - L : d + L;
    return (beyond & (d != 0.0)) ? shifted : d;
}

// Lennard-Jones terms at distance r > 0 in reduced units (well depth 1, length scale 1):
//     potential U(r) = 4 (r^-12 - r^-6),
//     force factor F(r) = -U'(r) / r = 24 (2 r^-14 - r^-8),
// so that the force on i from j is F (x_i - x_j), and r_ij . F_ij = F r^2. The hard core and
// the cut-off are the caller's.
inline void LennardJonesTerms(double r, double& force, double& potential) {
    const double a = 1.0 / r;
    const double b = a * a * a;
    const double c = b * b;  // r^-6
    force = 24.0 * a * c * (2.0 * c - 1.0);
    force = force * a;
    potential = 4.0 * c * (c - 1.0);
}

}  // namespace md2d
