// Bookkeeping of the fast pair passes: which pairs can be in reach.
//
// The plain passes visit all N(N-1)/2 pairs. The fast passes visit only pairs that can be
// closer than the cut-off, in the same ascending (i, j) order and with the same arithmetic,
// so every stored value is the same to the bit. Two ways to do that:
//  - a Verlet neighbour list (sparse systems): the pairs within CutoffDistance + skin at the
//    last build; valid while no particle has moved more than skin / 2 since (on the torus);
//  - whole rows (dense systems): every pair of row i at once, the distance tests and the pair
//    force computed for all j > i in vectorised loops, then summed in order.
// Nothing here is a simulation variable: it is held beside the simulation state (a run file, a
// loaded run or a copy of the state carries none of it), and a fresh or stale one changes no
// result. About 2.7 MB with the structure's list: allocate it once, not on the stack.
#pragma once

#include "SimulationState.h"
#include "StructureSearch.h"

#include <array>
#include <cstdint>
#include <vector>

namespace md2d {

// The neighbour list holds the pairs closer than the cut-off (10) plus a skin, and serves boxes
// at least NeighbourListMinimumBox wide (narrower ones would put most of all pairs on the list,
// which then loses to the whole rows). The first list's skin is NeighbourListSkin; each list that
// the particles' moves wore out is followed by one whose skin, of NeighbourListSkins, the worn
// one predicts to cost least per step: a wider skin lists more pairs, about (10 + skin)^2, and
// is rebuilt less often, about every skin / (2 v dt) steps. The costs in that prediction were
// measured at N = 500 with BM_NeighbourList in bench/core (packing fractions 0.01 to 0.6, V-MAX
// 0.3 to 10): about 2.2 ns per listed pair and step; per build 4 us, 2.6 ns per cell, 17 ns per
// range of neighbours searched, 1.8 ns per distance tested and 3 ns per pair listed. Skins
// below 1 measured slower than the prediction says (up to 3 % at V-MAX 1), so the choice starts
// at 1; the widest pay where a step moves particles far (md2d-batch at dt 0.25: 12 % faster
// than with skins up to 3).
inline constexpr double NeighbourListSkin = 1.5;
inline constexpr std::array<double, 6> NeighbourListSkins = {1.0, 1.5, 2.0, 3.0, 4.5, 6.0};
inline constexpr double NeighbourListMinimumBox = 2.5 * (10.0 + NeighbourListSkin);

// The listed force pass reads the positions interleaved, (x_k, y_k) together, when its list holds
// at least as many pairs as there are particles: fewer pairs do not repay interleaving them.
inline bool InterleavingPays(int listedPairs, int n) { return listedPairs >= n; }

inline constexpr int PairSearchCapacity = ParticleCapacity;
inline constexpr int PairSearchMaxPairs = PairSearchCapacity * (PairSearchCapacity - 1) / 2;
inline constexpr int PairSearchMaxCellsPerSide = 128;

struct PairSearch {
    // Neighbour list: partners j > i of particle i are Partner[First[i] .. First[i + 1]), and
    // PairRow[e] is the i of listed pair e, so that the list can be read as one run of pairs
    // in ascending (i, j) order.
    bool Valid = false;
    int ListCount = 0;     // N at the build
    double ListBox = 0.0;  // L at the build
    std::array<double, PairSearchCapacity + 1> BuiltX{}, BuiltY{};
    std::array<std::int32_t, PairSearchCapacity + 2> First{};
    // (With slack for the build's stores of four at a time.)
    std::array<std::int16_t, PairSearchMaxPairs + 8> Partner{};
    std::array<std::int16_t, PairSearchMaxPairs + 8> PairRow{};
    // The same pair as one number, PairRow[e] | Partner[e] << 16.
    std::array<std::int32_t, PairSearchMaxPairs> PairWords{};
    int Builds = 0;  // how often the list was rebuilt (for benchmarks and tests)
    // The list's skin (length units), how many force passes it has served, and what its build
    // cost as the prediction counts it (ns).
    double ListSkin = NeighbourListSkin;
    int ListSteps = 0;
    double ListBuildCost = 0.0;
    // A bound on how far any particle has moved on the torus since the build (length units):
    // the sum of each step's largest drift, kept while `Tracking`, i.e. while the collision
    // pass finds the positions that the force pass before it left, so that every move since
    // was a drift of these passes' own; infinite otherwise. While it is below ListSkin / 2 the
    // list holds without looking at every particle.
    bool Tracking = false;
    double MovedBound = 0.0;
    // Whether this step's drift left every particle inside the box with nothing wrapped, for
    // the force pass that follows it.
    bool DriftedInside = false;

