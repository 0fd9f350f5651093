// The fast pair passes. Both visit the pairs that can be in reach in ascending (i, j) order
// and treat each with the same arithmetic as the plain passes, so every stored value, every
// fault and the point where a fault stops are the same as there.
//
// Sparse boxes use a Verlet neighbour list (PairSearch.h); other boxes go row by row, with the
// distance tests and pair forces of a whole row computed in vectorisable loops and then summed
// in order. A row that could fault (a separation beyond the double range, a pair so close that
// its force leaves it) is handed to the checked pair bodies, and so is the rest of that pass.
#include "Faults.h"
#include "PairBodies.h"
#include "PairSearch.h"
#include "Simulation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace md2d::detail {

namespace {

constexpr double Skin = 2.0;                       // length units
constexpr double ListReach = CutoffDistance + Skin;  // pairs listed at a build
// Boxes at least this wide use the list: then at most about a quarter of all pairs are listed
// and the cell grid that builds it has at least 3 x 3 cells.
constexpr double ListMinimumBox = 3.5 * ListReach;
// Beyond this no separation of particles inside the box can overflow when squared.
constexpr double ListMaximumBox = 1e150;
// Below this distance a pair's force terms may approach the double range: checked path.
constexpr double SmallestUncheckedDistance = 1e-20;

// Rounding slack for the list's distance bookkeeping (absolute, in length units).
double Slack(double L) { return 1e-9 + 1e-12 * L; }

// Same as MinimumImage on one component, in a form that vectorises.
inline double Fold(double d, double half, double L) {
    const bool beyond = std::fabs(d) > half;
    const double shifted = d > 0.0 ? d - L : d + L;
    return (beyond & (d != 0.0)) ? shifted : d;
}

// How many of particles 1..n lie outside [0, L] in either coordinate.
[[gnu::target_clones("avx2", "default")]] long CountOutside(const double* __restrict px,
                                                           const double* __restrict py, int n,
                                                           double L) {
    long outside = 0;
    for (int k = 1; k <= n; ++k)
        outside += (px[k] < 0.0) | (px[k] > L) | (py[k] < 0.0) | (py[k] > L);
    return outside;
}

// The list serves boxes wide enough for it to pay, not so wide that a separation could
// overflow, while every particle is inside the box.
bool UseList(const SimulationState& s, int n, double L) {
    return L >= ListMinimumBox && L <= ListMaximumBox &&
           CountOutside(s.PosX.data(), s.PosY.data(), n, L) == 0;
}

// ---- Neighbour list -------------------------------------------------------------------------

// The list holds every pair whose distance at the build was below ListReach. While no
// particle has moved more than Skin / 2 on the torus since then, a pair left out is still at
// least CutoffDistance apart, so the plain passes would do nothing with it.
// How many of particles 1..n are farther than sqrt(allowed2) from where they were, on the
// torus of side L.
[[gnu::target_clones("avx2", "default")]] long CountMoved(
    const double* __restrict px, const double* __restrict py, const double* __restrict x0,
    const double* __restrict y0, int n, double L, double allowed2) {
    const double half = L / 2.0;
    long moved = 0;
    for (int k = 1; k <= n; ++k) {
        const double dx = Fold(px[k] - x0[k], half, L);
        const double dy = Fold(py[k] - y0[k], half, L);
        moved += dx * dx + dy * dy > allowed2;
    }
    return moved;
}

bool ListStillValid(const SimulationState& s, int n, double L) {
    const PairSearch& ps = s.Search;
    if (!ps.Valid || ps.ListCount != n || ps.ListBox != L)
        return false;
    const double allowed = Skin / 2.0 - Slack(L);
    return allowed > 0.0 && CountMoved(s.PosX.data(), s.PosY.data(), ps.BuiltX.data(),
                                       ps.BuiltY.data(), n, L, allowed * allowed) == 0;
}

void BuildList(SimulationState& s, int n, double L) {
    PairSearch& ps = s.Search;
    for (int k = 1; k <= n; ++k) {
        ps.BuiltX[k] = s.PosX[k];
        ps.BuiltY[k] = s.PosY[k];
    }

    // Cells at least ListReach wide (with room for rounding): listed partners of a particle
    // lie in its own cell or the 8 around it, across the walls too.
    const int m = static_cast<int>(
        std::min<double>(PairSearchMaxCellsPerSide, std::floor(L / (ListReach * 1.001))));
    const double cell = L / m;
    const auto cellOf = [&](double x) { return std::min(static_cast<int>(x / cell), m - 1); };
    std::fill_n(ps.CellHead.begin(), m * m, -1);
    for (int k = n; k >= 1; --k) {
        const int c = cellOf(s.PosX[k]) * m + cellOf(s.PosY[k]);
        ps.CellNext[k] = ps.CellHead[c];
        ps.CellHead[c] = k;
    }

    const double reach2 = ListReach * ListReach;
    const double half = L / 2.0;
    int count = 0;
    for (int i = 1; i <= n; ++i) {
        ps.First[i] = count;
        const int cx = cellOf(s.PosX[i]);
        const int cy = cellOf(s.PosY[i]);
        int found = 0;
        for (int ox = -1; ox <= 1; ++ox) {
            for (int oy = -1; oy <= 1; ++oy) {
                const int c = ((cx + ox + m) % m) * m + (cy + oy + m) % m;
                for (int j = ps.CellHead[c]; j != -1; j = ps.CellNext[j]) {
                    if (j <= i)
                        continue;
                    const double dx = Fold(s.PosX[i] - s.PosX[j], half, L);
                    const double dy = Fold(s.PosY[i] - s.PosY[j], half, L);
                    if (dx * dx + dy * dy < reach2)
                        ps.Candidates[found++] = static_cast<std::int16_t>(j);
                }
            }
        }
        std::sort(ps.Candidates.begin(), ps.Candidates.begin() + found);
        std::copy_n(ps.Candidates.begin(), found, ps.Partner.begin() + count);
        count += found;
    }
    ps.First[n + 1] = count;
    ps.Valid = true;
    ps.ListCount = n;
    ps.ListBox = L;
    ++ps.Builds;
}

void PrepareList(SimulationState& s, int n, double L) {
    if (!ListStillValid(s, n, L))
        BuildList(s, n, L);
}

// ---- Whole rows ---------------------------------------------------------------------------

// Squared minimum-image distances of particle i to j = i+1..n into d2[j].
[[gnu::target_clones("avx2", "default")]] void RowDistances(const double* __restrict px, const double* __restrict py, int i, int n,
                  double L, double* __restrict d2) {
    const double half = L / 2.0;
    const double xi = px[i];
    const double yi = py[i];
    for (int j = i + 1; j <= n; ++j) {
        const double dx = Fold(xi - px[j], half, L);
        const double dy = Fold(yi - py[j], half, L);
        d2[j] = dx * dx + dy * dy;
    }
}

// The force terms of row i: fx[j] = F dx, fy[j] = F dy, u[j] = U for the pairs in reach, and
// -0.0 for the others (adding -0.0 leaves any sum as it is; subtracting it leaves a force
// entry as it is, since a force entry, cleared to +0.0, can never become -0.0). A pair that
// needs the checked path (a separation beyond the double range, a pair so close that its
// force terms near it) gets u[j] = NaN, which the row's potential sum then shows.
[[gnu::target_clones("avx512f", "avx2", "default")]] void RowForces(
    const double* __restrict px, const double* __restrict py, int i, int n, double L,
    double* __restrict fx, double* __restrict fy, double* __restrict u) {
    const double half = L / 2.0;
    const double xi = px[i];
    const double yi = py[i];
    for (int j = i + 1; j <= n; ++j) {
        const double dx = Fold(xi - px[j], half, L);
        const double dy = Fold(yi - py[j], half, L);
        const double r = std::sqrt(dx * dx + dy * dy);
        // PairForce, term for term.
        const double a = 1.0 / r;
        const double b = a * a * a;
        const double c = b * b;
        double force = 24.0 * a * c * (2.0 * c - 1.0);
        force = force * a;
        const double potential = 4.0 * c * (c - 1.0);
        const double F = r < HardCoreDistance ? 0.0 : force;
        const bool inReach = (r < CutoffDistance) & (r != 0.0);
        const bool risky = (!(r <= 1e300)) | (inReach & (r < SmallestUncheckedDistance));
        fx[j] = inReach ? F * dx : -0.0;
        fy[j] = inReach ? F * dy : -0.0;
        u[j] = risky ? std::numeric_limits<double>::quiet_NaN() : (inReach ? potential : -0.0);
    }
}

// Collision pass of one pair whose squared minimum-image distance is d2 (as the plain pass
// computes it): collide inside the hard core; a distance beyond the double range overflows
// exactly where the plain pass does.
inline void CollideCandidate(SimulationState& s, int i, int j, double d2, double L) {
    if (!(d2 <= std::numeric_limits<double>::max()))
        CollideIfClose(s, i, j, L);
    else if (std::sqrt(d2) < HardCoreDistance)
        CollidePair(s.PosX[i], s.PosY[i], s.PosX[j], s.PosY[j], s.VelX[i], s.VelY[i], s.VelX[j],
                    s.VelY[j]);
}

constexpr double BeyondCore2 = 9.000001;  // clearly beyond HardCoreDistance, squared

// Row i of the collision pass. Positions do not change in this pass, so the row's distances
// can all be taken first; pairs clearly beyond the hard core need nothing, the rest are
// handled in order.
void CollisionRowPortable(SimulationState& s, int i, int n, double L) {
    PairSearch& ps = s.Search;
    double* d2 = ps.RowA.data();
    std::int16_t* candidates = ps.Candidates.data();
    RowDistances(s.PosX.data(), s.PosY.data(), i, n, L, d2);
    int count = 0;
    for (int j = i + 1; j <= n; ++j) {
        candidates[count] = static_cast<std::int16_t>(j);
        count += !((d2[j] >= BeyondCore2) & (d2[j] <= std::numeric_limits<double>::max()));
    }
    for (int e = 0; e < count; ++e)
        CollideCandidate(s, i, candidates[e], d2[candidates[e]], L);
}

#if defined(__x86_64__)
// Fold, lane by lane.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d FoldAvx2(__m256d d, __m256d half,
                                                                   __m256d box) {
    const __m256d zero = _mm256_setzero_pd();
    const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), d);
    const __m256d beyond = _mm256_and_pd(_mm256_cmp_pd(magnitude, half, _CMP_GT_OQ),
                                         _mm256_cmp_pd(d, zero, _CMP_NEQ_OQ));
    const __m256d shifted = _mm256_blendv_pd(_mm256_add_pd(d, box), _mm256_sub_pd(d, box),
                                             _mm256_cmp_pd(d, zero, _CMP_GT_OQ));
    return _mm256_blendv_pd(d, shifted, beyond);
}

