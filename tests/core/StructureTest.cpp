// The structure's estimators and accumulators against known answers and independent sums, and
// a run's curves against theory.
#include "Structure.h"
#include "References.h"
#include "StructureSearch.h"
#include "TestProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace md2d {
namespace {

using test::Program;

constexpr double Pi = std::numbers::pi;

// A state with `n` particles in a box of side L, past a warm-up of none: each Accumulate is
// one cycle's end after the warm-up.
struct Sampled {
    std::unique_ptr<SimulationState> state = std::make_unique<SimulationState>();
    SimulationState& s = *state;

    Sampled(int n, double L) {
        s.ParticleCount = n;
        s.BoxLength = L;
        s.TimeStep = 0.01;
        s.Physics.Run.Warmup = 0;
    }
    void Accumulate() {
        ++s.Physics.Run.Cycles;
        MeasureStructure(s);
    }
};

// ---- Boltzmann's H ---------------------------------------------------------------------------

// The estimator's mean over many samples against the exact H: for the velocities of an isolated
// system in equilibrium (Gaussian components rescaled so that the kinetic energy is the same
// in every sample, no momentum) within 0.0005 of -ln(2 pi T) - 1 at the sample's T = K/N, as
// documented; for a uniform sample about 0.04 low per component (its edges fall inside
// bins). Each bound adds four standard errors of the mean (the spread is measured).
TEST(Structure, ComponentHOfEquilibriumAndUniformVelocities) {
    std::mt19937_64 generator(7);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::uniform_real_distribution<double> uniform(-2.5, 2.5);
    struct Case {
        const char* name;
        int n;
        bool equilibrium;  // else uniform on [-2.5, 2.5) per component
        double exact;      // H_x + H_y
        double bias;
    };
    const double T = 1.7;
    const Case cases[] = {
        {"equilibrium, 500", 500, true, -std::log(2 * Pi * T) - 1.0, 0.0005},
        {"equilibrium, 100", 100, true, -std::log(2 * Pi * T) - 1.0, 0.0005},
        {"equilibrium, 50", 50, true, -std::log(2 * Pi * T) - 1.0, 0.0005},
        {"uniform, 500", 500, false, -2.0 * std::log(5.0), 0.12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int samples = 2'000'000 / c.n;
        double sum = 0.0;
        double squares = 0.0;
        std::vector<double> vx(static_cast<std::size_t>(c.n));
        std::vector<double> vy(static_cast<std::size_t>(c.n));
        for (int k = 0; k < samples; ++k) {
            double mx = 0.0;
            double my = 0.0;
            for (int i = 0; i < c.n; ++i) {
                vx[i] = c.equilibrium ? gauss(generator) : uniform(generator);
                vy[i] = c.equilibrium ? gauss(generator) : uniform(generator);
                mx += vx[i] / c.n;
                my += vy[i] / c.n;
            }
            if (c.equilibrium) {
                double kinetic = 0.0;
                for (int i = 0; i < c.n; ++i) {
                    vx[i] -= mx;
                    vy[i] -= my;
                    kinetic += 0.5 * (vx[i] * vx[i] + vy[i] * vy[i]);
                }
                const double scale = std::sqrt(c.n * T / kinetic);  // K = N T
                for (int i = 0; i < c.n; ++i) {
                    vx[i] *= scale;
                    vy[i] *= scale;
                }
            }
            const double h = ComponentH(vx.data(), c.n) + ComponentH(vy.data(), c.n);
            sum += h;
            squares += h * h;
        }
        const double mean = sum / samples;
        const double spread = std::sqrt(squares / samples - mean * mean);
        EXPECT_NEAR(mean, c.exact, c.bias + 4.0 * spread / std::sqrt(samples));
    }

    const double equal[] = {1.0, 1.0, 1.0};
    const double broken[] = {1.0, NAN, 2.0};
    EXPECT_TRUE(std::isnan(ComponentH(equal, 3)));
    EXPECT_TRUE(std::isnan(ComponentH(broken, 3)));
    EXPECT_TRUE(std::isnan(ComponentH(equal, 1)));
}

// Both components at once give the sum of each alone, to the bit, and NaN where either is.
TEST(Structure, VelocityHIsTheSumOfItsComponents) {
    std::mt19937_64 generator(11);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<double> vx(ParticleCapacity);
    std::vector<double> vy(ParticleCapacity);
    for (const int n : {2, 3, 17, 100, 499, 500}) {
        for (int i = 0; i < n; ++i) {
            vx[i] = gauss(generator);
            vy[i] = 1e3 * gauss(generator) + 7.0;
        }
        EXPECT_EQ(VelocityH(vx.data(), vy.data(), n),
                  ComponentH(vx.data(), n) + ComponentH(vy.data(), n))
            << n;
    }
    std::vector<double> equal(5, 2.5);
    std::vector<double> broken = {1.0, 2.0, NAN, 4.0, 5.0};
    std::vector<double> endless = {1.0, INFINITY, 3.0, 4.0, 5.0};
    for (const auto* bad : {&equal, &broken, &endless}) {
        EXPECT_TRUE(std::isnan(VelocityH(vx.data(), bad->data(), 5)));
        EXPECT_TRUE(std::isnan(VelocityH(bad->data(), vy.data(), 5)));
    }
    EXPECT_TRUE(std::isnan(VelocityH(vx.data(), vy.data(), 1)));
}

// The H table keeps every cycle of the first part, then every second, fourth... of the rest,
// always in order and never more than it holds.
TEST(Structure, HTheoremKeepsTheStartWholeAndThinsTheRest) {
    Sampled t(10, 100.0);
    t.s.Physics.Run.Warmup = 1000000;  // H only
    for (int k = 1; k <= 10; ++k) {
        t.s.VelX[k] = k;
        t.s.VelY[k] = -k * 0.5;
    }
    constexpr int Cycles = 5000;
    for (int c = 0; c < Cycles; ++c)
        t.Accumulate();
    const auto curve = HTheoremCurve(t.s);
    ASSERT_LE(curve.size(), static_cast<std::size_t>(HTheoremCapacity));
    ASSERT_GT(curve.size(), static_cast<std::size_t>(HTheoremFullCycles + 200));
    for (int k = 0; k < HTheoremFullCycles; ++k)
        EXPECT_EQ(curve[k].Cycle, k + 1);
    for (std::size_t k = 1; k < curve.size(); ++k)
        EXPECT_LT(curve[k - 1].Cycle, curve[k].Cycle);
    // The thinned part is evenly spaced up to the latest cycle it can hold.
    const std::int32_t stride =
        curve[HTheoremFullCycles + 1].Cycle - curve[HTheoremFullCycles].Cycle;
    EXPECT_EQ(stride, t.s.Structure.HStride);
    for (std::size_t k = HTheoremFullCycles + 1; k < curve.size(); ++k)
        EXPECT_EQ(curve[k].Cycle - curve[k - 1].Cycle, stride);
    EXPECT_GT(curve.back().Cycle, Cycles - stride);
    EXPECT_DOUBLE_EQ(curve[4].Time, 5 * 20 * 0.01);
    EXPECT_EQ(t.s.Structure.Accumulated, 0);  // nothing else before the warm-up ends
}

// ---- Velocity distributions ------------------------------------------------------------------

TEST(Structure, MaxwellBoltzmannAndLennardJonesIntegrals) {
    // The bins of the speed density add up to one.
    for (const double T : {0.1, 1.0, 8.3}) {
        double total = 0.0;
        const double w = 0.05 * std::sqrt(T);
        for (int b = 0; b < 400; ++b)
            total += MaxwellBoltzmannBin(b * w, (b + 1) * w, T) * w;
        EXPECT_NEAR(total, 1.0, 1e-12) << T;
    }
    // The closed form of the integral of r^2 u'(r) against Simpson's rule.
    const auto integrand = [](double r) {
        return r * r * (-48.0 * std::pow(r, -13) + 24.0 * std::pow(r, -7));
    };
    for (const auto& [a, b] : {std::pair{3.0, 3.05}, {3.0, 10.0}, {7.5, 9.25}}) {
        constexpr int Panels = 20000;
        const double h = (b - a) / Panels;
        double sum = integrand(a) + integrand(b);
        for (int k = 1; k < Panels; ++k)
            sum += (k % 2 == 1 ? 4.0 : 2.0) * integrand(a + k * h);
        EXPECT_NEAR(LJVirialIntegral(a, b), sum * h / 3.0, 1e-12) << a << " " << b;
    }
}

// Velocities drawn afresh from a 2-D Maxwell-Boltzmann distribution each cycle: the
// histogram matches the theory within its errors, and chi^2 per degree of freedom is near 1
// (for ~55 degrees of freedom it lies in [0.5, 1.7] with probability above 0.999).
TEST(Structure, MaxwellBoltzmannSampleHistogramAndChi2) {
    constexpr int N = 500;
    constexpr double T = 2.5;
    Sampled t(N, 1000.0);
    std::mt19937_64 generator(11);
    std::normal_distribution<double> component(0.0, std::sqrt(T));
    std::uniform_real_distribution<double> place(0.0, 1000.0);
    for (int c = 0; c < 600; ++c) {
        for (int k = 1; k <= N; ++k) {
            t.s.VelX[k] = component(generator);
            t.s.VelY[k] = component(generator);
            t.s.PosX[k] = place(generator);
            t.s.PosY[k] = place(generator);
        }
        t.Accumulate();
    }
    const StructureSummary summary = SummarizeStructure(t.s);
    EXPECT_NEAR(summary.VelocityTemperature, T, 0.01);
    EXPECT_GE(summary.Chi2Bins, 40);
    EXPECT_GT(summary.MaxwellBoltzmannChi2, 0.5);
    EXPECT_LT(summary.MaxwellBoltzmannChi2, 1.7);
    int beyond = 0;
    for (const CurvePoint& p : SpeedCurve(t.s))
        if (p.Error > 0.0 && std::abs(p.Value - p.Reference) > 3.5 * p.Error)
            ++beyond;
    EXPECT_LE(beyond, 1);
    // Independent Gaussian velocities: H reads about 1.5/N = 0.003 above the equilibrium's.
    EXPECT_NEAR(summary.H.Mean, summary.HEquilibrium + 0.003, 4.0 * summary.H.Error + 0.002);
    for (const CurvePoint& p : VelocityCurve(t.s)) {
        if (p.Error > 0.0) {
            EXPECT_LT(std::abs(p.Value - p.Reference), 5.0 * p.Error) << p.X;
        }
    }
}

// ---- g(r) --------------------------------------------------------------------------------

// The pair counts, by an independent all-pairs loop with the nearest image by rounding.
std::vector<double> BruteForceRdf(const SimulationState& s, int bins) {
    const int n = s.ParticleCount;
    const double L = s.BoxLength;
    std::vector<double> counts(static_cast<std::size_t>(bins), 0.0);
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j) {
            double dx = s.PosX[i] - s.PosX[j];
            double dy = s.PosY[i] - s.PosY[j];
            dx -= L * std::round(dx / L);
            dy -= L * std::round(dy / L);
            const int b = static_cast<int>(std::floor(std::sqrt(dx * dx + dy * dy) * 20.0));
            if (b < bins)
                counts[static_cast<std::size_t>(b)] += 1.0;
        }
    for (int b = 0; b < bins; ++b) {
        const double r0 = b / 20.0;
        const double r1 = (b + 1) / 20.0;
        counts[static_cast<std::size_t>(b)] /=
            0.5 * n * (n - 1.0) * Pi * (r1 * r1 - r0 * r0) / (L * L);
    }
    return counts;
}

// Box sizes that take every path of the pair search: fewer than three cells a side (every
// pair), three, a few and the most cells; the range L/2 or 15.
void RdfCountsEveryPairOnce() {
    std::mt19937_64 generator(3);
    for (const auto& [n, L] : {std::pair{40, 20.0}, {200, 45.5}, {500, 108.6}, {300, 4000.0}}) {
        SCOPED_TRACE(L);
        Sampled t(n, L);
        std::uniform_real_distribution<double> place(0.0, L);
        for (int k = 1; k <= n; ++k) {
            t.s.PosX[k] = place(generator);
            t.s.PosY[k] = place(generator);
            t.s.VelX[k] = 1.0;
        }
        // One particle just outside the box, as a long step can leave it.
        t.s.PosX[n] = L + 0.25;
        t.Accumulate();
        const auto curve = RdfCurve(t.s);
        const int bins = static_cast<int>(std::min(L / 2, 15.0) * 20);
        ASSERT_EQ(curve.size(), static_cast<std::size_t>(bins));
        t.s.PosX[n] = 0.25;
        const auto expected = BruteForceRdf(t.s, bins);
        for (int b = 0; b < bins; ++b)
            EXPECT_EQ(curve[b].Value, expected[static_cast<std::size_t>(b)]) << "bin " << b;
    }
}

TEST(Structure, RdfCountsEveryPairOnceAtItsNearestImage) {
    test::ForEachInstructionSet([] { RdfCountsEveryPairOnce(); });
}

// g(r) over the kept pair list against the count of every pair, cycle by cycle, over a table
// of boxes: sparse and dense ones, a box too small for the list's cells, particles on the
// walls and just outside the box, and motion that leaves the list valid (less than half the
// skin, no rebuild) or stale (more, a rebuild). Still velocities keep the blocks one cycle
// long, so the curves are each cycle's counts, equal to the bit.
void RdfFromThePairListCountsWhatEveryPairCounts() {
    struct Case {
        const char* name;
        int n;
        double L;
        double step;  // largest move per coordinate between cycles
        bool walls;   // particles put on the walls and just outside
        bool edges;   // many particles about the walls and corners, crossing them
    };
    const Case cases[] = {
        {"sparse, still", 300, 4000.0, 0.0, false, false},
        {"sparse, moving a little", 500, 1000.0, 0.3, false, false},
        {"sparse, moving far", 500, 1000.0, 12.0, true, false},
        {"dense, moving", 500, 84.07, 0.4, false, false},
        {"dense, crossing the walls", 500, 84.07, 0.15, true, true},
        {"gas, crossing the walls", 500, 165.0, 0.3, false, true},
        {"dense, stale by motion", 500, 84.07, 3.0, true, false},
        {"overpacked", 500, 20.0, 0.5, true, false},
        {"three cells a side", 40, 60.0, 1.0, true, false},
        {"tiny box", 40, 20.0, 1.0, true, false},
        {"two particles", 2, 31.0, 2.0, true, false},
    };
    std::mt19937_64 generator(17);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sampled listed(c.n, c.L);
        Sampled every(c.n, c.L);
        const auto search = std::make_unique<StructureSearch>();
        std::uniform_real_distribution<double> place(0.0, c.L);
        std::uniform_real_distribution<double> move(-c.step, c.step);
        for (int k = 1; k <= c.n; ++k) {
            listed.s.PosX[k] = place(generator);
            listed.s.PosY[k] = place(generator);
        }
        if (c.edges) {
            // A fifth of them within 0.3 of a wall, some of those near a corner, so that pairs
            // of particles that crossed a wall, the same one or another, and pairs of one that
            // crossed with one that did not are all within the range.
            std::uniform_real_distribution<double> near(-0.3, 0.3);
            const auto wall = [&](double v) { return v < 0.0 ? v + c.L : v; };
            for (int k = 3; k <= c.n; k += 5) {
                listed.s.PosX[k] = wall(near(generator));
                if (k % 3 == 0)
                    listed.s.PosY[k] = wall(near(generator));
            }
        }
        int rebuilds = 0;
        int crossedCycles = 0;  // cycles whose walk found particles across a wall since the build
        for (int cycle = 0; cycle < 12; ++cycle) {
            if (cycle > 0)
                for (int k = 1; k <= c.n; ++k) {
                    listed.s.PosX[k] += move(generator);
                    listed.s.PosY[k] += move(generator);
                }
            if (c.walls) {
                listed.s.PosX[1] = 0.0;
                listed.s.PosY[1] = c.L + 0.25 * cycle;  // outside, as a long step leaves it
                listed.s.PosX[2] = -1e-17;              // rounds to L when carried back
                listed.s.PosY[2] = std::nextafter(c.L, 0.0);
            }
            every.s.PosX = listed.s.PosX;
            every.s.PosY = listed.s.PosY;
            const int builds = search->Builds;
            ++listed.s.Physics.Run.Cycles;
            MeasureStructure(listed.s, *search);
            every.Accumulate();
            rebuilds += search->Builds - builds;
            if (search->Builds == builds && search->Split) {
                bool crossed = false;
                for (int k = 1; k <= c.n; ++k) {
                    const double x = listed.s.PosX[k] - c.L * std::floor(listed.s.PosX[k] / c.L);
                    const double y = listed.s.PosY[k] - c.L * std::floor(listed.s.PosY[k] / c.L);
                    crossed = crossed || std::fabs(x - search->BuiltX[k]) > 0.5 * c.L ||
                              std::fabs(y - search->BuiltY[k]) > 0.5 * c.L;
                }
                crossedCycles += crossed ? 1 : 0;
            }
            const auto a = RdfCurve(listed.s);
            const auto b = RdfCurve(every.s);
            ASSERT_EQ(a.size(), b.size());
            ASSERT_FALSE(a.empty());
            for (std::size_t bin = 0; bin < a.size(); ++bin)
                ASSERT_EQ(a[bin].Value, b[bin].Value) << "cycle " << cycle << ", bin " << bin;
        }
        if (c.step == 0.0) {
            EXPECT_EQ(rebuilds, 1);  // the first cycle's build serves every one after it
        }
        if (c.step >= 3.0) {
            EXPECT_GT(rebuilds, 6);  // moved beyond half the skin in most cycles
        }
        if (c.edges) {
            EXPECT_GT(crossedCycles, 3);
        }
    }
    // A list built for another state (N, L) is never used for this one.
    Sampled other(100, 500.0);
    Sampled every(100, 500.0);
    const auto search = std::make_unique<StructureSearch>();
    Sampled first(300, 500.0);
    for (int k = 1; k <= 300; ++k) {
        first.s.PosX[k] = 1.5 * k;
        first.s.PosY[k] = 250.0;
    }
    ++first.s.Physics.Run.Cycles;
    MeasureStructure(first.s, *search);
    for (int k = 1; k <= 100; ++k) {
        other.s.PosX[k] = every.s.PosX[k] = 4.0 * k;
        other.s.PosY[k] = every.s.PosY[k] = 250.0 + 0.5 * (k % 7);
    }
    ++other.s.Physics.Run.Cycles;
    MeasureStructure(other.s, *search);
    every.Accumulate();
    const auto a = RdfCurve(other.s);
    const auto b = RdfCurve(every.s);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t bin = 0; bin < a.size(); ++bin)
        EXPECT_EQ(a[bin].Value, b[bin].Value) << bin;
}

