// The time step's check: the overlap at which collisions are found, the law that turns it into
// a bias of Z, the verdict, the statuses of the averages and the box's notes.
#include "References.h"
#include "StateChecks.h"
#include "TestProgram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>

namespace md2d {
namespace {

using test::Program;

// ---- The overlap at detection ----------------------------------------------------------------

// Two discs 2.9 apart: an approaching pair collides and counts an overlap of 0.1; a receding
// pair inside the core (after its collision) is left alone and counts nothing.
TEST(TimeStepCheck, ACollisionCountsItsOverlapAtDetection) {
    for (const double approach : {1.0, -1.0}) {
        SCOPED_TRACE(approach > 0 ? "approaching" : "receding");
        Program p;
        p.Place(100.0, {{10.0, 10.0, 0.01 * approach, 0.0}, {12.9, 10.0, -0.01 * approach, 0.0}});
        p.s.TimeStep = 0.01;
        AdvanceStepAllPairs(p.s);
        const TimeStepCheck& check = p.s.Physics.Check;
        EXPECT_EQ(check.CycleCollisions, approach > 0 ? 1 : 0);
        EXPECT_NEAR(check.CycleOverlap, approach > 0 ? 3.0 - 2.9 : 0.0, 1e-14);
    }
}

// The fast passes find the same collisions in the same order: the same counts and the same
// overlap sums, to the bit, over a dense run's cycles.
TEST(TimeStepCheck, FastAndPlainPassesCountTheSameOverlaps) {
    Program fast;
    fast.Initialize({.Particles = "300", .Density = "3.5", .TimeInterval = "0.02", .VMax = "3"});
    auto plain = std::make_unique<SimulationState>(fast.s);
    for (int step = 0; step < 400; ++step) {
        AdvanceStep(fast.s, fast.search);
        AdvanceStepAllPairs(*plain);
    }
    const TimeStepCheck& a = fast.s.Physics.Check;
    const TimeStepCheck& b = plain->Physics.Check;
    EXPECT_GT(a.CycleCollisions, 100);
    EXPECT_EQ(a.CycleCollisions, b.CycleCollisions);
    EXPECT_TRUE(test::SameBits(a.CycleOverlap, b.CycleOverlap));
}

// Step cycles: the cycle's counts start afresh, and the run's sums take them after the warm-up.
TEST(TimeStepCheck, TheRunAddsUpTheCyclesAfterItsWarmup) {
    Program p;
    p.Initialize({.Particles = "200", .Density = "3", .TimeInterval = "0.02", .VMax = "3"});
    p.s.Physics.WarmupOverride = 5;
    std::int64_t collisions = 0;
    double overlap = 0.0;
    for (int cycle = 1; cycle <= 30; ++cycle) {
        StepCycle(p.s, p.search, p.window);
        if (cycle > 5) {
            collisions += p.s.Physics.Check.CycleCollisions;
            overlap += p.s.Physics.Check.CycleOverlap;
        }
    }
    EXPECT_GT(collisions, 0);
    EXPECT_EQ(p.s.Physics.Check.Collisions, collisions);
    EXPECT_TRUE(test::SameBits(p.s.Physics.Check.Overlap, overlap));
    const RunSummary r = Summarize(p.s);
    EXPECT_DOUBLE_EQ(r.CollisionOverlap, overlap / static_cast<double>(collisions) / 3.0);
}

// ---- The bias law against its measurement ------------------------------------------------

// The slopes B = -(dZ/Z) / overlap that tools/measure-time-step-bias.sh measured (N = 200,
// V-MAX 10, dt V-MAX 0.01 to 0.08, 2000 time units a run), with their standard errors. The
// one-parameter law fits them with chi^2 per degree of freedom 1.04, so each lies within
// 2.5 of its errors (a 1 % chance per point for a right law).
TEST(TimeStepCheck, TheBiasLawFollowsTheMeasuredSlopes) {
    const struct {
        double eta, slope, error;
    } measured[] = {
        {0.1, 0.4585, 0.1501}, {0.2, 1.2467, 0.1809}, {0.3, 1.6762, 0.1847},
        {0.4, 2.7945, 0.1745}, {0.5, 4.5785, 0.1532},
    };
    for (const auto& m : measured) {
        SCOPED_TRACE(m.eta);
        const double overlap = 0.002;
        const double slope = -EstimatedCompressibilityBias(m.eta, overlap) / overlap;
        EXPECT_NEAR(slope, m.slope, 2.5 * m.error);
    }
    // No overlap, no bias; no packing fraction in [0, 1), no law.
    EXPECT_EQ(EstimatedCompressibilityBias(0.3, 0.0), 0.0);
    EXPECT_TRUE(std::isnan(EstimatedCompressibilityBias(1.2, 0.01)));
    EXPECT_TRUE(std::isnan(EstimatedCompressibilityBias(0.3, NotAvailable)));
}

// ---- Statuses of the averages ------------------------------------------------------------

// A state whose temperature series holds `values`, one a cycle of 20 dt = 1 after no
// warm-up, with the series' line beside it as the measurement keeps them, and a constant
// energy.
std::unique_ptr<SimulationState> WithTemperatureSeries(const std::vector<double>& values) {
    auto s = std::make_unique<SimulationState>();
    s->ParticleCount = 100;
    s->BoxLength = 200.0;
    s->TimeStep = 0.05;
    RunStatistics& run = s->Physics.Run;
    run.Warmup = 0;
    for (std::size_t k = 0; k < values.size(); ++k) {
        CountUp(run.Cycles);
        run.Temperature.Add(values[k]);
        run.Energy.Add(100.0);  // a conserved energy
        run.EnergyTrend.Add(static_cast<double>(k + 1), 100.0);
        s->Physics.Check.TemperatureTrend.Add(static_cast<double>(k + 1), values[k]);
    }
    return s;
}

// White noise settles: ok. A slowly correlated series without a plateau yet is not yet, not
// drifting. A straight drift under the noise never settles: drifting, with its slope.
TEST(TimeStepCheck, AveragesSayWhyTheyHaveNoError) {
    std::mt19937_64 random(7);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<double> white(4096), correlated(1024), drifting(20000);
    for (double& x : white)
        x = 1.0 + 0.01 * noise(random);
    double y = 0.0;
    for (double& x : correlated) {  // AR(1) with a correlation time of 300 values
        y = y * (1.0 - 1.0 / 300.0) + 0.1 * noise(random);
        x = 1.0 + 0.01 * y;
    }
    for (std::size_t k = 0; k < drifting.size(); ++k)
        drifting[k] = 1.0 + 2e-7 * static_cast<double>(k) + 0.001 * noise(random);

    const RunSummary w = Summarize(*WithTemperatureSeries(white));
    EXPECT_EQ(w.Temperature.Status, EstimateStatus::Ok);
    EXPECT_TRUE(std::isfinite(w.Temperature.Error));

    const RunSummary c = Summarize(*WithTemperatureSeries(correlated));
    EXPECT_EQ(c.Temperature.Status, EstimateStatus::NotYet);

    const RunSummary d = Summarize(*WithTemperatureSeries(drifting));
    EXPECT_EQ(d.Temperature.Status, EstimateStatus::Drifting);
    EXPECT_TRUE(std::isnan(d.Temperature.Error));
    EXPECT_NEAR(d.Temperature.Drift, 2e-7, 2e-8);  // per cycle, and a cycle is 1 here

    const RunSummary few = Summarize(*WithTemperatureSeries({1.0, 2.0, 3.0}));
    EXPECT_EQ(few.Temperature.Status, EstimateStatus::NotYet);
}

// ---- Verdicts and notes from whole runs ------------------------------------------------------

// The start texts hold the energy; at V-MAX 10 and dt 0.25 the energy runs away: every
// average is then "not conserved", and the verdict says so.
TEST(TimeStepCheck, ARunawayEnergyIsNotConserved) {
    Program p;
    p.Initialize({.VMax = "10"});
    for (int cycle = 0; cycle < 2000; ++cycle)
        StepCycle(p.s, p.search, p.window);
    const RunSummary r = Summarize(p.s);
    EXPECT_EQ(r.Verdict, TimeStepVerdict::NotConserved);
    EXPECT_GT(r.EnergyDriftRelative * (r.Averaged * 20 * 0.25), NotConservedChange);
    for (const Estimate* e : {&r.Temperature, &r.Pressure, &r.Energy, &r.ContactValue})
        EXPECT_EQ(e->Status, EstimateStatus::NotConserved);
}

// A fine time step and a coarse one at the same state: the coarse one's bias, by the law,
// stands above Z's error. Dense enough that Z's error settles in a short run.
TEST(TimeStepCheck, TheVerdictWeighsTheBiasAgainstTheErrorBar) {
    const struct {
        const char* dt;
        int cycles;  // 80 time units
        TimeStepVerdict verdict;
    } cases[] = {
        {"0.001", 4000, TimeStepVerdict::Fine},
        {"0.01", 400, TimeStepVerdict::Biased},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dt);
        Program p;
        p.Initialize({.Particles = "200", .Density = "3.2", .TimeInterval = c.dt, .VMax = "10"});
        for (int cycle = 0; cycle < c.cycles; ++cycle)
            StepCycle(p.s, p.search, p.window);
        const RunSummary r = Summarize(p.s);
        ASSERT_TRUE(std::isfinite(r.Compressibility.Error));
        const double bias = std::abs(r.CompressibilityBias * r.Compressibility.Mean);
        EXPECT_EQ(r.Verdict,
                  bias > r.Compressibility.Error ? TimeStepVerdict::Biased : TimeStepVerdict::Fine);
        EXPECT_EQ(r.Verdict, c.verdict) << "bias " << bias << ", error " << r.Compressibility.Error;
    }
}

TEST(TimeStepCheck, TheBoxSaysWhenItIsNotTheInfiniteFluid) {
    const struct {
        const char* particles;
        const char* density;
        BoxNote note;
    } cases[] = {
        {"100", "0.5", BoxNote::Ok},          // L = 200
        {"20", "1", BoxNote::Ok},             // L = 20: the tail just fits
        {"12", "0.8", BoxNote::OneImage},     // L = 15
        {"500", "50", BoxNote::Overlapping},  // L = 10, eta 35
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.particles) + " / " + c.density);
        Program p;
        p.Initialize({.Particles = c.particles, .Density = c.density});
        const RunSummary r = Summarize(p.s);
        EXPECT_EQ(r.Box, c.note);
        EXPECT_EQ(r.BoxLength, p.s.BoxLength);
    }
}

}  // namespace
}  // namespace md2d