// The same with AVX2: the row's pairs inside the hard core (and separations beyond the double
// range) are listed first, four pairs at a time without branches, then handled in order.
[[gnu::target("avx2")]] void CollisionRowAvx2(SimulationState& s, int i, int n, double L) {
    // Lane offsets of the set bits of a 4-bit mask, lowest first.
    static constexpr std::int8_t lanes[16][4] = {
        {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {2, 0, 0, 0}, {0, 2, 0, 0},
        {1, 2, 0, 0}, {0, 1, 2, 0}, {3, 0, 0, 0}, {0, 3, 0, 0}, {1, 3, 0, 0}, {0, 1, 3, 0},
        {2, 3, 0, 0}, {0, 2, 3, 0}, {1, 2, 3, 0}, {0, 1, 2, 3}};
    const __m256d half = _mm256_set1_pd(L / 2.0);
    const __m256d box = _mm256_set1_pd(L);
    const __m256d core = _mm256_set1_pd(HardCoreDistance);
    const __m256d largest = _mm256_set1_pd(std::numeric_limits<double>::max());
    const __m256d xi = _mm256_set1_pd(s.PosX[i]);
    const __m256d yi = _mm256_set1_pd(s.PosY[i]);
    std::int16_t* hits = s.Search.Candidates.data();
    int count = 0;
    int trouble = 0;  // a separation beyond the double range somewhere in the row
    int j = i + 1;
    for (; j + 3 <= n; j += 4) {
        const __m256d dx = FoldAvx2(_mm256_sub_pd(xi, _mm256_loadu_pd(&s.PosX[j])), half, box);
        const __m256d dy = FoldAvx2(_mm256_sub_pd(yi, _mm256_loadu_pd(&s.PosY[j])), half, box);
        const __m256d r2 = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
        const __m256d inCore = _mm256_cmp_pd(_mm256_sqrt_pd(r2), core, _CMP_LT_OQ);
        const __m256d overflow = _mm256_cmp_pd(r2, largest, _CMP_NLE_UQ);
        const int mask = _mm256_movemask_pd(_mm256_or_pd(inCore, overflow));
        trouble |= _mm256_movemask_pd(overflow);
        for (int lane = 0; lane < 4; ++lane)
            hits[count + lane] = static_cast<std::int16_t>(j + lanes[mask][lane]);
        count += __builtin_popcount(static_cast<unsigned>(mask));
    }
    const double halfL = L / 2.0;
    for (; j <= n; ++j) {
        const double dx = Fold(s.PosX[i] - s.PosX[j], halfL, L);
        const double dy = Fold(s.PosY[i] - s.PosY[j], halfL, L);
        const double r2 = dx * dx + dy * dy;
        const bool overflow = !(r2 <= std::numeric_limits<double>::max());
        hits[count] = static_cast<std::int16_t>(j);
        count += (std::sqrt(r2) < HardCoreDistance) | overflow;
        trouble |= overflow;
    }
    if (trouble != 0) {
        // CollideIfClose repeats the test and overflows where the plain pass does.
        for (int e = 0; e < count; ++e)
            CollideIfClose(s, i, hits[e], L);
        return;
    }
    for (int e = 0; e < count; ++e) {
        const int k = hits[e];
        CollidePairInline(s.PosX[i], s.PosY[i], s.PosX[k], s.PosY[k], s.VelX[i], s.VelY[i],
                          s.VelX[k], s.VelY[k]);
    }
}
#endif

void CollisionPassRows(SimulationState& s, int n, double L) {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) {
        for (int i = 1; i < n; ++i)
            CollisionRowAvx2(s, i, n, L);
        return;
    }
#endif
    for (int i = 1; i < n; ++i)
        CollisionRowPortable(s, i, n, L);
}

