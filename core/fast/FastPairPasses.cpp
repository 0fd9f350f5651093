// The fast pair passes. Both visit the pairs that can be in reach in ascending (i, j) order
// and treat each with the same arithmetic as the plain passes, so every stored value, every
// fault and the point where a fault stops are the same as there.
//
// Sparse boxes use a Verlet neighbour list (PairSearch.h), read in batches of listed pairs;
// other boxes go row by row. Either way the distance tests and pair forces of a batch or row
// are computed in vectorised loops and then summed in order. A batch or row that could fault
// (a separation beyond the double range, a pair so close that its force leaves it) is handed
// to the checked pair bodies, and so is the rest of that pass. The force pass also lists the
// pairs inside the hard core, which the next collision pass takes while the positions are
// unchanged.
#include "Avx2Lanes.h"
#include "DoubleBits.h"
#include "FastPasses.h"
#include "Faults.h"
#include "InstructionSets.h"
#include "PairBodies.h"
#include "RowKernels.h"
#include "Simulation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace md2d::detail {

namespace {

// Boxes at least this wide use the list: then at most about half of all pairs are listed.
constexpr double ListMinimumBox = NeighbourListMinimumBox;
// Beyond this no separation of particles inside the box can overflow when squared.
constexpr double ListMaximumBox = 1e150;
// Rounding slack for the list's distance bookkeeping (absolute, in length units).
double Slack(double L) { return 1e-9 + 1e-12 * L; }

// How many of particles 1..n lie outside [0, L] in either coordinate.
[[gnu::always_inline]] inline long CountOutsideBody(const double* __restrict px,
                                                    const double* __restrict py, int n, double L) {
    long outside = 0;
    for (int k = 1; k <= n; ++k)
        outside += (px[k] < 0.0) | (px[k] > L) | (py[k] < 0.0) | (py[k] > L);
    return outside;
}
MD2D_VECTOR_LOOP(Avx2, long, CountOutside,
                 (const double* __restrict px, const double* __restrict py, int n, double L),
                 (px, py, n, L))

// The list serves boxes wide enough for it to pay, not so wide that a separation could
// overflow, while every particle is inside the box.
bool UseList(const SimulationState& s, int n, double L) {
    return L >= ListMinimumBox && L <= ListMaximumBox &&
           CountOutside(s.PosX.data(), s.PosY.data(), n, L) == 0;
}

// ---- Neighbour list -------------------------------------------------------------------------

// The largest squared distance of particles 1..n from where they were, on the torus of side L,
// as the bits of a non-negative double (their order is the values' order; a NaN distance is
// left out, as it is no distance beyond any bound).
[[gnu::always_inline]] inline std::uint64_t
LargestMove2Body(const double* __restrict px, const double* __restrict py,
                 const double* __restrict x0, const double* __restrict y0, int n, double L) {
    const double half = L / 2.0;
    std::uint64_t largest = 0;
    for (int k = 1; k <= n; ++k) {
        const double dx = MinimumImageComponent(px[k] - x0[k], half, L);
        const double dy = MinimumImageComponent(py[k] - y0[k], half, L);
        const double d2 = dx * dx + dy * dy;
        const std::uint64_t bits = d2 == d2 ? BitsOf(d2) : 0;
        largest = bits > largest ? bits : largest;
    }
    return largest;
}
MD2D_VECTOR_LOOP(Avx2, std::uint64_t, LargestMove2,
                 (const double* __restrict px, const double* __restrict py,
                  const double* __restrict x0, const double* __restrict y0, int n, double L),
                 (px, py, x0, y0, n, L))

// The list holds every pair whose distance at the build was below CutoffDistance + ListSkin.
// While no particle has moved more than ListSkin / 2 on the torus since then, a pair left out
// is still at least CutoffDistance apart, so the plain passes would do nothing with it. The
// drifts' bound answers most steps; when it has grown past ListSkin / 2, the particles
// themselves are looked at, and the bound starts again from the largest distance found.
enum class ListCheck { Valid, WornOut, Stale };
ListCheck CheckList(const SimulationState& s, PairSearch& ps, int n, double L) {
    if (!ps.Valid || ps.ListCount != n || ps.ListBox != L)
        return ListCheck::Stale;
    const double allowed = ps.ListSkin / 2.0 - Slack(L);
    if (!(allowed > 0.0))
        return ListCheck::Stale;
    if (ps.Tracking && ps.MovedBound <= allowed)
        return ListCheck::Valid;
    const double moved2 = DoubleOf(
        LargestMove2(s.PosX.data(), s.PosY.data(), ps.BuiltX.data(), ps.BuiltY.data(), n, L));
    if (!(moved2 <= allowed * allowed))
        return ListCheck::WornOut;
    ps.MovedBound = std::sqrt(moved2) + Slack(L);
    return ListCheck::Valid;
}

// The skin for the list after one the moves wore out: the one of NeighbourListSkins that the
// worn list predicts to cost least per step (see PairSearch.h), its pairs scaled by the square
// of the reach, its life by the skin.
double NextSkin(const PairSearch& ps) {
    constexpr double walkCost = 2.2;  // ns per listed pair and step
    const double skin = ps.ListSkin;
    const double pairs = ps.First[ps.ListCount + 1];
    const double steps = std::max(ps.ListSteps, 1);
    double best = skin;
    double lowest = std::numeric_limits<double>::infinity();
    for (const double next : NeighbourListSkins) {
        const double reach = (CutoffDistance + next) / (CutoffDistance + skin);
        const double cost =
            walkCost * pairs * reach * reach + ps.ListBuildCost / (steps * next / skin);
        if (cost < lowest) {
            lowest = cost;
            best = next;
        }
    }
    return best;
}

// Lists every pair closer than the reach CutoffDistance + ListSkin: particles sorted into cells
// at least the reach wide, each pair of neighbouring cells visited once (a half shell: the cell
// itself and 4 of its 8 neighbours), each pair found marked in the row of its lower number; then
// the rows read in ascending order, which lists the pairs in ascending (i, j) order with no
// sorting.
void BuildList(const SimulationState& s, PairSearch& ps, int n, double L) {
    for (int k = 1; k <= n; ++k) {
        ps.BuiltX[k] = s.PosX[k];
        ps.BuiltY[k] = s.PosY[k];
    }

    const double reach = CutoffDistance + ps.ListSkin;
    // m x m cells, with room for rounding; fewer than 3 a side would make a cell its own
    // neighbour, so then one cell holds everything.
    int m = static_cast<int>(
        std::min<double>(PairSearchMaxCellsPerSide, std::floor(L / (reach * 1.001))));
    if (m < 3)
        m = 1;
    const double cell = L / m;
    const auto cellOf = [&](double x) { return std::clamp(static_cast<int>(x / cell), 0, m - 1); };
    const int cells = m * m;
    std::fill_n(ps.CellStart.begin(), cells + 1, 0);
    for (int k = 1; k <= n; ++k) {
        ps.CellOf[k] = cellOf(s.PosX[k]) * m + cellOf(s.PosY[k]);
        ++ps.CellStart[ps.CellOf[k] + 1];
    }
    for (int c = 0; c < cells; ++c)
        ps.CellStart[c + 1] += ps.CellStart[c];
    for (int k = 1; k <= n; ++k) {  // ascending numbers within each cell
        const int at = ps.CellStart[ps.CellOf[k]]++;
        ps.SortedX[at] = s.PosX[k];
        ps.SortedY[at] = s.PosY[k];
        ps.SortedId[at] = static_cast<std::int16_t>(k);
    }
    for (int c = cells; c > 0; --c)  // back to the first entry of each cell
        ps.CellStart[c] = ps.CellStart[c - 1];
    ps.CellStart[0] = 0;

    // The pairs found, each once, go to PairRow (lower number) and Partner (higher) for now:
    // they are read into the rows of bits before the list overwrites them in order.
    const double reach2 = reach * reach;
    int found = 0;
    double tested = 0.0;
    double ranges = 0.0;
    const auto near = [&](int a, int b0, int b1) {
        tested += b1 - b0;
        ++ranges;
        found = AppendNearPairs(ps.SortedX.data(), ps.SortedY.data(), ps.SortedId.data(), a, b0, b1,
                                L, reach2, ps.PairRow.data(), ps.Partner.data(), found);
    };
    for (int cx = 0; cx < m; ++cx) {
        for (int cy = 0; cy < m; ++cy) {
            const int c = cx * m + cy;
            if (ps.CellStart[c] == ps.CellStart[c + 1])
                continue;  // empty
            // The neighbours' entries as ranges, those next to each other in the sorting (a
            // cell and the one above it, unless the column wraps) as one.
            std::array<std::array<int, 2>, 4> ranges;
            int count = 0;
            if (m > 1) {
                const int right = cx + 1 == m ? 0 : cx + 1;
                const int up = cy + 1 == m ? 0 : cy + 1;
                const int down = cy == 0 ? m - 1 : cy - 1;
                for (const int d :
                     {cx * m + up, right * m + down, right * m + cy, right * m + up}) {
                    const int begin = ps.CellStart[d];
                    const int end = ps.CellStart[d + 1];
                    if (begin == end)
                        continue;
                    if (count > 0 && ranges[count - 1][1] == begin)
                        ranges[count - 1][1] = end;
                    else
                        ranges[count++] = {begin, end};
                }
            }
            // Each particle of the cell with the ones after it in the cell and the neighbours'.
            for (int a = ps.CellStart[c]; a < ps.CellStart[c + 1]; ++a) {
                int b0 = a + 1;
                int b1 = ps.CellStart[c + 1];
                for (int r = 0; r < count; ++r) {
                    if (ranges[r][0] == b1) {
                        b1 = ranges[r][1];
                        continue;
                    }
                    if (b0 < b1)
                        near(a, b0, b1);
                    b0 = ranges[r][0];
                    b1 = ranges[r][1];
                }
                if (b0 < b1)
                    near(a, b0, b1);
            }
        }
    }

    for (int k = 1; k <= n; ++k)
        ps.Near[k].fill(0);
    for (int k = 0; k < found; ++k) {
        const int j = ps.Partner[k];
        ps.Near[ps.PairRow[k]][j >> 6] |= std::uint64_t{1} << (j & 63);
    }

    int count = 0;
    for (int i = 1; i <= n; ++i) {
        ps.First[i] = count;
        for (int word = 0; word < PairSearch::NearWords; ++word) {
            for (std::uint64_t bits = ps.Near[i][word]; bits != 0; bits &= bits - 1) {
                ps.Partner[count] = static_cast<std::int16_t>(word * 64 + std::countr_zero(bits));
                ps.PairRow[count] = static_cast<std::int16_t>(i);
                ps.PairWords[count] = PairWord(i, ps.Partner[count]);
                ++count;
            }
        }
    }
    ps.First[n + 1] = count;
    ps.Valid = true;
    ps.ListCount = n;
    ps.ListBox = L;
    ps.MovedBound = 0.0;
    ps.ListSteps = 0;
    ps.ListBuildCost = 4000.0 + 2.6 * cells + 17.0 * ranges + 1.8 * tested + 3.0 * count;
    ++ps.Builds;
}

void PrepareList(const SimulationState& s, PairSearch& ps, int n, double L) {
    const ListCheck check = CheckList(s, ps, n, L);
    if (check == ListCheck::Valid)
        return;
    if (check == ListCheck::WornOut)
        ps.ListSkin = NextSkin(ps);
    BuildList(s, ps, n, L);
}

}  // namespace

