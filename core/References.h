// What theory expects of the measured fluid, for comparison with the measurements.
//
// The model's particles are hard discs of diameter HardCoreDistance = 3 with a Lennard-Jones
// tail from 3 to CutoffDistance = 10. The tail's forces come from the potential shifted to zero
// at the cut-off, u(r) = U(r) - U(10) for 3 <= r < 10, and u = 0 beyond.
#pragma once

#include <numbers>

namespace md2d {

// n = N / L^2, particles per unit area.
double NumberDensity(int particles, double L);

// eta = n pi sigma^2 / 4 with sigma = 3: the fraction of the area the discs cover.
double PackingFraction(double numberDensity);

// Hard-disc compressibility factor Z = P A / (N T) (H. Liu, 2020):
//     Z = (1 + eta^2/8 + eta^3/18 - 4 eta^4/21) / (1 - eta)^2.
// Its virial expansion, 1 + 2 eta + 3.125 eta^2 + 4.31 eta^3 + ..., agrees with the exact
// coefficients 2 and 3.128 and with Henderson's (1 + eta^2/8) / (1 - eta)^2 to O(eta^3).
double HardDiscCompressibility(double eta);

// The contact value g(sigma) of hard discs at packing fraction eta, from Z = 1 + 2 eta g(sigma)
// with Z the equation of state above; 1 in the dilute limit. NaN unless 0 <= eta < 1.
double HardDiscContactValue(double eta);

// Enskog's collision rate of hard discs of diameter sigma = 3, collisions per particle per unit
// time at number density n and temperature T (unit mass):
//     nu_E = 2 n sigma g(sigma) sqrt(pi T),
// the rate at which a disc meets others (2 sigma wide, at the mean relative speed sqrt(pi T)
// of two discs), raised by the contact value. NaN where undefined.
double EnskogCollisionRate(double numberDensity, double T);

// Second virial coefficient (an area) of this interaction at temperature T:
//     B2(T) = pi sigma^2 / 2 + pi * integral from 3 to 10 of (1 - exp(-u(r) / T)) r dr,
// the integral by composite Gauss-Legendre quadrature. B2 -> 9 pi / 2 = 14.137 as T -> inf.
// NaN for T <= 0 or where exp(-u/T) leaves the double range.
double SecondVirialCoefficient(double T);

// Third virial coefficient of hard discs of diameter 3: 0.782004 * (pi 9 / 2)^2 = 156.3.
inline constexpr double HardDiscB3 =
    0.782004 * (std::numbers::pi * 9.0 / 2.0) * (std::numbers::pi * 9.0 / 2.0);

// The kinetic part of the pressure of N particles in a box of side L at temperature T,
//     K / L^2 = (N - 1) T / L^2,
// the ideal gas's pressure for the system measured: the centre of mass does not move, so the
// kinetic energy K holds N - 1 of the N particles' shares, and the virial pressure's kinetic
// term is K / L^2, not N T / L^2 (1/N apart). NaN for N < 1.
double KineticPressure(int particles, double L, double T);

// The low-density compressibility factor 1 + B2(T) n + B3 n^2 (NaN for T <= 0).
double LowDensityCompressibility(double numberDensity, double T);

// The low-density equation of state for the same N particles:
//     P = (N - 1) T / L^2 * (1 + B2(T) n + B3 n^2),   n = N / L^2.
// The pair terms count N (N - 1) / 2 pairs, so the factor N - 1 is that of the kinetic part.
double LowDensityPressure(int particles, double L, double T);

// The pressures theory expects of N particles in a box of side L at temperature T, each the
// kinetic part K / L^2 times a compressibility factor, as the measured P = Z K / L^2.
struct ReferencePressure {
    double IdealGas;    // (N - 1) T / L^2
    double LowDensity;  // LowDensityPressure(N, L, T): NaN for T <= 0
    double HardDiscs;   // Z_HD(eta) (N - 1) T / L^2: NaN unless 0 <= eta < 1
};
ReferencePressure ReferencePressures(int particles, double L, double T);

}  // namespace md2d
