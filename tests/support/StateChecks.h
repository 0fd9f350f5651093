// Checks shared by the tests, the fuzzers and the benchmarks: bitwise state comparison and
// fault capture. Header-only and free of any test framework, so that libFuzzer targets can use
// it as well as GoogleTest.
#pragma once

#include "Faults.h"
#include "SimulationState.h"

#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>

namespace md2d::test {

// Bitwise comparison, so that -0.0 and +0.0 differ and NaN equals itself.
template <typename T> bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// What differs, bit for bit, between two states in everything a step computes: the particle
// arrays (every slot), the energies, the wall fluxes, the step count and the cycle's physical
// sums. Empty when nothing does.
inline std::string DynamicsDifference(const SimulationState& a, const SimulationState& b) {
    std::ostringstream out;
    out.precision(17);
    const auto array = [&](const char* name, const ParticleArray& x, const ParticleArray& y) {
        for (int k = 0; k <= ParticleCapacity; ++k)
            if (!SameBits(x[k], y[k])) {
                out << name << "[" << k << "] " << x[k] << " vs " << y[k] << "; ";
                return;
            }
    };
    array("PosX", a.PosX, b.PosX);
    array("PosY", a.PosY, b.PosY);
    array("VelX", a.VelX, b.VelX);
    array("VelY", a.VelY, b.VelY);
    array("AccX", a.AccX, b.AccX);
    array("AccY", a.AccY, b.AccY);
    for (auto [name, x, y] :
         {std::tuple{"PotentialEnergy", a.PotentialEnergy, b.PotentialEnergy},
          std::tuple{"KineticEnergy", a.KineticEnergy, b.KineticEnergy},
          std::tuple{"WallFluxX", a.WallFluxX, b.WallFluxX},
          std::tuple{"WallFluxY", a.WallFluxY, b.WallFluxY},
          std::tuple{"Cycle.Kinetic", a.Physics.Cycle.Kinetic, b.Physics.Cycle.Kinetic},
          std::tuple{"Cycle.VirialLJ", a.Physics.Cycle.VirialLJ, b.Physics.Cycle.VirialLJ},
          std::tuple{"Cycle.Impulse", a.Physics.Cycle.Impulse, b.Physics.Cycle.Impulse}})
        if (!SameBits(x, y))
            out << name << " " << x << " vs " << y << "; ";
    if (a.StepCount != b.StepCount)
        out << "StepCount " << a.StepCount << " vs " << b.StepCount << "; ";
    if (a.Physics.Cycle.Steps != b.Physics.Cycle.Steps)
        out << "Cycle.Steps; ";
    return out.str();
}

// The message of the fault that `action` raises, or nothing when it raises none.
template <typename Action> std::optional<std::string> FaultOf(Action&& action) {
    try {
        action();
    } catch (const CommandFault& fault) {
        return fault.Message();
    }
    return std::nullopt;
}

// Whether a fault message is one the program can show (the conversion messages quote `text`).
inline bool KnownFaultMessage(const std::string& message, const std::string& text) {
    const std::string quoted = "'" + text + "'";
    return message == "Floating point division by zero" || message == "Floating point overflow" ||
           message == "Invalid floating point operation" ||
           message == quoted + " is not a valid integer value" ||
           message == quoted + " is not a valid floating point value" ||
           message == quoted + " is more than the maximum of 500 particles";
}

}  // namespace md2d::test