// ---- Collisions ----------------------------------------------------------------------------

namespace {

// Choices between doubles made by selection, not by branches: a Choice is all ones where its
// condition holds. (A compiler makes branches of plain conditional expressions, and where a
// condition is as good as random the processor mispredicts half of them.)
#if defined(__SSE2__)
using Choice = __m128d;
[[gnu::always_inline]] inline Choice Above(double a, double b) {
    return _mm_cmpgt_sd(_mm_set_sd(a), _mm_set_sd(b));
}
[[gnu::always_inline]] inline Choice Below(double a, double b) {
    return _mm_cmplt_sd(_mm_set_sd(a), _mm_set_sd(b));
}
[[gnu::always_inline]] inline Choice Unequal(double a, double b) {
    return _mm_cmpneq_sd(_mm_set_sd(a), _mm_set_sd(b));
}
[[gnu::always_inline]] inline Choice Both(Choice a, Choice b) { return _mm_and_pd(a, b); }
[[gnu::always_inline]] inline double Pick(Choice c, double a, double b) {
    return _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(c, _mm_set_sd(a)), _mm_andnot_pd(c, _mm_set_sd(b))));
}
[[gnu::always_inline]] inline bool Holds(Choice c) { return (_mm_movemask_pd(c) & 1) != 0; }
#else
using Choice = std::uint64_t;
[[gnu::always_inline]] inline Choice Mask(bool holds) {
    return std::uint64_t{0} - static_cast<std::uint64_t>(holds);
}
[[gnu::always_inline]] inline Choice Above(double a, double b) { return Mask(a > b); }
[[gnu::always_inline]] inline Choice Below(double a, double b) { return Mask(a < b); }
[[gnu::always_inline]] inline Choice Unequal(double a, double b) { return Mask(a != b); }
[[gnu::always_inline]] inline Choice Both(Choice a, Choice b) { return a & b; }
[[gnu::always_inline]] inline double Pick(Choice c, double a, double b) {
    return DoubleOf((BitsOf(a) & c) | (BitsOf(b) & ~c));
}
[[gnu::always_inline]] inline bool Holds(Choice c) { return c != 0; }
#endif

