// The fast pair passes against the plain all-pairs passes: the same state, bit for bit, after
// every step, and the same fault at the same point.
#include "PairBodies.h"
#include "TestProgram.h"
#include "fast/FastPasses.h"
#include "fast/RowKernels.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

namespace md2d {
namespace {

using test::FaultOf;
using test::Program;

struct Twins {
    std::unique_ptr<SimulationState> fast = std::make_unique<SimulationState>();
    std::unique_ptr<PairSearch> search = std::make_unique<PairSearch>();  // the fast one's
    std::unique_ptr<SimulationState> plain;
    std::optional<std::string> fault;  // the fault that stopped the last Run, if any

    // Both run `steps` steps, compared after each; a fault must hit both alike.
    void Run(int steps) {
        fault.reset();
        for (int step = 1; step <= steps; ++step) {
            const auto fastFault = FaultOf([&] { AdvanceStep(*fast, *search); });
            const auto plainFault = FaultOf([&] { AdvanceStepAllPairs(*plain); });
            ASSERT_EQ(fastFault, plainFault) << "step " << step;
            ASSERT_EQ(test::DynamicsDifference(*fast, *plain), "") << "step " << step;
            if (plainFault) {
                fault = plainFault;
                return;
            }
        }
    }

    // The same change to both.
    template <typename Edit> void Change(Edit&& change) {
        change(*fast);
        change(*plain);
    }
};

Twins SetUpTwins(const RunInputs& inputs, std::uint32_t seed) {
    Twins t;
    HeadlessWindow window;
    window.SetInputs(inputs);
    t.fast->GeneratorSeed = seed;
    Initialize(*t.fast, window);
    t.plain = std::make_unique<SimulationState>(*t.fast);
    return t;
}

TEST(FastPairPasses, MatchThePlainPassesBitForBit) {
    struct Case {
        RunInputs inputs;
        int steps;
    };
    const Case cases[] = {
        // sparse boxes (neighbour list), long runs so the list is rebuilt many times
        {{.TimeInterval = "0.05"}, 400},
        {{.Particles = "500", .TimeInterval = "0.005"}, 60},
        {{.Particles = "500", .VMax = "3"}, 40},
        {{.Particles = "200", .Density = "0.2", .TimeInterval = "0.5", .VMax = "2"}, 200},
        {{.Particles = "60", .Density = "0.01", .TimeInterval = "1"}, 300},
        // dense and in-between boxes (whole rows), with many hard-core collisions
        {{.Particles = "500", .Density = "25", .TimeInterval = "0.005"}, 12},
        {{.Particles = "300", .Density = "10", .TimeInterval = "0.02"}, 20},
        {{.Particles = "150", .Density = "3", .TimeInterval = "0.05"}, 100},
        {{.Density = "1", .TimeInterval = "0.1"}, 200},
        {{.Particles = "40", .Density = "40", .TimeInterval = "0.01"}, 200},
        // odd counts and boxes
        {{.Particles = "0"}, 3},
        {{.Particles = "1"}, 3},
        {{.Particles = "2"}, 50},
        {{.Particles = "2", .Density = "1000", .TimeInterval = "0.01"},
         50},  // a box smaller than the hard core
        {{.Particles = "50", .Density = "-0.5", .TimeInterval = "0.1"}, 50},  // a negative box
        {{.Particles = "30", .Density = "1e-6"}, 20},                         // a huge box
        {{.Particles = "30", .Density = "1e-200"},
         3},  // separations beyond the double range: a fault
        {{.Particles = "30", .Density = "1e300"}, 3},  // a tiny box: a pair force beyond the range
        {{.Particles = "500", .VMax = "1000"}, 10},    // particles jumping several boxes a step
        // kinetic energies beyond the double range (the half kick faults part-way through the
        // particles), a drift beyond it, and odd counts in the blocks of four
        {{.Particles = "11", .VMax = "1e160"}, 3},
        {{.Particles = "7", .TimeInterval = "1e10", .VMax = "1e300"}, 3},
        // negative counts: no particles, no pairs, whatever the box (list-wide boxes too)
        {{.Particles = "-1"}, 3},
        {{.Particles = "-2"}, 3},
        {{.Particles = "-7", .Density = "0.7", .TimeInterval = "27", .VMax = "4"}, 3},
        {{.Particles = "-50", .Density = "-0.5", .TimeInterval = "3", .VMax = "10"},
         3},  // a positive box wide enough for the list
        {{.Particles = "-500", .Density = "5"}, 3},
        {{.Particles = "-2147483648", .Density = "-0.5"}, 3},
    };
    test::ForEachInstructionSet([&] {
        for (const Case& c : cases) {
            for (std::uint32_t seed : {0u, 12345u}) {
                SCOPED_TRACE(test::Describe(c.inputs) + ", seed " + std::to_string(seed));
                Twins t = SetUpTwins(c.inputs, seed);
                t.Run(c.steps);
            }
        }
    });
}

std::string Digits(double value) {
    std::ostringstream out;
    out.precision(17);
    out << value;
    return out.str();
}

// Boxes just narrower than the width from which the neighbour list serves, just wider, and at
// that width: the whole rows on one side, the list's batches on the other, the plain passes on
// both. Fast particles (V-MAX 3, dt 0.05) rebuild the list every few steps.
TEST(FastPairPasses, MatchOnEitherSideOfTheWidthWhereTheListTakesOver) {
    for (const int particles : {120, 500}) {
        for (const double factor : {0.999, 1.0, 1.001}) {
            const double L = NeighbourListMinimumBox * factor;
            SCOPED_TRACE(std::to_string(particles) + " particles, L " + Digits(L));
            Twins t = SetUpTwins({.Particles = std::to_string(particles),
                                  .Density = Digits(particles / L),
                                  .TimeInterval = "0.05",
                                  .VMax = "3"},
                                 9);
            t.Run(60);
            EXPECT_FALSE(t.fault);
            if (factor != 1.0) {
                EXPECT_EQ(t.search->Builds > 0, factor > 1.0) << "list used";
            }
        }
    }
}

// Pairs inside a batch of listed pairs, or a row, that must be handed to the checked path, or
// that come close to needing it, in a dense list (density 5.9471: packing fraction 0.5, about 16
// listed partners a particle), a sparse one (density 0.5: a few pairs in all) and the rows of an
// overpacked box. The pair is placed, and the time step set to 0 so that the drift keeps it
// there, after a few steps.
TEST(FastPairPasses, MatchWhenAPairNeedsTheCheckedPath) {
    struct Case {
        const char* what;
        int i, j;       // the pair
        double offset;  // j sits this far from i in x, both at rest
        bool faults;
    };
    const Case cases[] = {
        {"1e-25 apart: the force leaves the double range", 250, 251, 1e-25, true},
        {"1e-25 apart, the first pair of the list", 1, 2, 1e-25, true},
        {"1e-25 apart, the last pair of the list", 499, 500, 1e-25, true},
        {"1e-25 apart, far apart in number", 3, 498, 1e-25, true},
        {"1e-15 apart: huge but finite force terms", 250, 251, 1e-15, false},
        {"coincident: no direction, no force", 17, 400, 0.0, false},
        // the pair's group of four is not all between the hard core and the cut-off
        {"inside the hard core", 250, 251, 2.9, false},
        {"at the hard core's edge", 250, 251, 3.0, false},
        {"at the cut-off", 250, 251, 10.0, false},
    };
    // Density 25 (a box of side 20) takes the whole rows instead of the list.
    for (const char* density : {"5.9471", "0.5", "25"}) {
        const bool listed = std::string(density) != "25";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", density " + density);
            Twins t =
                SetUpTwins({.Particles = "500", .Density = density, .TimeInterval = "0.005"}, 21);
            t.Run(5);
            ASSERT_FALSE(t.fault);
            t.Change([&](SimulationState& s) {
                s.TimeStep = 0.0;
                for (const int k : {c.i, c.j}) {
                    s.PosY[k] = s.BoxLength / 2.0;
                    s.VelX[k] = s.VelY[k] = s.AccX[k] = s.AccY[k] = 0.0;
                }
                s.PosX[c.i] = 0.0;
                s.PosX[c.j] = c.offset;
            });
            t.Run(3);
            EXPECT_EQ(t.fault.has_value(), c.faults);
            EXPECT_EQ(t.search->Builds > 0, listed) << "list used";
            if (t.fault)
                continue;
            // On with a time step: the huge forces fling the pair out of the box.
            t.Change([](SimulationState& s) { s.TimeStep = 0.005; });
            t.Run(10);
        }
    }
}

