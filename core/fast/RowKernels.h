// Vectorised per-row kernels of the fast pair passes: for particle i and every j = i+1..n at
// once, the same arithmetic as the plain pair bodies. They store nothing of the simulation
// state, so the pass that uses them decides afterwards, in order, what to store.
#pragma once

#include "PairTerms.h"

#include <cmath>
#include <cstdint>

namespace md2d::detail {

// d2[j] = squared minimum-image distance of particles i and j.
void RowDistances(const double* px, const double* py, int i, int n, double L, double* d2);

// The force terms of row i: fx[j] = F dx, fy[j] = F dy, u[j] = U, w[j] = F r^2 (the virial
// term) for the pairs in reach, and -0.0 for the others (adding -0.0 leaves any sum as it is;
// subtracting it leaves a force entry as it is, since a force entry, cleared to +0.0, can never
// become -0.0). A pair that needs the checked path (a separation beyond the double range, a pair so
// close that its force terms near the double range) gets u[j] = NaN, which the row's potential sum
// shows. d2[j] receives the squared distance.
void RowForces(const double* px, const double* py, int i, int n, double L, double* fx, double* fy,
               double* u, double* w, double* d2);

// The running sums of a row of force terms: the force on its particle, and the pass's
// potential and virial.
struct RowSums {
    double ax, ay, potential, virial;
};
// Adds entries from..n of a row's terms to the sums, in order.
inline void SumRow(const double* fx, const double* fy, const double* u, const double* w, int from,
                   int n, RowSums& sums) {
    for (int j = from; j <= n; ++j) {
        sums.ax += fx[j];
        sums.ay += fy[j];
        sums.potential += u[j];
        sums.virial += w[j];
    }
}
// Where the processor has AVX2 (false, doing nothing, elsewhere): RowForces of row i
// (without d2), the j of its pairs inside the hard core in order into hits (hitCount of them;
// 4 entries of slack), and whether a pair needs the checked path (a NaN u); and meanwhile the
// row before it, entries from..n of pfx, pfy, pu, pw (from = n + 1: none), SumRow'd into sums
// and taken from accX, accY, as the rows pass takes them.
bool RowTermsBesidePrevious(const double* px, const double* py, int i, int n, double L, double* fx,
                            double* fy, double* u, double* w, std::int32_t* hits, int& hitCount,
                            bool& risky, const double* pfx, const double* pfy, const double* pu,
                            const double* pw, int from, RowSums& sums, double* accX, double* accY);

// Batches of listed pairs, in two stages.
//  PackInReach: from the separations (i minus j) before the minimum image, x[e] = x_i - x_j
//    and y[e] = y_i - y_j, e < count, the minimum-image ones and their squares d2; of these,
//    the pairs that can be in reach (d2 < 100: sqrt is monotonic and sqrt(100) = 10 exactly)
//    copied to px, py, pd2, in order, with their e in index; the e of the pairs inside the hard
//    core (d2 < 9) listed in hits, hitCount of them. Returns how many it packed. x, y and d2
//    are scratch (overwritten or not); each output array needs 8 entries of slack beyond
//    `count`.
//  BatchForces: from (packed) minimum-image separations x, y and d2, the force terms as above,
//    x[e] = F dx and y[e] = F dy on return; true when a pair needs the checked path (u NaN).
int PackInReach(double* x, double* y, int count, double L, double* d2, double* px, double* py,
                double* pd2, std::int32_t* index, std::int32_t* hits, int& hitCount);
bool BatchForces(double* x, double* y, const double* d2, int count, double* u, double* w);

// PackInReach of the listed pairs (rows[e], partners[e]), e < count, their separations taken
// from the positions as posX[rows[e]] - posX[partners[e]]; xy, unless null, holds the same
// positions interleaved, xy[2k] = posX[k] and xy[2k + 1] = posY[k] (InterleavePositions), for
// the kernels that read them so. words[e] is PairWord(rows[e], partners[e]); each packed pair is
// given by it in packedWords, where PackInReach gives its e (and a kernel may take the pair's
// numbers from it alone). x, y and d2 are scratch of count entries, used or not.
int GatherInReach(const double* posX, const double* posY, const double* xy,
                  const std::int16_t* rows, const std::int16_t* partners, const std::int32_t* words,
                  int count, double L, double* x, double* y, double* d2, double* px, double* py,
                  double* pd2, std::int32_t* packedWords, std::int32_t* hits, int& hitCount);

// GatherInReach and BatchForces in one: the force terms of the packed pairs into fx, fy, u, w
// (F dx, F dy, U, F r^2), each pair given by its word in packedWords, in order; risky as
// BatchForces returns it. pd2 is scratch like x, y and d2, of count entries.
int GatherForcesInReach(const double* posX, const double* posY, const double* xy,
                        const std::int16_t* rows, const std::int16_t* partners,
                        const std::int32_t* words, int count, double L, double* x, double* y,
                        double* d2, double* pd2, double* fx, double* fy, double* u, double* w,
                        std::int32_t* packedWords, std::int32_t* hits, int& hitCount, bool& risky);

// A pair i < j of particle numbers below 2^15 as one number, and back.
inline std::int32_t PairWord(int i, int j) { return i | (j << 16); }
// (Unsigned, so that the numbers index arrays as they are, without widening.)
inline std::uint32_t PairWordRow(std::int32_t word) {
    return static_cast<std::uint32_t>(word) & 0xFFFFu;
}
inline std::uint32_t PairWordPartner(std::int32_t word) {
    return static_cast<std::uint32_t>(word) >> 16;
}

// Appends to lows[], highs[] from `count` every pair of entry a with an entry b of [b0, b1)
// closer than sqrt(reach2) on the torus of side L > 0, as its lower and higher number of id[]
// (numbers below 2^15), and returns the new count. The stores may run up to 3 entries past the
// count, into the arrays' slack.
int AppendNearPairs(const double* x, const double* y, const std::int16_t* id, int a, int b0, int b1,
                    double L, double reach2, std::int16_t* lows, std::int16_t* highs, int count);

// xy[2k] = posX[k], xy[2k + 1] = posY[k] for k = 1..n.
void InterleavePositions(const double* posX, const double* posY, int n, double* xy);

// The e < count with d2[e] < 9 (inside the hard core), in order, into hits (which needs 8
// entries of slack beyond `count`); returns how many.
int ListInHardCore(const double* d2, int count, std::int32_t* hits);

// The same packing and listing without AVX-512 (used where the processor has none).
int ListInHardCorePortable(const double* d2, int count, std::int32_t* hits);
int PackInReachPortable(double* x, double* y, int count, double L, double* d2, double* px,
                        double* py, double* pd2, std::int32_t* index, std::int32_t* hits,
                        int& hitCount);

inline constexpr double Cutoff2 = 100.0;

// For a double d2, sqrt(d2) < 3 exactly when d2 < 9: the largest double below 9 still has a
// square root that rounds below 3. (Not so at the cut-off: sqrt of the double below 100 rounds
// to 10, so the force terms compare the root itself.)
inline constexpr double HardCore2 = 9.0;

// Lists in hits[], in ascending order, the j whose squared distance to i is below 9 (inside
// the hard core) or beyond the double range; `overflow` tells whether any is the latter.
// `scratch` holds n + 1 doubles. Returns how many were listed.
int ListCoreHits(const double* px, const double* py, int i, int n, double L, std::int16_t* hits,
                 double* scratch, bool& overflow);

// The same without AVX2 (used where the processor has none).
int ListCoreHitsPortable(const double* px, const double* py, int i, int n, double L,
                         std::int16_t* hits, double* scratch, bool& overflow);

// Below this distance a pair's force terms may approach the double range.
inline constexpr double SmallestUncheckedDistance = 1e-20;

}  // namespace md2d::detail