// MinimumImageComponent by selection.
[[gnu::always_inline]] inline double MinimumImageByChoice(double d, double half, double L) {
    const double shifted = Pick(Above(d, 0.0), d - L, d + L);
    return Pick(Both(Above(std::fabs(d), half), Unequal(d, 0.0)), shifted, d);
}

}  // namespace

// The slope form of CollidePairInline's exchange of a pair at separation (dx, dy), i minus j,
// computed whether or not the pair approaches: the slope k of the line of centres, the
// velocity differences, the approach, the velocity change q along x and k q along y, and the
// velocities after it.
struct SlopeExchange {
    double k, EX, EY, approach, along, norm, q, sq, xi, yi, xj, yj;
};
[[gnu::always_inline]] inline SlopeExchange ExchangeOf(double dx, double dy, double vxi, double vyi,
                                                       double vxj, double vyj) {
    SlopeExchange x;
    const double DX = -dx;
    const double DY = -dy;
    x.k = DY / DX;
    x.EX = vxj - vxi;
    x.EY = vyj - vyi;
    x.approach = x.EX * DX + x.EY * DY;
    x.along = x.EX + x.k * x.EY;
    x.norm = x.k * x.k + 1.0;
    x.q = x.along / x.norm;
    x.sq = x.k * x.q;
    x.xi = vxi + x.q;
    x.yi = vyi + x.sq;
    x.xj = vxj - x.q;
    x.yj = vyj - x.sq;
    return x;
}

void CollideRow(SimulationState& s, int i, const std::int16_t* partners, int count, double L) {
    const double half = L / 2.0;
    const double pxi = s.PosX[i];
    const double pyi = s.PosY[i];
    // Particle i's velocity and the sums, kept here between the row's pairs (no partner is i).
    double vxi = s.VelX[i];
    double vyi = s.VelY[i];
    CycleSums& cycle = s.Physics.Cycle;
    TimeStepCheck& check = s.Physics.Check;
    double impulse = cycle.Impulse;
    double overlap = check.CycleOverlap;
    std::int32_t collisions = check.CycleCollisions;
    for (int e = 0; e < count; ++e) {
        const int j = partners[e];
        const double dx = MinimumImageByChoice(pxi - s.PosX[j], half, L);
        const double dy = MinimumImageByChoice(pyi - s.PosY[j], half, L);
        const double vxj = s.VelX[j];
        const double vyj = s.VelY[j];
        const auto [k, EX, EY, approach, along, norm, q, sq, xi, yi, xj, yj] =
            ExchangeOf(dx, dy, vxi, vyi, vxj, vyj);
        // A vertical line of centres, or a value that is not finite: Collide itself, which takes
        // the other form or raises the fault the plain pass raises (or, for a pair that does not
        // approach, finds it never needed the values).
        const double all = k + EX + EY + approach + along + norm + q + sq + xi + yi + xj + yj;
        if (dx == 0.0 || !std::isfinite(all)) [[unlikely]] {
            s.VelX[i] = vxi;
            s.VelY[i] = vyi;
            cycle.Impulse = impulse;
            check.CycleOverlap = overlap;
            check.CycleCollisions = collisions;
            Collide(s, i, j, dx, dy);
            vxi = s.VelX[i];
            vyi = s.VelY[i];
            impulse = cycle.Impulse;
            overlap = check.CycleOverlap;
            collisions = check.CycleCollisions;
            continue;
        }
        const Choice approaching = Below(approach, 0.0);
        vxi = Pick(approaching, xi, vxi);
        vyi = Pick(approaching, yi, vyi);
        s.VelX[j] = Pick(approaching, xj, vxj);
        s.VelY[j] = Pick(approaching, yj, vyj);
        const double virial = Pick(approaching, dx * q + dy * sq, 0.0);
        impulse += virial;
        const Choice counted = Above(virial, 0.0);
        collisions += static_cast<std::int32_t>(
            static_cast<int>(Holds(counted)) &
            static_cast<int>(collisions < std::numeric_limits<std::int32_t>::max()));
        overlap =
            Pick(counted, overlap + (HardCoreDistance - std::sqrt(dx * dx + dy * dy)), overlap);
    }
    s.VelX[i] = vxi;
    s.VelY[i] = vyi;
    cycle.Impulse = impulse;
    check.CycleOverlap = overlap;
    check.CycleCollisions = collisions;
}

