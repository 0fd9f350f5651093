// The data the windows let out: the tables of md2d-batch, written by the same writer with the
// same columns, and the log of every cycle's measurement since the last set-up that the
// measurements table is written from.
#pragma once

#include "Simulation.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace md2d::ui {

class Session;

// The measurements of the latest cycles, in a ring of fixed capacity: once full, each new
// measurement takes the place of the oldest.
class MeasurementLog {
public:
    static constexpr std::size_t DefaultCapacity = 100000;  // about 10 MB

    struct Entry {
        std::int64_t cycle;  // counted from the set-up
        md2d::Measurement measurement;
    };

    explicit MeasurementLog(std::size_t capacity = DefaultCapacity);

    void Add(std::int64_t cycle, const md2d::Measurement& measurement);
    void Clear();

    std::size_t Size() const { return entries_.size(); }
    std::size_t Capacity() const { return capacity_; }
    // The i-th entry kept, oldest first.
    const Entry& At(std::size_t i) const { return entries_[(oldest_ + i) % entries_.size()]; }

private:
    std::size_t capacity_;
    std::vector<Entry> entries_;  // grows to capacity_, then wraps
    std::size_t oldest_ = 0;
};

// Keeps the log from the session's events and writes the tables. Each table is md2d-batch's
// table of the same name: a header row, full stops as decimal points.
class DataExport : public QObject {
    Q_OBJECT

public:
    explicit DataExport(const Session& session,
                        std::size_t logCapacity = MeasurementLog::DefaultCapacity);

    const MeasurementLog& Log() const { return log_; }

    std::string MeasurementsTable() const;  // the log, one row per cycle
    std::string RecordsTable() const;       // the P-T record, slots 1..300
    std::string HistoryTable() const;       // the energy history, slots 1..300
    std::string PositionsTable() const;     // every particle
    // The distributions window's curves, after the last cycle.
    std::string SpeedsTable() const;    // the speed distribution, one row per bin
    std::string HTheoremTable() const;  // Boltzmann's H since the set-up
    std::string RdfTable() const;       // g(r), one row per bin
    std::string MsdTable() const;       // the mean-square displacement, one row per lag

private:
    const Session& session_;
    MeasurementLog log_;
};

}  // namespace md2d::ui
