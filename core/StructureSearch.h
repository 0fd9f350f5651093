// Bookkeeping of the structure's g(r): which pairs can be within its range.
//
// g(r) counts every pair closer than its range (min(L/2, 15)) in every cycle. Instead of
// searching the box for them each cycle, a list of the pairs closer than the range plus a skin
// is kept between cycles and walked, each pair at its nearest image; it is rebuilt (by a cell
// search) only when some particle has moved more than half the skin since the build, on the
// torus, or when N, L or the range have changed. While no particle has moved that far, no
// pair outside the list can have come within the range, so the counts are those of every pair.
// Each listed pair's distance is formed exactly as the all-pairs count forms it, so the two
// give the same counts to the bit. (A pair that needs no image, in a part of the list that no
// wall comes between, has its separation squared as it stands: the image the all-pairs count
// would add to it is +0.0, which changes no bit of the square. A particle that has crossed a
// wall since the build leaves that part, its pairs counted at their nearest images.)
//
// Nothing here is a simulation variable: it is held beside the simulation state (a run file,
// a loaded run or a copy of the state carries none of it), and a fresh or stale one changes no
// result. About 1 MB: allocate it once, not on the stack.
#pragma once

#include "Model.h"
#include "ParticleSlots.h"

#include <array>
#include <cstdint>

namespace md2d {

inline constexpr int StructureSearchMaxPairs = ParticleCapacity * (ParticleCapacity - 1) / 2;

struct StructureSearch {
    bool Valid = false;
    int ListCount = 0;     // N at the build
    double ListBox = 0.0;  // L at the build
    double Range = 0.0;    // g(r)'s range at the build
    double Skin = 0.0;     // the list holds the pairs closer than Range + Skin at the build
    ParticleArray BuiltX{}, BuiltY{};  // positions inside [0, L) at the build

    // Listed pair e is (PairI[e], PairJ[e]); 4 entries of slack beyond every pair, for a build
    // that stores four at a time.
    int Pairs = 0;
    std::array<std::int32_t, StructureSearchMaxPairs + 4> PairI{}, PairJ{};
    int Builds = 0;  // how often the list was built (for benchmarks and tests)

    // In a box of at least MinimumSplitCells cells a side, the pairs [0, Inside) are those of
    // cells that no wall comes between, and for them the built separation x_i - x_j (and the
    // same for y) is itself the nearest image, and so stays while neither particle has crossed
    // a wall since the build: their walk can leave out the images. Inside is 0 otherwise.
    static constexpr int MinimumSplitCells = 5;
    static constexpr int MostCells = 64;
    bool Split = false;
    int Inside = 0;
    // The build's cells, m a side, each particle's (CellOf[i] = m cx + cy from its built
    // position) and their entries: cell c holds CellEntry[CellFirst[c] .. CellFirst[c + 1] - 1].
    int Cells = 0;
    std::array<std::int32_t, MostCells * MostCells + 1> CellFirst{};
    static constexpr int RunSlack = 4;  // entries past the last, for a build four at a time
    std::array<std::int32_t, ParticleCapacity + RunSlack> CellEntry{};
    std::array<std::int32_t, ParticleCapacity + 1> CellOf{};
};

}  // namespace md2d
