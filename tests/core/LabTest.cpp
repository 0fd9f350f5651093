// The lab: the lattice start, time reversal, heating and cooling between cycles with their
// record, and the bond order psi6 against an independent evaluation.
#include "Lab.h"
#include "PairTerms.h"
#include "Run.h"
#include "Structure.h"
#include "TestProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace md2d {
namespace {

using test::Program;

// psi6 as its definition reads, by angles and every pair: the reference for the cell search and
// the angle-free powers of the core.
double Psi6ByAngles(const SimulationState& s) {
    const int n = s.ParticleCount;
    const double L = s.BoxLength;
    // 1.4 spacings of the triangular lattice of this density: a^2 sqrt(3) / 2 = L^2 / n.
    const double reach = 1.4 * std::sqrt(2.0 * L * L / (std::sqrt(3.0) * n));
    std::complex<double> total = 0.0;
    for (int j = 1; j <= n; ++j) {
        std::complex<double> sum = 0.0;
        int neighbours = 0;
        for (int k = 1; k <= n; ++k) {
            if (k == j)
                continue;
            double dx = s.PosX[k] - s.PosX[j];
            double dy = s.PosY[k] - s.PosY[j];
            dx -= L * std::round(dx / L);
            dy -= L * std::round(dy / L);
            if (std::hypot(dx, dy) < reach) {
                sum += std::polar(1.0, 6.0 * std::atan2(dy, dx));
                ++neighbours;
            }
        }
        if (neighbours > 0)
            total += sum / static_cast<double>(neighbours);
    }
    return std::abs(total) / n;
}

// psi6 as the cell search summed it when it first went into the summary: each particle's bonds
// from its cell's row above, its own and the one below, each cell from the left and within a
// cell from the highest index down (a list of the cell's particles, the latest first), every
// bond by the same powers of exp(2 i theta). The core's psi6 must keep these bits.
double Psi6InCellOrder(const SimulationState& s) {
    const int n = s.ParticleCount;
    const double L = s.BoxLength;
    const double reach = Psi6NeighbourDistance(n / (L * L));
    const int side = std::clamp(static_cast<int>(L / reach), 1, 64);
    std::vector<std::vector<int>> cells(static_cast<std::size_t>(side * side));
    std::vector<int> cellOf(static_cast<std::size_t>(n + 1));
    const auto index = [&](double x) {
        return std::clamp(static_cast<int>((x - L * std::floor(x / L)) / L * side), 0, side - 1);
    };
    for (int k = 1; k <= n; ++k) {
        cellOf[k] = index(s.PosY[k]) * side + index(s.PosX[k]);
        cells[cellOf[k]].insert(cells[cellOf[k]].begin(), k);
    }
    double sumRe = 0.0;
    double sumIm = 0.0;
    for (int j = 1; j <= n; ++j) {
        std::vector<int> candidates;
        if (side >= 3) {
            for (int oy = -1; oy <= 1; ++oy)
                for (int ox = -1; ox <= 1; ++ox) {
                    const int cx = (cellOf[j] % side + ox + side) % side;
                    const int cy = (cellOf[j] / side + oy + side) % side;
                    for (int k : cells[cy * side + cx])
                        candidates.push_back(k);
                }
        } else {
            for (int k = 1; k <= n; ++k)
                candidates.push_back(k);
        }
        double re = 0.0;
        double im = 0.0;
        int neighbours = 0;
        for (int k : candidates) {
            if (k == j)
                continue;
            const double dx = MinimumImageComponent(s.PosX[k] - s.PosX[j], L / 2.0, L);
            const double dy = MinimumImageComponent(s.PosY[k] - s.PosY[j], L / 2.0, L);
            const double r2 = dx * dx + dy * dy;
            if (!(r2 < reach * reach) || !(r2 > 0.0))
                continue;
            const double c2 = (dx * dx - dy * dy) * (1.0 / r2);
            const double s2 = 2.0 * dx * dy * (1.0 / r2);
            const double c4 = c2 * c2 - s2 * s2;
            const double s4 = 2.0 * c2 * s2;
            re += c4 * c2 - s4 * s2;
            im += c4 * s2 + s4 * c2;
            ++neighbours;
        }
        if (neighbours > 0) {
            sumRe += re / neighbours;
            sumIm += im / neighbours;
        }
    }
    return std::sqrt(sumRe * sumRe + sumIm * sumIm) / n;
}

// States from a lattice to a sparse gas, in boxes with every pair (fewer than three cells a
// side) and with the cell search (particles near the walls meeting across them, cells of one
// particle and of many): the core's psi6 is the definition's, by angles and every pair, to
// within rounding (1e-12: a few hundred terms of magnitude 1 summed in another order, angles
// by atan2 and polar, each good to a few units of 1e-16), and the cell order's to the bit.
TEST(Lab, Psi6IsTheDefinitionsForAnyBox) {
    struct Case {
        const char* name;
        int n;
        double L;
        bool lattice;
    };
    const Case cases[] = {
        {"a tiny box, every pair", 7, 8.0, false},
        {"random in a small box, every pair", 400, 10.0, false},
        {"dense, three cells a side", 400, 30.0, false},
        {"dense", 400, 60.0, false},
        {"sparse", 400, 300.0, false},
        {"the sparse gas of md2d-batch's benchmark", 500, 1000.0, false},
        {"a few in a large box", 20, 1000.0, false},
        {"a lattice", 500, 70.0, true},
        {"a lattice of few rows", 30, 20.0, true},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = std::make_unique<SimulationState>();
        s->ParticleCount = c.n;
        s->BoxLength = c.L;
        std::uniform_real_distribution<double> inside(0.0, c.L);
        for (int k = 1; k <= c.n; ++k) {
            s->PosX[k] = inside(random);
            s->PosY[k] = inside(random);
        }
        if (c.lattice)
            PlaceOnLattice(*s);
        test::ForEachInstructionSet([&] {
            const double psi6 = Psi6(*s);
            EXPECT_NEAR(psi6, Psi6ByAngles(*s), 1e-12);
            EXPECT_TRUE(test::SameBits(psi6, Psi6InCellOrder(*s)))
                << psi6 << " against " << Psi6InCellOrder(*s);
        });
    }
    auto empty = std::make_unique<SimulationState>();
    EXPECT_TRUE(std::isnan(Psi6(*empty)));
}

// The lattice start: the same velocities as the random start from the same texts, every disc
// on a site of a nearly perfect triangular lattice (psi6 near 1, no two discs closer than the
// spacing's 0.97), and the next set-ups of a sweep on the lattice too.
TEST(Lab, LatticeStartKeepsTheVelocitiesAndOrdersThePositions) {
    const struct {
        const char* particles;
        const char* density;
        double leastPsi6;  // a lattice in a square box of few rows is less perfect
    } cases[] = {
        // Packing fraction 0.72 (DENSITY = N / L with N pi 9 / 4 / L^2 = 0.72), and a few
        // discs in a small box.
        {"500", "7.1364", 0.95},
        {"100", "3.1915", 0.9},
        {"7", "0.85", 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.particles);
        const RunInputs inputs{.Particles = c.particles, .Density = c.density};
        md2d::Run random;
        random.Start(inputs);
        md2d::Run lattice;
        lattice.Start(inputs, StartKind::Lattice);
        const SimulationState& a = random.State();
        const SimulationState& b = lattice.State();
        ASSERT_EQ(lattice.Start(), StartKind::Lattice);
        for (int k = 1; k <= a.ParticleCount; ++k) {
            EXPECT_EQ(a.VelX[k], b.VelX[k]);
            EXPECT_EQ(a.VelY[k], b.VelY[k]);
            EXPECT_TRUE(b.PosX[k] > 0 && b.PosX[k] < b.BoxLength && b.PosY[k] > 0 &&
                        b.PosY[k] < b.BoxLength);
        }
        const int n = b.ParticleCount;
        const double spacing =
            b.BoxLength / std::ceil(std::sqrt(n * std::sqrt(3.0) / 2.0));  // along a row
        double closest = INFINITY;
        for (int i = 1; i <= n; ++i)
            for (int j = i + 1; j <= n; ++j) {
                double dx = std::fabs(b.PosX[i] - b.PosX[j]);
                double dy = std::fabs(b.PosY[i] - b.PosY[j]);
                dx = std::min(dx, b.BoxLength - dx);
                dy = std::min(dy, b.BoxLength - dy);
                closest = std::min(closest, std::hypot(dx, dy));
            }
        EXPECT_GT(closest, 0.97 * spacing);
        EXPECT_GT(Psi6(b), c.leastPsi6);
        if (n >= 100) {
            EXPECT_LT(Psi6(a), 0.2) << "the random start is no lattice";
        }
    }
    // The sweep's own set-ups keep the start.
    md2d::Run swept;
    swept.Start({.Particles = "30", .Density = "1.7478"}, StartKind::Lattice);
    swept.SetSweep(true);
    swept.SetWarmup(5);
    while (swept.State().PTIndex < 2)
        swept.Step(1);
    EXPECT_GT(Psi6(swept.State()), 0.5);
    EXPECT_EQ(swept.State().Physics.Run.Cycles, 0) << "just set up by the sweep";
}

// Time reversal in a dilute gas, where the dynamics are reversible up to round-off: a hundred
// cycles after the reversal the discs are back where they were a hundred cycles before it to
// well within a millionth of a length unit (round-off of about 1e-14 grows some tenfold per
// twenty cycles here), and H climbs back up to its value at that mirror time. The set-up's
// overlaps, pushed apart in the first cycles, are not reversible: the reversal comes long after.
// A second reversal restores every velocity exactly. All are recorded.
TEST(Lab, ReversalRetracesTheRunAndIsMeasured) {
    md2d::Run run;
    run.Start({.TimeInterval = "0.05"});
    run.Step(200);
    const std::vector<HPoint> before = HTheoremCurve(run.State());
    const auto velocities = std::make_unique<SimulationState>(run.State());
    run.Reverse();
    for (int k = 1; k <= run.State().ParticleCount; ++k)
        ASSERT_EQ(run.State().VelX[k], -velocities->VelX[k]);
    run.Step(100);
    const SimulationState& s = run.State();
    ASSERT_EQ(s.Lab.ReversalRows, 100);
    EXPECT_LT(s.Lab.ReversalDistance[0], 1e-12);
    EXPECT_LT(s.Lab.ReversalDistance[99], 1e-6);
    EXPECT_GT(s.Lab.ReversalDistance[99], s.Lab.ReversalDistance[0]) << "round-off grows";
    const std::vector<HPoint> after = HTheoremCurve(s);
    // H at cycle 200 + k is H at cycle 200 - k, to the estimator's rounding, while the return
    // holds: the velocities are those of the mirror time, negated.
    for (const int k : {10, 50, 90})
        EXPECT_NEAR(after[200 + k - 1].H, before[200 - k - 1].H, 1e-9) << k;

    run.Reverse();
    run.Reverse();
    EXPECT_EQ(run.State().Lab.Interventions, 3);
    const std::string table = run.TableText(Table::Interventions);
    EXPECT_EQ(table, "cycle,action,factor\n200,reverse,-1\n300,reverse,-1\n300,reverse,-1\n");
    EXPECT_EQ(run.State().Lab.ReversalRows, 0) << "a new reversal, not yet measured";
}

// A run told it will not be reversed keeps no past positions and steps to the same bits as a
// reversible one, heated and cooled alike; asked to reverse, it refuses with the run unchanged.
TEST(Lab, ARunThatIsNotReversibleStepsAlikeAndRefusesAReversal) {
    md2d::Run reversible;
    md2d::Run fixed({.Reversible = false});
    for (md2d::Run* run : {&reversible, &fixed}) {
        run->Start({.Particles = "40", .Density = "0.4", .TimeInterval = "0.05"});
        run->Step(30);
        run->ScaleVelocities(1.1);
        run->Step(30);
    }
    EXPECT_EQ(test::DynamicsDifference(reversible.State(), fixed.State()), "");
    EXPECT_EQ(reversible.RunFileText(), fixed.RunFileText());
    for (const Table table : {Table::Summary, Table::Reversal, Table::Interventions})
        EXPECT_EQ(reversible.TableText(table), fixed.TableText(table));
    const auto before = std::make_unique<SimulationState>(fixed.State());
    EXPECT_THROW(fixed.Reverse(), std::logic_error);
    EXPECT_THROW(fixed.ScaleVelocities(-1.0), std::logic_error);
    EXPECT_EQ(test::DynamicsDifference(*before, fixed.State()), "");
    EXPECT_EQ(fixed.State().Lab.Interventions, 1);
    fixed.Step(1);
    reversible.Step(1);
    EXPECT_EQ(test::DynamicsDifference(reversible.State(), fixed.State()), "");
}

// Heating scales every velocity, so the kinetic energy by 1.21; the averages, the structure and
// the warm-up start again; a run saved after it goes on bit for bit, its record with it.
TEST(Lab, HeatingStartsTheAveragesAgainAndASavedRunGoesOn) {
    md2d::Run run;
    run.Start({.Particles = "60", .Density = "2", .TimeInterval = "0.02", .VMax = "2"});
    run.Step(60);
    const auto before = std::make_unique<SimulationState>(run.State());
    run.ScaleVelocities(1.1);
    const SimulationState& s = run.State();
    double k0 = 0.0;
    double k1 = 0.0;
    for (int k = 1; k <= s.ParticleCount; ++k) {
        EXPECT_EQ(s.VelX[k], before->VelX[k] * 1.1);
        k0 += before->VelX[k] * before->VelX[k] + before->VelY[k] * before->VelY[k];
        k1 += s.VelX[k] * s.VelX[k] + s.VelY[k] * s.VelY[k];
    }
    EXPECT_NEAR(k1 / k0, 1.21, 1e-12);
    EXPECT_EQ(s.Physics.Run.Cycles, 0);
    EXPECT_EQ(s.Physics.Run.Warmup, -1);
    EXPECT_EQ(s.Structure.Accumulated, 0);
    run.Step(20);
    run.ScaleVelocities(0.9);

    const std::string saved = run.RunFileText();
    md2d::Run reopened;
    ASSERT_FALSE(reopened.Open(saved, "lab.md2d"));
    run.Step(30);
    reopened.Step(30);
    for (int k = 1; k <= s.ParticleCount; ++k) {
        EXPECT_EQ(reopened.State().PosX[k], s.PosX[k]);
        EXPECT_EQ(reopened.State().VelY[k], s.VelY[k]);
    }
    EXPECT_EQ(reopened.TableText(Table::Interventions),
              "cycle,action,factor\n60,scale,1.1000000000000001\n80,scale,0.90000000000000002\n");
    EXPECT_EQ(run.TableText(Table::Summary), reopened.TableText(Table::Summary));

    EXPECT_THROW(run.ScaleVelocities(0.0), std::invalid_argument);
    EXPECT_THROW(run.ScaleVelocities(NAN), std::invalid_argument);
}

// A fresh set-up forgets the interventions; the lattice's psi6 is averaged after the warm-up
// and a fluid's is small.
TEST(Lab, SetUpForgetsTheInterventionsAndPsi6TellsSolidFromFluid) {
    md2d::Run run;
    const double n = 4 * 0.3 / (9 * std::numbers::pi);  // packing fraction 0.3: a fluid
    const std::string density = std::to_string(200 * std::sqrt(n / 200));
    run.Start({.Particles = "200", .Density = density, .TimeInterval = "0.002", .VMax = "10"},
              StartKind::Lattice);
    run.SetWarmup(0);
    run.ScaleVelocities(1.1);
    run.Initialize({.Particles = "200", .Density = density, .TimeInterval = "0.002", .VMax = "10"});
    EXPECT_EQ(run.State().Lab.Interventions, 0);
    EXPECT_EQ(run.Start(), StartKind::Lattice) << "the start stays for the next set-ups";
    run.Step(1);
    const double first = Summarize(run.State()).Psi6.Mean;
    EXPECT_GT(first, 0.9) << "still the lattice after one cycle";
    run.Step(1500);  // 60 time units: molten
    EXPECT_LT(Psi6(run.State()), 0.2);
}

}  // namespace
}  // namespace md2d
