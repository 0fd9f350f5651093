#include "Physics.h"

#include "References.h"
#include "Simulation.h"

#include <algorithm>
#include <cmath>

namespace md2d {

namespace {

// a / b, NaN unless both it and the operands make sense.
double Ratio(double a, double b) {
    const double q = a / b;
    return std::isfinite(q) ? q : NotAvailable;
}

void AddIfDefined(BlockAverage& series, double x) {
    if (std::isfinite(x))
        series.Add(x);
}

Estimate EstimateOf(const BlockAverage& series) { return {series.Mean(), series.StandardError()}; }

}  // namespace

std::int32_t WarmupCycles(double dt, double T) {
    constexpr std::int32_t shortest = 20;
    constexpr double longest = 1e9;
    const double cycles = std::ceil(1.1 / (dt * std::sqrt(T)));
    if (!(cycles > shortest))  // also NaN
        return shortest;
    return static_cast<std::int32_t>(std::min(cycles, longest));
}

PhysicsCycle MeasurePhysics(SimulationState& s) {
    const CycleSums& sums = s.Physics.Cycle;
    const double steps = sums.Steps;
    const double L = s.BoxLength;
    const double area = L * L;

    PhysicsCycle c;
    c.KineticEnergy = Ratio(sums.Kinetic, steps);
    c.VirialLJ = Ratio(sums.VirialLJ, steps);
    c.VirialCollisions = Ratio(sums.Impulse, steps * s.TimeStep);
    c.Pressure = Ratio(c.KineticEnergy + (c.VirialLJ + c.VirialCollisions) / 2.0, area);
    c.Compressibility = Ratio(c.Pressure * area, c.KineticEnergy);
    if (s.ParticleCount > 1)
        c.Temperature = Ratio(c.KineticEnergy, static_cast<double>(s.ParticleCount) - 1.0);
    // The displayed pressure and energy, by the same formulas, without their faults.
    c.PressureFlux = Ratio(s.WallFluxX / (2.0 * L) + s.WallFluxY / (2.0 * L), s.TimeStep);
    c.Energy = s.PotentialEnergy + s.KineticEnergy;
    if (!std::isfinite(c.Energy))
        c.Energy = NotAvailable;

    RunStatistics& run = s.Physics.Run;
    CountUp(run.Cycles);
    if (run.Warmup < 0)
        run.Warmup = s.Physics.WarmupOverride >= 0 ? s.Physics.WarmupOverride
                                                   : WarmupCycles(s.TimeStep, c.Temperature);
    if (run.Cycles > run.Warmup) {
        AddIfDefined(run.Temperature, c.Temperature);
        AddIfDefined(run.Pressure, c.Pressure);
        AddIfDefined(run.Compressibility, c.Compressibility);
        AddIfDefined(run.PressureFlux, c.PressureFlux);
        AddIfDefined(run.Energy, c.Energy);
        const double time = run.Cycles * (StepsPerCycle * s.TimeStep);
        if (std::isfinite(c.Energy) && std::isfinite(time))
            run.EnergyTrend.Add(time, c.Energy);
    }
    MeasureStructure(s);
    return c;
}

void RestartRunStatistics(SimulationState& s) {
    s.Physics.Run = RunStatistics{};
    RestartStructure(s);
}

RunSummary Summarize(const SimulationState& s) {
    const RunStatistics& run = s.Physics.Run;
    RunSummary r;
    r.Cycles = run.Cycles;
    r.Warmup = std::max(run.Warmup, 0);
    r.Averaged = run.Temperature.Count();
    r.Temperature = EstimateOf(run.Temperature);
    r.Pressure = EstimateOf(run.Pressure);
    r.Compressibility = EstimateOf(run.Compressibility);
    r.PressureFlux = EstimateOf(run.PressureFlux);
    r.Energy = EstimateOf(run.Energy);
    r.EnergyDrift = run.EnergyTrend.Slope();

    const auto defined = [](double x) { return std::isfinite(x) ? x : NotAvailable; };
    if (s.ParticleCount > 0)
        r.NumberDensity = defined(NumberDensity(s.ParticleCount, s.BoxLength));
    r.PackingFraction = defined(PackingFraction(r.NumberDensity));
    if (r.PackingFraction >= 0.0 && r.PackingFraction < 1.0)
        r.CompressibilityHardDisc = defined(HardDiscCompressibility(r.PackingFraction));
    r.PressureIdeal = defined(r.NumberDensity * r.Temperature.Mean);
    r.PressureLowDensity = defined(LowDensityPressure(r.NumberDensity, r.Temperature.Mean));

    const StructureSummary structure = SummarizeStructure(s);
    r.PressureRdf = structure.PressureRdf;
    r.CompressibilityRdf = structure.CompressibilityRdf;
    r.ContactValue = structure.ContactValue;
    r.Diffusion = structure.Diffusion;
    r.DiffusionEnskog = structure.DiffusionEnskog;
    r.MaxwellBoltzmannChi2 = structure.MaxwellBoltzmannChi2;
    return r;
}

void KeepPhysicalRecord(SimulationState& s, int slot, bool shift) {
    auto& records = s.Physics.Records;
    if (shift) {
        for (int k = 1; k < PhysicalRecordCapacity; ++k)
            records[k] = records[k + 1];
        slot = PhysicalRecordCapacity;
    }
    if (slot < 1 || slot > PhysicalRecordCapacity)
        return;
    const RunSummary summary = Summarize(s);
    PhysicalRecord& record = records[slot];
    record.Written = true;
    record.VMax = s.VMax;
    record.Temperature = summary.Temperature.Mean;
    record.TemperatureError = summary.Temperature.Error;
    record.Pressure = summary.Pressure.Mean;
    record.PressureError = summary.Pressure.Error;
    record.Compressibility = summary.Compressibility.Mean;
    record.CompressibilityError = summary.Compressibility.Error;
    record.PressureFlux = summary.PressureFlux.Mean;
}

}  // namespace md2d
