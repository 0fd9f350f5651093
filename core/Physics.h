// The physical measurements, beside the displayed ones (which keep their own definitions).
//
// Pressure from the 2-D virial theorem for unit masses, impulses included: over one cycle of
// steps,
//     P_c = (K_c + (V_c^LJ + V_c^coll) / 2) / L^2,
//     K_c      = mean over the steps of the kinetic energy after the second half kick,
//     V_c^LJ   = mean over the steps of sum over pairs with 3 <= r < 10 of r_ij . F_ij = F r^2,
//     V_c^coll = (sum over the cycle's collisions of r_ij . dp_i) / (steps * dt),
// with r_ij the minimum-image x_i - x_j and dp_i the velocity change a collision gives
// particle i (positive for a repulsive kick). Compressibility Z_c = P_c L^2 / K_c; temperature
// K_c / (N - 1), since removing the mean velocity takes 2 of the 2N degrees of freedom.
//
// None of this ever faults or stops a run: a value that is undefined (no particles, no kinetic
// energy, too few cycles) or that overflows is NaN, and is shown as empty.
#pragma once

#include "Statistics.h"

#include <array>
#include <cstdint>

namespace md2d {

struct SimulationState;
struct StructureSearch;  // StructureSearch.h

// What the time step adds up during one step cycle; cleared when a cycle begins.
struct CycleSums {
    std::int32_t Steps = 0;
    double Kinetic = 0.0;   // sum over steps of KineticEnergy
    double VirialLJ = 0.0;  // sum over steps of sum over pairs of F r^2
    double Impulse = 0.0;   // sum over collisions of r_ij . dp_i
};

// One cycle's physical measurement (NaN where undefined).
struct PhysicsCycle {
    double KineticEnergy = NotAvailable;     // K_c
    double VirialLJ = NotAvailable;          // V_c^LJ
    double VirialCollisions = NotAvailable;  // V_c^coll
    double Pressure = NotAvailable;          // P_c
    double Compressibility = NotAvailable;   // Z_c
    double Temperature = NotAvailable;       // K_c / (N - 1)
    double PressureFlux = NotAvailable;      // the displayed pressure's value
    double Energy = NotAvailable;            // total energy at the end of the cycle
};

// The statistics of the run since the last set-up. The first Warmup cycles are left out: a run
// starts from random, overlapping positions.
struct RunStatistics {
    std::int32_t Cycles = 0;   // cycles measured since the set-up
    std::int32_t Warmup = -1;  // decided by the run's first cycle
    BlockAverage Temperature, Pressure, Compressibility, PressureFlux, Energy;
    LinearTrend EnergyTrend;  // total energy against time since the set-up
    // Collisions per particle per unit time in each cycle: 2 C / (N steps dt) for the cycle's
    // C collisions (approaching pairs inside the hard core), each of which two particles take
    // part in.
    BlockAverage CollisionRate;
};

// A swept run, measured physically, beside the P-T record of the same run.
struct PhysicalRecord {
    bool Written = false;
    double VMax = 0.0;
    double Temperature = 0.0, TemperatureError = 0.0;
    double Pressure = 0.0, PressureError = 0.0;
    double Compressibility = 0.0, CompressibilityError = 0.0;
    double PressureFlux = 0.0;  // mean displayed pressure after the warm-up
};

inline constexpr int PhysicalRecordCapacity = 300;  // slots 1..300, as the P-T record

// How well the time step resolves the model, measured as the run goes.
//
// Collisions are found only once two discs already overlap, by up to the distance they close
// in one step; the overlap at detection, 3 - r, measures how late. The energy's drift against
// the kinetic energy measures how well the steps conserve it. The series' own trends tell a
// drifting series from one that needs more cycles.
struct TimeStepCheck {
    std::int32_t CycleCollisions = 0;  // this cycle's collisions, cleared when a cycle begins
    double CycleOverlap = 0.0;         // sum over them of 3 - r at detection
    std::int64_t Collisions = 0;       // the run's, after the warm-up
    double Overlap = 0.0;
    // Each averaged series against time since the set-up, after the warm-up.
    LinearTrend TemperatureTrend, PressureTrend, CompressibilityTrend, PressureFluxTrend;
    // Slots of the physical records whose run did not conserve its energy.
    std::array<bool, PhysicalRecordCapacity + 1> RecordNotConserved{};
};

struct PhysicsState {
    CycleSums Cycle;
    RunStatistics Run;
    std::int32_t WarmupOverride = -1;  // a fixed warm-up in cycles; -1: from the temperature
    std::array<PhysicalRecord, PhysicalRecordCapacity + 1> Records{};
    TimeStepCheck Check;
};

// Why an average has an error or not.
enum class EstimateStatus {
    Ok,            // the error is the plateau of the re-blocking
    NotYet,        // too few cycles for a plateau
    Drifting,      // the series trends by more than its noise: no plateau will come
    NotConserved,  // the run's energy is not conserved: the average means nothing
};

// A mean with its standard error (NaN: not available, "not yet" for the error), why it has
// one or not, and for a drifting series its least-squares slope per unit time.
struct Estimate {
    double Mean = NotAvailable;
    double Error = NotAvailable;
    EstimateStatus Status = EstimateStatus::NotYet;
    double Drift = NotAvailable;
};

// The time step's verdict on the run.
enum class TimeStepVerdict {
    NotYet,        // no collision seen after the warm-up, or no temperature yet
    Fine,          // the estimated bias of Z is below its error bar
    Biased,        // the estimated bias of Z is above its error bar
    NotConserved,  // the energy changed by more than NotConservedChange of the kinetic energy
};

// What the box is, beside an infinite fluid.
enum class BoxNote {
    Ok,
    OneImage,     // L < 20: the tail (range 10) sees only the nearest image of each particle
    Overlapping,  // packing fraction above close packing: discs overlap, not a physical state
};

// The run's averages and what theory expects of the same state.
struct RunSummary {
    std::int32_t Cycles = 0;    // measured since the set-up
    std::int32_t Warmup = 0;    // of which left out
    std::int64_t Averaged = 0;  // cycles in the averages
    Estimate Temperature, Pressure, Compressibility, PressureFlux, Energy;
    double EnergyDrift = NotAvailable;  // least-squares slope of E against time
    double NumberDensity = NotAvailable;
    double PackingFraction = NotAvailable;
    double CompressibilityHardDisc = NotAvailable;
    double PressureIdeal = NotAvailable;       // (N - 1) T / L^2, the kinetic part K / L^2
    double PressureLowDensity = NotAvailable;  // (N - 1) T / L^2 (1 + B2(T) n + B3 n^2)
    // From the structure (Structure.h): the pressure by the virial route from g(r), the
    // contact value, the self-diffusion coefficient beside Enskog's, and the speed histogram's
    // chi^2 per degree of freedom against Maxwell-Boltzmann.
    Estimate PressureRdf, CompressibilityRdf, ContactValue, Diffusion;
    double DiffusionTime = NotAvailable;  // the time scale D is taken at
    double DiffusionEnskog = NotAvailable;
    // Collisions per particle per unit time, beside Enskog's rate for hard discs.
    Estimate CollisionRate;
    double CollisionRateEnskog = NotAvailable;
    double MaxwellBoltzmannChi2 = NotAvailable;
    // The bond-orientational order |psi6| (Lab.h): near 1 on a lattice, near 0 in a fluid.
    Estimate Psi6;
    // The time step's check (TimeStepCheck): the mean overlap of the collisions found, as a
    // fraction of the core diameter; the energy drift over the mean kinetic energy, per unit
    // time; Z's relative bias that this overlap gives, by the measured law in
    // EstimatedCompressibilityBias; the verdict; and the box's note.
    double CollisionOverlap = NotAvailable;
    double EnergyDriftRelative = NotAvailable;
    double CompressibilityBias = NotAvailable;
    TimeStepVerdict Verdict = TimeStepVerdict::NotYet;
    BoxNote Box = BoxNote::Ok;
    double BoxLength = NotAvailable;  // L, beside the box's note
};

// The energy may change by at most this fraction of the mean kinetic energy over the averaged
// cycles before the run counts as not conserving it.
inline constexpr double NotConservedChange = 0.01;

// Z's relative time-step bias at packing fraction eta for a mean overlap at detection of
// `overlap` core diameters, by the law measured in tools/measure-time-step-bias.sh.
double EstimatedCompressibilityBias(double eta, double overlap);

// The words each status, verdict and note is shown and printed as.
const char* StatusText(EstimateStatus status);     // "ok", "not yet", "drifting", "not conserved"
const char* VerdictText(TimeStepVerdict verdict);  // "not yet", "fine", "biased", "not conserved"
const char* BoxNoteText(BoxNote note);             // "ok", "one image", "overlapping"

// The warm-up of a run in cycles: max(20, ceil(1.1 / (dt sqrt(T)))), about the time a particle
// of the run's temperature takes to cross a few core diameters; 20 when that is undefined.
std::int32_t WarmupCycles(double dt, double T);

// Closes the cycle's sums into one measurement (before the displayed measurement clears the
// wall fluxes) and adds it to the run's statistics once the warm-up is over.
// The structure's g(r) walks `search`'s pair list (see MeasureStructure); the same results
// without one.
PhysicsCycle MeasurePhysics(SimulationState& s, StructureSearch& search);
PhysicsCycle MeasurePhysics(SimulationState& s);

// A new run: the warm-up and the statistics start again.
void RestartRunStatistics(SimulationState& s);

RunSummary Summarize(const SimulationState& s);

// The physical record of the run that the sweep just recorded, into the same slot as its P-T
// record (slot in 1..300; `shift` when the records move down one slot first).
void KeepPhysicalRecord(SimulationState& s, int slot, bool shift);

}  // namespace md2d
