// Bookkeeping of the fast pair passes: which pairs can be in reach.
//
// The plain passes visit all N(N-1)/2 pairs. The fast passes visit only pairs that can be
// closer than the cut-off, in the same ascending (i, j) order and with the same arithmetic,
// so every stored value is the same to the bit. Two ways to do that:
//  - a Verlet neighbour list (sparse systems): the pairs within CutoffDistance + skin at the
//    last build; valid while no particle has moved more than skin / 2 since (on the torus);
//  - whole rows (dense systems): every pair of row i at once, the distance tests and the pair
//    force computed for all j > i in vectorised loops, then summed in order.
// Nothing here is a simulation variable; it changes no result.
#pragma once

#include <array>
#include <cstdint>

namespace md2d {

inline constexpr int PairSearchCapacity = 500;  // particles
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
    std::array<std::int16_t, PairSearchMaxPairs> Partner{};
    std::array<std::int16_t, PairSearchMaxPairs> PairRow{};
    int Builds = 0;  // how often the list was rebuilt (for benchmarks and tests)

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

    // Cell grid used to build the list.
    std::array<std::int32_t, PairSearchMaxCellsPerSide * PairSearchMaxCellsPerSide> CellHead{};
    std::array<std::int32_t, PairSearchCapacity + 1> CellNext{};

    // Scratch for one row of pairs, one particle's candidates, or per-particle step terms.
    alignas(64) std::array<double, PairSearchCapacity + 8> RowA{}, RowB{}, RowC{}, RowD{}, RowE{};
    std::array<std::int16_t, PairSearchCapacity + 8> Candidates{};
};

}  // namespace md2d
