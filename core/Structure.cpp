#include "Structure.h"

#include "InstructionSets.h"
#include "Model.h"
#include "References.h"
#include "SimulationState.h"
#include "md2d_libm.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace md2d {

namespace {

constexpr double Pi = std::numbers::pi;

// Time of one cycle.
double CycleTime(const SimulationState& s) { return StepsPerCycle * s.TimeStep; }

bool AllFinite(const ParticleArray& a, int n) {
    // x * 0 is 0 for every finite x and NaN otherwise; no early exit, so that it vectorises.
    double probe = 0.0;
    for (int i = 1; i <= n; ++i)
        probe += a[i] * 0.0;
    return probe == 0.0;
}

// ---- Boltzmann's H ---------------------------------------------------------------------------

void KeepH(StructureState& st, std::int32_t cycle, double h) {
    if (st.HKept < HTheoremFullCycles) {
        st.HCycle[st.HKept] = cycle;
        st.HValue[st.HKept] = h;
        ++st.HKept;
        return;
    }
    // The second part: every HStride-th cycle after the first part, thinned to every second
    // entry whenever it is full.
    const std::int64_t after = static_cast<std::int64_t>(cycle) - HTheoremFullCycles;
    if (after <= 0 || after % st.HStride != 0)
        return;
    if (st.HKept == HTheoremCapacity) {
        int kept = HTheoremFullCycles;
        for (int k = HTheoremFullCycles; k < HTheoremCapacity; ++k) {
            const std::int64_t since = static_cast<std::int64_t>(st.HCycle[k]) - HTheoremFullCycles;
            if (since % (2 * static_cast<std::int64_t>(st.HStride)) == 0) {
                st.HCycle[kept] = st.HCycle[k];
                st.HValue[kept] = st.HValue[k];
                ++kept;
            }
        }
        st.HKept = kept;
        if (st.HStride <= std::numeric_limits<std::int32_t>::max() / 2)
            st.HStride *= 2;
        if (after % st.HStride != 0)
            return;
    }
    st.HCycle[st.HKept] = cycle;
    st.HValue[st.HKept] = h;
    ++st.HKept;
}

// ---- Velocity distributions ------------------------------------------------------------------

// Adds one cycle's histogram of `values` (n of them, bins of `width` from `low`) as densities.
template <std::size_t Bins>
void AddDensities(std::array<BinAverage, Bins>& series, const double* values, int n, double low,
                  double width) {
    std::array<int, Bins> counts{};
    const double perWidth = 1.0 / width;
    for (int i = 0; i < n; ++i) {
        const double position = (values[i] - low) * perWidth;
        if (position >= 0.0 && position < static_cast<double>(Bins))
            ++counts[static_cast<int>(position)];
    }
    const double scale = 1.0 / (static_cast<double>(n) * width);
    for (std::size_t b = 0; b < Bins; ++b)
        series[b].Add(counts[b] * scale);
}

void MeasureVelocities(SimulationState& s, int n) {
    StructureState& st = s.Structure;
    std::array<double, ParticleCapacity> speeds;
    std::array<double, ParticleCapacity> vx;
    double sumSquares = 0.0;
    for (int i = 1; i <= n; ++i) {
        vx[i - 1] = s.VelX[i];
        sumSquares += s.VelX[i] * s.VelX[i] + s.VelY[i] * s.VelY[i];
        speeds[i - 1] = std::sqrt(s.VelX[i] * s.VelX[i] + s.VelY[i] * s.VelY[i]);
    }
    const double T = sumSquares / (2.0 * n);
    if (!(T > 0.0) || !std::isfinite(T))
        return;
    if (st.SpeedBinWidth == 0.0) {
        const double range = DistributionRangeInSigmas * std::sqrt(T);
        st.SpeedBinWidth = range / SpeedBinCount;
        st.VelocityBinWidth = 2.0 * range / VelocityBinCount;
    }
    st.VelocityTemperature.Add(T);
    AddDensities(st.Speed, speeds.data(), n, 0.0, st.SpeedBinWidth);
    AddDensities(st.Velocity, vx.data(), n, -0.5 * VelocityBinCount * st.VelocityBinWidth,
                 st.VelocityBinWidth);
}

// ---- g(r) ----------------------------------------------------------------------------------

// Squared distances from (x, y) to points k = 0..count-1 of (px, py) shifted by (sx, sy); a
// loop that vectorises in CountPairs' AVX2 version.
[[gnu::always_inline]] inline void SquaredDistances(double x, double y, const double* __restrict px,
                                                    const double* __restrict py, int count,
                                                    double sx, double sy, double* __restrict r2) {
    for (int k = 0; k < count; ++k) {
        const double dx = x - (px[k] + sx);
        const double dy = y - (py[k] + sy);
        r2[k] = dx * dx + dy * dy;
    }
}

// Pair counts per bin of 1/20 up to `bins` / 20, over every pair at its minimum-image
// distance, from positions already inside [0, L). Cells at least as wide as the range, the
// particles sorted by cell, so that each pair is looked for once, in the particle's own cell
// or one of four forward neighbours, whose image across a wall is known per cell.
[[gnu::always_inline]] inline void CountPairsBody(const ParticleArray& x, const ParticleArray& y,
                                                  int n, double L, int bins,
                                                  std::array<int, RdfBinCapacity + 1>& counts) {
    const double range = static_cast<double>(bins) / RdfBinsPerUnit;
    const double range2 = range * range;
    std::array<double, ParticleCapacity> r2;
    std::array<int, ParticleCapacity> within;
    // The distances within the range, found without a branch (most are beyond it in a sparse
    // box, a random third in a dense one: either way a branch would guess wrong often), then
    // binned: floor(20 r).
    const auto add = [&](int count) {
        int hits = 0;
        for (int k = 0; k < count; ++k) {
            within[hits] = k;
            hits += r2[k] < range2 ? 1 : 0;
        }
        for (int h = 0; h < hits; ++h) {
            const int b = static_cast<int>(std::sqrt(r2[within[h]]) * RdfBinsPerUnit);
            ++counts[std::min(b, bins)];
        }
    };

    // Cells per side: as many as fit at least `range` wide (so that a pair within the range is
    // in the same or a neighbouring cell), at most MostCells.
    // About one particle a cell: emptier cells cost more in looking than they save in pairs.
    constexpr int MostCells = 64;
    const int fit = static_cast<int>(std::min(L / range, static_cast<double>(MostCells)));
    const int m = std::min(fit, std::max(static_cast<int>(std::sqrt(n)), 3));
    if (m < 3) {
        // A box too small for three cells a side: every pair, with the nearer image.
        const double half = 0.5 * L;
        for (int i = 1; i < n; ++i) {
            int count = 0;
            for (int j = i + 1; j <= n; ++j) {
                double dx = x[i] - x[j];
                double dy = y[i] - y[j];
                dx += dx < -half ? L : (dx > half ? -L : 0.0);
                dy += dy < -half ? L : (dy > half ? -L : 0.0);
                r2[count++] = dx * dx + dy * dy;
            }
            add(count);
        }
        return;
    }

    // Counting sort by cell into (sortedX, sortedY), cell c holding first[c] .. first[c+1]-1.
    std::array<int, MostCells * MostCells + 1> first;
    std::fill_n(first.begin(), m * m + 1, 0);
    std::array<int, ParticleCapacity + 1> cellOf;
    const auto cell = [&](double v) { return std::min(static_cast<int>(v / L * m), m - 1); };
    for (int i = 1; i <= n; ++i) {
        cellOf[i] = cell(x[i]) + m * cell(y[i]);
        ++first[cellOf[i] + 1];
    }
    for (int c = 0; c < m * m; ++c)
        first[c + 1] += first[c];
    std::array<int, MostCells * MostCells> fill;
    std::copy_n(first.begin(), m * m, fill.begin());
    std::array<double, ParticleCapacity> sortedX;
    std::array<double, ParticleCapacity> sortedY;
    for (int i = 1; i <= n; ++i) {
        const int k = fill[cellOf[i]]++;
        sortedX[k] = x[i];
        sortedY[k] = y[i];
    }

    // Each cell's particles meet the rest of their own cell and all of the cell's four forward
    // neighbours (right, and the three above), gathered into one row first; a neighbour across
    // a wall is seen one box length beyond it. So each pair is met once.
    constexpr int Forward[4][2] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    std::array<double, ParticleCapacity> rowX;
    std::array<double, ParticleCapacity> rowY;
    for (int c = 0; c < m * m; ++c) {
        const int own = first[c + 1] - first[c];
        if (own == 0)
            continue;
        const int cx = c % m;
        const int cy = c / m;
        int length = own;
        std::copy_n(&sortedX[first[c]], own, rowX.begin());
        std::copy_n(&sortedY[first[c]], own, rowY.begin());
        for (const auto& f : Forward) {
            int nx = cx + f[0];
            int ny = cy + f[1];
            double sx = 0.0;
            double sy = 0.0;
            if (nx < 0) {
                nx += m;
                sx = -L;
            } else if (nx >= m) {
                nx -= m;
                sx = L;
            }
            if (ny >= m) {
                ny -= m;
                sy = L;
            }
            const int nc = nx + m * ny;
            for (int j = first[nc]; j < first[nc + 1]; ++j) {
                rowX[length] = sortedX[j] + sx;
                rowY[length] = sortedY[j] + sy;
                ++length;
            }
        }
        for (int k = 0; k < own; ++k) {
            const int count = length - (k + 1);
            SquaredDistances(rowX[k], rowY[k], &rowX[k + 1], &rowY[k + 1], count, 0.0, 0.0,
                             r2.data());
            add(count);
        }
    }
}
MD2D_VECTOR_LOOP(Avx2, void, CountPairs,
                 (const ParticleArray& x, const ParticleArray& y, int n, double L, int bins,
                  std::array<int, RdfBinCapacity + 1>& counts),
                 (x, y, n, L, bins, counts))

// Bins of [3, 3.2), for the contact value.
constexpr int ContactFirstBin = static_cast<int>(HardCoreDistance) * RdfBinsPerUnit;
constexpr int CutoffBin = static_cast<int>(CutoffDistance) * RdfBinsPerUnit;

// g(3+) as the least-squares line through the first ContactFitBins bins outside the core,
// taken at r = 3: with the bins' middles at 3.1 + x_k, x_k = -0.075, -0.025, 0.025, 0.075,
// g(3) = mean - 0.1 * slope, slope = sum x_k g_k / sum x_k^2.
template <typename Value> double ContactOf(Value g) {
    double mean = 0.0;
    double moment = 0.0;
    double squares = 0.0;
    const double middle = HardCoreDistance + 0.5 * ContactFitBins / RdfBinsPerUnit;
    for (int k = 0; k < ContactFitBins; ++k) {
        const int b = ContactFirstBin + k;
        const double x = (b + 0.5) / RdfBinsPerUnit - middle;
        mean += g(b);
        moment += x * g(b);
        squares += x * x;
    }
    mean /= ContactFitBins;
    return mean - (middle - HardCoreDistance) * moment / squares;
}

template <typename Value> double LJIntegralOf(Value g) {
    double sum = 0.0;
    for (int b = ContactFirstBin; b < CutoffBin; ++b)
        sum += g(b) * LJVirialIntegral(static_cast<double>(b) / RdfBinsPerUnit,
                                       static_cast<double>(b + 1) / RdfBinsPerUnit);
    return sum;
}

// The ideal-gas count of pairs in bin b: N (N - 1) / 2 pairs spread evenly over the box.
double IdealPairs(int n, double L, int b) {
    const double r0 = static_cast<double>(b) / RdfBinsPerUnit;
    const double r1 = static_cast<double>(b + 1) / RdfBinsPerUnit;
    return 0.5 * n * (n - 1.0) * Pi * (r1 * r1 - r0 * r0) / (L * L);
}

void MeasureRdf(SimulationState& s, int n) {
    StructureState& st = s.Structure;
    const double L = s.BoxLength;
    if (n < 2 || !(L > 0.0) || !std::isfinite(L) || !AllFinite(s.PosX, n) || !AllFinite(s.PosY, n))
        return;
    if (st.RdfBins == 0) {
        const double range = std::min(0.5 * L, RdfRangeLimit);
        st.RdfBins = std::clamp(static_cast<int>(range * RdfBinsPerUnit), 0, RdfBinCapacity);
        if (st.RdfBins == 0)
            return;
    }
    // Positions inside [0, L): the box's own only leave it when a step moved them further
    // than one box length.
    ParticleArray x;
    ParticleArray y;
    const auto inside = [L](double v) {
        if (v >= 0.0 && v < L)
            return v;
        v -= L * std::floor(v / L);
        return v < L ? v : 0.0;  // a tiny negative value rounds up to L
    };
    for (int i = 1; i <= n; ++i) {
        x[i] = inside(s.PosX[i]);
        y[i] = inside(s.PosY[i]);
    }
    std::array<int, RdfBinCapacity + 1> counts{};  // the last: beyond the range
    CountPairs(x, y, n, L, st.RdfBins, counts);
    std::array<double, RdfBinCapacity> g{};
    for (int b = 0; b < st.RdfBins; ++b) {
        g[b] = counts[b] / IdealPairs(n, L, b);
        st.Rdf[b].Add(g[b]);
    }
    const auto value = [&](int b) { return g[b]; };
    if (st.RdfBins >= ContactFirstBin + ContactFitBins)
        st.Contact.Add(ContactOf(value));
    if (st.RdfBins >= CutoffBin)
        st.LJIntegral.Add(LJIntegralOf(value));
}

// ---- Mean-square displacement --------------------------------------------------------------

int SnapshotSlot(int level, std::int64_t k) {
    return level * MsdDepth + static_cast<int>(k % MsdDepth);
}

// Mean over the particles of |r(now) - r(snapshot)|^2.
double MeanSquare(const ParticleArray& x, const ParticleArray& y, const ParticleArray& sx,
                  const ParticleArray& sy, int n) {
    // Four running sums, so that each addition need not wait for the one before.
    std::array<double, 4> sums{};
    int i = 1;
    for (; i + 3 <= n; i += 4)
        for (int lane = 0; lane < 4; ++lane) {
            const double dx = x[i + lane] - sx[i + lane];
            const double dy = y[i + lane] - sy[i + lane];
            sums[lane] += dx * dx + dy * dy;
        }
    for (; i <= n; ++i) {
        const double dx = x[i] - sx[i];
        const double dy = y[i] - sy[i];
        sums[0] += dx * dx + dy * dy;
    }
    return ((sums[0] + sums[1]) + (sums[2] + sums[3])) / n;
}

// Lag index of (level, m): level 0 has m = 1..4, each level above m = 3 and 4.
int LagIndex(int level, int m) { return level == 0 ? m - 1 : MsdDepth + 2 * (level - 1) + (m - 3); }

std::int64_t LagCycles(int index) {
    if (index < MsdDepth)
        return index + 1;
    const int level = 1 + (index - MsdDepth) / 2;
    const int m = 3 + (index - MsdDepth) % 2;
    return static_cast<std::int64_t>(m) << level;
}

void MeasureDisplacements(SimulationState& s, int n) {
    StructureState& st = s.Structure;
    const double L = s.BoxLength;
    ParticleArray x;
    ParticleArray y;
    for (int i = 1; i <= n; ++i) {
        x[i] = s.PosX[i] + st.ImageX[i] * L;
        y[i] = s.PosY[i] + st.ImageY[i] * L;
    }
    if (!AllFinite(x, n) || !AllFinite(y, n))
        return;
    // t: cycles since the first accumulated one, which is the first time origin.
    const std::int64_t t = st.Accumulated - 1;
    for (int level = 0; level < MsdLevels; ++level) {
        const std::int64_t spacing = std::int64_t{1} << level;
        if (t % spacing != 0)
            break;  // nor is it a multiple of any longer spacing
        const std::int64_t k = t / spacing;
        std::array<double, MsdDepth + 1> found{};
        std::array<bool, MsdDepth + 1> done{};
        const auto msd = [&](int m) {
            if (!done[m]) {
                const int slot = SnapshotSlot(level, k - m);
                found[m] = MeanSquare(x, y, st.SnapshotX[slot], st.SnapshotY[slot], n);
                done[m] = true;
            }
            return found[m];
        };
        for (int m = level == 0 ? 1 : 3; m <= MsdDepth; ++m)
            if (k >= m)
                st.Msd[LagIndex(level, m)].Add(msd(m));
        // Disjoint windows [t - 4 * 2^l, t] only, so that the values are nearly independent
        // once 2^l cycles are longer than the velocities remember.
        if (k >= 4 && k % 4 == 0) {
            const double time = static_cast<double>(2 * spacing) * CycleTime(s);
            const double d = (msd(4) - msd(2)) / (4.0 * time);
            if (std::isfinite(d))
                st.Diffusion[level].Add(d);
        }
        const int slot = SnapshotSlot(level, k);
        st.SnapshotX[slot] = x;
        st.SnapshotY[slot] = y;
    }
}

double Ratio(double a, double b) {
    const double q = a / b;
    return std::isfinite(q) ? q : NotAvailable;
}

Estimate EstimateOf(const BinAverage& series) { return {series.Mean(), series.StandardError()}; }

// The standard errors of a histogram's bins, all from one block length. Each bin's series
// alone finds its plateau late or, by chance, too early, and the bins that happen to settle
// early are the ones with errors too small; the bins of one histogram share the dynamics that
// correlates them, so their pooled error curve V_k = sum over bins of e_k^2 finds the plateau
// (by the same rule as BlockAverage::StandardError) and each bin's error is its level-0 error
// scaled by sqrt(V_k / V_0). NaN for every bin while the pooled curve has not settled.
template <std::size_t Bins>
std::array<double, Bins> PooledErrors(const std::array<BinAverage, Bins>& series, int count) {
    std::array<double, Bins> errors;
    errors.fill(NotAvailable);
    if (count <= 0)
        return errors;
    const auto pooled = [&](int k) {
        double sum = 0.0;
        for (int b = 0; b < count; ++b) {
            const double e = series[b].LevelError(k);
            if (std::isfinite(e))
                sum += e * e;
        }
        return sum;
    };
    const double v0 = pooled(0);
    if (!(v0 > 0.0))
        return errors;
    for (int k = 0; k + 1 < BinAverage::Levels; ++k) {
        const std::int64_t blocks = series[0].LevelBlocks(k);
        if (series[0].LevelBlocks(k + 1) < BinAverage::MinimumBlocks)
            break;
        const double e = std::sqrt(pooled(k));
        const double eNext = std::sqrt(pooled(k + 1));
        if (eNext <= e + e / std::sqrt(2.0 * static_cast<double>(blocks - 1))) {
            const double scale = std::max(e, eNext) / std::sqrt(v0);
            for (int b = 0; b < count; ++b)
                errors[b] = series[b].LevelError(0) * scale;
            return errors;
        }
    }
    return errors;
}

}  // namespace