namespace {

// ---- Whole rows ---------------------------------------------------------------------------

// Row i of the collision pass, given the pairs of the row inside the hard core (and any
// separation beyond the double range), in order. Positions do not change in this pass, so a
// row's distances can all be taken before any of its pairs collides.
void CollideHits(SimulationState& s, int i, const std::int16_t* hits, int count, bool overflow,
                 double L) {
    if (overflow) {
        // The exact test again, which overflows where the plain pass does.
        for (int e = 0; e < count; ++e)
            CollideIfClose(s, i, hits[e], L);
        return;
    }
    CollideRow(s, i, hits, count, L);
}

// Whether entries 1..n of x and y hold the same bits as those of x0 and y0: word by word in a
// loop that vectorises (a byte-wise memcmp is what some targets, WebAssembly among them, have).
[[gnu::always_inline]] inline bool SameBitsBody(const double* __restrict x,
                                                const double* __restrict y,
                                                const double* __restrict x0,
                                                const double* __restrict y0, int n) {
    std::uint64_t differ = 0;
    for (int k = 1; k <= n; ++k)
        differ |= (BitsOf(x[k]) ^ BitsOf(x0[k])) | (BitsOf(y[k]) ^ BitsOf(y0[k]));
    return differ == 0;
}
MD2D_VECTOR_LOOP(Avx2, bool, SameBits,
                 (const double* __restrict x, const double* __restrict y,
                  const double* __restrict x0, const double* __restrict y0, int n),
                 (x, y, x0, y0, n))

// Whether the pairs inside the hard core found by the last force pass still hold: the same
// count and box, and every position the same to the bit. 2 <= n <= capacity.
bool CoreHitsStillValid(const SimulationState& s, const PairSearch& ps, int n, double L) {
    return ps.CoreHitsValid && ps.CoreHitsCount == n && ps.CoreHitsBox == L &&
           SameBits(s.PosX.data(), s.PosY.data(), ps.CoreHitsX.data(), ps.CoreHitsY.data(), n);
}

#if defined(__x86_64__)
// From this many pairs inside the hard core, CollideCoreHits makes their collisions in waves.
constexpr int WavesFromHits = 64;

// All well inside the double range (NaN fails every comparison): CollideRow finds the sum of its
// values finite where each of them is, and a sum that this cannot vouch for goes in order.
[[gnu::always_inline]] inline bool Moderate(double v) { return std::fabs(v) < 1e300; }

// Lanes of `v` that Moderate would pass, as all ones.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d ModerateLanes(__m256d v) {
    const __m256d magnitude =
        _mm256_and_pd(v, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff)));
    return _mm256_cmp_pd(magnitude, _mm256_set1_pd(1e300), _CMP_LT_OQ);
}