// A collision whose velocities overflow, in the middle of the pairs inside the hard core that
// the last listed force pass found for the collision pass.
TEST(FastPairPasses, MatchWhenACollisionFoundByTheListOverflows) {
    for (const char* density : {"5.9471", "3"}) {
        SCOPED_TRACE(density);
        Twins t = SetUpTwins({.Particles = "500", .Density = density, .TimeInterval = "0.005"}, 4);
        t.Run(3);
        ASSERT_FALSE(t.fault);
        const PairSearch& search = *t.search;
        ASSERT_TRUE(search.CoreHitsValid);
        ASSERT_GT(search.CoreHitTotal, 2);
        const int k = search.CoreHitTotal / 2;
        const int i = search.CoreHitRow[k];
        const int j = search.CoreHits[k];
        t.Change([&](SimulationState& s) {
            s.VelX[i] = 1e308;
            s.VelX[j] = -1e308;
        });
        t.Run(2);
        EXPECT_EQ(t.fault, "Floating point overflow");
    }
}

// One collision of the thousands in an overpacked box that is out of the ordinary, in the
// middle of the pairs inside the hard core: where the collision pass takes them in waves rather
// than one after another, it must leave the same velocities and sums, or the same fault.
TEST(FastPairPasses, MatchWhenOneCollisionOfManyIsOutOfTheOrdinary) {
    struct Case {
        const char* what;
        bool faults;
        void (*change)(SimulationState& s, int i, int j);
    };
    const Case cases[] = {
        {"none", false, [](SimulationState&, int, int) {}},
        {"overflowing", true,
         [](SimulationState& s, int i, int j) {
             s.VelX[i] = 1e308;
             s.VelX[j] = -1e308;
         }},
        {"huge but within the range", true,
         [](SimulationState& s, int i, int j) {
             s.VelX[i] = 1e299;
             s.VelY[j] = -1e299;
         }},
        {"not a number", true,
         [](SimulationState& s, int i, int) {
             s.VelY[i] = std::numeric_limits<double>::quiet_NaN();
         }},
        // i and j moving alike in x, 1.5 apart in y: still so after the drift, a line of
        // centres that is exactly vertical.
        {"on a vertical line of centres", false,
         [](SimulationState& s, int i, int j) {
             s.PosX[j] = s.PosX[i];
             s.VelX[j] = s.VelX[i];
             s.AccX[j] = s.AccX[i];
             s.PosY[j] = std::fmod(s.PosY[i] + 1.5, s.BoxLength);
         }},
        {"at the collision count's largest", false,
         [](SimulationState& s, int, int) {
             s.Physics.Check.CycleCollisions = std::numeric_limits<std::int32_t>::max() - 3;
         }},
    };
    test::ForEachInstructionSet([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Twins t = SetUpTwins({.Particles = "500", .Density = "25", .TimeInterval = "0.005"}, 8);
            t.Run(3);
            ASSERT_FALSE(t.fault);
            const PairSearch& search = *t.search;
            ASSERT_TRUE(search.CoreHitsValid);
            ASSERT_GT(search.CoreHitTotal, 1000);
            const int k = search.CoreHitTotal / 2;
            const int i = search.CoreHitRow[k];
            const int j = search.CoreHits[k];
            t.Change([&](SimulationState& s) { c.change(s, i, j); });
            const int waves = search.WavePasses;
            t.Run(3);
            EXPECT_EQ(t.fault.has_value(), c.faults);
            if (std::string(c.what) == "none" && ActiveInstructionSet() >= InstructionSet::Avx2) {
                EXPECT_EQ(search.WavePasses, waves + 3) << "collisions made in waves";
            }
        }
    });
}