    // Pairs inside the hard core, found by the last force pass (rows or list) that needed no
    // checked path: pair k is (CoreHitRow[k], CoreHits[k]), k < CoreHitTotal, in ascending
    // (i, j) order. The next collision pass uses them while the positions are still, bit for
    // bit, those they were found at.
    bool CoreHitsValid = false;
    int CoreHitsCount = 0;     // N then
    double CoreHitsBox = 0.0;  // L then
    int CoreHitTotal = 0;
    std::array<double, PairSearchCapacity + 1> CoreHitsX{}, CoreHitsY{};
    std::array<std::int16_t, PairSearchMaxPairs> CoreHitRow{};
    std::array<std::int16_t, PairSearchMaxPairs> CoreHits{};
    // Scratch of the collision pass that makes those pairs' collisions in waves: each pair's
    // wave; the pairs in wave order (i | j << 16) with each one's place k in the order above,
    // and where each wave ends; each pair's impulse term and overlap, by k; the velocities from
    // before the pass. Sized at first use.
    std::vector<std::int32_t> WaveOf, WavePlace, WavePair, WaveEnd;
    int WavePasses = 0;  // collision passes made in waves (for benchmarks and tests)
    std::vector<double> WaveVirial, WaveOverlap;
    ParticleArray WaveVelX{}, WaveVelY{};

    // Used to build the list: the particles sorted by cell of a grid (those of cell c are
    // entries CellStart[c] .. CellStart[c + 1] - 1, their positions and numbers), and for each
    // particle i a bit j for every partner j > i found.
    std::array<std::int32_t, PairSearchMaxCellsPerSide * PairSearchMaxCellsPerSide + 1> CellStart{};
    std::array<std::int32_t, PairSearchCapacity + 1> CellOf{};
    std::array<double, PairSearchCapacity> SortedX{}, SortedY{};
    std::array<std::int16_t, PairSearchCapacity> SortedId{};
    static constexpr int NearWords = (PairSearchCapacity + 1 + 63) / 64;
    std::array<std::array<std::uint64_t, NearWords>, PairSearchCapacity + 1> Near{};

    // Scratch for one row of pairs, one particle's candidates, or per-particle step terms.
    alignas(64) std::array<double, PairSearchCapacity + 8> RowA{}, RowB{}, RowC{}, RowD{}, RowE{};
    // The next row's terms, while the whole rows sum this one's: half a page further on than
    // the row's own, so that a store to one never seems to the processor to be to the other
    // (addresses 4 KiB apart alias in its store-to-load check).
    std::array<double, 256> NextShift{};
    alignas(64) std::array<double, PairSearchCapacity + 8> NextA{}, NextB{}, NextC{}, NextE{};
    std::array<std::int32_t, PairSearchCapacity + 8> NextWords{};
    std::array<std::int16_t, PairSearchCapacity + 8> Candidates{};
    // Scratch for the pairs of one batch of listed pairs that can be in reach, packed.
    alignas(64) std::array<double, PairSearchCapacity + 8> PackedX{}, PackedY{}, PackedD2{};
    std::array<std::int32_t, PairSearchCapacity + 8> PackedWords{}, PackedHits{};
    // The positions interleaved, (x_k, y_k) at 2k, for the listed force pass's gathers; whether
    // this step's drift left them so, for the force pass that follows it.
    alignas(64) std::array<double, 2 * (PairSearchCapacity + 1)> PositionsXY{};
    bool PositionsInterleaved = false;

    // The structure's own pair list for g(r), kept beside this one (StructureSearch.h).
    StructureSearch Structure{};
};

}  // namespace md2d
