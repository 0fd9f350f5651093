// A program-start simulation state with a headless main window, for the core tests.
#pragma once

#include "Faults.h"
#include "HeadlessWindow.h"
#include "InstructionSets.h"
#include "Simulation.h"
#include "SimulationState.h"
#include "StateChecks.h"
#include "fast/PairSearch.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace md2d::test {

// The four texts in a test's trace.
inline std::string Describe(const RunInputs& inputs) {
    return inputs.Particles + " particles, density " + inputs.Density + ", dt " +
           inputs.TimeInterval + ", V-MAX " + inputs.VMax;
}

// Runs `check` once with each instruction set this processor has, the loops limited to it, so
// that every compiled copy of them is tested here, not only the widest.
template <typename Check> void ForEachInstructionSet(Check&& check) {
    for (InstructionSet set :
         {InstructionSet::Baseline, InstructionSet::Avx2, InstructionSet::Avx512}) {
        if (set > DetectedInstructionSet())
            break;
        SCOPED_TRACE(std::string("instruction set ") + std::string(InstructionSetName(set)));
        LimitInstructionSet(set);
        check();
    }
    LimitInstructionSet(DetectedInstructionSet());
}

struct Program {
    std::unique_ptr<SimulationState> state = std::make_unique<SimulationState>();
    SimulationState& s = *state;
    // What the fast passes keep between steps, beside the state.
    std::unique_ptr<PairSearch> pairSearch = std::make_unique<PairSearch>();
    PairSearch& search = *pairSearch;
    HeadlessWindow window;

    void SetInputs(const RunInputs& inputs) { window.SetInputs(inputs); }

    // INITIALIZE from the four input texts: the start texts unless given.
    void Initialize(const RunInputs& inputs = {}) {
        window.SetInputs(inputs);
        md2d::Initialize(s, window);
    }

    // Places particles by hand: a box of side L with the given positions and velocities.
    void Place(double L, std::initializer_list<std::array<double, 4>> particles) {
        s.BoxLength = L;
        s.ParticleCount = static_cast<int>(particles.size());
        int k = 1;
        for (const auto& p : particles) {
            s.PosX[k] = p[0];
            s.PosY[k] = p[1];
            s.VelX[k] = p[2];
            s.VelY[k] = p[3];
            ++k;
        }
    }
};

}  // namespace md2d::test
