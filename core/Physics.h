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

struct PhysicsState {
    CycleSums Cycle;
    RunStatistics Run;
    std::int32_t WarmupOverride = -1;  // a fixed warm-up in cycles; -1: from the temperature
    std::array<PhysicalRecord, PhysicalRecordCapacity + 1> Records{};
};

// A mean with its standard error (NaN: not available, "not yet" for the error).
struct Estimate {
    double Mean = NotAvailable;
    double Error = NotAvailable;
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
    double PressureIdeal = NotAvailable;       // n T
    double PressureLowDensity = NotAvailable;  // n T (1 + B2(T) n + B3 n^2)
    // From the structure (Structure.h): the pressure by the virial route from g(r), the
    // contact value, the self-diffusion coefficient beside Enskog's, and the speed histogram's
    // chi^2 per degree of freedom against Maxwell-Boltzmann.
    Estimate PressureRdf, CompressibilityRdf, ContactValue, Diffusion;
    double DiffusionEnskog = NotAvailable;
    double MaxwellBoltzmannChi2 = NotAvailable;
};

// The warm-up of a run in cycles: max(20, ceil(1.1 / (dt sqrt(T)))), about the time a particle
// of the run's temperature takes to cross a few core diameters; 20 when that is undefined.
std::int32_t WarmupCycles(double dt, double T);

// Closes the cycle's sums into one measurement (before the displayed measurement clears the
// wall fluxes) and adds it to the run's statistics once the warm-up is over.
PhysicsCycle MeasurePhysics(SimulationState& s);

// A new run: the warm-up and the statistics start again.
void RestartRunStatistics(SimulationState& s);

RunSummary Summarize(const SimulationState& s);

// The physical record of the run that the sweep just recorded, into the same slot as its P-T
// record (slot in 1..300; `shift` when the records move down one slot first).
void KeepPhysicalRecord(SimulationState& s, int slot, bool shift);

}  // namespace md2d
