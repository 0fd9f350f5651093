/*
 * Computes the theoretical reference values from particle count, box side and temperature, as pure
 * functions with no shared state. The density feeds the packing fraction, which feeds the
 * hard-disc equation of state and, through the contact value, the Enskog rate. A separate path
 * integrates the tail into B2 for the low-density pressure. ReferencePressures joins both paths,
 * and undefined input travels through the arithmetic as NaN instead of throwing.
 */
#include "References.h"

#include "Model.h"
#include "PairTerms.h"
#include "md2d_libm.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace md2d {

double NumberDensity(int particles, double L) { return particles / (L * L); }

double PackingFraction(double numberDensity) {
    return numberDensity * std::numbers::pi * HardCoreDistance * HardCoreDistance / 4.0;
}

// No range check here: eta = 1 divides by zero. HardDiscContactValue and ReferencePressures test
// eta before they call it.
double HardDiscCompressibility(double eta) {
    const double eta2 = eta * eta;
    const double numerator = 1.0 + eta2 / 8.0 + eta2 * eta / 18.0 - 4.0 * eta2 * eta2 / 21.0;
    return numerator / ((1.0 - eta) * (1.0 - eta));
}

double HardDiscContactValue(double eta) {
    // Written as a negated range so that a NaN eta, for which both comparisons are false, is
    // caught too.
    if (!(eta >= 0.0 && eta < 1.0))
        return std::numeric_limits<double>::quiet_NaN();
    // At eta = 0 the quotient is 0/0, and just above it Z - 1 is mostly rounding error, hence the
    // limit 1. For eta = 0.5, Z = 4.105 and g = 3.105 / 1 = 3.105.
    return eta > 1e-12 ? (HardDiscCompressibility(eta) - 1.0) / (2.0 * eta) : 1.0;
}

double EnskogCollisionRate(double numberDensity, double T) {
    if (!(T >= 0.0))
        return std::numeric_limits<double>::quiet_NaN();
    const double contact = HardDiscContactValue(PackingFraction(numberDensity));
    return 2.0 * numberDensity * HardCoreDistance * contact * std::sqrt(std::numbers::pi * T);
}

namespace {

// u(r) = U(r) - U(10): the potential shifted to zero at the cut-off (r in [3, 10], where
// neither term can leave the double range).
double ShiftedTail(double r) {
    double F = 0.0;
    double U = 0.0;
    double U10 = 0.0;
    LennardJonesTerms(r, F, U);
    LennardJonesTerms(CutoffDistance, F, U10);
    return U - U10;
}

}  // namespace

double SecondVirialCoefficient(double T) {
    if (!(T > 0.0))
        return std::numeric_limits<double>::quiet_NaN();
    // 10-point Gauss-Legendre nodes and weights on [-1, 1], over 70 panels of width 0.1: the
    // integrand is smooth, so this is exact to rounding.
    static constexpr std::array<double, 5> nodes = {0.1488743389816312, 0.4333953941292472,
                                                    0.6794095682990244, 0.8650633666889845,
                                                    0.9739065285171717};
    static constexpr std::array<double, 5> weights = {0.2955242247147529, 0.2692667193099963,
                                                      0.2190863625159820, 0.1494513471848386,
                                                      0.0666713443086881};
    constexpr int panels = 70;
    constexpr double width = (CutoffDistance - HardCoreDistance) / panels;
    double integral = 0.0;
    for (int p = 0; p < panels; ++p) {
        const double mid = HardCoreDistance + (p + 0.5) * width;
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            // The table holds only the positive half of the symmetric nodes, so each serves twice:
            // 10 points a panel. In panel 0, mid = 3.05 and the first pair is r = 3.05 -/+ 0.0074.
            for (double side : {-1.0, 1.0}) {
                const double r = mid + side * nodes[k] * width / 2.0;
                // expm1 keeps the digits that 1 - exp(-u/T) would cancel away where u/T is small,
                // as it is near the cut-off.
                const double f = -md2d_expm1(-ShiftedTail(r) / T);  // 1 - exp(-u/T)
                integral += weights[k] * width / 2.0 * f * r;
            }
        }
    }
    const double b2 =
        std::numbers::pi * HardCoreDistance * HardCoreDistance / 2.0 + std::numbers::pi * integral;
    // At very low T the exponential of the attractive tail overflows; the infinite sum is reported
    // as NaN.
    return std::isfinite(b2) ? b2 : std::numeric_limits<double>::quiet_NaN();
}

double KineticPressure(int particles, double L, double T) {
    if (particles < 1)
        return std::numeric_limits<double>::quiet_NaN();
    return (particles - 1.0) * T / (L * L);
}

double LowDensityCompressibility(double numberDensity, double T) {
    const double n = numberDensity;
    return 1.0 + SecondVirialCoefficient(T) * n + HardDiscB3 * n * n;
}

double LowDensityPressure(int particles, double L, double T) {
    return KineticPressure(particles, L, T) *
           LowDensityCompressibility(NumberDensity(particles, L), T);
}

ReferencePressure ReferencePressures(int particles, double L, double T) {
    const double eta = PackingFraction(NumberDensity(particles, L));
    // The test also fails for a NaN eta, so only the hard-disc entry is forced to NaN here.
    const double z = eta >= 0.0 && eta < 1.0 ? HardDiscCompressibility(eta)
                                             : std::numeric_limits<double>::quiet_NaN();
    const double kinetic = KineticPressure(particles, L, T);
    return {.IdealGas = kinetic,
            .LowDensity = LowDensityPressure(particles, L, T),
            .HardDiscs = z * kinetic};
}

}  // namespace md2d
