#include "Physics.h"

#include "Model.h"
#include "References.h"
#include "SimulationState.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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

void AddIfDefined(LinearTrend& trend, double t, double y) {
    if (std::isfinite(y))
        trend.Add(t, y);
}

// A series' estimate: ok with a plateau; drifting when its least-squares line explains at
// least half the variance of the block means at the top trusted level, which a trend does and
// noise, whose line's change over the run is about sqrt(12) standard errors, does not; not yet
// otherwise. `span` is the time the series covers.
Estimate EstimateOf(const BlockAverage& series, const LinearTrend& trend, double span) {
    Estimate e{series.Mean(), series.StandardError()};
    if (std::isfinite(e.Error)) {
        e.Status = EstimateStatus::Ok;
        return e;
    }
    int top = -1;
    for (int k = 0; k < BlockAverage::Levels; ++k)
        if (series.LevelBlocks(k) >= BlockAverage::MinimumBlocks)
            top = k;
    if (top < 2)  // fewer than 64 values
        return e;
    const double topError = series.LevelError(top);
    const double topVariance =
        topError * topError * static_cast<double>(series.LevelBlocks(top) - 1);
    const double change = trend.Slope() * span;
    if (change * change / 12.0 > 0.5 * topVariance) {
        e.Status = EstimateStatus::Drifting;
        e.Drift = trend.Slope();
    }
    return e;
}

}  // namespace

std::int32_t WarmupCycles(double dt, double T) {
    constexpr std::int32_t shortest = 20;
    constexpr double longest = 1e9;
    const double cycles = std::ceil(1.1 / (dt * std::sqrt(T)));
    if (!(cycles > shortest))  // also NaN
        return shortest;
    return static_cast<std::int32_t>(std::min(cycles, longest));
}

namespace {

PhysicsCycle MeasureCycle(SimulationState& s, StructureSearch* search) {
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
        if (std::isfinite(time)) {
            TimeStepCheck& check = s.Physics.Check;
            AddIfDefined(run.EnergyTrend, time, c.Energy);
            AddIfDefined(check.TemperatureTrend, time, c.Temperature);
            AddIfDefined(check.PressureTrend, time, c.Pressure);
            AddIfDefined(check.CompressibilityTrend, time, c.Compressibility);
            AddIfDefined(check.PressureFluxTrend, time, c.PressureFlux);
        }
        TimeStepCheck& check = s.Physics.Check;
        if (s.ParticleCount > 0)
            AddIfDefined(
                run.CollisionRate,
                Ratio(2.0 * check.CycleCollisions,
                      static_cast<double>(ParticlesInUse(s.ParticleCount)) * (steps * s.TimeStep)));
        check.Collisions += check.CycleCollisions;
        check.Overlap += check.CycleOverlap;
        MeasureOrder(s, run.Cycles - run.Warmup);
    }
    if (search != nullptr)
        MeasureStructure(s, *search);
    else
        MeasureStructure(s);
    return c;
}

}  // namespace

PhysicsCycle MeasurePhysics(SimulationState& s, StructureSearch& search) {
    return MeasureCycle(s, &search);
}
PhysicsCycle MeasurePhysics(SimulationState& s) { return MeasureCycle(s, nullptr); }

void RestartRunStatistics(SimulationState& s) {
    s.Physics.Run = RunStatistics{};
    // The records' marks stay with the records; the rest starts again with the run.
    TimeStepCheck& check = s.Physics.Check;
    const auto marks = check.RecordNotConserved;
    check = TimeStepCheck{};
    check.RecordNotConserved = marks;
    s.Lab.Psi6 = BinAverage{};
    RestartStructure(s);
}

