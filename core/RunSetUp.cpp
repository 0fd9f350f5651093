// The INITIALIZE command and the random set-up of a run.
#include "Faults.h"
#include "Simulation.h"

#include <algorithm>
#include <string>

namespace md2d {

// Turns the window's input texts into a fresh run: the texts are parsed and stored in the state,
// particles are drawn at random, and the view is redrawn. The box side must be stored before the
// particles are drawn, since positions scale with it. Each draw advances the seed kept in the
// state, so the order of draws decides the result.
double NextUniform(SimulationState& s) {
    s.GeneratorSeed = s.GeneratorSeed * 134775813u + 1u;  // modulo 2^32
    return static_cast<double>(s.GeneratorSeed) * 0x1p-32;
}

// Control reaches the return only for a converted text; the other two statuses end in a fault, so
// callers never store a bad number.
double RealFromText(const std::string& text, char decimalSeparator) {
    const RealText real = TextToReal(text, decimalSeparator);
    switch (real.status) {
    case RealTextStatus::Converted:
        break;
    case RealTextStatus::BeyondDoubleRange:
        RaiseFault(FaultKind::Overflow);
    case RealTextStatus::NotANumber:
        throw CommandFault(FaultKind::InvalidReal, text);
    }
    return real.value;
}

void Initialize(SimulationState& s, MainWindowTies& window, CommandOutcome& outcome) {
    const char separator = window.DecimalSeparator();
    s.Density = RealFromText(window.InputText(Input::Density), separator);

    const std::string countText = window.InputText(Input::Particles);
    const std::optional<std::int32_t> count = TextToInteger(countText);
    if (!count)
        throw CommandFault(FaultKind::InvalidInteger, countText);
    if (*count > ParticleCapacity)  // the particle arrays hold no more
        throw CommandFault(FaultKind::TooManyParticles, countText);
    s.ParticleCount = *count;

    // The box side is the quotient itself, not its square root.
    s.BoxLength = CheckedDivide(static_cast<double>(s.ParticleCount), s.Density);
    s.VMax = RealFromText(window.InputText(Input::VMax), separator);
    s.TimeStep = RealFromText(window.InputText(Input::TimeInterval), separator);
    // Set before the call, so a fault during the draws still reports that a set-up began.
    outcome.RunSetUp = true;
    SetUpParticles(s, window);
    DrawParticles(s, window);
}

void Initialize(SimulationState& s, MainWindowTies& window) {
    CommandOutcome outcome;
    Initialize(s, window, outcome);
}

void SetUpParticles(SimulationState& s, MainWindowTies& window) {
    window.EnableRun();
    s.TemperatureSum = 0.0;
    s.PressureSum = 0.0;
    s.WallFluxX = 0.0;
    s.WallFluxY = 0.0;
    s.MeasureCount = 0;
    RestartRunStatistics(s);

    const int n = ParticlesInUse(s.ParticleCount);
    const double L = s.BoxLength;
    for (int k = 1; k <= n; ++k) {
        s.PosX[k] = 0.0;
        s.PosY[k] = 0.0;
        s.VelX[k] = 0.0;
        s.VelY[k] = 0.0;
    }

    // Uniform positions in [0, L) and velocity components in [0, VMax), four draws a particle.
    double sumX = 0.0;
    double sumY = 0.0;
    for (int k = 1; k <= n; ++k) {
        s.PosX[k] = Checked(NextUniform(s) * L);
        s.PosY[k] = Checked(NextUniform(s) * L);
        s.VelX[k] = Checked(NextUniform(s) * s.VMax);
        s.VelY[k] = Checked(NextUniform(s) * s.VMax);
        sumX = Checked(sumX + s.VelX[k]);
        sumY = Checked(sumY + s.VelY[k]);
    }

    // Remove the drift: every particle loses the same mean velocity.
    for (int k = 1; k <= n; ++k) {
        s.VelX[k] = Checked(s.VelX[k] - CheckedDivide(sumX, n));
        s.VelY[k] = Checked(s.VelY[k] - CheckedDivide(sumY, n));
    }

    // A lattice start keeps the velocities drawn and puts the particles on the lattice; the
    // interventions start again with the run.
    s.Lab.Interventions = 0;
    if (StartOf(s) == StartKind::Lattice)
        PlaceOnLattice(s);
}

}  // namespace md2d