void ForcePassRows(SimulationState& s, int n, double L) {
    PairSearch& ps = s.Search;
    double* fx = ps.RowA.data();
    double* fy = ps.RowB.data();
    double* u = ps.RowC.data();
    // Every term is bounded while no pair is closer than SmallestUncheckedDistance, so sums
    // that start from zero cannot leave the double range.
    bool checked = s.PotentialEnergy != 0.0;
    for (int i = 1; i < n; ++i) {
        if (!checked) {
            RowForces(s.PosX.data(), s.PosY.data(), i, n, L, fx, fy, u);
            double ax = s.AccX[i];
            double ay = s.AccY[i];
            double potential = s.PotentialEnergy;
            for (int j = i + 1; j <= n; ++j) {  // in order of j, as the plain pass adds them
                ax += fx[j];
                ay += fy[j];
                potential += u[j];
            }
            if (!std::isnan(potential)) {
                for (int j = i + 1; j <= n; ++j) {
                    s.AccX[j] -= fx[j];
                    s.AccY[j] -= fy[j];
                }
                s.AccX[i] = ax;
                s.AccY[i] = ay;
                s.PotentialEnergy = potential;
                continue;
            }
        }
        checked = true;
        for (int j = i + 1; j <= n; ++j)
            AddPairForce(s.PosX, s.PosY, i, j, L, s.PotentialEnergy, s.AccX, s.AccY);
    }
}

}  // namespace

void CollisionPassFast(SimulationState& s, int n) {
    const double L = s.BoxLength;
    if (UseList(s, n, L)) {
        PrepareList(s, n, L);
        const PairSearch& ps = s.Search;
        for (int i = 1; i < n; ++i)
            for (int e = ps.First[i]; e < ps.First[i + 1]; ++e)
                CollideIfClose(s, i, ps.Partner[e], L);
    } else {
        CollisionPassRows(s, n, L);
    }
}

void ForcePassFast(SimulationState& s, int n) {
    const double L = s.BoxLength;
    for (int k = 1; k <= n; ++k) {
        s.AccX[k] = 0.0;
        s.AccY[k] = 0.0;
    }
    if (UseList(s, n, L)) {
        PrepareList(s, n, L);
        const PairSearch& ps = s.Search;
        for (int i = 1; i < n; ++i)
            for (int e = ps.First[i]; e < ps.First[i + 1]; ++e)
                AddPairForce(s.PosX, s.PosY, i, ps.Partner[e], L, s.PotentialEnergy, s.AccX,
                             s.AccY);
    } else {
        ForcePassRows(s, n, L);
    }
}

}  // namespace md2d::detail