// An open block's pair counts, which a run file may bring in as any 32-bit value, take the
// cycle's pairs and stop at the largest count; the bins without a pair keep theirs.
TEST(Structure, OpenBlockCountsStopAtTheLargest) {
    Sampled t(3, 40.0);
    const double at[3][2] = {{10.0, 10.0}, {14.0, 10.0}, {10.0, 15.0}};  // pairs at 4, 5, 6.4
    for (int k = 0; k < 3; ++k) {
        t.s.PosX[k + 1] = at[k][0];
        t.s.PosY[k + 1] = at[k][1];
    }
    t.Accumulate();  // fixes the bins
    StructureState& st = t.s.Structure;
    ASSERT_EQ(st.RdfBins, 300);
    constexpr std::int32_t Most = std::numeric_limits<std::int32_t>::max();
    st.RdfBlock = 4;
    st.RdfPendingCycles = 1;
    std::fill(st.RdfPending.begin(), st.RdfPending.end(), 0);
    st.RdfPending[80] = Most - 1;   // r = 4
    st.RdfPending[100] = Most;      // r = 5
    st.RdfPending[128] = -5;        // r = 6.4
    st.RdfPending[7] = Most;        // no pair
    st.RdfPending[299] = Most - 1;  // no pair
    t.Accumulate();
    ASSERT_EQ(st.RdfPendingCycles, 2);
    EXPECT_EQ(st.RdfPending[80], Most);
    EXPECT_EQ(st.RdfPending[100], Most);
    EXPECT_EQ(st.RdfPending[128], -4);
    EXPECT_EQ(st.RdfPending[7], Most);
    EXPECT_EQ(st.RdfPending[299], Most - 1);
    EXPECT_EQ(st.RdfPending[81], 0);
}