TEST(FastPairPasses, MatchWithAParticleFarOutsideTheBox) {
    Twins t = SetUpTwins({.Particles = "200", .TimeInterval = "0.05"}, 7);
    t.fast->PosX[17] = 3.7 * t.fast->BoxLength;
    t.fast->PosY[18] = -2.2 * t.fast->BoxLength;
    *t.plain = *t.fast;
    t.Run(100);
}

// One particle of many that leaves the box in the drift, or whose drift overflows, at either
// end of the blocks the drift is taken in and in between: everything before it is stored, it
// wraps or faults as in the plain pass, and nothing after it is stored when it faults.
TEST(FastPairPasses, MatchWhenOneParticleOfManyWrapsOrFaultsInTheDrift) {
    test::ForEachInstructionSet([] {
        for (const int k : {1, 4, 16, 17, 150, 199, 200}) {
            for (const bool faults : {false, true}) {
                SCOPED_TRACE(testing::Message() << "particle " << k << ", faults " << faults);
                Twins t = SetUpTwins({.Particles = "200", .TimeInterval = "2"}, 5);
                t.Change([&](SimulationState& s) {
                    s.VelX[k] = faults ? std::numeric_limits<double>::max() : 0.3 * s.BoxLength;
                });
                t.Run(3);
                EXPECT_EQ(t.fault.has_value(), faults);
            }
        }
    });
}

