// The event-driven hard-disc reference: exact collisions, conservation to rounding, and its
// equation of state against theory (the virial expansion, Enskog, Liu's equation of state).
#include "HardDiscs.h"
#include "ProgramRuns.h"
#include "References.h"
#include "TextLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace md2d::hard_discs {
namespace {

constexpr double Epsilon = std::numeric_limits<double>::epsilon();

TEST(HardDiscs, HeadOnPairMeetsOnTimeAndExchangesVelocities) {
    // Centres 7 apart closing at 2: they touch (3 apart) at t = 2, then swap velocities.
    System system(20.0, {{5.0, 10.0, 1.0, 0.0}, {12.0, 10.0, -1.0, 0.0}});
    system.Advance(1.999);
    EXPECT_EQ(system.Collisions(), 0);
    system.Advance(0.002);
    ASSERT_EQ(system.Collisions(), 1);
    const std::vector<Disc> d = system.Discs();
    EXPECT_NEAR(d[0].Vx, -1.0, 4 * Epsilon);
    EXPECT_NEAR(d[1].Vx, 1.0, 4 * Epsilon);
    EXPECT_NEAR(d[0].Vy, 0.0, 4 * Epsilon);
    // r_12 . dp_1 = (-3, 0) . (-2, 0) = 6; at t = 2.001 they are 3.002 apart.
    EXPECT_NEAR(system.CollisionVirial(), 6.0, 1e-12);
    EXPECT_NEAR(d[1].X - d[0].X, 3.002, 1e-12);
}

TEST(HardDiscs, GlancingPairKeepsTangentialVelocities) {
    // Impact parameter 1.5 = sigma / 2: the line of centres at contact is 30 degrees off the
    // motion, and the normal components (|v| cos 30 each way) are exchanged.
    System system(30.0, {{10.0, 10.0, 1.0, 0.0}, {20.0, 11.5, -1.0, 0.0}});
    system.Advance(10.0);
    ASSERT_EQ(system.Collisions(), 1);
    const std::vector<Disc> d = system.Discs();
    const double c = std::sqrt(3.0) / 2.0, s = 0.5;  // the unit normal (c, s) at contact
    // v1' = v1 + ((v2 - v1) . n) n with (v2 - v1) . n = -2 c.
    EXPECT_NEAR(d[0].Vx, 1.0 - 2.0 * c * c, 1e-14);
    EXPECT_NEAR(d[0].Vy, -2.0 * c * s, 1e-14);
    EXPECT_NEAR(d[1].Vx, -1.0 + 2.0 * c * c, 1e-14);
    EXPECT_NEAR(d[1].Vy, 2.0 * c * s, 1e-14);
}

TEST(HardDiscs, PairMeetsAcrossThePeriodicWall) {
    // 2 and 17.5 in a box of 20 are 4.5 apart through the wall, closing at 2: they touch at
    // t = 0.75.
    System system(20.0, {{2.0, 5.0, -1.0, 0.0}, {17.5, 5.0, 1.0, 0.0}});
    system.Advance(0.749);
    EXPECT_EQ(system.Collisions(), 0);
    system.Advance(0.002);
    EXPECT_EQ(system.Collisions(), 1);
    EXPECT_NEAR(system.Discs()[0].Vx, 1.0, 4 * Epsilon);
}

// No overlap at any time: checked every 0.05 time units by the plain all-pairs loop. A missed
// collision would let two discs pass through each other, overlapping for about sigma / v ~ 2
// time units at T = 1, so no miss escapes the checks. Contact is solved from a quadratic whose
// terms are of order L^2 ~ 10^3, so a contact distance is exact to some 10^-13 relative.
class NoOverlap : public ::testing::TestWithParam<double> {};

TEST_P(NoOverlap, AtAnyTime) {
    System system({.Particles = 100, .PackingFraction = GetParam(), .Seed = 7});
    double smallest = system.SmallestDistance();
    for (int k = 0; k < 2000; ++k) {
        system.Advance(0.05);
        smallest = std::min(smallest, system.SmallestDistance());
    }
    EXPECT_GT(system.Collisions(), 300);
    EXPECT_GE(smallest, Diameter * (1.0 - 1e-12));
}

INSTANTIATE_TEST_SUITE_P(PackingFractions, NoOverlap, ::testing::Values(0.05, 0.45, 0.7));

TEST(HardDiscs, ConservesEnergyAndMomentumToRounding) {
    System system({.Particles = 200, .PackingFraction = 0.5, .Seed = 3});
    const double kinetic = system.KineticEnergy();
    // The set-up: zero momentum and K = (N - 1) T exactly, up to rounding.
    EXPECT_NEAR(kinetic, 199.0, 1e-12);
    system.Advance(500.0);
    const auto collisions = static_cast<double>(system.Collisions());
    ASSERT_GT(collisions, 1e5);
    // A collision changes the kinetic energy only by the rounding of its pair's, a fraction of
    // about 2/N of K, by a few ulps: over C collisions well under C epsilon of K even if every
    // one rounded the same way (a random walk gives about sqrt(C) of that).
    EXPECT_LT(std::fabs(system.KineticEnergy() - kinetic) / kinetic, collisions * Epsilon);
    // Likewise each collision's +dp and -dp round by an ulp of a velocity (|v| < 10).
    const double bound = collisions * 10.0 * Epsilon;
    EXPECT_LT(std::fabs(system.MomentumX()), bound);
    EXPECT_LT(std::fabs(system.MomentumY()), bound);
}

TEST(HardDiscs, SameSeedSameRunOtherSeedOtherRun) {
    const Settings settings{.Particles = 50, .PackingFraction = 0.3, .Seed = 11};
    System a(settings), b(settings), c({.Particles = 50, .PackingFraction = 0.3, .Seed = 12});
    a.Advance(20.0);
    b.Advance(20.0);
    c.Advance(20.0);
    EXPECT_EQ(a.Collisions(), b.Collisions());
    EXPECT_EQ(a.CollisionVirial(), b.CollisionVirial());
    EXPECT_NE(a.CollisionVirial(), c.CollisionVirial());
}

TEST(HardDiscs, RefusesSetUpsItCannotMake) {
    EXPECT_STRNE(SettingsProblem({.Particles = 1}), "");
    EXPECT_STRNE(SettingsProblem({.Particles = 500, .PackingFraction = 0.8}), "");  // > pi/4
    EXPECT_STRNE(SettingsProblem({.Particles = 4, .PackingFraction = 0.3}), "");    // L < 12
    EXPECT_STREQ(SettingsProblem({.Particles = 500, .PackingFraction = 0.74}), "");
    EXPECT_THROW(System({.Particles = 500, .PackingFraction = 0.8}), std::invalid_argument);
    EXPECT_THROW(System(20.0, {{5.0, 5.0, 0.0, 0.0}, {7.0, 5.0, 0.0, 0.0}}), std::invalid_argument);
}

// The dilute gas, eta = 0.02: Z = 1 + 2 eta + 3.128 eta^2 (the exact B2 and B3 of hard discs)
// up to B4's 4.258 eta^3 = 3.4e-5, and the collisions come at Enskog's rate
// 2 n sigma g sqrt(pi T), g = 1 + 1.564 eta to the same order. Either within 3 standard errors
// (about 0.45 % of Z - 1 and 0.4 % of the rate here) and the neglected term.
TEST(HardDiscs, DiluteGasFollowsTheVirialSeriesAndEnskogsRate) {
    const double eta = 0.02;
    System system({.Particles = 200, .PackingFraction = eta, .Seed = 3});
    const Result r = Measure(system, 1000.0, 20000.0, 0.1);
    const double virial = 1.0 + 2.0 * eta + 3.128 * eta * eta;
    ASSERT_EQ(r.Compressibility.Status, EstimateStatus::Ok);
    EXPECT_NEAR(r.Compressibility.Mean, virial,
                3.0 * r.Compressibility.Error + 4.258 * eta * eta * eta);
    const double n = NumberDensity(system.Count(), system.BoxLength());
    const double g = 1.0 + 1.564 * eta;
    const double enskog = 2.0 * n * Diameter * g * std::sqrt(std::numbers::pi * r.Temperature);
    ASSERT_EQ(r.CollisionRate.Status, EstimateStatus::Ok);
    EXPECT_NEAR(r.CollisionRate.Mean, enskog,
                3.0 * r.CollisionRate.Error + enskog * 2.1 * eta * eta);
    EXPECT_NEAR(r.Temperature, 1.0, 1e-12);
}

// A moderately dense fluid, eta = 0.3, against Liu's equation of state (2.0637). The tolerance:
// 3 standard errors (about 0.0015 here); 0.1 % for the finite system, whose Z exceeds the
// infinite one's by about 0.35 / N (measured with this program, +-0.0003: 2.0666, 2.0641 and
// 2.0633 at N = 100, 500 and 2000), +0.09 % at N = 200; and 0.05 % for the equation of state
// itself (those figures extrapolate to 2.0631 at N = infinity, 0.03 % below it).
TEST(HardDiscs, ModeratelyDenseFluidFollowsLiusEquationOfState) {
    const double eta = 0.3;
    System system({.Particles = 200, .PackingFraction = eta, .Seed = 5});
    const Result r = Measure(system, 100.0, 8000.0, 0.1);
    const double liu = HardDiscCompressibility(eta);
    ASSERT_EQ(r.Compressibility.Status, EstimateStatus::Ok);
    EXPECT_LT(r.Compressibility.Error, 0.002);
    EXPECT_NEAR(r.Compressibility.Mean, liu, 3.0 * r.Compressibility.Error + 0.0015 * liu);
    // The collision rate is the contact value's other face: nu = 2 n sigma g(3+) sqrt(pi T)
    // holds exactly for hard discs in equilibrium, so the two estimates agree within errors.
    const double n = NumberDensity(system.Count(), system.BoxLength());
    const double fromRate =
        r.CollisionRate.Mean / (2.0 * n * Diameter * std::sqrt(std::numbers::pi));
    EXPECT_NEAR(fromRate, r.ContactValue.Mean, 3.0 * r.ContactValue.Error);
}

// ---- md2d-hard-discs end to end ----------------------------------------------------------

using test::ProgramRun;

ProgramRun RunProgram(const std::string& arguments) {
    const std::string base = ::testing::TempDir() + "md2d-hard-discs-" + std::to_string(getpid()) +
                             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return test::RunProgram(MD2D_HARD_DISCS_PATH, arguments, base);
}

TEST(HardDiscsProgram, PrintsTheSummaryRows) {
    const ProgramRun run = RunProgram("--particles 50 --packing-fraction 0.3 --time 50 "
                                      "--equilibrate 10 --seed 2");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    const auto lines = test::Lines(run.out);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "quantity,mean,error,status");
    EXPECT_EQ(lines[1].substr(0, 16), "compressibility,");
    EXPECT_EQ(lines[1].substr(lines[1].size() - 3), ",ok");
    EXPECT_EQ(lines[2].substr(0, 14), "contact_value,");
    EXPECT_EQ(lines[3].substr(0, 15), "collision_rate,");
    EXPECT_EQ(lines[5].substr(0, 24), "packing_fraction,0.29999");
}

TEST(HardDiscsProgram, RefusesBadInputWithExitStatusTwo) {
    for (const char* arguments :
         {"--particles 1", "--particles 12x", "--packing-fraction 0", "--packing-fraction 0.8",
          "--packing-fraction abc", "--time -1", "--time nan", "--equilibrate -5", "--seed -1",
          "--particles 4", "--bogus", "--time"}) {
        const ProgramRun run = RunProgram(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments;
        EXPECT_EQ(run.out, "") << arguments;
        EXPECT_EQ(run.err.substr(0, 17), "md2d-hard-discs: ") << arguments;
    }
}

}  // namespace
}  // namespace md2d::hard_discs
