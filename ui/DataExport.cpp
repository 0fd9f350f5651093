/*
 * Collects each cycle's measurement from the session's signals and turns the log or the session's
 * state into CSV text. The measurements table comes from the log, so it reaches back only as far
 * as the ring does; the other tables read the session's state at the moment of the call. The
 * session is held by reference and has to outlive this object.
 */
#include "DataExport.h"

#include "Session.h"
#include "Tables.h"

#include <algorithm>

namespace md2d::ui {

// At least one slot, since Add takes a remainder by the capacity and writes into an existing entry
// once full.
MeasurementLog::MeasurementLog(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 1)) {}

void MeasurementLog::Add(std::int64_t cycle, const md2d::Measurement& measurement) {
    if (entries_.size() < capacity_) {
        entries_.push_back({cycle, measurement});
        return;
    }
    // With capacity 3, the fourth Add overwrites slot 0 and moves oldest_ to 1, so At(0) reads
    // slot 1, the second measurement. While the log is still growing, oldest_ stays 0.
    entries_[oldest_] = {cycle, measurement};
    oldest_ = (oldest_ + 1) % capacity_;
}

void MeasurementLog::Clear() {
    entries_.clear();
    // Reset together with the entries: the log refills from slot 0, and At counts from oldest_.
    oldest_ = 0;
}

DataExport::DataExport(const Session& session, std::size_t logCapacity)
    : session_(session), log_(logCapacity) {
    connect(&session, &Session::CycleMeasured, this,
            [this](std::int64_t cycle, const md2d::Measurement& m) { log_.Add(cycle, m); });
    // A new run starts a new log; an opened run brings no measurements of its own.
    connect(&session, &Session::RunSetUp, this, [this] { log_.Clear(); });
    connect(&session, &Session::RunOpened, this, [this] { log_.Clear(); });
}

namespace {

// A table of the state after the last cycle: the header, then the rows.
std::string FinalTable(md2d::Table table, const md2d::SimulationState& s) {
    std::string text;
    md2d::CsvWriter csv(text);
    md2d::WriteHeader(csv, table);
    md2d::WriteFinalRows(csv, table, s);
    return text;
}

}  // namespace

std::string DataExport::MeasurementsTable() const {
    std::string text;
    md2d::CsvWriter csv(text);
    md2d::WriteHeader(csv, md2d::Table::Measurements);
    // At counts from the oldest entry, so rows stay in the order they were added even after the
    // ring has wrapped. An empty log gives the header alone.
    for (std::size_t i = 0; i < log_.Size(); ++i)
        md2d::WriteCycleRow(csv, md2d::Table::Measurements, log_.At(i).cycle,
                            log_.At(i).measurement);
    return text;
}

std::string DataExport::RecordsTable() const {
    return FinalTable(md2d::Table::Records, session_.State());
}

std::string DataExport::HistoryTable() const {
    return FinalTable(md2d::Table::History, session_.State());
}

std::string DataExport::PositionsTable() const {
    return FinalTable(md2d::Table::Positions, session_.State());
}

std::string DataExport::SpeedsTable() const {
    return FinalTable(md2d::Table::Speeds, session_.State());
}

std::string DataExport::HTheoremTable() const {
    return FinalTable(md2d::Table::HTheorem, session_.State());
}

std::string DataExport::RdfTable() const { return FinalTable(md2d::Table::Rdf, session_.State()); }

std::string DataExport::MsdTable() const { return FinalTable(md2d::Table::Msd, session_.State()); }

}  // namespace md2d::ui