// The collisions [e, end) of one wave (pairs i | j << 16 in WavePair), four at a time and the
// rest one by one, with CollideRow's arithmetic operation for operation: the velocities where
// they go on, each pair's impulse term and overlap 3 - r beside it. False where a value is not
// Moderate or a line of centres is vertical.
[[gnu::target("avx2")]] bool CollideWaveAvx2(const SimulationState& s, PairSearch& ps,
                                             double* __restrict vx, double* __restrict vy, int e,
                                             int end, double L) {
    const std::int32_t* pairs = ps.WavePair.data();
    const std::int32_t* places = ps.WavePlace.data();
    double* virials = ps.WaveVirial.data();
    double* overlaps = ps.WaveOverlap.data();
    const double* px = s.PosX.data();
    const double* py = s.PosY.data();
    const __m256d zero = _mm256_setzero_pd();
    const __m256d minusZero = _mm256_set1_pd(-0.0);
    const __m256d box = _mm256_set1_pd(L);
    const __m256d half = _mm256_set1_pd(L / 2.0);
    __m256d moderate = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    for (; e + 4 <= end; e += 4) {
        int i[4];
        int j[4];
        for (int l = 0; l < 4; ++l) {
            i[l] = pairs[e + l] & 0xffff;
            j[l] = pairs[e + l] >> 16;
        }
        const auto four = [&](const double* v, const int* at)
            __attribute__((target("avx2"), always_inline)) {
            return _mm256_setr_pd(v[at[0]], v[at[1]], v[at[2]], v[at[3]]);
        };
        const __m256d dx = MinimumImageAvx2(_mm256_sub_pd(four(px, i), four(px, j)), half, box);
        const __m256d dy = MinimumImageAvx2(_mm256_sub_pd(four(py, i), four(py, j)), half, box);
        const __m256d vxi = four(vx, i);
        const __m256d vyi = four(vy, i);
        const __m256d vxj = four(vx, j);
        const __m256d vyj = four(vy, j);
        const __m256d DX = _mm256_xor_pd(dx, minusZero);
        const __m256d DY = _mm256_xor_pd(dy, minusZero);
        const __m256d slope = _mm256_div_pd(DY, DX);
        const __m256d EX = _mm256_sub_pd(vxj, vxi);
        const __m256d EY = _mm256_sub_pd(vyj, vyi);
        const __m256d approach = _mm256_add_pd(_mm256_mul_pd(EX, DX), _mm256_mul_pd(EY, DY));
        const __m256d along = _mm256_add_pd(EX, _mm256_mul_pd(slope, EY));
        const __m256d norm = _mm256_add_pd(_mm256_mul_pd(slope, slope), _mm256_set1_pd(1.0));
        const __m256d q = _mm256_div_pd(along, norm);
        const __m256d sq = _mm256_mul_pd(slope, q);
        const __m256d xi = _mm256_add_pd(vxi, q);
        const __m256d yi = _mm256_add_pd(vyi, sq);
        const __m256d xj = _mm256_sub_pd(vxj, q);
        const __m256d yj = _mm256_sub_pd(vyj, sq);
        const __m256d m0 = _mm256_and_pd(_mm256_cmp_pd(DX, zero, _CMP_NEQ_UQ),
                                         _mm256_and_pd(ModerateLanes(slope), ModerateLanes(norm)));
        const __m256d m1 =
            _mm256_and_pd(_mm256_and_pd(ModerateLanes(EX), ModerateLanes(EY)),
                          _mm256_and_pd(ModerateLanes(approach), ModerateLanes(along)));
        const __m256d m2 = _mm256_and_pd(_mm256_and_pd(ModerateLanes(q), ModerateLanes(sq)),
                                         _mm256_and_pd(ModerateLanes(xi), ModerateLanes(yi)));
        const __m256d m3 = _mm256_and_pd(ModerateLanes(xj), ModerateLanes(yj));
        moderate =
            _mm256_and_pd(moderate, _mm256_and_pd(_mm256_and_pd(m0, m1), _mm256_and_pd(m2, m3)));
        const __m256d approaching = _mm256_cmp_pd(approach, zero, _CMP_LT_OQ);
        alignas(32) double out[6][4];
        _mm256_store_pd(out[0], _mm256_blendv_pd(vxi, xi, approaching));
        _mm256_store_pd(out[1], _mm256_blendv_pd(vyi, yi, approaching));
        _mm256_store_pd(out[2], _mm256_blendv_pd(vxj, xj, approaching));
        _mm256_store_pd(out[3], _mm256_blendv_pd(vyj, yj, approaching));
        _mm256_store_pd(out[4],
                        _mm256_blendv_pd(zero,
                                         _mm256_add_pd(_mm256_mul_pd(dx, q), _mm256_mul_pd(dy, sq)),
                                         approaching));
        _mm256_store_pd(out[5], _mm256_sub_pd(_mm256_set1_pd(HardCoreDistance),
                                              _mm256_sqrt_pd(_mm256_add_pd(
                                                  _mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)))));
        for (int l = 0; l < 4; ++l) {
            vx[i[l]] = out[0][l];
            vy[i[l]] = out[1][l];
            vx[j[l]] = out[2][l];
            vy[j[l]] = out[3][l];
            virials[places[e + l]] = out[4][l];
            overlaps[places[e + l]] = out[5][l];
        }
    }
    bool regular = _mm256_movemask_pd(moderate) == 0xf;
    const double halfL = L / 2.0;
    for (; e < end; ++e) {
        const int i = pairs[e] & 0xffff;
        const int j = pairs[e] >> 16;
        const double dx = MinimumImageByChoice(px[i] - px[j], halfL, L);
        const double dy = MinimumImageByChoice(py[i] - py[j], halfL, L);
        const double vxi = vx[i];
        const double vyi = vy[i];
        const double vxj = vx[j];
        const double vyj = vy[j];
        const auto [slope, EX, EY, approach, along, norm, q, sq, xi, yi, xj, yj] =
            ExchangeOf(dx, dy, vxi, vyi, vxj, vyj);
        regular = regular && dx != 0.0 && Moderate(slope) && Moderate(norm) && Moderate(EX) &&
                  Moderate(EY) && Moderate(approach) && Moderate(along) && Moderate(q) &&
                  Moderate(sq) && Moderate(xi) && Moderate(yi) && Moderate(xj) && Moderate(yj);
        const Choice approaching = Below(approach, 0.0);
        vx[i] = Pick(approaching, xi, vxi);
        vy[i] = Pick(approaching, yi, vyi);
        vx[j] = Pick(approaching, xj, vxj);
        vy[j] = Pick(approaching, yj, vyj);
        virials[places[e]] = Pick(approaching, dx * q + dy * sq, 0.0);
        overlaps[places[e]] = HardCoreDistance - std::sqrt(dx * dx + dy * dy);
    }
    return regular;
}