// The list is walked four pairs at a time where the processor allows: each way is checked.
TEST(Structure, RdfFromThePairListCountsWhatEveryPairCounts) {
    test::ForEachInstructionSet([] { RdfFromThePairListCountsWhatEveryPairCounts(); });
}

// The cadence: 16 where floor(tau / (4 * 20 dt)) reaches 16, 1 elsewhere, from Enskog's mean
// free time tau at the temperature the speed bins were fixed at, N 500: tau by hand from the Liu
// hard-disc equation of state, g(3) = (Z - 1) / (2 eta) and nu = 2 n 3 g sqrt(pi T). No bins yet,
// no particles or an undefined temperature: 1.
TEST(Structure, CadenceFollowsTheMeanFreeTime) {
    const struct {
        const char* name;
        double density;  // N / L
        double T;
        double dt;
        int cadence;
    } cases[] = {
        {"sparse, tau 324", 0.5, 1.0 / 3, 0.005, 16},          // 810 cycles' worth: the most
        {"gas, tau 7.1", 3.0324, 1.0 / 3, 0.005, 16},          // 17.8
        {"hot gas, tau 2.05", 3.0324, 4.0, 0.005, 1},          // 5.13: below the most
        {"liquid, tau 0.74", 5.9471, 1.0 / 3, 0.005, 1},       // 1.85
        {"cold liquid, tau 1.91", 5.9471, 0.05, 0.005, 1},     // 4.79
        {"liquid, short steps", 5.9471, 1.0 / 3, 0.0005, 16},  // 18.5
        {"overpacked", 25.0, 1.0 / 3, 0.005, 1},
        {"no bins yet", 0.5, 0.0, 0.005, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sampled t(500, 500 / c.density);
        t.s.TimeStep = c.dt;
        t.s.Structure.SpeedBinWidth = DistributionRangeInSigmas * std::sqrt(c.T) / SpeedBinCount;
        EXPECT_EQ(StructureCadence(t.s), c.cadence);
    }
    Sampled none(0, 100.0);
    none.s.Structure.SpeedBinWidth = 0.1;
    EXPECT_EQ(StructureCadence(none.s), 1);
}

// With a cadence the velocities are sampled every K-th accumulated cycle from the first, g(r)
// in blocks of K cycles: the curve is the mean over every counted cycle, the open block's
// among them, and a save in the middle of a block (the state copied) goes on the same.
TEST(Structure, CadenceSamplesVelocitiesAndBlocksRdf) {
    constexpr int N = 500;
    Sampled t(N, 1000.0);  // sparse: the cadence is 16 at T near 1
    t.s.TimeStep = 0.005;
    std::mt19937_64 generator(23);
    std::normal_distribution<double> component(0.0, 1.0);
    std::uniform_real_distribution<double> place(0.0, 1000.0);
    std::vector<std::vector<double>> g;  // each cycle's g(r) alone
    const auto search = std::make_unique<StructureSearch>();
    for (int cycle = 0; cycle < 40; ++cycle) {
        for (int k = 1; k <= N; ++k) {
            t.s.VelX[k] = component(generator);
            t.s.VelY[k] = component(generator);
            t.s.PosX[k] = place(generator);
            t.s.PosY[k] = place(generator);
        }
        Sampled alone(N, 1000.0);
        alone.s.PosX = t.s.PosX;
        alone.s.PosY = t.s.PosY;
        alone.Accumulate();  // still velocities: g(r) of this cycle alone
        std::vector<double> values;
        for (const CurvePoint& p : RdfCurve(alone.s))
            values.push_back(p.Value);
        g.push_back(values);
        ++t.s.Physics.Run.Cycles;
        MeasureStructure(t.s, *search);
        if (cycle == 0) {
            ASSERT_EQ(StructureCadence(t.s), 16);
        }
    }
    // Velocities at cycles 0, 16 and 32.
    EXPECT_EQ(t.s.Structure.VelocityTemperature.Count(), 3);
    EXPECT_EQ(t.s.Structure.Speed[0].Count(), 3);
    // Two closed blocks and eight cycles in the open one.
    EXPECT_EQ(t.s.Structure.Rdf[0].Count(), 2);
    EXPECT_EQ(t.s.Structure.RdfPendingCycles, 8);
    const auto curve = RdfCurve(t.s);
    ASSERT_EQ(curve.size(), g[0].size());
    for (std::size_t b = 0; b < curve.size(); ++b) {
        double mean = 0.0;
        for (const auto& cycle : g)
            mean += cycle[b] / g.size();
        // The mean of 40 cycles' values two ways: rounding apart, some ulps of the largest.
        EXPECT_NEAR(curve[b].Value, mean, 1e-12 * (1.0 + mean)) << b;
    }
}

// Uniformly random points have g = 1 everywhere within the errors; a square lattice has
// pairs only at its neighbour distances, as many as it must.
TEST(Structure, RdfOfRandomPointsAndOfASquareLattice) {
    {
        constexpr int N = 500;
        constexpr double L = 100.0;
        Sampled t(N, L);
        std::mt19937_64 generator(5);
        std::uniform_real_distribution<double> place(0.0, L);
        for (int c = 0; c < 300; ++c) {
            for (int k = 1; k <= N; ++k) {
                t.s.PosX[k] = place(generator);
                t.s.PosY[k] = place(generator);
            }
            t.Accumulate();
        }
        int beyond = 0;
        double sum = 0.0;
        const auto curve = RdfCurve(t.s);
        for (const CurvePoint& p : curve) {
            sum += p.Value;
            if (p.Error > 0.0 && std::abs(p.Value - 1.0) > 4.0 * p.Error)
                ++beyond;
        }
        EXPECT_LE(beyond, 1);
        EXPECT_NEAR(sum / curve.size(), 1.0, 0.01);
    }
    {
        // 10 x 10 sites 5 apart in a box of 50: each site has 4 neighbours at 5, 4 at 5 sqrt 2,
        // 4 at 10, 8 at 5 sqrt 5 and 4 at 10 sqrt 2 within the range of 15.
        Sampled t(100, 50.0);
        for (int k = 1; k <= 100; ++k) {
            t.s.PosX[k] = 2.5 + 5.0 * ((k - 1) % 10);
            t.s.PosY[k] = 2.5 + 5.0 * ((k - 1) / 10);
        }
        t.Accumulate();
        const auto curve = RdfCurve(t.s);
        const std::pair<double, int> shells[] = {{5.0, 4},
                                                 {5.0 * std::sqrt(2.0), 4},
                                                 {10.0, 4},
                                                 {5.0 * std::sqrt(5.0), 8},
                                                 {10.0 * std::sqrt(2.0), 4}};
        double found = 0.0;
        for (const auto& [r, neighbours] : shells) {
            const int b = static_cast<int>(r * 20.0);
            const double r0 = b / 20.0;
            const double r1 = (b + 1) / 20.0;
            const double ideal = 0.5 * 100 * 99 * Pi * (r1 * r1 - r0 * r0) / (50.0 * 50.0);
            EXPECT_DOUBLE_EQ(curve[b].Value, 100 * neighbours / 2 / ideal) << r;
            found += curve[b].Value;
        }
        double all = 0.0;
        for (const CurvePoint& p : curve)
            all += p.Value;
        EXPECT_DOUBLE_EQ(all, found);  // nothing anywhere else
    }
}

// ---- Mean-square displacement ----------------------------------------------------------------

// Particles that never meet (a rigid square drifting through the walls) move freely: the
// mean-square displacement at every lag is (v t)^2, across the walls as well.
TEST(Structure, MsdOfFreeParticlesAcrossTheWalls) {
    Program p;
    p.Place(40.0, {{5, 5, 0.7, -0.3}, {25, 5, 0.7, -0.3}, {5, 25, 0.7, -0.3}, {25, 25, 0.7, -0.3}});
    p.s.TimeStep = 0.05;
    p.s.Density = 0.1;
    p.s.Physics.WarmupOverride = 3;
    constexpr int Cycles = 700;  // about 18 crossings of the x walls
    for (int c = 0; c < Cycles; ++c)
        StepCycle(p.s, p.search, p.window);
    const auto curve = MsdCurve(p.s);
    ASSERT_GE(curve.size(), 14u);
    const double v2 = 0.7 * 0.7 + 0.3 * 0.3;
    for (const CurvePoint& point : curve)
        EXPECT_NEAR(point.Value, v2 * point.X * point.X, 1e-9 * point.Value) << point.X;
    EXPECT_NE(p.s.Structure.ImageX[1], 0);
    EXPECT_NE(p.s.Structure.ImageY[1], 0);
    // Ballistic motion at every time scale: D(t) = (msd(t) - msd(t/2)) / (2 t) over windows t
    // = 4 s is (v^2 t^2 - v^2 t^2 / 4) / (2 t) = 3 v^2 t / 8, growing with t.
    const auto slopes = DiffusionCurve(p.s);
    ASSERT_GE(slopes.size(), 5u);
    for (const CurvePoint& point : slopes)
        EXPECT_NEAR(point.Value, 0.375 * v2 * point.X, 1e-9 * point.Value) << point.X;
}

// D is taken over the window of 4 * 2^l cycles nearest ten mean free times, by ratio: with
// dt 0.01 the windows are 0.8 * 2^l time units, and the boundary between l and l + 1 lies at
// 0.8 * 2^l * sqrt(2).
TEST(Structure, DiffusionWindowIsTheOneNearestTenMeanFreeTimes) {
    Sampled x(10, 20.0);
    const double boundary = 0.8 * std::numbers::sqrt2;  // between levels 0 and 1
    const struct {
        double meanFreeTime;
        int level;
    } cases[] = {
        {0.001, 0},
        {boundary / 10, 0},
        {boundary / 10 * 1.000001, 1},
        {0.16, 1},
        {0.45, 2},
        {0.46, 3},
        {1e9, MsdLevels - 1},
        {0.0, -1},
        {-1.0, -1},
        {std::numeric_limits<double>::quiet_NaN(), -1},
        {std::numeric_limits<double>::infinity(), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DiffusionLevel(x.s, c.meanFreeTime), c.level) << c.meanFreeTime;
    x.s.TimeStep = 0.0;
    EXPECT_EQ(DiffusionLevel(x.s, 0.1), -1);
}

// D's status from its window and the longer ones: not yet below 16 windows (the mean alone),
// ok with them, drifting when the longest window with 16 reads more than two combined errors
// above it. The windows' values alternate +-0.05 about their mean, so each level's error is
// spread of the windows, 0.05 (by the block average: about 0.05 / sqrt(16) once settled).
TEST(Structure, DiffusionDriftsWhileLongerWindowsReadMore) {
    const auto summary = [](int windows, double longer, int longerLevels) {
        Sampled x(100, 100.0);
        for (int k = 0; k < 64; ++k)
            x.s.Physics.Run.Temperature.Add(1.0);
        const double n = 100 / (100.0 * 100.0);
        const int level = DiffusionLevel(x.s, 1.0 / EnskogCollisionRate(n, 1.0));
        EXPECT_GE(level, 0);
        EXPECT_LT(level + longerLevels, MsdLevels);
        for (int k = 0; k < windows; ++k)
            x.s.Structure.Diffusion[level].Add(1.0 + (k % 2 ? 0.05 : -0.05));
        for (int k = 0; k < 16; ++k)
            x.s.Structure.Diffusion[level + longerLevels].Add(longer + (k % 2 ? 0.05 : -0.05));
        const StructureSummary r = SummarizeStructure(x.s);
        EXPECT_DOUBLE_EQ(r.DiffusionTime, (4 << level) * 20 * 0.01);
        return r.Diffusion;
    };
    const Estimate few = summary(10, 1.0, 1);
    EXPECT_DOUBLE_EQ(few.Mean, 1.0);
    EXPECT_TRUE(std::isnan(few.Error));
    EXPECT_EQ(few.Status, EstimateStatus::NotYet);
    const Estimate level = summary(16, 1.02, 2);
    EXPECT_DOUBLE_EQ(level.Mean, 1.0);
    EXPECT_GT(level.Error, 0.0);
    EXPECT_EQ(level.Status, EstimateStatus::Ok) << "0.02 is about one combined error";
    const Estimate growing = summary(16, 1.2, 2);
    EXPECT_EQ(growing.Status, EstimateStatus::Drifting);
    EXPECT_GT(growing.Drift, 0.0);
    EXPECT_EQ(summary(16, 0.8, 2).Status, EstimateStatus::Ok) << "only growth is the tail";
}

// Runs of different length report D over the same window, fixed by the state, and agree within
// their errors (three combined standard errors; the longer run's windows include the shorter's,
// which only makes the two closer). 200 hot discs at packing fraction 0.4: 1/nu_E is about 0.27
// time units, so D is taken over 64 cycles of 0.05, 3.2 time units, and 16 windows need 1024
// cycles after the warm-up.
TEST(Structure, DiffusionIsTakenOverTheSameWindowWhateverTheRunsLength) {
    Program p;
    const double n = 4 * 0.4 / (9 * Pi);
    char density[32];
    std::snprintf(density, sizeof density, "%.17g", 200 * std::sqrt(n / 200));
    p.Initialize({.Particles = "200", .Density = density, .TimeInterval = "0.0025", .VMax = "10"});
    std::vector<Estimate> d;
    std::vector<double> windows;
    for (const int cycles : {1800, 7200}) {
        while (p.s.Physics.Run.Cycles < cycles)
            StepCycle(p.s, p.search, p.window);
        const RunSummary r = Summarize(p.s);
        d.push_back(r.Diffusion);
        windows.push_back(r.DiffusionTime);
    }
    EXPECT_DOUBLE_EQ(windows[0], 3.2);
    EXPECT_EQ(windows[0], windows[1]);
    for (const Estimate& e : d) {
        EXPECT_TRUE(e.Status == EstimateStatus::Ok || e.Status == EstimateStatus::Drifting);
        EXPECT_TRUE(std::isfinite(e.Error));
    }
    EXPECT_NEAR(d[0].Mean, d[1].Mean, 3 * std::hypot(d[0].Error, d[1].Error));
}

// A dilute gas (packing fraction 0.01) relaxes slowly: H starts near the uniform velocities'
// -2 ln V-MAX (the estimator reads a uniform sample about 0.08 low) and falls towards the
// Gaussian's, about 0.2 lower; single cycles scatter by about 0.05 at N = 200.
TEST(Structure, HFallsFromTheUniformStart) {
    Program p;
    // eta = N pi 9/4 / L^2 = 0.01: L = sqrt(200 * pi * 2.25 / 0.01) = 376, density N/L.
    p.Initialize({.Particles = "200", .Density = "0.532", .TimeInterval = "0.002", .VMax = "10"});
    for (int c = 0; c < 1500; ++c)
        StepCycle(p.s, p.search, p.window);
    const auto h = HTheoremCurve(p.s);
    ASSERT_EQ(h.front().Cycle, 1);
    EXPECT_NEAR(h.front().H, -2.0 * std::log(10.0) - 0.08, 0.15);
    double late = 0.0;
    for (std::size_t k = h.size() - 50; k < h.size(); ++k)
        late += h[k].H / 50;
    EXPECT_LT(late, h.front().H - 0.05);
}

// ---- A fluid against theory ------------------------------------------------------------------

// A hard-disc-like fluid at packing fraction 0.2 (N 200, V-MAX 10, dt 0.001: T about 8, so
// the tail's attraction of about 0.005 at contact hardly counts): the pressure from g(r)
// agrees with the virial pressure within their combined errors and 1 %, the contact value
// with the hard-disc equation of state within 5 % (the finite time step lets pairs
// overlap a little), H ends at its equilibrium value, and D after some 60 collision times
// is of the order of Enskog's (the 2-D long-time tail makes it grow slowly beyond it).
TEST(Structure, FluidPressureFromRdfAgreesWithTheVirial) {
    Program p;
    // eta = N pi 9/4 / L^2 = 0.2: L = sqrt(200 * pi * 2.25 / 0.2) = 84.07, density N/L.
    p.Initialize({.Particles = "200", .Density = "2.379", .TimeInterval = "0.001", .VMax = "10"});
    for (int c = 0; c < 3000; ++c)
        StepCycle(p.s, p.search, p.window);
    const RunSummary run = Summarize(p.s);
    const StructureSummary structure = SummarizeStructure(p.s);
    ASSERT_TRUE(std::isfinite(run.PressureRdf.Error));
    ASSERT_TRUE(std::isfinite(run.Pressure.Error));
    EXPECT_NEAR(run.PressureRdf.Mean, run.Pressure.Mean,
                std::hypot(run.PressureRdf.Error, run.Pressure.Error) + 0.01 * run.Pressure.Mean);
    const double eta = run.PackingFraction;
    const double contact = (HardDiscCompressibility(eta) - 1.0) / (2.0 * eta);
    EXPECT_NEAR(run.ContactValue.Mean, contact, 0.05 * contact);
    // H per cycle spreads by about 0.07 at N = 200 and the velocities stay correlated for some
    // 50 cycles, so the mean of some 2600 cycles is good to about 0.01; its error may not
    // have settled yet.
    const double hError = std::isfinite(structure.H.Error) ? structure.H.Error : 0.01;
    EXPECT_NEAR(structure.H.Mean, structure.HEquilibrium, 3.0 * hError);
    ASSERT_TRUE(std::isfinite(run.Diffusion.Mean));
    EXPECT_GT(run.Diffusion.Mean / run.DiffusionEnskog, 0.8);
    EXPECT_LT(run.Diffusion.Mean / run.DiffusionEnskog, 1.5);
}

}  // namespace
}  // namespace md2d