// ---- Accumulation --------------------------------------------------------------------------

void RestartStructure(SimulationState& s) { s.Structure = StructureState{}; }

void MeasureStructure(SimulationState& s) {
    StructureState& st = s.Structure;
    const int n = ParticlesInUse(s.ParticleCount);
    CountUp(st.Cycles);

    double h = NotAvailable;
    if (n >= 2) {
        std::array<double, ParticleCapacity> vx;
        std::array<double, ParticleCapacity> vy;
        for (int i = 1; i <= n; ++i) {
            vx[i - 1] = s.VelX[i];
            vy[i - 1] = s.VelY[i];
        }
        h = ComponentH(vx.data(), n) + ComponentH(vy.data(), n);
        KeepH(st, st.Cycles, h);
    }

    const RunStatistics& run = s.Physics.Run;
    if (n < 2 || run.Cycles <= run.Warmup)
        return;
    CountUp(st.Accumulated);
    if (std::isfinite(h))
        st.H.Add(h);
    if (AllFinite(s.VelX, n) && AllFinite(s.VelY, n))
        MeasureVelocities(s, n);
    MeasureRdf(s, n);
    MeasureDisplacements(s, n);
}

// ---- Estimators ----------------------------------------------------------------------------

double ComponentH(const double* values, int n) {
    if (n < 2)
        return NotAvailable;
    double mean = 0.0;
    for (int i = 0; i < n; ++i)
        mean += values[i];
    mean /= n;
    double squares = 0.0;
    for (int i = 0; i < n; ++i)
        squares += (values[i] - mean) * (values[i] - mean);
    const double sd = std::sqrt(squares / n);
    if (!(sd > 0.0) || !std::isfinite(sd))
        return NotAvailable;
    const double width = 2.25 * md2d_cbrt(1.0 / n) * sd;
    // No value lies further than sd sqrt(n - 1) from the mean, which is at most
    // sqrt(n - 1) n^(1/3) / 2.25 < 79 bins for n <= 500: the counts below hold them all.
    constexpr int Half = 128;
    std::array<int, 2 * Half> counts{};
    const double perWidth = 1.0 / width;
    for (int i = 0; i < n; ++i) {
        // Offset by Half bins, the position is positive and truncation is floor.
        const double position = (values[i] - mean) * perWidth + Half;
        counts[static_cast<int>(std::clamp(position, 0.0, 2.0 * Half - 1.0))]++;
    }
    double sum = 0.0;
    int occupied = 0;
    for (const int count : counts) {
        if (count == 0)
            continue;
        const double p = static_cast<double>(count) / n;
        sum += p * md2d_log(p);
        ++occupied;
    }
    return sum - md2d_log(width) - (occupied - 1.0) / (2.0 * n);
}

