// The structure and motion behind the thermodynamic readouts: the velocity distribution
// against Maxwell-Boltzmann, Boltzmann's H, the radial distribution function g(r) with the
// pressure it implies, and the mean-square displacement with the self-diffusion coefficient.
//
// md2d's units as everywhere (Model.h: lengths in length units, the core's diameter 3 of them;
// unit mass, k_B = 1); a cycle lasts 20 dt. Everything is accumulated at the end of a cycle, once
// per cycle after the run's warm-up (RunStatistics::Warmup), except H, which is taken from the
// run's first cycle on, and the image counts, which the time step keeps. A set-up starts it
// all again. Fixed storage: nothing is allocated while a run goes on.
//
// Every curve point is a block-averaged series (Statistics.h) over the cycles, so each carries
// a standard error by the same re-blocking as the other readouts: NaN ("not yet") until the
// series shows its plateau. The bins of a histogram (speeds, vx, g(r)) find their plateau
// together, from the sum of their squared errors at each block length, so that no bin's error
// is taken from a plateau that chance showed it early.
//
// None of this ever faults: a value that is undefined (too few particles, non-finite
// coordinates, too few cycles) is NaN and is left out.
#pragma once

#include "ParticleSlots.h"
#include "Physics.h"
#include "Statistics.h"

#include <array>
#include <cstdint>
#include <vector>

namespace md2d {

struct SimulationState;
struct StructureSearch;

// Speeds in bins from 0 to 6 sqrt(T), one velocity component from -6 sqrt(T) to 6 sqrt(T),
// T the velocities' temperature at the first cycle after the warm-up.
inline constexpr int SpeedBinCount = 60;
inline constexpr int VelocityBinCount = 60;
inline constexpr double DistributionRangeInSigmas = 6.0;

// g(r) in bins 1/20 wide from r = 0 to min(L/2, 15); the core diameter 3 and the cutoff 10
// fall on bin edges.
inline constexpr int RdfBinsPerUnit = 20;
inline constexpr double RdfRangeLimit = 15.0;
inline constexpr int RdfBinCapacity = 300;
// g(3+) is the straight line through the bins from 3 to 3.2, taken at 3.
inline constexpr int ContactFitBins = 4;

// Mean-square displacement at lags of 1, 2, 3, 4 cycles and then 3 * 2^l and 4 * 2^l cycles,
// l = 1..13 (6, 8, 12, 16, ..., 32768): a ring of MsdDepth snapshots of the unwrapped
// positions per level l, taken every 2^l cycles (Frenkel and Smit's order-n scheme).
inline constexpr int MsdLevels = 14;
inline constexpr int MsdDepth = 4;
inline constexpr int MsdLagCount = MsdDepth + 2 * (MsdLevels - 1);

// H of the first HTheoremFullCycles cycles is kept cycle by cycle; after them a second part of
// as many entries keeps every cycle, then every second, fourth, ... as it fills up.
inline constexpr int HTheoremFullCycles = 512;
inline constexpr int HTheoremCapacity = 2 * HTheoremFullCycles;

struct StructureState {
    // Box lengths each particle has been carried back across the walls since the set-up; its
    // unwrapped position is PosX + ImageX * BoxLength (and the same for y).
    std::array<std::int32_t, ParticleCapacity + 1> ImageX{}, ImageY{};

    // Cycles since the set-up that H was taken for, and cycles accumulated after the warm-up.
    std::int32_t Cycles = 0;
    std::int32_t Accumulated = 0;

    // Velocity distributions; the bin widths are fixed by the first accumulated cycle. They,
    // the velocities' temperature and H after the warm-up are taken every StructureCadence
    // cycles, from the first accumulated one on.
    double SpeedBinWidth = 0.0;
    double VelocityBinWidth = 0.0;
    std::array<BinAverage, SpeedBinCount> Speed{};        // density of |v| in each bin
    std::array<BinAverage, VelocityBinCount> Velocity{};  // density of vx in each bin
    BinAverage VelocityTemperature;  // sum v^2 / 2N: the velocities' own temperature K / N

