#include "DataExport.h"

#include "Session.h"
#include "Tables.h"

#include <algorithm>

namespace md2d::ui {

MeasurementLog::MeasurementLog(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 1)) {}

void MeasurementLog::Add(std::int64_t cycle, const md2d::Measurement& measurement) {
    if (entries_.size() < capacity_) {
        entries_.push_back({cycle, measurement});
        return;
    }
    entries_[oldest_] = {cycle, measurement};
    oldest_ = (oldest_ + 1) % capacity_;
}

void MeasurementLog::Clear() {
    entries_.clear();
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

template <typename Rows> std::string Table(md2d::Table table, Rows&& rows) {
    std::string text;
    md2d::CsvWriter csv(text);
    md2d::WriteHeader(csv, table);
    rows(csv);
    return text;
}

}  // namespace

std::string DataExport::MeasurementsTable() const {
    return Table(md2d::Table::Measurements, [this](md2d::CsvWriter& csv) {
        for (std::size_t i = 0; i < log_.Size(); ++i)
            md2d::WriteMeasurementRow(csv, log_.At(i).cycle, log_.At(i).measurement);
    });
}

std::string DataExport::RecordsTable() const {
    return Table(md2d::Table::Records,
                 [this](md2d::CsvWriter& csv) { md2d::WriteRecordsRows(csv, session_.State()); });
}

std::string DataExport::HistoryTable() const {
    return Table(md2d::Table::History,
                 [this](md2d::CsvWriter& csv) { md2d::WriteHistoryRows(csv, session_.State()); });
}

std::string DataExport::PositionsTable() const {
    return Table(md2d::Table::Positions,
                 [this](md2d::CsvWriter& csv) { md2d::WritePositionsRows(csv, session_.State()); });
}

}  // namespace md2d::ui
