// The one set of program-wide simulation variables.
//
// Reduced units throughout: lengths in units of the pair potential's length scale, energies in
// units of its well depth, unit particle mass (so a force is also an acceleration) and a
// Boltzmann constant of 1 (a temperature is an energy).
//
// Every array is numbered from 1, as the routines that use it are: slot 0 exists only so that
// particle k can live in slot k, and nothing reads or writes it.
#pragma once

#include "Lab.h"
#include "ParticleSlots.h"
#include "Physics.h"
#include "Structure.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace md2d {

inline constexpr int EnergyHistoryCapacity = 500;  // slots 1..300 used
inline constexpr int PTRecordCapacity = 400;       // slots 1..300 used
inline constexpr int HistorySlotsUsed = 300;       // energy history and P-T record alike

// counter + 1, or the counter as it is once it holds the largest 32-bit count: the counters
// stop there instead of overflowing (a run file can set them near it; the program alone would
// take years to get there).
inline void CountUp(std::int32_t& counter) {
    if (counter < std::numeric_limits<std::int32_t>::max())
        ++counter;
}

struct SimulationState {
    // Particle k in slot k, k = 1..ParticleCount.
    ParticleArray PosX{}, PosY{};  // position (length)
    ParticleArray VelX{}, VelY{};  // velocity (length per time)
    ParticleArray AccX{}, AccY{};  // pair force of the last force pass = acceleration

    // Run parameters, set by INITIALIZE.
    std::int32_t ParticleCount = 0;  // N
    double Density = 0.0;            // N per unit of box side: BoxLength = N / Density
    double BoxLength = 0.0;          // L, side of the periodic box [0, L] x [0, L]
    double VMax = 0.0;               // velocity components are drawn from [0, VMax)
    double TimeStep = 0.0;           // dt

    // Energies at the end of the last integration step.
    double PotentialEnergy = 0.0;
    double KineticEnergy = 0.0;

    // Run accumulators, cleared by every set-up.
    double WallFluxX = 0.0;  // signed sum of vx of particles wrapped across the x walls
    double WallFluxY = 0.0;  // likewise for y
    double TemperatureSum = 0.0;
    double PressureSum = 0.0;
    std::int32_t MeasureCount = 0;

    // Process-wide counters; set-ups leave them alone.
    std::int32_t StepCount = 0;       // integration steps since program start
    std::int32_t ChartStepCount = 0;  // integration steps since the last energy-chart refill

    std::array<double, EnergyHistoryCapacity + 1> EnergyHistory{};  // total energies
    std::array<double, PTRecordCapacity + 1> PTTemperature{};       // run-average temperatures
    std::array<double, PTRecordCapacity + 1> PTPressure{};          // run-average pressures
    std::int32_t PTIndex = 1;  // slot that receives the next P-T record

    bool SweepActive = false;
    std::uint32_t GeneratorSeed = 0;  // state of NextUniform

    // The physical measurements' sums and statistics; they never change a displayed result.
    PhysicsState Physics;

    // The structure and motion of the fluid: distributions, g(r), displacements, H.
    StructureState Structure;

    // The start of the set-ups, the interventions since the last one and the order psi6.
    LabState Lab;
};

}  // namespace md2d