double MaxwellBoltzmannBin(double a, double b, double T) {
    return (md2d_exp(-a * a / (2.0 * T)) - md2d_exp(-b * b / (2.0 * T))) / (b - a);
}

double LJVirialIntegral(double a, double b) {
    const auto primitive = [](double r) {
        const double r2 = r * r;
        const double r4 = r2 * r2;
        return 4.8 / (r4 * r4 * r2) - 6.0 / r4;
    };
    return primitive(b) - primitive(a);
}

double EnskogDiffusion(double n, double T, double sigma) {
    const double eta = PackingFraction(n);
    // g(sigma) from Z = 1 + 2 eta g(sigma); 1 in the dilute limit.
    const double contact = eta > 1e-12 ? (HardDiscCompressibility(eta) - 1.0) / (2.0 * eta) : 1.0;
    const double d = std::sqrt(T / Pi) / (2.0 * n * sigma * contact);
    return std::isfinite(d) && d > 0.0 ? d : NotAvailable;
}

// ---- Curves --------------------------------------------------------------------------------

std::vector<CurvePoint> SpeedCurve(const SimulationState& s) {
    const StructureState& st = s.Structure;
    std::vector<CurvePoint> curve;
    if (st.SpeedBinWidth == 0.0 || st.Speed[0].Count() == 0)
        return curve;
    const double T = st.VelocityTemperature.Mean();
    const double w = st.SpeedBinWidth;
    const auto errors = PooledErrors(st.Speed, SpeedBinCount);
    for (int b = 0; b < SpeedBinCount; ++b)
        curve.push_back({(b + 0.5) * w, st.Speed[b].Mean(), errors[b],
                         MaxwellBoltzmannBin(b * w, (b + 1) * w, T)});
    return curve;
}