namespace {

// The time step's check, the verdict and the box's note, into a summary that holds the rest.
void JudgeTimeStep(const SimulationState& s, double span, RunSummary& r) {
    const TimeStepCheck& check = s.Physics.Check;
    if (check.Collisions > 0)
        r.CollisionOverlap =
            check.Overlap / static_cast<double>(check.Collisions) / HardCoreDistance;
    if (s.ParticleCount > 1)
        r.EnergyDriftRelative =
            Ratio(r.EnergyDrift, r.Temperature.Mean * (static_cast<double>(s.ParticleCount) - 1.0));
    r.CompressibilityBias = EstimatedCompressibilityBias(r.PackingFraction, r.CollisionOverlap);

    const double change = std::abs(r.EnergyDriftRelative) * span;
    const bool energyLost =
        r.Averaged > 0 && (!std::isfinite(r.Energy.Mean) || !std::isfinite(r.Temperature.Mean));
    if (change > NotConservedChange || energyLost) {
        r.Verdict = TimeStepVerdict::NotConserved;
    } else if (std::isfinite(r.CompressibilityBias) && std::isfinite(r.Compressibility.Mean)) {
        // Below the error bar, or below 0.1 % while Z has none yet.
        const double tolerance = std::isfinite(r.Compressibility.Error)
                                     ? r.Compressibility.Error
                                     : 0.001 * std::abs(r.Compressibility.Mean);
        r.Verdict = std::abs(r.CompressibilityBias * r.Compressibility.Mean) > tolerance
                        ? TimeStepVerdict::Biased
                        : TimeStepVerdict::Fine;
    }
    if (r.Verdict == TimeStepVerdict::NotConserved)
        for (Estimate* e : {&r.Temperature, &r.Pressure, &r.Compressibility, &r.PressureFlux,
                            &r.Energy, &r.PressureRdf, &r.CompressibilityRdf, &r.ContactValue,
                            &r.Diffusion, &r.CollisionRate, &r.Psi6})
            e->Status = EstimateStatus::NotConserved;

    // Close packing of discs covers pi / (2 sqrt 3) of the plane.
    const double closePacking = std::numbers::pi / (2.0 * std::sqrt(3.0));
    r.BoxLength = s.BoxLength;
    if (r.PackingFraction > closePacking)
        r.Box = BoxNote::Overlapping;
    else if (s.ParticleCount > 0 && s.BoxLength < 2.0 * CutoffDistance)
        r.Box = BoxNote::OneImage;
}

}  // namespace

double EstimatedCompressibilityBias(double eta, double overlap) {
    // A collision found at overlap 3 - r acts as if the discs were that much smaller: the fluid
    // behaves as hard discs of diameter 3 (1 - k o), o the mean overlap in diameters, whose
    // packing fraction is eta (1 - 2 k o). So Z changes by the relative amount
    //     dZ / Z = -2 k o (d ln Z_HD / d ln eta),
    // with Z_HD Liu's equation of state (References.h):
    //     d ln Z_HD / d eta = P'(eta) / P(eta) + 2 / (1 - eta),
    //     P = 1 + eta^2/8 + eta^3/18 - 4 eta^4/21.
    // Measured with tools/measure-time-step-bias.sh (N = 200, V-MAX 10, 2000 time units per
    // run, dt V-MAX 0.01 to 0.08, eta 0.1 to 0.5): Z falls linearly with o at every eta, and
    // one k = 1.09 +- 0.03 fits all five slopes (chi^2 per degree of freedom 1.04).
    constexpr double k = 1.09;
    if (!(eta >= 0.0 && eta < 1.0))
        return NotAvailable;
    const double p =
        1.0 + eta * eta / 8.0 + eta * eta * eta / 18.0 - 4.0 * eta * eta * eta * eta / 21.0;
    const double dp = eta / 4.0 + eta * eta / 6.0 - 16.0 * eta * eta * eta / 21.0;
    const double slope = eta * (dp / p + 2.0 / (1.0 - eta));
    return -2.0 * k * overlap * slope;
}

const char* StatusText(EstimateStatus status) {
    switch (status) {
    case EstimateStatus::Ok:
        return "ok";
    case EstimateStatus::NotYet:
        return "not yet";
    case EstimateStatus::Drifting:
        return "drifting";
    case EstimateStatus::NotConserved:
        break;
    }
    return "not conserved";
}

