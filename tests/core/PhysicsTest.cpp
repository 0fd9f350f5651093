// The physical measurements: the sums the step keeps against an independent evaluation, the
// periodic walls invisible to collisions, and the measured equation of state against theory.
#include "References.h"
#include "TestProgram.h"

#include <cmath>
#include <memory>
#include <numbers>

namespace md2d {
namespace {

using test::Program;

// ---- The cycle's sums against an independent evaluation ----------------------------------

struct IndependentSums {
    double kinetic = 0.0;  // sum over steps of sum 1/2 v^2
    double virial = 0.0;   // sum over steps of sum over pairs 3 <= r < 10 of F r^2
    double impulse = 0.0;  // sum over collisions of r_ij . (velocity change of i)
};

void Separation(const SimulationState& s, int i, int j, double& dx, double& dy) {
    const double L = s.BoxLength;
    dx = s.PosX[i] - s.PosX[j];
    dy = s.PosY[i] - s.PosY[j];
    if (std::fabs(dx) > L / 2)
        dx -= std::copysign(L, dx);
    if (std::fabs(dy) > L / 2)
        dy -= std::copysign(L, dy);
}

// One step of `s`, with the sums formed again from the step's own before and after: the
// collision impulses from a replica of the collision pass (velocity changes, not the
// collision's formula), the virial and kinetic energy from the positions and velocities the
// step leaves.
void StepAndSumIndependently(SimulationState& s, PairSearch& search, IndependentSums& sums) {
    const auto replica = std::make_unique<SimulationState>(s);
    const int n = s.ParticleCount;
    for (int i = 1; i < n; ++i)
        for (int j = i + 1; j <= n; ++j) {
            double dx, dy;
            Separation(*replica, i, j, dx, dy);
            if (std::sqrt(dx * dx + dy * dy) < HardCoreDistance) {
                const double vx = replica->VelX[i], vy = replica->VelY[i];
                CollidePair(dx, dy, replica->VelX[i], replica->VelY[i], replica->VelX[j],
                            replica->VelY[j]);
                sums.impulse += dx * (replica->VelX[i] - vx) + dy * (replica->VelY[i] - vy);
            }
        }
    AdvanceStep(s, search);
    for (int i = 1; i <= n; ++i)
        sums.kinetic += 0.5 * (s.VelX[i] * s.VelX[i] + s.VelY[i] * s.VelY[i]);
    for (int i = 1; i < n; ++i)
        for (int j = i + 1; j <= n; ++j) {
            double dx, dy;
            Separation(s, i, j, dx, dy);
            const double r = std::hypot(dx, dy);
            if (r >= HardCoreDistance && r < CutoffDistance)
                sums.virial += 24.0 * (2.0 * std::pow(r, -14) - std::pow(r, -8)) * r * r;
        }
}

TEST(PhysicalMeasurement, CycleSumsEqualAnIndependentEvaluation) {
    struct Case {
        RunInputs inputs;
    };
    const Case cases[] = {
        {{}},  // the start texts: a sparse box (neighbour list)
        {{.Particles = "200", .Density = "4", .TimeInterval = "0.02"}},  // a liquid (rows)
        {{.Particles = "150",
          .Density = "12",
          .TimeInterval = "0.01",
          .VMax = "3"}},  // overpacked: collisions in every step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test::Describe(c.inputs));
        Program p;
        p.Initialize(c.inputs);
        for (int cycle = 0; cycle < 4; ++cycle) {
            p.s.Physics.Cycle = CycleSums{};
            IndependentSums sums;
            for (int step = 0; step < StepsPerCycle; ++step)
                StepAndSumIndependently(p.s, p.search, sums);
            const PhysicsCycle m = MeasurePhysics(p.s);
            const double dt = p.s.TimeStep;
            EXPECT_NEAR(m.KineticEnergy, sums.kinetic / 20, 1e-12 * std::fabs(m.KineticEnergy));
            EXPECT_NEAR(m.VirialLJ, sums.virial / 20, 1e-12 * std::fabs(m.VirialLJ));
            EXPECT_NEAR(m.VirialCollisions, sums.impulse / (20 * dt),
                        1e-12 * std::fabs(m.VirialCollisions));
            EXPECT_NE(m.VirialCollisions, 0.0);
            const double area = p.s.BoxLength * p.s.BoxLength;
            EXPECT_DOUBLE_EQ(m.Pressure,
                             (m.KineticEnergy + (m.VirialLJ + m.VirialCollisions) / 2) / area);
            EXPECT_DOUBLE_EQ(m.Compressibility, m.Pressure * area / m.KineticEnergy);
            EXPECT_DOUBLE_EQ(m.Temperature, m.KineticEnergy / (p.s.ParticleCount - 1));
        }
    }
}

TEST(PhysicalMeasurement, UndefinedValuesNeverFault) {
    struct Case {
        int particles;
        double L, dt;
        bool temperatureDefined;
    };
    const Case cases[] = {
        {0, 10, 0.1, false}, {1, 10, 0.1, false}, {-7, -14, 0.1, false},
        {2, 10, 0.0, true},  {2, 0, 0.1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.particles);
        Program p;
        p.Place(c.L, {{1, 1, 0.5, 0}, {5, 5, -0.5, 0}});
        p.s.ParticleCount = c.particles;
        p.s.TimeStep = c.dt;
        PhysicsCycle m;
        EXPECT_EQ(test::FaultOf([&] { m = MeasurePhysics(p.s); }), std::nullopt);
        EXPECT_TRUE(std::isnan(m.KineticEnergy)) << "no step was taken";
        EXPECT_TRUE(std::isnan(m.Pressure));
        for (int step = 0; step < 20; ++step)
            test::FaultOf([&] { AdvanceStep(p.s, p.search); });
        m = MeasurePhysics(p.s);
        EXPECT_EQ(std::isfinite(m.Temperature), c.temperatureDefined);
        if (c.L == 0) {
            EXPECT_TRUE(std::isnan(m.Pressure));
        }
    }
}

TEST(PhysicalMeasurement, WarmupFollowsTheTemperatureUnlessFixed) {
    EXPECT_EQ(WarmupCycles(0.25, 0.085), 20);
    EXPECT_EQ(WarmupCycles(0.0025, 8.1), 155);  // ceil(1.1 / (0.0025 * 2.846))
    EXPECT_EQ(WarmupCycles(0.1, NotAvailable), 20);
    EXPECT_EQ(WarmupCycles(0.0, 1.0), 1000000000);

    Program p;
    p.Initialize({.Particles = "50", .Density = "1", .TimeInterval = "0.1"});
    p.s.Physics.WarmupOverride = 3;
    for (int cycle = 0; cycle < 5; ++cycle)
        StepCycle(p.s, p.search, p.window);
    EXPECT_EQ(Summarize(p.s).Averaged, 2);
    Initialize(p.s, p.window);  // a new run starts its warm-up again
    EXPECT_EQ(Summarize(p.s).Cycles, 0);
    EXPECT_EQ(Summarize(p.s).Averaged, 0);
}

// ---- Periodic walls ----------------------------------------------------------------------

// Runs the collision pass alone (dt = 0) and returns the velocities and the impulse sum.
std::array<double, 5> CollideOnly(double L, std::array<double, 4> one, std::array<double, 4> two) {
    Program p;
    p.Place(L, {one, two});
    p.s.TimeStep = 0.0;
    AdvanceStep(p.s, p.search);
    return {p.s.VelX[1], p.s.VelY[1], p.s.VelX[2], p.s.VelY[2], p.s.Physics.Cycle.Impulse};
}

TEST(PeriodicWalls, APairMeetingAcrossAWallCollidesAsInTheMiddleOfTheBox) {
    // Coordinates chosen so that the separations are exact both ways.
    struct Case {
        const char* wall;
        std::array<double, 4> one, two;  // near the walls
        std::array<double, 2> shift;     // moves both into the middle, exactly
    };
    const Case cases[] = {
        {"x", {0.5, 5, -0.7, 0.3125}, {19.25, 6.5, 0.25, -0.1}, {10, 0}},
        {"y", {7.75, 19.5, 0.1, 0.9}, {6.5, 0.75, 0.2, -0.6}, {0, -10}},
        {"corner", {0.25, 0.5, -1, -1}, {19.5, 19.25, 0.5, 0.75}, {10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wall);
        auto moved = [&](std::array<double, 4> q) {
            double x = q[0] + c.shift[0], y = q[1] + c.shift[1];
            x -= x >= 20 ? 20 : 0;
            y += y < 0 ? 20 : 0;
            y -= y >= 20 ? 20 : 0;
            return std::array<double, 4>{x, y, q[2], q[3]};
        };
        const auto atWall = CollideOnly(20, c.one, c.two);
        const auto inMiddle = CollideOnly(20, moved(c.one), moved(c.two));
        for (int k = 0; k < 5; ++k)
            EXPECT_TRUE(test::SameBits(atWall[k], inMiddle[k]))
                << k << ": " << atWall[k] << " vs " << inMiddle[k];
        EXPECT_GT(atWall[4], 0.0) << "the pair approached, so it collided";
    }
}

TEST(PeriodicWalls, AShiftedConfigurationRunsTheSameRelativeDynamics) {
    // An overpacked box: most pairs collide, many of them across a wall.
    Program a;
    a.Initialize({.Particles = "120", .Density = "6", .TimeInterval = "0.01", .VMax = "2"});
    auto b = std::make_unique<SimulationState>(a.s);
    const double L = a.s.BoxLength;
    for (int k = 1; k <= 120; ++k) {
        b->PosX[k] = std::fmod(b->PosX[k] + 0.37 * L, L);
        b->PosY[k] = std::fmod(b->PosY[k] + 0.61 * L, L);
    }
    for (int step = 0; step < 40; ++step) {
        AdvanceStep(a.s, a.search);
        AdvanceStep(*b, a.search);  // one pair search serves both states
    }
    for (int k = 1; k <= 120; ++k) {
        ASSERT_NEAR(a.s.VelX[k], b->VelX[k], 1e-9) << k;
        ASSERT_NEAR(a.s.VelY[k], b->VelY[k], 1e-9) << k;
        double dx = (b->PosX[k] - a.s.PosX[k]) - 0.37 * L;
        double dy = (b->PosY[k] - a.s.PosY[k]) - 0.61 * L;
        MinimumImage(dx, dy, L);
        ASSERT_NEAR(dx, 0.0, 1e-9) << k;
        ASSERT_NEAR(dy, 0.0, 1e-9) << k;
    }
    EXPECT_NEAR(a.s.Physics.Cycle.Impulse, b->Physics.Cycle.Impulse,
                1e-9 * a.s.Physics.Cycle.Impulse);
}

// At packing fraction 0.3, the particles within one core diameter of a wall are as many as a
// uniform fluid has there, and the flux pressure is the ideal-gas momentum flux: 20 n T (the
// displayed pressure divides a cycle's 20 steps of flux by one step).
TEST(PeriodicWalls, NoPileUpAtTheWallsAndTheFluxIsIdeal) {
    Program p;
    p.Initialize({.Particles = "500", .Density = "4.6066", .TimeInterval = "0.01", .VMax = "10"});
    const double L = p.s.BoxLength;
    double nearWall = 0.0;
    int snapshots = 0;
    for (int cycle = 1; cycle <= 300; ++cycle) {
        StepCycle(p.s, p.search, p.window);
        if (cycle <= 50)
            continue;
        for (int k = 1; k <= 500; ++k) {
            const double x = p.s.PosX[k], y = p.s.PosY[k];
            nearWall += (x < 3 || x > L - 3 || y < 3 || y > L - 3) ? 1 : 0;
        }
        ++snapshots;
    }
    const double uniform = 500 * (1 - (L - 6) * (L - 6) / (L * L));  // about 54
    EXPECT_NEAR(nearWall / snapshots, uniform, 6.0);

    const RunSummary r = Summarize(p.s);
    const double ideal = 20 * r.NumberDensity * r.Temperature.Mean * 499 / 500;  // T = K/(N-1)
    EXPECT_NEAR(r.PressureFlux.Mean / ideal, 1.0, 0.15);
}

// ---- Theory -------------------------------------------------------------------------------

TEST(References, SecondVirialCoefficientOfThisInteraction) {
    EXPECT_NEAR(SecondVirialCoefficient(1e9), 9 * std::numbers::pi / 2, 1e-6);
    EXPECT_NEAR(SecondVirialCoefficient(0.0833), 13.68, 0.01);
    EXPECT_NEAR(SecondVirialCoefficient(0.005), 4.39, 0.01);
    // The Boyle temperature, where B2 changes sign.
    double low = 0.002, high = 0.006;
    for (int k = 0; k < 60; ++k) {
        const double mid = (low + high) / 2;
        (SecondVirialCoefficient(mid) < 0 ? low : high) = mid;
    }
    EXPECT_NEAR(low, 0.0038, 0.0001);
    EXPECT_TRUE(std::isnan(SecondVirialCoefficient(0.0)));
    EXPECT_TRUE(std::isnan(SecondVirialCoefficient(1e-7))) << "exp(-u/T) beyond the range";
}

TEST(References, HardDiscEquationOfStateAgreesWithItsLimits) {
    EXPECT_NEAR(HardDiscB3, 156.3, 0.05);
    for (double eta : {1e-3, 1e-2, 0.05}) {
        // The virial series in eta: 2, 3.1280, 4.2579, 5.3369; the closed form has 3.125 and
        // 4.31 for the third and fourth.
        const double e2 = eta * eta;
        const double virial = 1 + 2 * eta + 3.1280 * e2 + 4.2579 * e2 * eta + 5.3369 * e2 * e2;
        EXPECT_NEAR(HardDiscCompressibility(eta), virial, 0.004 * e2 + 0.1 * e2 * eta) << eta;
    }
    for (double eta : {0.1, 0.3, 0.5}) {
        // Henderson's (1 + eta^2/8) / (1 - eta)^2 is good to about 1 % up to eta = 0.5.
        const double henderson = (1 + eta * eta / 8) / ((1 - eta) * (1 - eta));
        EXPECT_NEAR(HardDiscCompressibility(eta) / henderson, 1.0, 0.01) << eta;
    }
    EXPECT_NEAR(PackingFraction(NumberDensity(100, 200)), 0.0025 * std::numbers::pi * 9 / 4, 1e-15);
}

// The references at one state are the equations of state above on the kinetic part of the
// system measured, (N - 1) T / L^2, to the bit, and NaN where those have no meaning.
struct ReferenceCase {
    const char* state;
    int particles;
    double L;
    double T;
    bool lowDensity;  // defined
    bool hardDiscs;   // defined
};

TEST(References, ReferencePressuresAreTheEquationsOfStateOfTheSystemMeasured) {
    const double side12 = std::sqrt(100 * 9 * std::numbers::pi / (4 * 1.2));  // eta = 1.2
    const ReferenceCase cases[] = {
        {"start texts, warm", 100, 200.0, 0.5, true, true},
        {"dense and hot", 500, std::sqrt(5000.0), 8.0, true, true},
        {"one particle: no kinetic part", 1, 10.0, 1.0, true, true},
        {"T = 0: no B2", 100, 100.0, 0.0, false, true},
        {"T < 0", 100, 100.0, -1.0, false, true},
        {"eta beyond 1", 100, side12, 1.0, true, false},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.state);
        const double n = c.particles / (c.L * c.L);
        const double kinetic = (c.particles - 1.0) * c.T / (c.L * c.L);
        const ReferencePressure p = ReferencePressures(c.particles, c.L, c.T);
        EXPECT_EQ(p.IdealGas, kinetic);
        EXPECT_EQ(KineticPressure(c.particles, c.L, c.T), kinetic);
        if (c.lowDensity) {
            EXPECT_EQ(p.LowDensity, LowDensityPressure(c.particles, c.L, c.T));
            EXPECT_DOUBLE_EQ(p.LowDensity,
                             kinetic * (1 + SecondVirialCoefficient(c.T) * n + HardDiscB3 * n * n));
        } else {
            EXPECT_TRUE(std::isnan(p.LowDensity));
        }
        if (c.hardDiscs)
            EXPECT_EQ(p.HardDiscs, HardDiscCompressibility(PackingFraction(n)) * kinetic);
        else
            EXPECT_TRUE(std::isnan(p.HardDiscs));
    }
    EXPECT_TRUE(std::isnan(KineticPressure(0, 10.0, 1.0)));
}

// ---- The measured equation of state -------------------------------------------------------

// The start texts: a dilute gas, where the low-density equation of state is exact to O(n^3).
TEST(EquationOfState, DiluteGasMatchesTheVirialSeries) {
    Program p;
    Initialize(p.s, p.window);
    for (int cycle = 0; cycle < 2000; ++cycle)
        StepCycle(p.s, p.search, p.window);
    const RunSummary r = Summarize(p.s);
    const double n = r.NumberDensity;
    const double T = r.Temperature.Mean;
    const double reference = 1 + SecondVirialCoefficient(T) * n + HardDiscB3 * n * n;
    EXPECT_NEAR(r.Compressibility.Mean, reference, 0.005);
    EXPECT_LT(r.Compressibility.Error, 0.005);
    EXPECT_NEAR(r.PressureLowDensity / (99 * T / (200.0 * 200.0)), reference, 1e-12);
}

// The virial pressure against the low-density reference of the same N particles, whose kinetic
// part is (N - 1) T / L^2 as the measured pressure's is (with N T / L^2 the two would differ by
// 1/N: 1 % at the start texts, 60 error bars, and 1.7 % for 60 particles). The start texts
// (T 0.09, dt 0.25) lose 0.17 % of Z to the time step's late collisions, which the summary
// estimates by its measured law; that law's slope is known to 3 %, so 10 % of the estimate is
// allowed beside two standard errors. The dilute hot state's time step biases Z by 0.004 %,
// far below its error: two standard errors alone. B3 n^2 is 0.1 % of Z here and the next term
// some 1e-6, so the series itself is exact to well within the tolerance.
TEST(EquationOfState, VirialPressureIsTheLowDensityReferenceOfTheSameSystem) {
    struct Case {
        const char* state;
        RunInputs inputs;
        int cycles;
    };
    // DENSITY 0.41202581549140221 is N / L for 60 discs at packing fraction 0.02.
    const Case cases[] = {
        {"start texts", {}, 20000},
        {"dilute and hot, 60 particles",
         {.Particles = "60",
          .Density = "0.41202581549140221",
          .TimeInterval = "0.0005",
          .VMax = "10"},
         20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        Program p;
        p.Initialize(c.inputs);
        for (int cycle = 0; cycle < c.cycles; ++cycle)
            StepCycle(p.s, p.search, p.window);
        const RunSummary r = Summarize(p.s);
        ASSERT_EQ(r.Pressure.Status, EstimateStatus::Ok);
        ASSERT_TRUE(std::isfinite(r.CompressibilityBias));
        const double reference = r.PressureLowDensity;
        EXPECT_EQ(reference,
                  LowDensityPressure(p.s.ParticleCount, p.s.BoxLength, r.Temperature.Mean));
        const double bias = r.CompressibilityBias * reference;
        EXPECT_NEAR(r.Pressure.Mean, reference + bias, 2 * r.Pressure.Error + 0.1 * std::abs(bias));
    }
}

// Hot discs (T about 8, where the tail is negligible) against the hard-disc equation of state.
// Time-step collisions lower Z by about 1.5 (Z - 1) dt sqrt(T) / 3; dt V-MAX = 0.025 keeps that
// under 0.5 %. tools/validate-eos.sh runs longer runs at more packing fractions.
TEST(EquationOfState, HotDiscsMatchTheHardDiscEquationOfState) {
    for (double eta : {0.3}) {
        SCOPED_TRACE(eta);
        // DENSITY is N / L, and n = N / L^2 = 4 eta / (9 pi).
        const double n = 4 * eta / (9 * std::numbers::pi);
        const double density = 500 * std::sqrt(n / 500);
        Program p;
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", density);
        p.Initialize({.Particles = "500", .Density = text, .TimeInterval = "0.0025", .VMax = "10"});
        for (int cycle = 0; cycle < 500; ++cycle)  // 25 time units
            StepCycle(p.s, p.search, p.window);
        const RunSummary r = Summarize(p.s);
        ASSERT_NEAR(r.PackingFraction, eta, 1e-12);
        const double reference = HardDiscCompressibility(eta);
        const double error = std::isnan(r.Compressibility.Error) ? 0.02 : r.Compressibility.Error;
        EXPECT_NEAR(r.Compressibility.Mean, reference, 3 * error + 0.01 * reference);
    }
}

// Enskog's collision rate against an independent contact value: Henderson's
// g(3) = (1 - 7 eta / 16) / (1 - eta)^2, within 1 % of the equation of state's up to eta 0.5,
// and the dilute limit 2 n 3 sqrt(pi T) exactly.
TEST(References, EnskogCollisionRateOfHardDiscs) {
    for (const double eta : {0.0, 0.05, 0.2, 0.35, 0.5}) {
        for (const double T : {0.5, 8.0}) {
            SCOPED_TRACE(std::to_string(eta) + " " + std::to_string(T));
            const double n = 4 * eta / (9 * std::numbers::pi);
            const double henderson = (1 - 7 * eta / 16) / ((1 - eta) * (1 - eta));
            const double expected = 2 * n * 3 * henderson * std::sqrt(std::numbers::pi * T);
            EXPECT_NEAR(EnskogCollisionRate(n, T), expected, 0.01 * expected);
        }
    }
    const double dilute = 2 * 1e-9 * 3 * std::sqrt(2 * std::numbers::pi);
    EXPECT_NEAR(EnskogCollisionRate(1e-9, 2.0), dilute, 1e-7 * dilute);  // g(3) = 1 + O(eta)
    EXPECT_TRUE(std::isnan(EnskogCollisionRate(0.001, -1.0)));
    EXPECT_TRUE(std::isnan(EnskogCollisionRate(1.0, 1.0)));  // eta 7: no fluid
}

// Dilute hot discs (eta 0.05, T about 8, where the tail changes the contact value by under
// 0.1 %) collide at Enskog's rate. 5000 cycles of dt 0.001 give about 2300 collisions, an error
// near 2 %; 4 standard errors, and 1 % for what the late detection of collisions (a mean
// overlap under 0.1 % of the diameter) and the tail's focusing can shift.
TEST(CollisionRate, DiluteHotDiscsCollideAtEnskogsRate) {
    const double eta = 0.05;
    const double n = 4 * eta / (9 * std::numbers::pi);
    char density[32];
    std::snprintf(density, sizeof density, "%.17g", 200 * std::sqrt(n / 200));
    Program p;
    p.Initialize({.Particles = "200", .Density = density, .TimeInterval = "0.001", .VMax = "10"});
    for (int cycle = 0; cycle < 5000; ++cycle)
        StepCycle(p.s, p.search, p.window);
    const RunSummary r = Summarize(p.s);
    ASSERT_EQ(r.CollisionRate.Status, EstimateStatus::Ok);
    ASSERT_TRUE(std::isfinite(r.CollisionRate.Error));
    EXPECT_EQ(r.CollisionRateEnskog, EnskogCollisionRate(r.NumberDensity, r.Temperature.Mean));
    EXPECT_NEAR(r.CollisionRate.Mean, r.CollisionRateEnskog,
                4 * r.CollisionRate.Error + 0.01 * r.CollisionRateEnskog);
    EXPECT_LT(r.CollisionRate.Error, 0.05 * r.CollisionRate.Mean);
}

// The rate counts only the cycles after the warm-up, and none before a run is measured.
TEST(CollisionRate, StartsAfterTheWarmup) {
    Program p;
    p.s.Physics.WarmupOverride = 30;
    p.Initialize({.Particles = "100", .Density = "2", .TimeInterval = "0.05", .VMax = "2"});
    EXPECT_TRUE(std::isnan(Summarize(p.s).CollisionRate.Mean));
    for (int cycle = 0; cycle < 30; ++cycle)
        StepCycle(p.s, p.search, p.window);
    EXPECT_EQ(p.s.Physics.Run.CollisionRate.Count(), 0);
    StepCycle(p.s, p.search, p.window);
    ASSERT_EQ(p.s.Physics.Run.CollisionRate.Count(), 1);
    const double cycleTime = StepsPerCycle * 0.05;
    EXPECT_EQ(p.s.Physics.Run.CollisionRate.Mean(),
              2.0 * p.s.Physics.Check.CycleCollisions / (100 * cycleTime));
}

}  // namespace
}  // namespace md2d