TEST(FastPairPasses, MatchAfterPositionsChangeBehindTheirBack) {
    // A new set-up with the same count and box moves every particle: the list must notice.
    Twins t = SetUpTwins({.Particles = "300", .TimeInterval = "0.05"}, 3);
    t.Run(20);
    HeadlessWindow window;
    window.SetInputText(Input::Particles, "300");
    window.SetInputText(Input::TimeInterval, "0.05");
    Initialize(*t.fast, window);
    *t.plain = *t.fast;
    t.Run(20);
    // So must a particle moved by hand by less than the list's reach.
    t.fast->PosX[5] += 1.5;
    t.plain->PosX[5] += 1.5;
    t.Run(20);
}

TEST(FastPairPasses, MatchAfterAFailedInitializeChangesCountAndBox) {
    // A failed INITIALIZE can store a larger count and a new box without a set-up: the new
    // particles sit at the origin (zeros), the old ones keep positions from the old box.
    for (const char* density : {"0.25", "2", "40"}) {
        SCOPED_TRACE(density);
        Twins t = SetUpTwins({.Particles = "200", .TimeInterval = "0.05"}, 11);
        t.Run(10);
        HeadlessWindow window;
        window.SetInputText(Input::Particles, "350");
        window.SetInputText(Input::Density, density);
        window.SetInputText(Input::VMax, "fast");
        EXPECT_TRUE(FaultOf([&] { Initialize(*t.fast, window); }));
        t.plain->ParticleCount = t.fast->ParticleCount;
        t.plain->BoxLength = t.fast->BoxLength;
        t.plain->Density = t.fast->Density;
        ASSERT_EQ(t.fast->ParticleCount, 350);
        t.Run(30);
    }
}

// The neighbour list's search of one entry against a range, with each instruction set, against
// the distance taken one pair at a time: entries across the walls, at the reach exactly and one
// step either side of it, and ranges of every length from 0 to 9 (the kernels go 2 or 4 at a
// time).
TEST(FastPairPasses, NearPairSearchFindsWhatTheScalarDistanceFinds) {
    constexpr double L = 40.0;
    constexpr double reach = 11.5;
    const double reach2 = reach * reach;
    std::vector<double> x = {20.0,         20.0 + reach,
                             20.0,         std::nextafter(20.0 + reach, 0.0),
                             20.0 - reach, 39.9,
                             0.1,          8.5,
                             31.5,         20.0 + reach / 2};
    std::vector<double> y = {20.0,
                             20.0,
                             std::nextafter(20.0 - reach, 40.0),
                             20.0,
                             20.0,
                             20.0,
                             20.0,
                             20.0,
                             28.0,
                             20.0 + reach / 2};
    std::mt19937_64 generator(3);
    std::uniform_real_distribution<double> place(0.0, L);
    for (int k = 0; k < 30; ++k) {
        x.push_back(place(generator));
        y.push_back(place(generator));
    }
    std::vector<std::int16_t> id(x.size());
    for (std::size_t k = 0; k < id.size(); ++k)
        id[k] = static_cast<std::int16_t>((k * 7) % 41 + 1);  // numbers in no order
    test::ForEachInstructionSet([&] {
        for (int a : {0, 5, 9}) {
            for (int b0 = 0; b0 + 9 <= static_cast<int>(x.size()); b0 += 7) {
                for (int length = 0; length <= 9; ++length) {
                    SCOPED_TRACE(testing::Message()
                                 << "a " << a << ", b " << b0 << " + " << length);
                    const int b1 = b0 + length;
                    std::vector<std::int16_t> lows(16), highs(16);
                    const int count =
                        detail::AppendNearPairs(x.data(), y.data(), id.data(), a, b0, b1, L, reach2,
                                                lows.data(), highs.data(), 0);
                    std::vector<std::pair<int, int>> want;
                    for (int b = b0; b < b1; ++b) {
                        const double dx = MinimumImageComponent(x[a] - x[b], L / 2, L);
                        const double dy = MinimumImageComponent(y[a] - y[b], L / 2, L);
                        if (dx * dx + dy * dy < reach2)
                            want.emplace_back(std::min(id[a], id[b]), std::max(id[a], id[b]));
                    }
                    ASSERT_EQ(count, static_cast<int>(want.size()));
                    for (int k = 0; k < count; ++k)
                        ASSERT_EQ(std::make_pair(int{lows[k]}, int{highs[k]}), want[k]) << k;
                }
            }
        }
    });
}