std::vector<CurvePoint> VelocityCurve(const SimulationState& s) {
    const StructureState& st = s.Structure;
    std::vector<CurvePoint> curve;
    if (st.VelocityBinWidth == 0.0 || st.Velocity[0].Count() == 0)
        return curve;
    const double T = st.VelocityTemperature.Mean();
    const double w = st.VelocityBinWidth;
    const double low = -0.5 * VelocityBinCount * w;
    const double scale = std::sqrt(2.0 * T);
    const auto errors = PooledErrors(st.Velocity, VelocityBinCount);
    for (int b = 0; b < VelocityBinCount; ++b) {
        const double a = low + b * w;
        // The Gaussian's probability in the bin over its width.
        const double gauss = 0.5 * (md2d_erf((a + w) / scale) - md2d_erf(a / scale)) / w;
        curve.push_back({a + 0.5 * w, st.Velocity[b].Mean(), errors[b], gauss});
    }
    return curve;
}

std::vector<CurvePoint> RdfCurve(const SimulationState& s) {
    const StructureState& st = s.Structure;
    std::vector<CurvePoint> curve;
    if (st.RdfBins == 0 || st.Rdf[0].Count() == 0)
        return curve;
    const auto errors = PooledErrors(st.Rdf, st.RdfBins);
    for (int b = 0; b < st.RdfBins; ++b)
        curve.push_back({(b + 0.5) / RdfBinsPerUnit, st.Rdf[b].Mean(), errors[b], NotAvailable});
    return curve;
}

