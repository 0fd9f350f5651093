#include "Tables.h"

#include "Conversions.h"

#include <cmath>
#include <cstdio>

namespace md2d {

void CsvWriter::Separate() {
    if (rowStarted_)
        out_ += ',';
    rowStarted_ = true;
}

CsvWriter& CsvWriter::Number(double value) {
    Separate();
    if (std::isfinite(value)) {
        char text[32];
        const int length = std::snprintf(text, sizeof text, "%.17g", value);
        out_.append(text, static_cast<std::size_t>(length));
    }
    return *this;
}

CsvWriter& CsvWriter::Integer(std::int64_t value) {
    Separate();
    out_ += std::to_string(value);
    return *this;
}

CsvWriter& CsvWriter::Text(std::string_view text) {
    Separate();
    out_ += text;
    return *this;
}

void CsvWriter::EndRow() {
    out_ += '\n';
    rowStarted_ = false;
}

void WriteHeader(CsvWriter& csv, Table table) {
    switch (table) {
    case Table::Measurements:
        csv.Text("cycle,energy,volume,pressure,temperature,energy_text,pressure_text,"
                 "temperature_text");
        break;
    case Table::Records:
        csv.Text("slot,temperature,pressure");
        break;
    case Table::Positions:
        csv.Text("k,x,y,vx,vy,ax,ay");
        break;
    case Table::Physics:
        csv.Text("cycle,kinetic_energy,virial_lj,virial_collisions,pressure,compressibility,"
                 "temperature,pressure_flux");
        break;
    case Table::Summary:
        csv.Text("quantity,mean,error");
        break;
    case Table::Sweep:
        csv.Text("slot,vmax,temperature,temperature_error,pressure,pressure_error,"
                 "compressibility,compressibility_error,pressure_flux");
        break;
    case Table::History:
        csv.Text("slot,energy");
        break;
    }
    csv.EndRow();
}

void WriteMeasurementRow(CsvWriter& csv, std::int64_t cycle, const Measurement& m) {
    // The texts the output fields show, with a full stop whatever the locale.
    csv.Integer(cycle).Number(m.Energy).Number(m.Volume).Number(m.Pressure).Number(m.Temperature);
    csv.Text(FormatGeneral(m.Energy, 4, '.'))
        .Text(FormatGeneral(m.Pressure, 4, '.'))
        .Text(FormatGeneral(m.Temperature, 4, '.'));
    csv.EndRow();
}

void WritePhysicsRow(CsvWriter& csv, std::int64_t cycle, const Measurement& m) {
    const PhysicsCycle& c = m.Physics;
    csv.Integer(cycle)
        .Number(c.KineticEnergy)
        .Number(c.VirialLJ)
        .Number(c.VirialCollisions)
        .Number(c.Pressure)
        .Number(c.Compressibility)
        .Number(c.Temperature)
        .Number(m.Pressure);
    csv.EndRow();
}

void WriteRecordsRows(CsvWriter& csv, const SimulationState& s) {
    for (int k = 1; k <= HistorySlotsUsed; ++k) {
        csv.Integer(k).Number(s.PTTemperature[k]).Number(s.PTPressure[k]);
        csv.EndRow();
    }
}

void WritePositionsRows(CsvWriter& csv, const SimulationState& s) {
    for (int k = 1; k <= ParticlesInUse(s.ParticleCount); ++k) {
        csv.Integer(k).Number(s.PosX[k]).Number(s.PosY[k]).Number(s.VelX[k]).Number(s.VelY[k]);
        csv.Number(s.AccX[k]).Number(s.AccY[k]);
        csv.EndRow();
    }
}

void WriteSummaryRows(CsvWriter& csv, const RunSummary& r) {
    const auto row = [&csv](std::string_view quantity, double mean, double error) {
        csv.Text(quantity).Number(mean).Number(error);
        csv.EndRow();
    };
    const auto estimate = [&row](std::string_view quantity, const Estimate& e) {
        row(quantity, e.Mean, e.Error);
    };
    estimate("temperature", r.Temperature);
    estimate("pressure", r.Pressure);
    estimate("compressibility", r.Compressibility);
    estimate("pressure_flux", r.PressureFlux);
    estimate("energy", r.Energy);
    row("energy_drift", r.EnergyDrift, NotAvailable);
    row("packing_fraction", r.PackingFraction, NotAvailable);
    row("number_density", r.NumberDensity, NotAvailable);
    row("compressibility_hard_disc", r.CompressibilityHardDisc, NotAvailable);
    row("pressure_ideal", r.PressureIdeal, NotAvailable);
    row("pressure_low_density", r.PressureLowDensity, NotAvailable);
}

void WriteSweepRows(CsvWriter& csv, const SimulationState& s) {
    for (int k = 1; k <= PhysicalRecordCapacity; ++k) {
        const PhysicalRecord& r = s.Physics.Records[k];
        if (!r.Written)
            continue;
        csv.Integer(k).Number(r.VMax);
        csv.Number(r.Temperature).Number(r.TemperatureError);
        csv.Number(r.Pressure).Number(r.PressureError);
        csv.Number(r.Compressibility).Number(r.CompressibilityError);
        csv.Number(r.PressureFlux);
        csv.EndRow();
    }
}

void WriteHistoryRows(CsvWriter& csv, const SimulationState& s) {
    for (int k = 1; k <= HistorySlotsUsed; ++k) {
        csv.Integer(k).Number(s.EnergyHistory[k]);
        csv.EndRow();
    }
}

}  // namespace md2d