// The hard-core listing has an AVX2 form and a portable one, compared directly, with each
// instruction set, boxes with separations beyond the range included.
void HardCoreListingsAgree() {
    for (const char* density : {"0.5", "25", "300", "1e-200"}) {
        SCOPED_TRACE(density);
        Twins t = SetUpTwins({.Particles = "203", .Density = density, .TimeInterval = "0.05"},
                             5);  // 203: rows end off the 4-block
        const SimulationState& s = *t.fast;
        std::array<std::int16_t, PairSearchCapacity + 8> fast{}, portable{};
        std::array<double, PairSearchCapacity + 8> scratch{};
        for (int i = 1; i < s.ParticleCount; ++i) {
            bool fastOverflow = false, portableOverflow = false;
            const int n = s.ParticleCount;
            const int a = detail::ListCoreHits(s.PosX.data(), s.PosY.data(), i, n, s.BoxLength,
                                               fast.data(), scratch.data(), fastOverflow);
            const int b =
                detail::ListCoreHitsPortable(s.PosX.data(), s.PosY.data(), i, n, s.BoxLength,
                                             portable.data(), scratch.data(), portableOverflow);
            ASSERT_EQ(a, b) << "row " << i;
            ASSERT_EQ(fastOverflow, portableOverflow) << "row " << i;
            for (int e = 0; e < a; ++e)
                ASSERT_EQ(fast[e], portable[e]) << "row " << i;
        }
    }
}

TEST(FastPairPasses, HardCoreListingsAgreeWithAndWithoutAvx2) {
    test::ForEachInstructionSet([] { HardCoreListingsAgree(); });
}

// Packing the pairs of a batch that can be in reach, and listing those inside the hard core,
// have an AVX-512 form and a portable one, compared directly, with each instruction set, and
// with the scalar
// minimum image, on batches of every length up to 40 (the AVX-512 form takes 8 at a time) in a
// box of side 16: components of exactly +-L/2, just beyond, beyond by more than L/2, +-0, and
// distances on either side of 10 and of 3, exactly 10 and 3 among them.
void InReachPackingsAgree() {
    constexpr double L = 16.0;
    constexpr int size = 48;
    const double components[] = {0.0,  -0.0,      8.0,  -8.0, std::nextafter(8.0, 9.0),
                                 13.0, -11.0,     10.0, 3.0,  std::nextafter(3.0, 0.0),
                                 -6.0, 1e-30,     -7.5, 9.5,  std::nextafter(10.0, 0.0),
                                 2.0,  -1.0 / 3.0};
    const int kinds = static_cast<int>(std::size(components));
    std::array<double, size> x{}, y{};
    for (int e = 0; e < size; ++e) {
        x[e] = components[e % kinds];
        y[e] = components[(e * 7 + 3) % kinds] * ((e / kinds) % 2 == 0 ? 0.0 : 1.0);
    }
    for (int count = 0; count <= 40; ++count) {
        SCOPED_TRACE(count);
        struct Output {
            std::array<double, size + 8> x, y, d2, px, py, pd2;
            std::array<std::int32_t, size + 8> index, hits;
            int hitCount = -1;
            int packed = -1;
        };
        Output fast{}, portable{};
        std::copy(x.begin(), x.end(), fast.x.begin());
        std::copy(y.begin(), y.end(), fast.y.begin());
        portable.x = fast.x;
        portable.y = fast.y;
        fast.packed = detail::PackInReach(fast.x.data(), fast.y.data(), count, L, fast.d2.data(),
                                          fast.px.data(), fast.py.data(), fast.pd2.data(),
                                          fast.index.data(), fast.hits.data(), fast.hitCount);
        portable.packed = detail::PackInReachPortable(
            portable.x.data(), portable.y.data(), count, L, portable.d2.data(), portable.px.data(),
            portable.py.data(), portable.pd2.data(), portable.index.data(), portable.hits.data(),
            portable.hitCount);
        // The scalar minimum image and squared distance of every pair.
        int inReach = 0;
        int inCore = 0;
        for (int e = 0; e < count; ++e) {
            const double dx = MinimumImageComponent(x[e], L / 2.0, L);
            const double dy = MinimumImageComponent(y[e], L / 2.0, L);
            inReach += dx * dx + dy * dy < 100.0;
            inCore += dx * dx + dy * dy < 9.0;
        }
        for (const Output* out : {&fast, &portable}) {
            ASSERT_EQ(out->packed, inReach);
            ASSERT_EQ(out->hitCount, inCore);
            for (int k = 0; k < out->packed; ++k) {
                const int e = out->index[k];
                ASSERT_TRUE(k == 0 || e > out->index[k - 1]) << "in order";
                const double dx = MinimumImageComponent(x[e], L / 2.0, L);
                const double dy = MinimumImageComponent(y[e], L / 2.0, L);
                ASSERT_TRUE(test::SameBits(out->px[k], dx) && test::SameBits(out->py[k], dy) &&
                            test::SameBits(out->pd2[k], dx * dx + dy * dy))
                    << "pair " << e;
            }
            for (int h = 0; h < out->hitCount; ++h)
                ASSERT_EQ(out->hits[h], fast.hits[h]);
        }
        // The rows' listing of the pairs inside the hard core, from the squared distances.
        std::array<std::int32_t, size + 8> rowHits{}, rowHitsPortable{};
        ASSERT_EQ(
            detail::ListInHardCore(fast.pd2.data(), fast.packed, rowHits.data()),
            detail::ListInHardCorePortable(fast.pd2.data(), fast.packed, rowHitsPortable.data()));
        for (int h = 0; h < inCore; ++h) {
            ASSERT_EQ(rowHits[h], rowHitsPortable[h]);
            ASSERT_EQ(fast.index[rowHits[h]], fast.hits[h]);
        }
    }
}