    // Boltzmann's H per cycle from the set-up (see HTheoremCurve), and after the warm-up.
    std::array<double, HTheoremCapacity> HValue{};
    std::array<std::int32_t, HTheoremCapacity> HCycle{};
    std::int32_t HKept = 0;
    std::int32_t HStride = 1;  // cycles between entries of the second part
    BinAverage H;

    // g(r): the bins in use (fixed by the first accumulated cycle) and their values. The pairs
    // are counted every cycle; the series take the mean of each block of RdfBlock cycles
    // (fixed at the first accumulated cycle, see StructureCadence), the block's pair counts
    // summed meanwhile.
    std::int32_t RdfBins = 0;
    std::int32_t RdfBlock = 0;
    std::array<BinAverage, RdfBinCapacity> Rdf{};
    BinAverage Contact;     // g(3+) of each block
    BinAverage LJIntegral;  // integral from 3 to 10 of r^2 u'(r) g(r) dr of each block
    std::array<std::int32_t, RdfBinCapacity> RdfPending{};  // pairs per bin in the open block
    std::int32_t RdfPendingCycles = 0;                      // cycles in the open block

    // Mean-square displacement: snapshot (level l, ring slot k) of unwrapped positions.
    std::array<ParticleArray, MsdLevels * MsdDepth> SnapshotX{}, SnapshotY{};
    std::array<BinAverage, MsdLagCount> Msd{};
    // Per level l: (msd over 4 * 2^l cycles - msd over 2 * 2^l cycles) / (4 * 2 * 2^l cycles'
    // time), both from the same end, over disjoint windows of 4 * 2^l cycles: the
    // self-diffusion coefficient at that time scale.
    std::array<BinAverage, MsdLevels> Diffusion{};
};

// ---- Accumulation --------------------------------------------------------------------------

// A new run: everything starts again, the images at zero.
void RestartStructure(SimulationState& s);

// The end of a cycle: H for the cycles the H table keeps, the rest for cycles after the
// warm-up. With a StructureSearch (held beside the state, any one: fresh, or last used with
// another state) g(r) walks its list of pairs; without one it visits every pair. Both give the
// same results to the bit.
void MeasureStructure(SimulationState& s, StructureSearch& search);
void MeasureStructure(SimulationState& s);

// The cycles between the velocities' samples after the warm-up, MostStructureCadence where
//     floor(tau / (4 * 20 dt)) >= MostStructureCadence,
// tau = 1 / nu_E Enskog's mean free time at the run's density and the temperature the speed
// bins were fixed at, and 1 otherwise: the velocities hardly change within a quarter of tau,
// so samples closer together add nothing, and only a dilute fluid's cycles are cheap enough for
// the histograms and H to weigh. The shortest lags of the mean-square displacement are sampled
// at the same cadence, and g(r)'s series take blocks of as many cycles, each block keeping
// every cycle's pairs. 1 before the first accumulated cycle and where tau is undefined.
inline constexpr int MostStructureCadence = 16;
int StructureCadence(const SimulationState& s);

// ---- Single-sample estimators, for the accumulation and for tests --------------------------

// H = sum_k p_k ln(p_k / w) - (B - 1) / 2n of one velocity component's n values: a histogram
// with bins w = 2.25 n^(-1/3) s wide (s the values' standard deviation) anchored at their mean,
// p_k the fraction in bin k, B the bins that hold any value; Miller-Madow's term removes the
// plug-in estimate's leading bias. The width's factor makes H_x + H_y of the velocities of an
// isolated system in equilibrium (kinetic energy fixed, no momentum: Gaussian components with
// their squares summing to 2K) read -ln(2 pi K/n) - 1 to within 0.0005 for n = 50 to 500.
// For n independent Gaussian values, whose variance also fluctuates, it reads about 1.5/n
// higher. NaN below two values, for equal values or a non-finite one.
double ComponentH(const double* values, int n);
// H_x + H_y of the velocities: ComponentH(vx, n) + ComponentH(vy, n), to the bit.
double VelocityH(const double* vx, const double* vy, int n);

// The 2-D Maxwell-Boltzmann speed density f(v) = (v / T) exp(-v^2 / 2T), averaged over the bin
// [a, b): (exp(-a^2 / 2T) - exp(-b^2 / 2T)) / (b - a).
double MaxwellBoltzmannBin(double a, double b, double T);

// The integral of r^2 u'(r) dr over [a, b] for u(r) = 4 (r^-12 - r^-6):
// [24 r^-10 / 5 - 6 r^-4] from a to b.
double LJVirialIntegral(double a, double b);

// The Enskog self-diffusion coefficient of hard discs of diameter sigma at number density n
// and temperature T (unit mass): D_E = sqrt(T / pi) / (2 n sigma g(sigma)), g(sigma) the
// contact value, here (Z_HD(eta) - 1) / (2 eta) of the hard-disc equation of state. The
// first Chapman-Enskog approximation; D. M. Gass, J. Chem. Phys. 54, 1898 (1971).
double EnskogDiffusion(double n, double T, double sigma);

// ---- Curves and figures --------------------------------------------------------------------

// One point of a curve: where (speed, r, time), the value, its standard error and, for the
// velocity distributions, the theory's value in the same bin.
struct CurvePoint {
    double X = 0.0;
    double Value = 0.0;
    double Error = 0.0;
    double Reference = 0.0;
};

// The speed density per bin (X the bin's middle) beside Maxwell-Boltzmann at the velocities'
// temperature; empty before the first accumulated cycle.
std::vector<CurvePoint> SpeedCurve(const SimulationState& s);
// One velocity component's density beside the Gaussian exp(-v^2 / 2T) / sqrt(2 pi T).
std::vector<CurvePoint> VelocityCurve(const SimulationState& s);
// g(r) per bin, X the bin's middle.
std::vector<CurvePoint> RdfCurve(const SimulationState& s);
// The mean-square displacement at each lag that has a value, X its time.
std::vector<CurvePoint> MsdCurve(const SimulationState& s);

// D is reported at the time scale 4 * 2^l cycles nearest (in ratio) to this many of Enskog's
// mean free times 1 / nu_E, where the ballistic start is long over: a time fixed by the state,
// not by the run's length. A level's D counts once it has this many windows.
inline constexpr double DiffusionMeanFreeTimes = 10.0;
inline constexpr std::int64_t MinimumDiffusionWindows = 16;

// That level for a mean free time (time units); -1 where it is undefined.
int DiffusionLevel(const SimulationState& s, double meanFreeTime);

// D(t), the mean-square displacement's local slope (msd(4 * 2^l) - msd(2 * 2^l)) / (4 * 2 * 2^l
// cycles' time) at each scale l with two windows or more: X the scale 4 * 2^l cycles' time,
// the error NaN below MinimumDiffusionWindows windows. In two dimensions it grows slowly with t.
std::vector<CurvePoint> DiffusionCurve(const SimulationState& s);

struct HPoint {
    std::int32_t Cycle = 0;
    double Time = 0.0;  // cycle * 20 dt since the set-up
    double H = 0.0;
};
std::vector<HPoint> HTheoremCurve(const SimulationState& s);

struct StructureSummary {
    std::int32_t Accumulated = 0;                // cycles in the curves
    double VelocityTemperature = NotAvailable;   // K / N of the histogrammed velocities
    double MaxwellBoltzmannChi2 = NotAvailable;  // chi^2 per degree of freedom
    std::int32_t Chi2Bins = 0;                   // speed bins with an error in it
    Estimate H;                                  // after the warm-up
    double HEquilibrium = NotAvailable;          // -ln(2 pi T) - 1 at the velocities' T
    Estimate ContactValue;                       // g(3+)
    Estimate CompressibilityRdf;                 // Z by the virial route from g(r)
    Estimate PressureRdf;                        // Z K / L^2
    Estimate Diffusion;                          // D at DiffusionLevel's time scale
    double DiffusionTime = NotAvailable;         // that time scale: 4 * 2^l cycles' time
    double DiffusionEnskog = NotAvailable;
};

StructureSummary SummarizeStructure(const SimulationState& s);

}  // namespace md2d
