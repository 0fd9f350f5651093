#include "TestProgram.h"

#include <cmath>
#include <limits>

namespace md2d {
namespace {

using test::FaultOf;
using test::Program;

// Runs one step with dt = 0: nothing moves and the half kicks add nothing, so the velocities
// afterwards are those the collision pass left.
void CollisionPassOnly(Program& p) {
    p.s.TimeStep = 0.0;
    AdvanceStep(p.s, p.search);
}

TEST(Collisions, ExchangeVelocityAlongTheLineOfCentres) {
    struct Case {
        const char* name;
        double L;
        std::array<double, 4> one, two;         // x, y, vx, vy
        std::array<double, 4> velocitiesAfter;  // vx1, vy1, vx2, vy2
    };
    const Case cases[] = {
        {"head-on along x", 40, {10, 10, 1, 0}, {12, 10, -1, 0}, {-1, 0, 1, 0}},
        {"oblique", 40, {5, 5, 1, 0}, {7, 7, 0, 0}, {0.5, -0.5, 0.5, 0.5}},
        {"oblique, moving apart", 40, {5, 5, 1, 0}, {7, 7, 2, 0}, {1, 0, 2, 0}},
        {"exactly 3 apart", 40, {10, 10, 1, 0}, {13, 10, -1, 0}, {1, 0, -1, 0}},
        // Close only across the wall: 1 lies 1 to the right of 2's image, and each moves
        // toward the other through the wall.
        {"through the wall, approaching", 20, {0.5, 5, -1, 0}, {19.5, 5, 1, 0}, {1, 0, -1, 0}},
        {"through the wall, separating", 20, {0.5, 5, 1, 0}, {19.5, 5, -1, 0}, {1, 0, -1, 0}},
        {"through a corner", 20, {0.5, 19.5, -1, 1}, {19.5, 0.5, 1, -1}, {1, -1, -1, 1}},
        // Equal x: the line of centres is vertical.
        {"vertical head-on", 40, {5, 5, 0.25, 1}, {5, 7, 0.5, -1}, {0.25, -1, 0.5, 1}},
        {"vertical, moving apart", 40, {5, 5, 0, -1}, {5, 7, 0, 1}, {0, -1, 0, 1}},
        {"coincident", 40, {5, 5, 1, 0}, {5, 5, -1, 0}, {1, 0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program p;
        p.Place(c.L, {c.one, c.two});
        CollisionPassOnly(p);
        EXPECT_DOUBLE_EQ(p.s.VelX[1], c.velocitiesAfter[0]);
        EXPECT_DOUBLE_EQ(p.s.VelY[1], c.velocitiesAfter[1]);
        EXPECT_DOUBLE_EQ(p.s.VelX[2], c.velocitiesAfter[2]);
        EXPECT_DOUBLE_EQ(p.s.VelY[2], c.velocitiesAfter[3]);
    }
}

TEST(Collisions, ConserveMomentumAndKineticEnergy) {
    SimulationState g;  // a deterministic source of test pairs
    for (int trial = 0; trial < 200; ++trial) {
        const double xi = 10 * NextUniform(g), yi = 10 * NextUniform(g);
        const double xj = xi + 2 * NextUniform(g) - 1, yj = yi + 2 * NextUniform(g) - 1;
        double v[4];
        for (double& c : v)
            c = 4 * NextUniform(g) - 2;
        const double px = v[0] + v[2], py = v[1] + v[3];
        const double ke = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3];
        const double impulse = CollidePair(xi - xj, yi - yj, v[0], v[1], v[2], v[3]);
        EXPECT_NEAR(v[0] + v[2], px, 1e-14);
        EXPECT_NEAR(v[1] + v[3], py, 1e-14);
        EXPECT_NEAR(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3], ke, 1e-12 * ke);
        // Afterwards the pair no longer approaches along the line of centres, and a collision's
        // virial term r_ij . dp_i is never negative.
        EXPECT_GE((v[2] - v[0]) * (xj - xi) + (v[3] - v[1]) * (yj - yi), -1e-12);
        EXPECT_GE(impulse, 0.0);
    }
}

TEST(Collisions, LaterPairsSeeVelocitiesEarlierPairsLeft) {
    Program p;
    // A row of three touching particles: 1 hits 2, then 2 (now moving) hits 3... but the
    // pass visits (1,2), (1,3), (2,3) in that order, each with the current velocities.
    p.Place(40, {{10, 10, 1, 0}, {12, 10, 0, 0}, {14, 10, 0, 0}});
    CollisionPassOnly(p);
    EXPECT_EQ(p.s.VelX[1], 0.0);
    EXPECT_EQ(p.s.VelX[2], 0.0);
    EXPECT_EQ(p.s.VelX[3], 1.0);
}

TEST(WrapPosition, WrapsOnceAndBooksTheCrossingVelocity) {
    struct Case {
        double x, expectedX, expectedFlux;
    };
    const double vx = 0.75;
    const Case cases[] = {
        {-0.25, 19.75, -vx}, {20.5, 0.5, vx}, {20, 20, 0}, {0, 0, 0}, {-25, -5, -vx}, {45, 25, vx},
    };
    for (const Case& c : cases) {
        double x = c.x, y = 5, fluxX = 0, fluxY = 0;
        WrapPosition(x, y, fluxX, fluxY, vx, 0.5, 20);
        EXPECT_EQ(x, c.expectedX) << c.x;
        EXPECT_EQ(fluxX, c.expectedFlux) << c.x;
        EXPECT_EQ(y, 5);
        EXPECT_EQ(fluxY, 0);
    }
    double x = 3, y = -1, fluxX = 0, fluxY = 2;
    WrapPosition(x, y, fluxX, fluxY, 0.1, -0.5, 20);
    EXPECT_EQ(y, 19);
    EXPECT_EQ(fluxY, 2.5);
}

TEST(AdvanceStep, FreeParticleDriftsWithItsVelocity) {
    Program p;
    p.Place(40, {{5, 5, 1, 2}});
    p.s.TimeStep = 0.005;
    AdvanceStep(p.s, p.search);
    EXPECT_DOUBLE_EQ(p.s.PosX[1], 5.005);
    EXPECT_DOUBLE_EQ(p.s.PosY[1], 5.01);
    EXPECT_EQ(p.s.VelX[1], 1.0);
    EXPECT_EQ(p.s.VelY[1], 2.0);
    EXPECT_EQ(p.s.KineticEnergy, 2.5);
    EXPECT_EQ(p.s.PotentialEnergy, 0.0);
    EXPECT_EQ(p.s.StepCount, 1);
    EXPECT_EQ(p.s.ChartStepCount, 1);
}

TEST(AdvanceStep, NoParticlesOnlyClearsEnergiesAndCounts) {
    Program p;
    p.s.PotentialEnergy = 3;
    p.s.KineticEnergy = 4;
    p.s.WallFluxX = 1;
    p.s.TimeStep = 0.25;
    AdvanceStep(p.s, p.search);
    EXPECT_EQ(p.s.PotentialEnergy, 0.0);
    EXPECT_EQ(p.s.KineticEnergy, 0.0);
    EXPECT_EQ(p.s.WallFluxX, 1.0);
    EXPECT_EQ(p.s.StepCount, 1);
}

TEST(AdvanceStep, FirstStepOfARunUsesTheForcesLeftBeforeTheSetUp) {
    Program p;
    p.s.AccX[1] = 0.5;
    p.s.AccY[1] = -0.25;
    p.SetInputs({.Particles = "1",
                 .Density = "0.01",
                 .TimeInterval = "0.1"});  // one particle in a box of 100
    Initialize(p.s, p.window);
    const double x0 = p.s.PosX[1], y0 = p.s.PosY[1];
    AdvanceStep(p.s, p.search);
    EXPECT_EQ(p.s.PosX[1], x0 + 0.0 * 0.1 + 0.5 * 0.5 * (0.1 * 0.1));
    EXPECT_EQ(p.s.PosY[1], y0 + 0.0 * 0.1 + 0.5 * -0.25 * (0.1 * 0.1));
    EXPECT_EQ(p.s.VelX[1], 0.5 * 0.5 * 0.1);  // first half kick with the old force only
    EXPECT_EQ(p.s.AccX[1], 0.0);              // a lone particle feels nothing
}

// Two particles 6 apart drift apart against the pull of the tail force, staying between the
// hard core and the cut-off; velocity Verlet's energy error then scales as dt^2.
TEST(AdvanceStep, ConservesEnergyToSecondOrderInTheTimeStep) {
    const auto maxEnergyError = [](double dt) {
        Program p;
        p.Place(100, {{40, 50, -0.02, 0.01}, {46, 50, 0.02, -0.01}});
        p.s.TimeStep = dt;
        AdvanceStep(p.s, p.search);
        const double e0 = p.s.PotentialEnergy + p.s.KineticEnergy;
        double worst = 0;
        const int steps = static_cast<int>(std::lround(60 / dt));
        for (int k = 1; k < steps; ++k) {
            AdvanceStep(p.s, p.search);
            worst = std::max(worst, std::fabs(p.s.PotentialEnergy + p.s.KineticEnergy - e0));
        }
        double dx = p.s.PosX[1] - p.s.PosX[2], dy = p.s.PosY[1] - p.s.PosY[2];
        MinimumImage(dx, dy, 100);
        EXPECT_GT(std::hypot(dx, dy), HardCoreDistance);  // no collision happened
        return worst;
    };
    const double coarse = maxEnergyError(0.4);
    const double fine = maxEnergyError(0.2);
    EXPECT_GT(coarse, 0.0);
    EXPECT_NEAR(coarse / fine, 4.0, 0.6);
}

TEST(AdvanceStep, OverflowingDriftStopsBeforeStoringThatParticle) {
    Program p;
    p.Place(40, {{5, 5, 1, 0}, {30, 30, 1e300, 0}});
    p.s.TimeStep = 1e10;
    EXPECT_EQ(FaultOf([&] { AdvanceStep(p.s, p.search); }), "Floating point overflow");
    EXPECT_NE(p.s.PosX[1], 5.0);   // particle 1 drifted
    EXPECT_EQ(p.s.PosX[2], 30.0);  // particle 2 did not
    EXPECT_EQ(p.s.StepCount, 1);
}

TEST(AdvanceStep, StepCountersStopAtTheLargest32BitValue) {
    Program p;
    p.s.StepCount = std::numeric_limits<std::int32_t>::max() - 1;
    p.s.ChartStepCount = std::numeric_limits<std::int32_t>::max();
    AdvanceStep(p.s, p.search);
    AdvanceStep(p.s, p.search);
    EXPECT_EQ(p.s.StepCount, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(p.s.ChartStepCount, std::numeric_limits<std::int32_t>::max());
}

}  // namespace
}  // namespace md2d