// The collisions of the pairs CollideCoreHits makes, to the same bits, but not one after
// another. A collision reads and writes only its own two particles' velocities, so it can be
// made once the collisions before it that share a particle are: its wave is one more than the
// latest wave among those. The collisions of one wave share no particle and do not wait for
// each other (four go at once), and wave after wave each finds the velocities it would have
// found in order. The sums (impulse, collisions, overlap) are then taken in the pairs' order.
// False, with nothing changed, where a pair needs CollideRow's other way (a vertical line of
// centres, or a value that is not finite) or might.
bool CollideCoreHitsInWaves(SimulationState& s, PairSearch& ps, int n, double L) {
    const int total = ps.CoreHitTotal;
    const std::int16_t* rows = ps.CoreHitRow.data();
    const std::int16_t* partners = ps.CoreHits.data();
    if (ps.WaveOf.size() < static_cast<std::size_t>(total)) {
        for (auto* v : {&ps.WaveOf, &ps.WavePair, &ps.WavePlace})
            v->resize(total);
        ps.WaveVirial.resize(total);
        ps.WaveOverlap.resize(total);
        ps.WaveEnd.resize(total + 2);
    }
    std::array<std::int32_t, PairSearchCapacity + 1> latest{};
    // How many pairs each wave has (each new wave is one past the latest so far, and starts
    // its count from zero).
    std::int32_t* end = ps.WaveEnd.data();
    int waves = 0;
    for (int k = 0; k < total;) {
        // Row i's pairs follow each other: i's latest wave is carried along the row.
        const int i = rows[k];
        int wave = latest[i];
        for (; k < total && rows[k] == i; ++k) {
            const int j = partners[k];
            wave = std::max(wave, latest[j]) + 1;
            latest[j] = wave;
            ps.WaveOf[k] = wave;
            if (wave > waves) {
                waves = wave;
                end[wave] = 0;
            }
            ++end[wave];
        }
        latest[i] = wave;
    }
    // The pairs in order of wave, and where each pair went.
    for (int w = 1, at = 0; w <= waves; ++w) {
        const int count = end[w];
        end[w] = at;  // where wave w starts, until its pairs are placed
        at += count;
    }
    for (int k = 0; k < total; ++k) {
        const int e = end[ps.WaveOf[k]]++;
        ps.WavePair[e] = rows[k] | partners[k] << 16;
        ps.WavePlace[e] = k;
    }

    std::copy_n(s.VelX.begin(), n + 1, ps.WaveVelX.begin());
    std::copy_n(s.VelY.begin(), n + 1, ps.WaveVelY.begin());
    bool regular = true;
    for (int w = 1, e = 0; w <= waves; e = end[w++])
        regular &= CollideWaveAvx2(s, ps, s.VelX.data(), s.VelY.data(), e, end[w], L);
    if (!regular) {
        std::copy_n(ps.WaveVelX.begin(), n + 1, s.VelX.begin());
        std::copy_n(ps.WaveVelY.begin(), n + 1, s.VelY.begin());
        return false;
    }
    CycleSums& cycle = s.Physics.Cycle;
    TimeStepCheck& check = s.Physics.Check;
    double impulse = cycle.Impulse;
    double overlap = check.CycleOverlap;
    std::int32_t collisions = check.CycleCollisions;
    for (int k = 0; k < total; ++k) {
        const double virial = ps.WaveVirial[k];
        impulse += virial;
        const Choice counted = Above(virial, 0.0);
        collisions += static_cast<std::int32_t>(
            static_cast<int>(Holds(counted)) &
            static_cast<int>(collisions < std::numeric_limits<std::int32_t>::max()));
        // Adding -0.0 leaves every value as it is, so the choice need not wait for the sum.
        overlap += Pick(counted, ps.WaveOverlap[k], -0.0);
    }
    cycle.Impulse = impulse;
    check.CycleOverlap = overlap;
    check.CycleCollisions = collisions;
    ++ps.WavePasses;
    return true;
}
#endif

void CollideCoreHits(SimulationState& s, PairSearch& ps, int n, double L) {
#if defined(__x86_64__)
    // Waves repay their bookkeeping where there are many collisions to a particle.
    if (ps.CoreHitTotal >= WavesFromHits && ActiveInstructionSet() >= InstructionSet::Avx2 &&
        CollideCoreHitsInWaves(s, ps, n, L))
        return;
#else
    static_cast<void>(n);
#endif
    // Row by row: the pairs are listed in ascending order.
    for (int k = 0; k < ps.CoreHitTotal;) {
        const int i = ps.CoreHitRow[k];
        int end = k + 1;
        while (end < ps.CoreHitTotal && ps.CoreHitRow[end] == i)
            ++end;
        CollideRow(s, i, &ps.CoreHits[k], end - k, L);
        k = end;
    }
}

void CollisionPassRows(SimulationState& s, PairSearch& ps, int n, double L) {
    for (int i = 1; i < n; ++i) {
        bool overflow = false;
        const int count = ListCoreHits(s.PosX.data(), s.PosY.data(), i, n, L, ps.Candidates.data(),
                                       ps.RowA.data(), overflow);
        CollideHits(s, i, ps.Candidates.data(), count, overflow, L);
    }
}

// accX[j] -= fx[j], accY[j] -= fy[j] for j = i+1..n: each entry on its own, so at once.
[[gnu::always_inline]] inline void SubtractRowBody(const double* __restrict fx,
                                                   const double* __restrict fy, int i, int n,
                                                   double* __restrict accX,
                                                   double* __restrict accY) {
    for (int j = i + 1; j <= n; ++j) {
        accX[j] -= fx[j];
        accY[j] -= fy[j];
    }
}
MD2D_VECTOR_LOOP(Avx512, void, SubtractRow,
                 (const double* __restrict fx, const double* __restrict fy, int i, int n,
                  double* __restrict accX, double* __restrict accY),
                 (fx, fy, i, n, accX, accY))

// Stores row i's force terms (entries i+1..n of fx, fy and d2) once `sums` has them, summed in
// the order of the plain pass, and lists the row's pairs inside the hard core from `hits` on
// (`found` is scratch for n - i entries and 8 more); false (storing nothing) when the row needs
// the checked path.
bool StoreRowForces(SimulationState& s, int i, int n, const double* fx, const double* fy,
                    const double* d2, const RowSums& sums, std::int16_t* hits, int& hitCount,
                    double& virial, std::int32_t* found) {
    if (std::isnan(sums.potential))
        return false;
    SubtractRow(fx, fy, i, n, s.AccX.data(), s.AccY.data());
    s.AccX[i] = sums.ax;
    s.AccY[i] = sums.ay;
    s.PotentialEnergy = sums.potential;
    virial = sums.virial;
    hitCount = ListInHardCore(&d2[i + 1], n - i, found);
    for (int k = 0; k < hitCount; ++k)
        hits[k] = static_cast<std::int16_t>(i + 1 + found[k]);
    return true;
}

// Closes the list of pairs inside the hard core that a force pass without faults made
// (`listed` pairs in all), for the collision pass at the same positions.
void KeepCoreHits(const SimulationState& s, PairSearch& ps, int n, double L, int listed) {
    ps.CoreHitTotal = listed;
    std::copy_n(&s.PosX[1], n, &ps.CoreHitsX[1]);
    std::copy_n(&s.PosY[1], n, &ps.CoreHitsY[1]);
    ps.CoreHitsCount = n;
    ps.CoreHitsBox = L;
    ps.CoreHitsValid = true;
}

