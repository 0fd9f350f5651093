// The step cycle: 20 steps, a redraw, a measurement, now and then an energy-chart refill.
#include "Faults.h"
#include "InstructionSets.h"
#include "Simulation.h"
#include "fast/PairSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace md2d {

std::int64_t ViewPixel(int extent, double coordinate, double L) {
    // Product first, then the quotient, both in extended precision, truncated toward zero.
    const long double product = static_cast<long double>(extent) * coordinate;
    if (L == 0.0)
        RaiseFault(product == 0.0L ? FaultKind::InvalidOperation : FaultKind::DivisionByZero);
    const long double pixel = product / L;
    if (!(pixel > -9223372036854775809.0L && pixel < 9223372036854775808.0L))
        RaiseFault(FaultKind::InvalidOperation);  // does not fit a 64-bit integer
    return static_cast<std::int64_t>(pixel);
}

namespace {

// Whether coordinates 1..n all lie within |L| 2^52 of the origin, which needs L finite and not
// 0 and every coordinate finite (a NaN fails the comparison). Then |W c / L| <= 300 * 2^52 <
// 2^61 for W = ParticleViewSize: every pixel fits a 64-bit integer and ViewPixel cannot fault.
// |L| 2^52 is exact, a power of two's multiple, unless it overflows; the limit is then the
// largest double, and |L| > 2^971 keeps the quotient below 300 * 2^53.
[[gnu::always_inline]] inline bool AllHavePixelsBody(const ParticleArray& x, const ParticleArray& y,
                                                     int n, double L) {
    if (!(std::isfinite(L) && L != 0.0))
        return false;
    const double limit = std::min(std::fabs(L) * 0x1p52, std::numeric_limits<double>::max());
    // Flags as 64-bit integers, as wide as the coordinates, so that the loop vectorises.
    std::int64_t outside = 0;
    for (int i = 1; i <= n; ++i)
        outside |= (std::fabs(x[i]) <= limit ? 0 : 1) | (std::fabs(y[i]) <= limit ? 0 : 1);
    return outside == 0;
}
MD2D_VECTOR_LOOP(Avx2, bool, AllHavePixels,
                 (const ParticleArray& x, const ParticleArray& y, int n, double L), (x, y, n, L))

}  // namespace

void DrawParticles(const SimulationState& s, MainWindowTies& window) {
    window.BlankParticleView();
    const int n = ParticlesInUse(s.ParticleCount);
    if (!window.UsesDiscPixels() && AllHavePixels(s.PosX, s.PosY, n, s.BoxLength)) {
        window.DrawParticleDiscs(n);
        return;
    }
    for (int i = 1; i <= n; ++i) {
        const std::int64_t px = ViewPixel(ParticleViewSize, s.PosX[i], s.BoxLength);
        const std::int64_t py = ViewPixel(ParticleViewSize, s.PosY[i], s.BoxLength);
        window.DrawParticleDisc(px, py);
    }
}