std::vector<CurvePoint> MsdCurve(const SimulationState& s) {
    const StructureState& st = s.Structure;
    std::vector<CurvePoint> curve;
    for (int index = 0; index < MsdLagCount; ++index) {
        const BinAverage& series = st.Msd[index];
        if (series.Count() == 0)
            continue;
        curve.push_back({static_cast<double>(LagCycles(index)) * CycleTime(s), series.Mean(),
                         series.StandardError(), NotAvailable});
    }
    std::sort(curve.begin(), curve.end(),
              [](const CurvePoint& a, const CurvePoint& b) { return a.X < b.X; });
    return curve;
}

std::vector<HPoint> HTheoremCurve(const SimulationState& s) {
    const StructureState& st = s.Structure;
    std::vector<HPoint> curve;
    for (int k = 0; k < std::clamp(st.HKept, 0, HTheoremCapacity); ++k)
        curve.push_back({st.HCycle[k], st.HCycle[k] * CycleTime(s), st.HValue[k]});
    return curve;
}

namespace {

// 4 * 2^l cycles' time: the window over which level l measures D.
double DiffusionScale(const SimulationState& s, int level) {
    return static_cast<double>(std::int64_t{4} << level) * CycleTime(s);
}

// A level's D error: its plateau, or while it has none the spread of its windows.
double DiffusionError(const BinAverage& series) {
    const double settled = series.StandardError();
    return std::isfinite(settled) ? settled : series.LevelError(0);
}

}  // namespace