const char* VerdictText(TimeStepVerdict verdict) {
    switch (verdict) {
    case TimeStepVerdict::NotYet:
        return "not yet";
    case TimeStepVerdict::Fine:
        return "fine";
    case TimeStepVerdict::Biased:
        return "biased";
    case TimeStepVerdict::NotConserved:
        break;
    }
    return "not conserved";
}

const char* BoxNoteText(BoxNote note) {
    switch (note) {
    case BoxNote::Ok:
        return "ok";
    case BoxNote::OneImage:
        return "one image";
    case BoxNote::Overlapping:
        break;
    }
    return "overlapping";
}

RunSummary Summarize(const SimulationState& s) {
    const RunStatistics& run = s.Physics.Run;
    RunSummary r;
    r.Cycles = run.Cycles;
    r.Warmup = std::max(run.Warmup, 0);
    r.Averaged = run.Temperature.Count();
    const TimeStepCheck& check = s.Physics.Check;
    // The averaged cycles' time.
    const double span = static_cast<double>(r.Averaged) * (StepsPerCycle * s.TimeStep);
    r.Temperature = EstimateOf(run.Temperature, check.TemperatureTrend, span);
    r.Pressure = EstimateOf(run.Pressure, check.PressureTrend, span);
    r.Compressibility = EstimateOf(run.Compressibility, check.CompressibilityTrend, span);
    r.PressureFlux = EstimateOf(run.PressureFlux, check.PressureFluxTrend, span);
    r.Energy = EstimateOf(run.Energy, run.EnergyTrend, span);
    r.EnergyDrift = run.EnergyTrend.Slope();

    const auto defined = [](double x) { return std::isfinite(x) ? x : NotAvailable; };
    if (s.ParticleCount > 0)
        r.NumberDensity = defined(NumberDensity(s.ParticleCount, s.BoxLength));
    r.PackingFraction = defined(PackingFraction(r.NumberDensity));
    if (r.PackingFraction >= 0.0 && r.PackingFraction < 1.0)
        r.CompressibilityHardDisc = defined(HardDiscCompressibility(r.PackingFraction));
    if (s.ParticleCount > 0) {
        r.PressureIdeal =
            defined(KineticPressure(s.ParticleCount, s.BoxLength, r.Temperature.Mean));
        r.PressureLowDensity =
            defined(LowDensityPressure(s.ParticleCount, s.BoxLength, r.Temperature.Mean));
    }
    r.CollisionRate = {run.CollisionRate.Mean(), run.CollisionRate.StandardError()};
    r.CollisionRateEnskog = defined(EnskogCollisionRate(r.NumberDensity, r.Temperature.Mean));
    r.Psi6 = {s.Lab.Psi6.Mean(), s.Lab.Psi6.StandardError()};

    const StructureSummary structure = SummarizeStructure(s);
    r.PressureRdf = structure.PressureRdf;
    r.CompressibilityRdf = structure.CompressibilityRdf;
    r.ContactValue = structure.ContactValue;
    r.Diffusion = structure.Diffusion;
    r.DiffusionEnskog = structure.DiffusionEnskog;
    r.MaxwellBoltzmannChi2 = structure.MaxwellBoltzmannChi2;
    r.DiffusionTime = structure.DiffusionTime;
    for (Estimate* e :
         {&r.PressureRdf, &r.CompressibilityRdf, &r.ContactValue, &r.CollisionRate, &r.Psi6})
        e->Status = std::isfinite(e->Error) ? EstimateStatus::Ok : EstimateStatus::NotYet;

    JudgeTimeStep(s, span, r);
    return r;
}

void KeepPhysicalRecord(SimulationState& s, int slot, bool shift) {
    auto& records = s.Physics.Records;
    auto& notConserved = s.Physics.Check.RecordNotConserved;
    if (shift) {
        for (int k = 1; k < PhysicalRecordCapacity; ++k) {
            records[k] = records[k + 1];
            notConserved[k] = notConserved[k + 1];
        }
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
    notConserved[slot] = summary.Verdict == TimeStepVerdict::NotConserved;
}

}  // namespace md2d