TEST(FastPairPasses, InReachPackingsAgreeWithAndWithoutAvx512) {
    test::ForEachInstructionSet([] { InReachPackingsAgree(); });
}

// The listed pairs' force terms, taken in one pass as they are gathered and in two (packing, then
// the terms of the packed), agree bit for bit with the two passes of the plain instruction set,
// with each instruction set: every list length up to 40 (blocks of 4 and the rest), pairs in the
// hard core, at exactly 3 and 10, beyond the cut-off, across the box's edge, at distance 0 and
// closer than the force terms can take unchecked (which must be reported), in a box of side 40.
void ListedForceTermsAgree() {
    constexpr double L = 40.0;
    constexpr int particles = 14;
    // Particle 1 at the origin; the others at the distances listed, some across the box's edge.
    const double at[particles + 1][2] = {{0.0, 0.0},
                                         {0.0, 0.0},
                                         {3.0, 0.0},
                                         {0.0, -10.0},
                                         {2.5, 1.0},
                                         {39.0, 0.5},
                                         {0.0, 39.0},
                                         {6.0, 8.0},
                                         {-7.0, 7.5},
                                         {20.0, 0.0},
                                         {0.0, 0.0},
                                         {5.0, -5.0},
                                         {std::nextafter(10.0, 0.0), 0.0},
                                         {4.0, 4.0},
                                         {1e-21, 0.0}};
    std::array<double, particles + 1> posX{}, posY{};
    std::array<double, 2 * (particles + 1)> xy{};
    for (int k = 1; k <= particles; ++k) {
        posX[k] = at[k][0] < 0 ? at[k][0] + L : at[k][0];
        posY[k] = at[k][1] < 0 ? at[k][1] + L : at[k][1];
    }
    detail::InterleavePositions(posX.data(), posY.data(), particles, xy.data());
    // The pairs (i, j) of i = 1..3 with j = i + 1..13, then the pair too close, (1, 14), last.
    std::vector<std::int16_t> rows, partners;
    std::vector<std::int32_t> words;
    const auto list = [&](int i, int j) {
        rows.push_back(static_cast<std::int16_t>(i));
        partners.push_back(static_cast<std::int16_t>(j));
        words.push_back(detail::PairWord(i, j));
    };
    for (int i = 1; i <= 3; ++i)
        for (int j = i + 1; j < particles; ++j)
            list(i, j);
    list(1, particles);
    constexpr int slack = 8;
    struct Terms {
        std::array<double, 64 + slack> fx{}, fy{}, u{}, w{};
        std::array<std::int32_t, 64 + slack> words{}, hits{};
        int packed = -1, hitCount = -1;
        bool risky = false;
    };
    const auto scratch = [] { return std::array<double, 64 + slack>{}; };
    const auto twoPasses = [&](int count, bool interleaved) {
        Terms t;
        auto x = scratch(), y = scratch(), d2 = scratch();
        t.packed = detail::GatherInReach(
            posX.data(), posY.data(), interleaved ? xy.data() : nullptr, rows.data(),
            partners.data(), words.data(), count, L, x.data(), y.data(), d2.data(), t.fx.data(),
            t.fy.data(), t.w.data(), t.words.data(), t.hits.data(), t.hitCount);
        auto packedD2 = t.w;
        t.risky = detail::BatchForces(t.fx.data(), t.fy.data(), packedD2.data(), t.packed,
                                      t.u.data(), t.w.data());
        return t;
    };
    const auto onePass = [&](int count, bool interleaved) {
        Terms t;
        auto x = scratch(), y = scratch(), d2 = scratch(), pd2 = scratch();
        t.packed = detail::GatherForcesInReach(
            posX.data(), posY.data(), interleaved ? xy.data() : nullptr, rows.data(),
            partners.data(), words.data(), count, L, x.data(), y.data(), d2.data(), pd2.data(),
            t.fx.data(), t.fy.data(), t.u.data(), t.w.data(), t.words.data(), t.hits.data(),
            t.hitCount, t.risky);
        return t;
    };
    const int longest = static_cast<int>(rows.size());
    std::vector<Terms> expected;
    LimitInstructionSet(InstructionSet::Baseline);
    for (int count = 0; count <= longest; ++count)
        expected.push_back(twoPasses(count, false));
    LimitInstructionSet(DetectedInstructionSet());
    ASSERT_TRUE(expected[longest].risky) << "the pair 1e-21 apart is the last";
    ASSERT_FALSE(expected[longest - 1].risky);
    ASSERT_GT(expected[longest - 1].hitCount, 4);
    ASSERT_LT(expected[longest - 1].packed, longest - 4);
    test::ForEachInstructionSet([&] {
        for (int count = 0; count <= longest; ++count) {
            for (const bool interleaved : {false, true}) {
                SCOPED_TRACE(testing::Message() << count << " pairs, interleaved " << interleaved);
                const Terms& want = expected[count];
                for (const Terms& got :
                     {twoPasses(count, interleaved), onePass(count, interleaved)}) {
                    ASSERT_EQ(got.packed, want.packed);
                    ASSERT_EQ(got.hitCount, want.hitCount);
                    ASSERT_EQ(got.risky, want.risky);
                    for (int h = 0; h < want.hitCount; ++h)
                        ASSERT_EQ(got.hits[h], want.hits[h]);
                    for (int k = 0; k < want.packed; ++k) {
                        ASSERT_EQ(got.words[k], want.words[k]) << k;
                        if (want.risky)
                            continue;  // the checked path computes these again
                        ASSERT_TRUE(test::SameBits(got.fx[k], want.fx[k]) &&
                                    test::SameBits(got.fy[k], want.fy[k]) &&
                                    test::SameBits(got.u[k], want.u[k]) &&
                                    test::SameBits(got.w[k], want.w[k]))
                            << "packed pair " << k;
                    }
                }
            }
        }
    });
}