int DiffusionLevel(const SimulationState& s, double meanFreeTime) {
    const double target = DiffusionMeanFreeTimes * meanFreeTime;
    if (!(target > 0.0) || !std::isfinite(target) || !(CycleTime(s) > 0.0))
        return -1;
    // The nearest in ratio: the first scale whose sqrt(2) times reaches the target, which
    // compares doubles only, so that every build picks the same level.
    for (int level = 0; level < MsdLevels; ++level)
        if (DiffusionScale(s, level) * std::numbers::sqrt2 >= target)
            return level;
    return MsdLevels - 1;
}

std::vector<CurvePoint> DiffusionCurve(const SimulationState& s) {
    const StructureState& st = s.Structure;
    std::vector<CurvePoint> curve;
    for (int level = 0; level < MsdLevels; ++level) {
        const BinAverage& series = st.Diffusion[level];
        if (series.Count() < 2)
            continue;
        curve.push_back(
            {DiffusionScale(s, level), series.Mean(),
             series.Count() >= MinimumDiffusionWindows ? DiffusionError(series) : NotAvailable,
             NotAvailable});
    }
    return curve;
}

StructureSummary SummarizeStructure(const SimulationState& s) {
    const StructureState& st = s.Structure;
    StructureSummary r;
    r.Accumulated = st.Accumulated;
    r.VelocityTemperature = st.VelocityTemperature.Mean();

    // chi^2 of the speed histogram against Maxwell-Boltzmann, over the bins with an error;
    // the histogram's normalisation takes one degree of freedom.
    double chi2 = 0.0;
    int bins = 0;
    for (const CurvePoint& p : SpeedCurve(s)) {
        if (!(p.Error > 0.0) || !std::isfinite(p.Value) || !std::isfinite(p.Reference))
            continue;
        const double z = (p.Value - p.Reference) / p.Error;
        chi2 += z * z;
        ++bins;
    }
    r.Chi2Bins = bins;
    if (bins >= 2)
        r.MaxwellBoltzmannChi2 = chi2 / (bins - 1);

    r.H = EstimateOf(st.H);
    if (r.VelocityTemperature > 0.0)
        r.HEquilibrium = -md2d_log(2.0 * Pi * r.VelocityTemperature) - 1.0;

    const int n = ParticlesInUse(s.ParticleCount);
    const double L = s.BoxLength;
    const double density = n > 0 ? NumberDensity(n, L) : NotAvailable;
    const double eta = PackingFraction(density);
    const BlockAverage& temperatures = s.Physics.Run.Temperature;
    const double T = temperatures.Mean();
    // T's own error, or while it has not settled the largest of its trusted levels': at high
    // temperature K hardly changes and its tiny error can take long to show a plateau, which
    // must not leave the pressure from g(r) without an error.
    double TError = temperatures.StandardError();
    if (!std::isfinite(TError)) {
        TError = 0.0;
        for (int k = 0; k < BlockAverage::Levels; ++k) {
            const double e = temperatures.LevelError(k);
            if (temperatures.LevelBlocks(k) >= BlockAverage::MinimumBlocks && std::isfinite(e))
                TError = std::max(TError, e);
        }
    }

    if (st.Contact.Count() > 0) {
        // From the mean g(r), so that it is the value the rdf table's bins give.
        r.ContactValue = {ContactOf([&](int b) { return st.Rdf[b].Mean(); }),
                          st.Contact.StandardError()};
    }
    if (st.LJIntegral.Count() > 0 && st.Contact.Count() > 0) {
        // Z = 1 + 2 eta g(3+) - (pi n / 2T) * integral of r^2 u'(r) g(r) dr from 3 to 10.
        const double integral = LJIntegralOf([&](int b) { return st.Rdf[b].Mean(); });
        const double factor = Pi * density / (2.0 * T);
        const double z = 1.0 + 2.0 * eta * r.ContactValue.Mean - factor * integral;
        const double zError =
            md2d_hypot(2.0 * eta * r.ContactValue.Error, factor * st.LJIntegral.StandardError());
        r.CompressibilityRdf = {Ratio(z, 1.0), Ratio(zError, 1.0)};
        // The kinetic term as the virial pressure has it: K / L^2 with K = (N - 1) T.
        const double kinetic = (n - 1.0) * T / (L * L);
        const double kineticError = (n - 1.0) * TError / (L * L);
        r.PressureRdf = {Ratio(z * kinetic, 1.0),
                         Ratio(md2d_hypot(zError * kinetic, z * kineticError), 1.0)};
    }

    // D at the time scale nearest DiffusionMeanFreeTimes of Enskog's mean free times, so that
    // runs of any length report D at the same time and D / D_E compares between them; its
    // error by block averaging once the series shows its plateau, until then the spread of
    // the windows' values, which are nearly independent as they do not overlap. Fewer than
    // MinimumDiffusionWindows windows: the mean alone, not yet. In two dimensions the local
    // slope keeps growing with time (the velocities' long-time tail): D is drifting while the
    // longest scale with enough windows reads more than two combined errors above it.
    const double freeTime = 1.0 / EnskogCollisionRate(density, T);
    const int level = DiffusionLevel(s, freeTime);
    if (level >= 0) {
        r.DiffusionTime = DiffusionScale(s, level);
        const BinAverage& series = st.Diffusion[level];
        if (series.Count() >= 2)
            r.Diffusion.Mean = series.Mean();
        if (series.Count() >= MinimumDiffusionWindows) {
            r.Diffusion.Error = DiffusionError(series);
            r.Diffusion.Status =
                std::isfinite(r.Diffusion.Error) ? EstimateStatus::Ok : EstimateStatus::NotYet;
        }
        for (int top = MsdLevels - 1; top > level; --top) {
            const BinAverage& longest = st.Diffusion[top];
            if (longest.Count() < MinimumDiffusionWindows)
                continue;
            const double growth = longest.Mean() - r.Diffusion.Mean;
            const double error = md2d_hypot(DiffusionError(longest), r.Diffusion.Error);
            if (r.Diffusion.Status == EstimateStatus::Ok && growth > 2.0 * error) {
                r.Diffusion.Status = EstimateStatus::Drifting;
                r.Diffusion.Drift = growth / (DiffusionScale(s, top) - r.DiffusionTime);
            }
            break;
        }
    }
    if (std::isfinite(T) && std::isfinite(density))
        r.DiffusionEnskog = EnskogDiffusion(density, T, HardCoreDistance);
    return r;
}

}  // namespace md2d