// The force pass from row 1 with the row kernels; returns the first row that needs the
// checked path, or n when none does. A pass that needs none leaves the pairs inside the hard
// core listed for the next collision pass.
// Row i's terms, and with AVX2 row i + 1's, computed while row i's are summed and taken from
// the partners' force entries; the pairs inside the hard core listed as the terms are found.
int ForceRowsBeside(SimulationState& s, PairSearch& ps, int n, double L, double& virial) {
    struct Terms {
        double *fx, *fy, *u, *w;
        std::int32_t* hits;
        int hitCount = 0;
        bool risky = false;
    };
    Terms now{ps.RowA.data(), ps.RowB.data(), ps.RowC.data(), ps.RowE.data(),
              ps.PackedWords.data()};
    Terms next{ps.NextA.data(), ps.NextB.data(), ps.NextC.data(), ps.NextE.data(),
               ps.NextWords.data()};
    const double* px = s.PosX.data();
    const double* py = s.PosY.data();
    double* accX = s.AccX.data();
    double* accY = s.AccY.data();
    RowSums none{};
    if (!RowTermsBesidePrevious(px, py, 1, n, L, now.fx, now.fy, now.u, now.w, now.hits,
                                now.hitCount, now.risky, nullptr, nullptr, nullptr, nullptr, n + 1,
                                none, accX, accY))
        return 0;
    int listed = 0;
    for (int i = 1; i < n; ++i) {
        if (now.risky)
            return i;
        RowSums sums{accX[i], accY[i], s.PotentialEnergy, virial};
        if (i + 1 < n) {
            RowTermsBesidePrevious(px, py, i + 1, n, L, next.fx, next.fy, next.u, next.w, next.hits,
                                   next.hitCount, next.risky, now.fx, now.fy, now.u, now.w, i + 1,
                                   sums, accX, accY);
        } else {
            SumRow(now.fx, now.fy, now.u, now.w, i + 1, n, sums);
            SubtractRow(now.fx, now.fy, i, n, accX, accY);
        }
        accX[i] = sums.ax;
        accY[i] = sums.ay;
        s.PotentialEnergy = sums.potential;
        virial = sums.virial;
        for (int h = 0; h < now.hitCount; ++h, ++listed) {
            ps.CoreHitRow[listed] = static_cast<std::int16_t>(i);
            ps.CoreHits[listed] = static_cast<std::int16_t>(now.hits[h]);
        }
        std::swap(now, next);
    }
    KeepCoreHits(s, ps, n, L, listed);
    return n;
}

int ForceRowsUnchecked(SimulationState& s, PairSearch& ps, int n, double L, double& virial) {
    if (const int done = ForceRowsBeside(s, ps, n, L, virial); done > 0)
        return done;
    int listed = 0;
    for (int i = 1; i < n; ++i) {
        RowForces(s.PosX.data(), s.PosY.data(), i, n, L, ps.RowA.data(), ps.RowB.data(),
                  ps.RowC.data(), ps.RowE.data(), ps.RowD.data());
        RowSums sums{s.AccX[i], s.AccY[i], s.PotentialEnergy, virial};
        SumRow(ps.RowA.data(), ps.RowB.data(), ps.RowC.data(), ps.RowE.data(), i + 1, n, sums);
        int count = 0;
        if (!StoreRowForces(s, i, n, ps.RowA.data(), ps.RowB.data(), ps.RowD.data(), sums,
                            &ps.CoreHits[listed], count, virial,
                            ps.PackedHits.data()))  // free while the rows go
            return i;
        std::fill_n(&ps.CoreHitRow[listed], count, static_cast<std::int16_t>(i));
        listed += count;
    }
    KeepCoreHits(s, ps, n, L, listed);
    return n;
}

void ForcePassRows(SimulationState& s, PairSearch& ps, int n, double L, double& virial) {
    // Every term is bounded while no pair is closer than SmallestUncheckedDistance, so sums
    // that start from zero cannot leave the double range. From the first row that needs it,
    // the rest of the pass takes the checked pair bodies.
    ps.CoreHitsValid = false;
    const int first = s.PotentialEnergy == 0.0 ? ForceRowsUnchecked(s, ps, n, L, virial) : 1;
    for (int i = first; i < n; ++i)
        for (int j = i + 1; j <= n; ++j)
            AddPairForce(s.PosX, s.PosY, i, j, L, s.PotentialEnergy, s.AccX, s.AccY, virial);
}

// ---- Listed pairs in batches ----------------------------------------------------------------

// The running sums of the listed force pass: the pass's potential and virial, and the force
// on particle `row` (0: none yet), summed in ax, ay until its row of pairs ends.
struct ListSums {
    double potential;
    double virial;
    int row;
    double ax;
    double ay;
};

void CloseRow(const ListSums& sums, double* accX, double* accY) {
    if (sums.row != 0) {
        accX[sums.row] = sums.ax;
        accY[sums.row] = sums.ay;
    }
}

// Adds the force terms of `count` packed pairs in order, pair k being the pair words[k]
// (PairWord). Packed pairs beyond the cut-off carry -0.0 terms, which change no sum and no force
// entry.
void AddPackedTerms(const double* __restrict fx, const double* __restrict fy,
                    const double* __restrict u, const double* __restrict w,
                    const std::int32_t* __restrict words, int count, double* __restrict accX,
                    double* __restrict accY, ListSums& sums) {
    ListSums local = sums;
    for (int k = 0; k < count; ++k) {
        const std::uint32_t i = PairWordRow(words[k]);
        const std::uint32_t j = PairWordPartner(words[k]);  // j > i: i's own entry is untouched
        if (static_cast<int>(i) != local.row) {
            CloseRow(local, accX, accY);
            local.row = static_cast<int>(i);
            local.ax = accX[i];  // with the terms of the rows before it
            local.ay = accY[i];
        }
        local.ax += fx[k];
        local.ay += fy[k];
        accX[j] -= fx[k];
        accY[j] -= fy[k];
        local.potential += u[k];
        local.virial += w[k];
    }
    sums = local;
}