namespace {

// Slots 1..299 take the values of 2..300; slot 300 takes the newest.
template <typename Array> void ShiftIn(Array& slots, double newest) {
    for (int k = 1; k < HistorySlotsUsed; ++k)
        slots[k] = slots[k + 1];
    slots[HistorySlotsUsed] = newest;
}

// The energy history's slot is the step count itself until it reaches 300; from then on
// every measurement shifts the history down and writes slot 300.
void KeepEnergyHistory(SimulationState& s, double energy) {
    if (s.StepCount < HistorySlotsUsed) {
        if (s.StepCount >= 1)
            s.EnergyHistory[s.StepCount] = energy;
    } else {
        ShiftIn(s.EnergyHistory, energy);
    }
}

// The end of a sweep run: record (average T, average P) and the run's physical record, raise
// V-MAX by 0.02 and set up the next run through INITIALIZE.
void RecordAndStartNextRun(SimulationState& s, MainWindowTies& window, CommandOutcome& outcome) {
    const double count = s.MeasureCount;
    const bool shift = !(s.PTIndex >= 1 && s.PTIndex < HistorySlotsUsed);
    if (!shift) {
        s.PTTemperature[s.PTIndex] = CheckedDivide(s.TemperatureSum, count);
        s.PTPressure[s.PTIndex] = CheckedDivide(s.PressureSum, count);
    } else {
        ShiftIn(s.PTTemperature, CheckedDivide(s.TemperatureSum, count));
        ShiftIn(s.PTPressure, CheckedDivide(s.PressureSum, count));
    }
    const int slot = shift ? HistorySlotsUsed : s.PTIndex;
    KeepPhysicalRecord(s, slot, shift);
    outcome.RecordSlot = slot;

    const char separator = window.DecimalSeparator();
    const double vmax = RealFromText(window.InputText(Input::VMax), separator);
    window.SetInputText(Input::VMax, FormatGeneral(Checked(vmax + 0.02), 15, separator));
    Initialize(s, window, outcome);  // the program's own click of INITIALIZE
    CountUp(s.PTIndex);
}

// Counts the measurement and measures what is displayed: the total energy, the temperature as
// kinetic energy per particle (2-D, k_B = 1) and the pressure as the momentum carried through
// the walls per unit of wall length and per step; the run sums grow and the fluxes restart.
void Measure(SimulationState& s, Measurement& m) {
    CountUp(s.MeasureCount);
    m.Energy = Checked(s.PotentialEnergy + s.KineticEnergy);

    m.Temperature = CheckedDivide(s.KineticEnergy, static_cast<double>(s.ParticleCount));
    s.TemperatureSum = Checked(s.TemperatureSum + m.Temperature);

    const double perWallX = CheckedDivide(s.WallFluxX, Checked(2.0 * s.BoxLength));
    const double perWallY = CheckedDivide(s.WallFluxY, Checked(2.0 * s.BoxLength));
    m.Pressure = CheckedDivide(Checked(perWallX + perWallY), s.TimeStep);
    s.PressureSum = Checked(s.PressureSum + m.Pressure);
    s.WallFluxX = 0.0;
    s.WallFluxY = 0.0;
}

// The four output fields, in this order: temperature, pressure, energy, volume.
void Report(const SimulationState& s, MainWindowTies& window, Measurement& m) {
    const char separator = window.DecimalSeparator();
    window.ShowOutput(Output::Temperature, FormatGeneral(m.Temperature, 4, separator));
    window.ShowOutput(Output::Pressure, FormatGeneral(m.Pressure, 4, separator));
    window.ShowOutput(Output::Energy, FormatGeneral(m.Energy, 4, separator));
    m.Volume = Checked(s.BoxLength * s.BoxLength);
    window.ShowOutput(Output::Volume, FormatGeneral(m.Volume, 4, separator));
}

// The sweep's step: a run ends with its 201st measurement.
void SweepStep(SimulationState& s, MainWindowTies& window, CommandOutcome& outcome) {
    if (s.SweepActive && s.MeasureCount > 200)
        RecordAndStartNextRun(s, window, outcome);
}

}  // namespace

namespace {

Measurement MeasureAndReportWith(SimulationState& s, StructureSearch* search,
                                 MainWindowTies& window, CommandOutcome& outcome) {
    Measurement m{};
    m.Physics = search != nullptr ? MeasurePhysics(s, *search) : MeasurePhysics(s);
    Measure(s, m);
    Report(s, window, m);
    KeepEnergyHistory(s, m.Energy);
    SweepStep(s, window, outcome);
    return m;
}

}  // namespace

Measurement MeasureAndReport(SimulationState& s, StructureSearch& search, MainWindowTies& window,
                             CommandOutcome& outcome) {
    return MeasureAndReportWith(s, &search, window, outcome);
}

Measurement MeasureAndReport(SimulationState& s, MainWindowTies& window, CommandOutcome& outcome) {
    return MeasureAndReportWith(s, nullptr, window, outcome);
}

void StepCycle(SimulationState& s, PairSearch& search, MainWindowTies& window,
               CommandOutcome& outcome) {
    s.Physics.Cycle = CycleSums{};
    s.Physics.Check.CycleCollisions = 0;
    s.Physics.Check.CycleOverlap = 0.0;
    for (int step = 0; step < StepsPerCycle; ++step)
        AdvanceStep(s, search);
    DrawParticles(s, window);
    const Measurement m = MeasureAndReport(s, search.Structure, window, outcome);
    // 20 steps a cycle: the chart is refilled in every 26th cycle.
    if (s.ChartStepCount > 500) {
        s.ChartStepCount = 0;
        window.ClearEnergyChart();
        for (int i = 1; i <= HistorySlotsUsed; ++i)
            window.AddEnergyPoint(i, s.EnergyHistory[i]);
    }
    outcome.Measured = m;
}

Measurement StepCycle(SimulationState& s, PairSearch& search, MainWindowTies& window) {
    CommandOutcome outcome;
    StepCycle(s, search, window, outcome);
    return *outcome.Measured;
}

}  // namespace md2d
