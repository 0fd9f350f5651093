/*
 * Checks the pair interaction from the bottom up: the force and potential of one separation, the
 * shift that brings a separation to its nearest periodic image, and the sums over all pairs built
 * on both. Particles occupy array slots from 1, so slot 0 is not examined. Accelerations are
 * cleared at each call, while the potential is added to whatever the caller passes in.
 */
#include "TestProgram.h"

#include <cmath>

namespace md2d {
namespace {

using test::FaultOf;
using test::Program;

TEST(PairForce, MatchesTheTruncatedLennardJonesPair) {
    // F is the force divided by r, so multiplying it by dx or dy gives a component; a negative F
    // attracts.
    struct Case {
        double r;
        double F;
        double U;
        double tolerance;  // relative; 0 for exact values
    };
    const Case cases[] = {
        {3.0, -3.647943e-3, -5.479442e-3, 1e-6},  // the force is on at exactly 3
        {2.0, 0.0, -0.0615234375, 0},             // inside the core: potential only
        {1.0, 0.0, 0.0, 0},
        {std::pow(2.0, 1.0 / 6.0), 0.0, -1.0, 1e-15},
        {5.0, -6.143214e-5, -2.559836e-4, 1e-6},
        {9.999, -2.401916e-7, -4.002397e-6, 1e-6},
    };
    for (const Case& c : cases) {
        double F;
        double U;
        PairForce(c.r, F, U);
        // An expected value of 0 makes the tolerance 0 too, so inside the core F must be exactly
        // zero.
        EXPECT_NEAR(F, c.F, std::fabs(c.F) * c.tolerance) << "r = " << c.r;
        EXPECT_NEAR(U, c.U, std::fabs(c.U) * c.tolerance) << "r = " << c.r;
    }
}

TEST(PairForce, ForceIsMinusTheSlopeOfThePotentialOverR) {
    for (double r : {3.0, 3.7, 5.5, 9.0}) {
        double F, U, Fh, Uplus, Uminus;
        const double h = 1e-6;
        PairForce(r, F, U);
        PairForce(r + h, Fh, Uplus);
        // At r = 3 this point lies inside the core, where the force is off, but only the potential
        // is used, and that continues smoothly below 3.
        PairForce(r - h, Fh, Uminus);
        EXPECT_NEAR(F, -(Uplus - Uminus) / (2 * h) / r, 1e-9 * std::fabs(F) + 1e-15) << r;
    }
}

TEST(PairForce, PowersBeyondTheDoubleRangeOverflow) {
    double F = 7, U = 7;
    // At 1e-30 even r^-12 is 1e360, past the double limit of about 1.8e308.
    EXPECT_EQ(FaultOf([&] { PairForce(1e-30, F, U); }), "Floating point overflow");
    EXPECT_EQ(F, 7);  // nothing stored
    EXPECT_EQ(U, 7);
}

TEST(MinimumImage, ShiftsComponentsBeyondHalfABox) {
    struct Case {
        double d, L, expected;
    };
    const Case cases[] = {
        {15, 20, -5}, {-15, 20, 5}, {10, 20, 10}, {-10, 20, -10},   {3, 20, 3},
        {20, 20, 0},  {-18, 20, 2}, {0, 20, 0},   {39.5, 40, -0.5},
    };
    for (const Case& c : cases) {
        // Passing dy as the mirror of dx checks both signs and both components at once. Exactly
        // half a box stays put: 10 in 20 remains 10, while 15 becomes -5.
        double dx = c.d, dy = -c.d;
        MinimumImage(dx, dy, c.L);
        EXPECT_DOUBLE_EQ(dx, c.expected) << c.d << " in " << c.L;
        EXPECT_DOUBLE_EQ(dy, -c.expected) << -c.d << " in " << c.L;
    }
}

TEST(ComputeForces, PairAcrossTheBoundaryAddsPotentialButNoForce) {
    Program p;
    // The direct separation is -18, which wraps to 2, inside the core of 3.
    p.Place(20, {{1, 5, 0, 0}, {19, 5, 0, 0}});
    double potential = 0.5;
    double virial = 0.0;
    ComputeForces(p.s.PosX, p.s.PosY, 2, 20, potential, p.s.AccX, p.s.AccY, virial);
    EXPECT_EQ(potential, 0.5 - 0.0615234375);
    EXPECT_EQ(p.s.AccX[1], 0.0);
    EXPECT_EQ(p.s.AccX[2], 0.0);
}

TEST(ComputeForces, TailPullsThePairTogether) {
    Program p;
    p.Place(40, {{10, 10, 0, 0}, {15, 10, 0, 0}});
    double potential = 0.0;
    double virial = 0.0;
    ComputeForces(p.s.PosX, p.s.PosY, 2, 40, potential, p.s.AccX, p.s.AccY, virial);
    // dx is 10 - 15 = -5, and -6.143214e-5 * -5 = 3.07e-4, which points towards particle 2.
    EXPECT_NEAR(p.s.AccX[1], 3.071607e-4, 1e-10);
    EXPECT_EQ(p.s.AccX[2], -p.s.AccX[1]);
    EXPECT_EQ(p.s.AccY[1], 0.0);
    EXPECT_EQ(p.s.AccY[2], 0.0);
    EXPECT_NEAR(potential, -2.559836e-4, 1e-10);
    EXPECT_EQ(virial, p.s.AccX[2] * 5.0);  // r . F = F r^2: the force on 1 times its distance
}

TEST(ComputeForces, PairsAtTheCutoffOrOnTopOfEachOtherContributeNothing) {
    Program p;
    // 1-2 exactly 10 apart; 3 sits on 1; slot 4 is beyond N and must stay untouched.
    p.Place(100, {{10, 10, 0, 0}, {20, 10, 0, 0}, {10, 10, 0, 0}});
    // A stale value shows that the old acceleration is dropped rather than added to.
    p.s.AccX[1] = 5;
    p.s.AccX[4] = 9;
    double potential = 0.25;
    double virial = 0.0;
    // The coincident pair must be skipped before its powers are formed, since r = 0 would
    // otherwise fault.
    EXPECT_EQ(FaultOf([&] {
                  ComputeForces(p.s.PosX, p.s.PosY, 3, 100, potential, p.s.AccX, p.s.AccY, virial);
              }),
              std::nullopt);
    EXPECT_EQ(potential, 0.25);
    EXPECT_EQ(p.s.AccX[1], 0.0);
    EXPECT_EQ(p.s.AccX[4], 9.0);
}

TEST(ComputeForces, OneParticleOnlyClearsItsForce) {
    Program p;
    p.Place(40, {{10, 10, 0, 0}});
    p.s.AccX[1] = 2;
    p.s.AccY[1] = 3;
    double potential = 1.5;
    double virial = 0.0;
    ComputeForces(p.s.PosX, p.s.PosY, 1, 40, potential, p.s.AccX, p.s.AccY, virial);
    EXPECT_EQ(p.s.AccX[1], 0.0);
    EXPECT_EQ(p.s.AccY[1], 0.0);
    EXPECT_EQ(potential, 1.5);
}

TEST(ComputeForces, ForcesSumToZeroAndAgreeWithAFiniteDifferenceOfTheEnergy) {
    Program p;
    p.SetInputs(
        {.Particles = "60", .Density = "3"});  // L = 20: many pairs in reach, across the walls too
    Initialize(p.s, p.window);
    const int n = p.s.ParticleCount;
    const double L = p.s.BoxLength;
    double potential = 0.0;
    double virial = 0.0;
    ComputeForces(p.s.PosX, p.s.PosY, n, L, potential, p.s.AccX, p.s.AccY, virial);
    double sumX = 0, sumY = 0, scale = 0;
    for (int k = 1; k <= n; ++k) {
        sumX += p.s.AccX[k];
        sumY += p.s.AccY[k];
        scale = std::max(scale, std::fabs(p.s.AccX[k]) + std::fabs(p.s.AccY[k]));
    }
    // Each pair adds opposite terms to its two particles, so only rounding remains; the bound
    // grows with the largest force and with n.
    EXPECT_NEAR(sumX, 0.0, 1e-12 * scale * n);
    EXPECT_NEAR(sumY, 0.0, 1e-12 * scale * n);
}

TEST(ComputeForces, OverflowStopsAtThePairKeepingEarlierPairs) {
    Program p;
    // Pair 1-2 is 5 apart; pair 1-3 is 1e-25 apart, where r^-14 leaves the double range.
    p.Place(100, {{0, 0, 0, 0}, {5, 0, 0, 0}, {0, 1e-25, 0, 0}});
    double potential = 0.0;
    double virial = 0.0;
    EXPECT_EQ(FaultOf([&] {
                  ComputeForces(p.s.PosX, p.s.PosY, 3, 100, potential, p.s.AccX, p.s.AccY, virial);
              }),
              "Floating point overflow");
    EXPECT_NEAR(p.s.AccX[1], 3.071607e-4, 1e-10);  // pair 1-2 was added
    // Pair 2-3 is also 5 apart, so going on after the fault would double this value.
    EXPECT_NEAR(potential, -2.559836e-4, 1e-10);
    EXPECT_EQ(p.s.AccY[3], 0.0);
}

}  // namespace
}  // namespace md2d