TEST(FastPairPasses, ListedForceTermsAgreeInOnePassAndInTwo) { ListedForceTermsAgree(); }

// A row's collisions taken by selection agree with the plain exchange pair by pair, in bits and
// faults: particle 1 at the centre of a box of side 20 and its partners inside the hard core in
// every direction (across the box's edges too), approaching, receding, moving across the line of
// centres (an approach of +0 or -0), on a vertical line of centres, coincident, with velocities of
// -0.0, with a collision count at its largest, and with velocities whose exchange overflows.
TEST(FastPairPasses, RowCollisionsAgreeWithThePlainExchange) {
    constexpr double L = 20.0;
    constexpr double huge = 1e308;
    struct Partner {
        double x, y, vx, vy;
    };
    struct Case {
        const char* what;
        Partner first;  // particle 1
        std::vector<Partner> partners;
        std::int32_t collisions = 0;
        bool faults = false;
    };
    const std::vector<Case> cases = {
        {"mixed",
         {10.0, 10.0, 0.3, -0.2},
         {{12.0, 10.5, -1.0, 0.0},
          {8.5, 9.0, 1.0, 0.7},
          {10.0, 12.0, 0.0, -0.5},
          {11.0, 11.0, 0.3, -0.2},
          {9.0, 10.0, -0.4, 0.1},
          {10.5, 8.0, -0.0, 0.0},
          {10.0, 10.0, 1.0, 1.0}}},
        {"across the line of centres",
         {10.0, 10.0, 0.0, 1.0},
         {{12.0, 10.0, 0.0, -1.0}, {8.0, 10.0, -0.0, 3.0}},
         5},
        {"at the count's largest",
         {10.0, 10.0, -0.5, 0.0},
         {{12.0, 10.0, -1.0, 0.0}, {8.0, 10.0, 1.0, 0.0}},
         std::numeric_limits<std::int32_t>::max() - 1},
        {"across the edges",
         {0.5, 0.5, 0.2, 0.1},
         {{1.0, 19.0, -0.3, 0.4}, {19.5, 19.0, 0.5, 0.6}}},
        {"overflowing", {10.0, 10.0, huge, huge}, {{12.0, 11.0, -huge, -huge}}, 0, true},
        {"receding, far too fast", {10.0, 10.0, -huge, 0.0}, {{12.0, 11.0, huge, 0.0}}, 0, true},
        // A line of centres so steep that k^2 + 1 overflows, which only an approach computes.
        {"receding on a steep line", {1e-300, 0.5, 0.0, 0.0}, {{0.0, 1.5, 0.0, 1.0}}},
        {"approaching on a steep line", {1e-300, 0.5, 0.0, 0.0}, {{0.0, 1.5, 0.0, -1.0}}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = [&] {
            auto s = std::make_unique<SimulationState>();
            s->PosX[1] = c.first.x;
            s->PosY[1] = c.first.y;
            s->VelX[1] = c.first.vx;
            s->VelY[1] = c.first.vy;
            for (std::size_t e = 0; e < c.partners.size(); ++e) {
                const Partner& p = c.partners[e];
                s->PosX[e + 2] = p.x;
                s->PosY[e + 2] = p.y;
                s->VelX[e + 2] = p.vx;
                s->VelY[e + 2] = p.vy;
            }
            s->Physics.Cycle.Impulse = 0.25;
            s->Physics.Check.CycleCollisions = c.collisions;
            s->Physics.Check.CycleOverlap = 0.5;
            return s;
        };
        auto plain = start();
        auto rows = start();
        std::vector<std::int16_t> partners;
        for (std::size_t e = 0; e < c.partners.size(); ++e)
            partners.push_back(static_cast<std::int16_t>(e + 2));
        const auto plainFault = FaultOf([&] {
            for (const int j : partners) {
                double dx;
                double dy;
                detail::PairSeparation(plain->PosX, plain->PosY, 1, j, L, dx, dy);
                ASSERT_LT(dx * dx + dy * dy, 9.0) << "partner " << j;
                detail::Collide(*plain, 1, j, dx, dy);
            }
        });
        const auto rowFault = FaultOf([&] {
            detail::CollideRow(*rows, 1, partners.data(), static_cast<int>(partners.size()), L);
        });
        EXPECT_EQ(rowFault, plainFault);
        EXPECT_EQ(plainFault.has_value(), c.faults);
        const int n = static_cast<int>(partners.size()) + 1;
        for (int k = 1; k <= n; ++k) {
            EXPECT_TRUE(test::SameBits(rows->VelX[k], plain->VelX[k])) << "vx of " << k;
            EXPECT_TRUE(test::SameBits(rows->VelY[k], plain->VelY[k])) << "vy of " << k;
        }
        EXPECT_TRUE(test::SameBits(rows->Physics.Cycle.Impulse, plain->Physics.Cycle.Impulse));
        EXPECT_TRUE(
            test::SameBits(rows->Physics.Check.CycleOverlap, plain->Physics.Check.CycleOverlap));
        EXPECT_EQ(rows->Physics.Check.CycleCollisions, plain->Physics.Check.CycleCollisions);
    }
}

// The collision rows compare squared distances with 9 instead of distances with 3; that is
// exact for doubles, while the same trick at the cut-off (100 against 10) is not.
TEST(FastPairPasses, SquaredHardCoreTestAgreesWithTheRootNextToTheBoundary) {
    double d2 = 9.0;
    for (int k = 0; k < 2000; ++k)
        d2 = std::nextafter(d2, 0.0);
    for (int k = 0; k < 4000; ++k, d2 = std::nextafter(d2, 20.0))
        ASSERT_EQ(d2 < 9.0, std::sqrt(d2) < HardCoreDistance) << d2;
    const double belowCutoff2 = std::nextafter(100.0, 0.0);
    EXPECT_FALSE(std::sqrt(belowCutoff2) < CutoffDistance);
}

TEST(FastPairPasses, NeighbourListIsReusedAcrossSteps) {
    Twins t = SetUpTwins({.Particles = "500", .TimeInterval = "0.005"}, 0);
    for (int k = 0; k < 100; ++k)
        AdvanceStep(*t.fast, *t.search);
    EXPECT_GE(t.search->Builds, 1);
    EXPECT_LE(t.search->Builds, 3);
}

// The list's skin follows how far the particles move between rebuilds: slow particles wear a
// list out seldom, so a narrow skin (fewer pairs to walk) pays; fast ones often, so a wide one
// (fewer rebuilds) does. Whatever the skin, the passes stay those of the plain ones.
TEST(FastPairPasses, NeighbourListSkinFollowsTheMoves) {
    struct Case {
        RunInputs inputs;
        int steps;
        double lowest, highest;  // the skin expected after the steps
    };
    const Case cases[] = {
        {{.Particles = "200", .Density = "3.7", .TimeInterval = "0.005", .VMax = "1"},
         600,
         1.0,
         1.0},
        {{.Particles = "200", .Density = "1", .TimeInterval = "0.005", .VMax = "100"},
         60,
         2.0,
         6.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test::Describe(c.inputs));
        Twins t = SetUpTwins(c.inputs, 7);
        t.Run(c.steps);
        EXPECT_GE(t.search->Builds, 3);
        EXPECT_GE(t.search->ListSkin, c.lowest);
        EXPECT_LE(t.search->ListSkin, c.highest);
    }
}

}  // namespace
}  // namespace md2d