// The force pass over the listed pairs, read as one run in ascending (i, j) order, in batches:
//  1. the separations of a batch gathered;
//  2. their minimum images taken at once, and the pairs that can be in reach (d2 < 100) packed
//     (PackInReach); a pair left out is at least CutoffDistance apart, so the plain pass adds
//     nothing for it;
//  3. the force terms of the packed pairs computed at once (BatchForces);
//  4. unless one of them needs the checked path, the terms added in order, as the plain pass
//     adds them, and the pairs inside the hard core (found by the packing) listed for the next
//     collision pass.
// Returns the first listed pair from which the checked path must go on (nothing of its batch
// stored), or the list's length when none must; a pass that needs none leaves the hard-core
// list complete.
int ForceListUnchecked(SimulationState& s, PairSearch& ps, int n, double L, double& virial,
                       bool interleaved) {
    constexpr int batch = 256;  // pairs; the scratch holds PairSearchCapacity
    static_assert(batch <= PairSearchCapacity);
    double* x = ps.RowA.data();
    double* y = ps.RowB.data();
    double* d2 = ps.RowD.data();
    double* u = ps.RowC.data();
    double* w = ps.RowE.data();
    double* px = ps.PackedX.data();
    double* py = ps.PackedY.data();
    double* pd2 = ps.PackedD2.data();
    std::int32_t* words = ps.PackedWords.data();
    const int total = ps.First[n];
    ListSums sums{s.PotentialEnergy, virial, 0, 0.0, 0.0};
    const auto store = [&] {
        CloseRow(sums, s.AccX.data(), s.AccY.data());
        s.PotentialEnergy = sums.potential;
        virial = sums.virial;
    };
    const double* xy = nullptr;
    if (InterleavingPays(total, n)) {
        if (!interleaved)
            InterleavePositions(s.PosX.data(), s.PosY.data(), n, ps.PositionsXY.data());
        xy = ps.PositionsXY.data();
    }
    int listed = 0;
    for (int first = 0; first < total; first += batch) {
        const int count = std::min(batch, total - first);
        const std::int16_t* rows = &ps.PairRow[first];
        const std::int16_t* partners = &ps.Partner[first];
        int hitCount = 0;
        bool risky = false;
        const int packed = GatherForcesInReach(
            s.PosX.data(), s.PosY.data(), xy, rows, partners, &ps.PairWords[first], count, L, x, y,
            d2, pd2, px, py, u, w, words, ps.PackedHits.data(), hitCount, risky);
        if (risky) {
            store();
            return first;
        }
        AddPackedTerms(px, py, u, w, words, packed, s.AccX.data(), s.AccY.data(), sums);
        for (int h = 0; h < hitCount; ++h, ++listed) {
            ps.CoreHitRow[listed] = rows[ps.PackedHits[h]];
            ps.CoreHits[listed] = partners[ps.PackedHits[h]];
        }
    }
    store();
    KeepCoreHits(s, ps, n, L, listed);
    return total;
}

void ForcePassList(SimulationState& s, PairSearch& ps, int n, double L, double& virial,
                   bool interleaved) {
    PrepareList(s, ps, n, L);
    ++ps.ListSteps;
    // As with the rows: every term is bounded while no pair is closer than
    // SmallestUncheckedDistance, so sums that start from zero cannot leave the double range;
    // from the first batch with a pair that could fault, the checked pair bodies.
    ps.CoreHitsValid = false;
    const int total = ps.First[n];
    const int first =
        s.PotentialEnergy == 0.0 ? ForceListUnchecked(s, ps, n, L, virial, interleaved) : 0;
    for (int e = first; e < total; ++e)
        AddPairForce(s.PosX, s.PosY, ps.PairRow[e], ps.Partner[e], L, s.PotentialEnergy, s.AccX,
                     s.AccY, virial);
}

}  // namespace

// Both passes take 0 <= n <= capacity (ParticlesInUse); with fewer than two particles there
// are no pairs, and no list, row or cache is touched.
void CollisionPassFast(SimulationState& s, PairSearch& ps, int n) {
    ps.Tracking = false;
    if (n < 2)
        return;
    const double L = s.BoxLength;
    if (CoreHitsStillValid(s, ps, n, L)) {
        // Nothing has moved a particle since that force pass: the drifts' bound goes on.
        ps.Tracking = true;
        // The last force pass, list or rows, found every pair inside the hard core here.
        CollideCoreHits(s, ps, n, L);
    } else if (UseList(s, n, L)) {
        PrepareList(s, ps, n, L);
        for (int i = 1; i < n; ++i)
            for (int e = ps.First[i]; e < ps.First[i + 1]; ++e)
                CollideIfClose(s, i, ps.Partner[e], L);
    } else {
        CollisionPassRows(s, ps, n, L);
    }
}

void ForcePassFast(SimulationState& s, PairSearch& ps, int n, double& virial) {
    const double L = s.BoxLength;
    for (int k = 1; k <= n; ++k) {
        s.AccX[k] = 0.0;
        s.AccY[k] = 0.0;
    }
    // The drift just before told whether every particle is inside the box, and whether it left
    // the positions interleaved.
    const bool inside = ps.DriftedInside;
    const bool interleaved = ps.PositionsInterleaved;
    ps.DriftedInside = false;
    ps.PositionsInterleaved = false;
    if (n < 2)
        return;
    if (inside ? L >= ListMinimumBox && L <= ListMaximumBox : UseList(s, n, L))
        ForcePassList(s, ps, n, L, virial, interleaved);
    else
        ForcePassRows(s, ps, n, L, virial);
}

}  // namespace md2d::detail
