#include "RunFile.h"

#include "FileIO.h"
#include "JsonText.h"
#include "Model.h"

#if __has_include("Version.h")
#include "Version.h"
#define MD2D_HAS_VERSION_H 1
#endif

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <variant>

namespace md2d {

namespace {

constexpr std::int64_t Int32Least = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t Int32Most = std::numeric_limits<std::int32_t>::max();

// What the messages call a run file.
constexpr std::string_view RunFileWhat = "run file";

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---- Reading values --------------------------------------------------------------------------

// The first problem of a file, thrown from deep inside the reading and caught at its top.
struct Refusal {
    std::string problem;
};

[[noreturn]] void Refuse(std::string problem) { throw Refusal{std::move(problem)}; }

// Where a value is, as the messages name it: keys joined by dots, entries counted from 1.
std::string Child(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string Entry(const std::string& path, std::size_t number) {
    return path + "[" + std::to_string(number) + "]";
}

const Json& Object(const Json& value, const std::string& path) {
    if (!value.is_object())
        Refuse(Quoted(path) + " is not an object");
    return value;
}

const Json& Field(const Json& object, std::string_view key, const std::string& path) {
    const auto found = object.find(key);
    if (found == object.end())
        Refuse(Quoted(Child(path, key)) + " is missing");
    return *found;
}

// A field that must be an object.
const Json& ObjectField(const Json& object, std::string_view key, const std::string& path) {
    return Object(Field(object, key, path), Child(path, key));
}

double FiniteNumber(const Json& value, const std::string& path) {
    if (!value.is_number())
        Refuse(Quoted(path) + " is not a number");
    const double x = value.get<double>();
    if (!std::isfinite(x))  // the parser refuses such numbers already
        Refuse(Quoted(path) + " is not a finite number");
    return x;
}

double PhysicsNumber(const Json& value, const std::string& path) {
    if (value.is_number())
        return value.get<double>();
    if (value.is_null())
        return NotAvailable;
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (text == "-NaN")
            return -NotAvailable;
        if (text == "Infinity")
            return std::numeric_limits<double>::infinity();
        if (text == "-Infinity")
            return -std::numeric_limits<double>::infinity();
    }
    Refuse(Quoted(path) + " is not a number, null, \"-NaN\", \"Infinity\" or \"-Infinity\"");
}

std::int64_t WholeNumber(const Json& value, const std::string& path, std::int64_t least,
                         std::int64_t most) {
    if (!value.is_number_integer())
        Refuse(Quoted(path) + " is not a whole number");
    // The parser keeps non-negative numbers unsigned, up to 2^64 - 1.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(most))
        Refuse(Quoted(path) + " is " + std::to_string(value.get<std::uint64_t>()) + ", more than " +
               std::to_string(most));
    const std::int64_t n = value.get<std::int64_t>();
    if (n < least)
        Refuse(Quoted(path) + " is " + std::to_string(n) + ", less than " + std::to_string(least));
    if (n > most)
        Refuse(Quoted(path) + " is " + std::to_string(n) + ", more than " + std::to_string(most));
    return n;
}

bool TrueOrFalse(const Json& value, const std::string& path) {
    if (!value.is_boolean())
        Refuse(Quoted(path) + " is not true or false");
    return value.get<bool>();
}

const std::string& Text(const Json& value, const std::string& path) {
    if (!value.is_string())
        Refuse(Quoted(path) + " is not a text");
    return value.get_ref<const std::string&>();
}

const Json& List(const Json& value, const std::string& path) {
    if (!value.is_array())
        Refuse(Quoted(path) + " is not a list");
    return value;
}

// A list of exactly `count` finite numbers into slots 1..count of `slots`; `expected` says
// what the count is in the message for a list of another length.
template <typename Array>
void ReadSlots(const Json& value, const std::string& path, Array& slots, std::size_t count,
               const std::string& expected) {
    const Json& list = List(value, path);
    if (list.size() != count)
        Refuse(Quoted(path) + " has " + std::to_string(list.size()) + " entries, " + expected);
    for (std::size_t e = 0; e < count; ++e)
        slots[1 + e] = FiniteNumber(list[e], Entry(path, e + 1));
}

// ---- Writing values --------------------------------------------------------------------------

// A physics value, which may be undefined (NaN) or have overflowed.
Json PhysicsJson(double x) {
    if (std::isfinite(x))
        return x;
    if (std::isnan(x))
        return std::signbit(x) ? Json("-NaN") : Json(nullptr);
    return x > 0 ? "Infinity" : "-Infinity";
}

// Slots 1..count.
template <typename Array> Json Slots(const Array& slots, int count) {
    Json list = Json::array();
    for (int k = 1; k <= count; ++k)
        list.push_back(slots[k]);
    return list;
}

// ---- Kinds of field --------------------------------------------------------------------------
//
// A field of a struct in a run file is a key, the member it holds and a kind: how the member
// is written and what a file must keep to for it to be read. Each struct has one list of its
// fields (below), and one loop writes them all and one reads them all, in the list's order.

// A double the program only ever holds finite.
template <typename S> struct Finite { double S::*member; };
// A physics value: NaN and infinities are written and read as PhysicsJson spells them.
template <typename S> struct Physical { double S::*member; };
// A whole number from `least` to `most`.
template <typename S, typename Number> struct Whole {
    Number S::*member;
    std::int64_t least;
    std::int64_t most;
};
// true or false.
template <typename S> struct Flag { bool S::*member; };
// An object with the fields of its own struct.
template <typename S, typename Sub> struct Group { Sub S::*member; };

// So that a list names only the member: Finite{&SimulationState::Density}.
template <typename S> Finite(double S::*) -> Finite<S>;
template <typename S> Physical(double S::*) -> Physical<S>;
template <typename S, typename Number>
Whole(Number S::*, std::int64_t, std::int64_t) -> Whole<S, Number>;
template <typename S> Flag(bool S::*) -> Flag<S>;
template <typename S, typename Sub> Group(Sub S::*) -> Group<S, Sub>;

// The particle count: any 32-bit count (zero and below: no particles), but not more particles
// than the arrays hold.
struct ParticleCount {
    std::int32_t SimulationState::*member;
};
// A particle array: exactly N = ParticlesInUse(ParticleCount) entries, particles 1..N. The
// count comes first in the list, so it is known when an array is read.
struct Particles {
    ParticleArray SimulationState::*member;
};
// The energy history or a column of the P-T record: exactly its HistorySlotsUsed used slots.
template <std::size_t Size> struct History { std::array<double, Size> SimulationState::*member; };
template <std::size_t Size> History(std::array<double, Size> SimulationState::*) -> History<Size>;
// A block-averaged series: {"levels": [...]}, its levels up to the last one in use (those
// after it are all empty), at most BlockAverage::Levels.
struct Levels {
    BlockAverage RunStatistics::*member;
};
// A least-squares line: an object with the fields of its sums.
struct Trend {
    LinearTrend RunStatistics::*member;
};
// A least-squares line of the time step's check.
struct CheckTrend {
    LinearTrend TimeStepCheck::*member;
};
// Marks on the physical records' slots: the list of the marked slots, ascending.
struct MarkedSlots {
    std::array<bool, PhysicalRecordCapacity + 1> TimeStepCheck::*member;
};
// The physical records: PhysicalRecordCapacity entries for slots 1.., null for a slot that
// holds a record never written.
struct Records {
    std::array<PhysicalRecord, PhysicalRecordCapacity + 1> PhysicsState::*member;
};
// The decimal separator: a text of one character, ASCII and not NUL.
struct Separator {
    char RunTexts::*member;
};
// Four texts, each under its own key.
struct TextGroup {
    std::array<std::string, 4> RunTexts::*member;
    std::array<const char*, 4> keys;
};

// One field of S in a list: its key, its kind (one of the kinds S's list allows) and the minor
// format version it appeared in. A file may lack a field that appeared after 1.0 (a file of an
// earlier version does); it then holds what a fresh S holds.
template <typename S, typename... Kinds> struct FileField {
    const char* key;
    std::variant<Kinds...> kind;
    int since = 0;
};

// ---- The fields of each struct, in file order --------------------------------------------------

using Level = BlockAverage::Level;
using LevelField = FileField<Level, Whole<Level, std::int64_t>, Physical<Level>, Flag<Level>>;
constexpr LevelField LevelFields[] = {
    {"blocks", Whole{&Level::Blocks, 0, Int32Most}},
    {"mean", Physical{&Level::Mean}},
    {"m2", Physical{&Level::M2}},
    {"pending", Physical{&Level::Pending}},
    {"hasPending", Flag{&Level::HasPending}},
};

using TrendSums = LinearTrend::Sums;
using TrendField = FileField<TrendSums, Whole<TrendSums, std::int64_t>, Physical<TrendSums>>;
constexpr TrendField TrendFields[] = {
    {"count", Whole{&TrendSums::Count, 0, Int32Most}},
    {"meanT", Physical{&TrendSums::MeanT}},
    {"meanY", Physical{&TrendSums::MeanY}},
    {"m2T", Physical{&TrendSums::M2T}},
    {"cTY", Physical{&TrendSums::CTY}},
};

using RecordField = FileField<PhysicalRecord, Flag<PhysicalRecord>, Physical<PhysicalRecord>>;
constexpr RecordField RecordFields[] = {
    {"Written", Flag{&PhysicalRecord::Written}},
    {"VMax", Physical{&PhysicalRecord::VMax}},
    {"Temperature", Physical{&PhysicalRecord::Temperature}},
    {"TemperatureError", Physical{&PhysicalRecord::TemperatureError}},
    {"Pressure", Physical{&PhysicalRecord::Pressure}},
    {"PressureError", Physical{&PhysicalRecord::PressureError}},
    {"Compressibility", Physical{&PhysicalRecord::Compressibility}},
    {"CompressibilityError", Physical{&PhysicalRecord::CompressibilityError}},
    {"PressureFlux", Physical{&PhysicalRecord::PressureFlux}},
};

using CycleField = FileField<CycleSums, Whole<CycleSums, std::int32_t>, Physical<CycleSums>>;
constexpr CycleField CycleFields[] = {
    // Steps are counted afresh every cycle.
    {"Steps", Whole{&CycleSums::Steps, 0, StepsPerCycle}},
    {"Kinetic", Physical{&CycleSums::Kinetic}},
    {"VirialLJ", Physical{&CycleSums::VirialLJ}},
    {"Impulse", Physical{&CycleSums::Impulse}},
};

using RunField = FileField<RunStatistics, Whole<RunStatistics, std::int32_t>, Levels, Trend>;
constexpr RunField RunFields[] = {
    {"Cycles", Whole{&RunStatistics::Cycles, 0, Int32Most}},
    {"Warmup", Whole{&RunStatistics::Warmup, -1, Int32Most}},
    {"Temperature", Levels{&RunStatistics::Temperature}},
    {"Pressure", Levels{&RunStatistics::Pressure}},
    {"Compressibility", Levels{&RunStatistics::Compressibility}},
    {"PressureFlux", Levels{&RunStatistics::PressureFlux}},
    {"Energy", Levels{&RunStatistics::Energy}},
    {"EnergyTrend", Trend{&RunStatistics::EnergyTrend}},
    {"CollisionRate", Levels{&RunStatistics::CollisionRate}, 3},
};

using PhysicsField =
    FileField<PhysicsState, Group<PhysicsState, CycleSums>, Group<PhysicsState, RunStatistics>,
              Whole<PhysicsState, std::int32_t>, Records>;
constexpr PhysicsField PhysicsFields[] = {
    {"Cycle", Group{&PhysicsState::Cycle}},
    {"Run", Group{&PhysicsState::Run}},
    {"WarmupOverride", Whole{&PhysicsState::WarmupOverride, -1, Int32Most}},
    {"Records", Records{&PhysicsState::Records}},
};

// Under "TimeStepCheck", added in format 1.2; a file without it opens with the check empty
// (no collision counted yet, no trend, no record marked).
constexpr const char* CheckKey = "TimeStepCheck";
using CheckField =
    FileField<TimeStepCheck, Whole<TimeStepCheck, std::int32_t>, Whole<TimeStepCheck, std::int64_t>,
              Physical<TimeStepCheck>, CheckTrend, MarkedSlots>;
constexpr CheckField CheckFields[] = {
    {"CycleCollisions", Whole{&TimeStepCheck::CycleCollisions, 0, Int32Most}},
    {"CycleOverlap", Physical{&TimeStepCheck::CycleOverlap}},
    {"Collisions", Whole{&TimeStepCheck::Collisions, 0, std::numeric_limits<std::int64_t>::max()}},
    {"Overlap", Physical{&TimeStepCheck::Overlap}},
    {"TemperatureTrend", CheckTrend{&TimeStepCheck::TemperatureTrend}},
    {"PressureTrend", CheckTrend{&TimeStepCheck::PressureTrend}},
    {"CompressibilityTrend", CheckTrend{&TimeStepCheck::CompressibilityTrend}},
    {"PressureFluxTrend", CheckTrend{&TimeStepCheck::PressureFluxTrend}},
    {"RecordsNotConserved", MarkedSlots{&TimeStepCheck::RecordNotConserved}},
};

// Every simulation variable under its own name, at the top of the document.
using SimulationField =
    FileField<SimulationState, ParticleCount, Finite<SimulationState>,
              Whole<SimulationState, std::int32_t>, Whole<SimulationState, std::uint32_t>,
              Flag<SimulationState>, Particles, History<EnergyHistoryCapacity + 1>,
              History<PTRecordCapacity + 1>, Group<SimulationState, PhysicsState>>;
constexpr SimulationField SimulationFields[] = {
    {"ParticleCount", ParticleCount{&SimulationState::ParticleCount}},
    {"Density", Finite{&SimulationState::Density}},
    {"BoxLength", Finite{&SimulationState::BoxLength}},
    {"VMax", Finite{&SimulationState::VMax}},
    {"TimeStep", Finite{&SimulationState::TimeStep}},
    {"PotentialEnergy", Finite{&SimulationState::PotentialEnergy}},
    {"KineticEnergy", Finite{&SimulationState::KineticEnergy}},
    {"WallFluxX", Finite{&SimulationState::WallFluxX}},
    {"WallFluxY", Finite{&SimulationState::WallFluxY}},
    {"TemperatureSum", Finite{&SimulationState::TemperatureSum}},
    {"PressureSum", Finite{&SimulationState::PressureSum}},
    {"MeasureCount", Whole{&SimulationState::MeasureCount, 0, Int32Most}},
    {"StepCount", Whole{&SimulationState::StepCount, 0, Int32Most}},
    {"ChartStepCount", Whole{&SimulationState::ChartStepCount, 0, Int32Most}},
    {"PTIndex", Whole{&SimulationState::PTIndex, 1, Int32Most}},
    {"SweepActive", Flag{&SimulationState::SweepActive}},
    {"GeneratorSeed",
     Whole{&SimulationState::GeneratorSeed, 0, std::numeric_limits<std::uint32_t>::max()}},
    {"PosX", Particles{&SimulationState::PosX}},
    {"PosY", Particles{&SimulationState::PosY}},
    {"VelX", Particles{&SimulationState::VelX}},
    {"VelY", Particles{&SimulationState::VelY}},
    {"AccX", Particles{&SimulationState::AccX}},
    {"AccY", Particles{&SimulationState::AccY}},
    {"EnergyHistory", History{&SimulationState::EnergyHistory}},
    {"PTTemperature", History{&SimulationState::PTTemperature}},
    {"PTPressure", History{&SimulationState::PTPressure}},
    {"Physics", Group{&SimulationState::Physics}},
};

using TextsField = FileField<RunTexts, Separator, TextGroup>;
constexpr TextsField TextsFields[] = {
    {"decimalSeparator", Separator{&RunTexts::DecimalSeparator}},
    {"inputs", TextGroup{&RunTexts::Inputs, {"Particles", "Density", "TimeInterval", "VMax"}}},
    {"outputs", TextGroup{&RunTexts::Outputs, {"Energy", "Volume", "Pressure", "Temperature"}}},
};

// Each struct's list, found from the struct.
std::span<const LevelField> FieldsOf(const Level&) { return LevelFields; }
std::span<const TrendField> FieldsOf(const TrendSums&) { return TrendFields; }
std::span<const RecordField> FieldsOf(const PhysicalRecord&) { return RecordFields; }
std::span<const CycleField> FieldsOf(const CycleSums&) { return CycleFields; }
std::span<const RunField> FieldsOf(const RunStatistics&) { return RunFields; }
std::span<const PhysicsField> FieldsOf(const PhysicsState&) { return PhysicsFields; }
std::span<const CheckField> FieldsOf(const TimeStepCheck&) { return CheckFields; }
std::span<const SimulationField> FieldsOf(const SimulationState&) { return SimulationFields; }
std::span<const TextsField> FieldsOf(const RunTexts&) { return TextsFields; }

// ---- The loops over a list -------------------------------------------------------------------

// The one writing loop: every field of `s` into `object`, after what it holds already.
template <typename S> void WriteFields(const S& s, Json& object) {
    for (const auto& field : FieldsOf(s))
        object[field.key] =
            std::visit([&](const auto& kind) { return Written(s, kind); }, field.kind);
}

// The one reading loop: every field of `s` from `object`, found at `path`.
template <typename S> void ReadFields(const Json& object, const std::string& path, S& s) {
    for (const auto& field : FieldsOf(s)) {
        if (field.since > 0 && !object.contains(field.key))
            continue;
        const Json& value = Field(object, field.key, path);
        const std::string where = Child(path, field.key);
        std::visit([&](const auto& kind) { Read(value, where, kind, s); }, field.kind);
    }
}

template <typename S> Json ObjectOf(const S& s) {
    Json object = Json::object();
    WriteFields(s, object);
    return object;
}

template <typename S> void ReadObject(const Json& value, const std::string& path, S& s) {
    ReadFields(Object(value, path), path, s);
}

// Whether every field holds what a fresh struct holds, to the bit.
template <typename S> bool IsDefault(const S& s) {
    const S fresh{};
    for (const auto& field : FieldsOf(s))
        if (!std::visit([&](const auto& kind) { return SameValue(s, fresh, kind); }, field.kind))
            return false;
    return true;
}

// ---- Each kind written and read ------------------------------------------------------------

template <typename S> Json Written(const S& s, const Finite<S>& kind) { return s.*kind.member; }
template <typename S>
void Read(const Json& value, const std::string& path, const Finite<S>& kind, S& s) {
    s.*kind.member = FiniteNumber(value, path);
}

template <typename S> Json Written(const S& s, const Physical<S>& kind) {
    return PhysicsJson(s.*kind.member);
}
template <typename S>
void Read(const Json& value, const std::string& path, const Physical<S>& kind, S& s) {
    s.*kind.member = PhysicsNumber(value, path);
}
template <typename S> bool SameValue(const S& a, const S& b, const Physical<S>& kind) {
    return SameBits(a.*kind.member, b.*kind.member);
}

template <typename S, typename Number> Json Written(const S& s, const Whole<S, Number>& kind) {
    return s.*kind.member;
}
template <typename S, typename Number>
void Read(const Json& value, const std::string& path, const Whole<S, Number>& kind, S& s) {
    s.*kind.member = static_cast<Number>(WholeNumber(value, path, kind.least, kind.most));
}
template <typename S, typename Number>
bool SameValue(const S& a, const S& b, const Whole<S, Number>& kind) {
    return a.*kind.member == b.*kind.member;
}

template <typename S> Json Written(const S& s, const Flag<S>& kind) { return s.*kind.member; }
template <typename S>
void Read(const Json& value, const std::string& path, const Flag<S>& kind, S& s) {
    s.*kind.member = TrueOrFalse(value, path);
}
template <typename S> bool SameValue(const S& a, const S& b, const Flag<S>& kind) {
    return a.*kind.member == b.*kind.member;
}

template <typename S, typename Sub> Json Written(const S& s, const Group<S, Sub>& kind) {
    return ObjectOf(s.*kind.member);
}
template <typename S, typename Sub>
void Read(const Json& value, const std::string& path, const Group<S, Sub>& kind, S& s) {
    ReadObject(value, path, s.*kind.member);
}

Json Written(const SimulationState& s, const ParticleCount& kind) { return s.*kind.member; }
void Read(const Json& value, const std::string& path, const ParticleCount& kind,
          SimulationState& s) {
    const std::int64_t count = WholeNumber(value, path, Int32Least, Int32Most);
    if (count > ParticleCapacity)
        Refuse(Quoted(path) + " is " + std::to_string(count) + ", more than the maximum of " +
               std::to_string(ParticleCapacity) + " particles");
    s.*kind.member = static_cast<std::int32_t>(count);
}

Json Written(const SimulationState& s, const Particles& kind) {
    return Slots(s.*kind.member, ParticlesInUse(s.ParticleCount));
}
void Read(const Json& value, const std::string& path, const Particles& kind, SimulationState& s) {
    const int n = ParticlesInUse(s.ParticleCount);
    ReadSlots(value, path, s.*kind.member, n,
              n == 0 ? "the run has no particles"
                     : "the run has " + std::to_string(n) + " particles");
}

template <std::size_t Size> Json Written(const SimulationState& s, const History<Size>& kind) {
    return Slots(s.*kind.member, HistorySlotsUsed);
}
template <std::size_t Size>
void Read(const Json& value, const std::string& path, const History<Size>& kind,
          SimulationState& s) {
    ReadSlots(value, path, s.*kind.member, HistorySlotsUsed,
              "not " + std::to_string(HistorySlotsUsed));
}

constexpr const char* LevelsKey = "levels";

// A block-averaged series of any number of levels: {"levels": [...]}, its levels up to the
// last one in use, each written by `level` and read by `read`.
template <int LevelCount, typename WriteLevel>
Json SeriesJson(const BasicBlockAverage<LevelCount>& series, WriteLevel level) {
    const auto& levels = series.LevelData();
    int used = LevelCount;
    while (used > 0 && IsDefault(levels[used - 1]))
        --used;
    Json list = Json::array();
    for (int k = 0; k < used; ++k)
        list.push_back(level(levels[k]));
    Json object = Json::object();
    object[LevelsKey] = std::move(list);
    return object;
}
template <int LevelCount, typename ReadLevel>
void ReadSeries(const Json& value, const std::string& path, BasicBlockAverage<LevelCount>& series,
                ReadLevel read) {
    const Json& object = Object(value, path);
    const std::string where = Child(path, LevelsKey);
    const Json& list = List(Field(object, LevelsKey, path), where);
    if (list.size() > static_cast<std::size_t>(LevelCount))
        Refuse(Quoted(where) + " has " + std::to_string(list.size()) + " entries, more than " +
               std::to_string(LevelCount));
    typename BasicBlockAverage<LevelCount>::LevelArray levels{};
    for (std::size_t k = 0; k < list.size(); ++k)
        read(list[k], Entry(where, k + 1), levels[k]);
    series = BasicBlockAverage<LevelCount>::FromLevelData(levels);
}

// The run statistics' levels are objects with the level's fields.
Json LevelObject(const BlockLevel& level) { return ObjectOf(level); }
void ReadLevelObject(const Json& value, const std::string& path, BlockLevel& level) {
    ReadObject(value, path, level);
}

Json Written(const RunStatistics& run, const Levels& kind) {
    return SeriesJson(run.*kind.member, LevelObject);
}
void Read(const Json& value, const std::string& path, const Levels& kind, RunStatistics& run) {
    ReadSeries(value, path, run.*kind.member, ReadLevelObject);
}

Json Written(const RunStatistics& run, const Trend& kind) {
    return ObjectOf((run.*kind.member).Data());
}
void Read(const Json& value, const std::string& path, const Trend& kind, RunStatistics& run) {
    TrendSums sums;
    ReadObject(value, path, sums);
    run.*kind.member = LinearTrend::FromData(sums);
}

Json Written(const TimeStepCheck& check, const CheckTrend& kind) {
    return ObjectOf((check.*kind.member).Data());
}
void Read(const Json& value, const std::string& path, const CheckTrend& kind,
          TimeStepCheck& check) {
    TrendSums sums;
    ReadObject(value, path, sums);
    check.*kind.member = LinearTrend::FromData(sums);
}

Json Written(const TimeStepCheck& check, const MarkedSlots& kind) {
    Json list = Json::array();
    for (int slot = 1; slot <= PhysicalRecordCapacity; ++slot)
        if ((check.*kind.member)[slot])
            list.push_back(slot);
    return list;
}
void Read(const Json& value, const std::string& path, const MarkedSlots& kind,
          TimeStepCheck& check) {
    const Json& list = List(value, path);
    auto& marks = check.*kind.member;
    marks = {};
    int last = 0;
    for (std::size_t k = 0; k < list.size(); ++k) {
        const std::string at = Entry(path, k + 1);
        const auto slot = static_cast<int>(WholeNumber(list[k], at, 1, PhysicalRecordCapacity));
        if (slot <= last)
            Refuse(Quoted(at) + " is " + std::to_string(slot) + ", not above the slot before it");
        marks[slot] = true;
        last = slot;
    }
}

Json Written(const PhysicsState& physics, const Records& kind) {
    Json list = Json::array();
    for (int slot = 1; slot <= PhysicalRecordCapacity; ++slot) {
        const PhysicalRecord& record = (physics.*kind.member)[slot];
        list.push_back(IsDefault(record) ? Json(nullptr) : ObjectOf(record));
    }
    return list;
}
void Read(const Json& value, const std::string& path, const Records& kind, PhysicsState& physics) {
    const Json& list = List(value, path);
    if (list.size() != static_cast<std::size_t>(PhysicalRecordCapacity))
        Refuse(Quoted(path) + " has " + std::to_string(list.size()) + " entries, not " +
               std::to_string(PhysicalRecordCapacity));
    for (int slot = 1; slot <= PhysicalRecordCapacity; ++slot) {
        const Json& entry = list[slot - 1];
        if (!entry.is_null())  // null: never written
            ReadObject(entry, Entry(path, slot), (physics.*kind.member)[slot]);
    }
}

Json Written(const RunTexts& texts, const Separator& kind) {
    return std::string(1, texts.*kind.member);
}
void Read(const Json& value, const std::string& path, const Separator& kind, RunTexts& texts) {
    const std::string& separator = Text(value, path);
    if (separator.size() != 1 || static_cast<unsigned char>(separator[0]) >= 0x80 ||
        separator[0] == '\0')
        Refuse(Quoted(path) + " is " + Quoted(separator) + ", not one character");
    texts.*kind.member = separator[0];
}

Json Written(const RunTexts& texts, const TextGroup& kind) {
    Json group = Json::object();
    for (std::size_t k = 0; k < kind.keys.size(); ++k)
        group[kind.keys[k]] = (texts.*kind.member)[k];
    return group;
}
void Read(const Json& value, const std::string& path, const TextGroup& kind, RunTexts& texts) {
    const Json& group = Object(value, path);
    for (std::size_t k = 0; k < kind.keys.size(); ++k)
        (texts.*kind.member)[k] = Text(Field(group, kind.keys[k], path), Child(path, kind.keys[k]));
}

// ---- The structure's accumulators ------------------------------------------------------------
//
// Under "Structure", added in format 1.1; a file without it (format 1.0) opens with them
// empty, the run's cycles so far counted, the images at zero (the unwrapped paths start where
// the particles are).

constexpr const char* StructureKey = "Structure";

// The structure's many series, compactly: each level [blocks, mean, m2, pending, hasPending],
// one a line, hasPending as 0 or 1.
Json CompactLevel(const BlockLevel& level) {
    return {level.Blocks, PhysicsJson(level.Mean), PhysicsJson(level.M2),
            PhysicsJson(level.Pending), level.HasPending ? 1 : 0};
}
void ReadCompactLevel(const Json& value, const std::string& at, BlockLevel& level) {
    const Json& entry = List(value, at);
    if (entry.size() != 5)
        Refuse(Quoted(at) + " is not [blocks, mean, m2, pending, hasPending]");
    level.Blocks = WholeNumber(entry[0], Entry(at, 1), 0, Int32Most);
    level.Mean = PhysicsNumber(entry[1], Entry(at, 2));
    level.M2 = PhysicsNumber(entry[2], Entry(at, 3));
    level.Pending = PhysicsNumber(entry[3], Entry(at, 4));
    level.HasPending = WholeNumber(entry[4], Entry(at, 5), 0, 1) == 1;
}
template <int LevelCount> Json CompactSeriesJson(const BasicBlockAverage<LevelCount>& series) {
    return SeriesJson(series, CompactLevel);
}
template <int LevelCount>
void ReadCompactSeries(const Json& value, const std::string& path,
                       BasicBlockAverage<LevelCount>& series) {
    ReadSeries(value, path, series, ReadCompactLevel);
}

template <std::size_t Size, int LevelCount>
Json SeriesList(const std::array<BasicBlockAverage<LevelCount>, Size>& series, std::size_t count) {
    Json list = Json::array();
    for (std::size_t k = 0; k < count; ++k)
        list.push_back(CompactSeriesJson(series[k]));
    return list;
}
template <std::size_t Size, int LevelCount>
void ReadSeriesList(const Json& object, const char* key, const std::string& path,
                    std::array<BasicBlockAverage<LevelCount>, Size>& series, std::size_t count) {
    const std::string where = Child(path, key);
    const Json& list = List(Field(object, key, path), where);
    if (list.size() != count)
        Refuse(Quoted(where) + " has " + std::to_string(list.size()) + " entries, not " +
               std::to_string(count));
    for (std::size_t k = 0; k < count; ++k)
        ReadCompactSeries(list[k], Entry(where, k + 1), series[k]);
}

template <typename Array> Json WholeList(const Array& values, std::size_t from, std::size_t count) {
    Json list = Json::array();
    for (std::size_t k = 0; k < count; ++k)
        list.push_back(values[from + k]);
    return list;
}

// Snapshots a ring has been given: level l takes one every 2^l accumulated cycles from the
// first; a slot never given one holds zeros and is written as null.
bool SnapshotTaken(const StructureState& st, int slot) {
    if (st.Accumulated < 1)
        return false;
    const int level = slot / MsdDepth;
    const std::int64_t taken = ((static_cast<std::int64_t>(st.Accumulated) - 1) >> level) + 1;
    return slot % MsdDepth < taken;
}

Json StructureJson(const SimulationState& s) {
    const StructureState& st = s.Structure;
    const std::size_t n = static_cast<std::size_t>(ParticlesInUse(s.ParticleCount));
    Json o = Json::object();
    o["ImageX"] = WholeList(st.ImageX, 1, n);
    o["ImageY"] = WholeList(st.ImageY, 1, n);
    o["Cycles"] = st.Cycles;
    o["Accumulated"] = st.Accumulated;
    o["SpeedBinWidth"] = st.SpeedBinWidth;
    o["VelocityBinWidth"] = st.VelocityBinWidth;
    o["Speed"] = SeriesList(st.Speed, SpeedBinCount);
    o["Velocity"] = SeriesList(st.Velocity, VelocityBinCount);
    o["VelocityTemperature"] = CompactSeriesJson(st.VelocityTemperature);
    const std::size_t kept = static_cast<std::size_t>(std::clamp(st.HKept, 0, HTheoremCapacity));
    Json hValues = Json::array();
    for (std::size_t k = 0; k < kept; ++k)
        hValues.push_back(PhysicsJson(st.HValue[k]));
    o["HValue"] = std::move(hValues);
    o["HCycle"] = WholeList(st.HCycle, 0, kept);
    o["HStride"] = st.HStride;
    o["H"] = CompactSeriesJson(st.H);
    o["RdfBins"] = st.RdfBins;
    o["Rdf"] =
        SeriesList(st.Rdf, static_cast<std::size_t>(std::clamp(st.RdfBins, 0, RdfBinCapacity)));
    o["Contact"] = CompactSeriesJson(st.Contact);
    o["LJIntegral"] = CompactSeriesJson(st.LJIntegral);
    Json snapshots = Json::array();
    for (int slot = 0; slot < MsdLevels * MsdDepth; ++slot) {
        if (!SnapshotTaken(st, slot)) {
            snapshots.push_back(nullptr);
            continue;
        }
        snapshots.push_back({{"x", Slots(st.SnapshotX[slot], static_cast<int>(n))},
                             {"y", Slots(st.SnapshotY[slot], static_cast<int>(n))}});
    }
    o["Snapshots"] = std::move(snapshots);
    o["Msd"] = SeriesList(st.Msd, MsdLagCount);
    o["Diffusion"] = SeriesList(st.Diffusion, MsdLevels);
    return o;
}

std::int64_t WholeField(const Json& object, const char* key, const std::string& path,
                        std::int64_t least, std::int64_t most) {
    return WholeNumber(Field(object, key, path), Child(path, key), least, most);
}

// A list of exactly `count` whole numbers within [least, most].
template <typename Array>
void ReadWholeList(const Json& object, const char* key, const std::string& path, Array& values,
                   std::size_t from, std::size_t count, const std::string& expected) {
    const std::string where = Child(path, key);
    const Json& list = List(Field(object, key, path), where);
    if (list.size() != count)
        Refuse(Quoted(where) + " has " + std::to_string(list.size()) + " entries, " + expected);
    for (std::size_t k = 0; k < count; ++k)
        values[from + k] = static_cast<typename Array::value_type>(
            WholeNumber(list[k], Entry(where, k + 1), Int32Least, Int32Most));
}

double BinWidth(const Json& object, const char* key, const std::string& path) {
    const double width = FiniteNumber(Field(object, key, path), Child(path, key));
    if (width < 0.0)
        Refuse(Quoted(Child(path, key)) + " is negative");
    return width;
}

void ReadStructure(const Json& document, SimulationState& s) {
    StructureState& st = s.Structure;
    st = StructureState{};
    if (!document.contains(StructureKey)) {
        st.Cycles = s.Physics.Run.Cycles;
        return;
    }
    const std::string path = StructureKey;
    const Json& o = ObjectField(document, StructureKey, "");
    const int n = ParticlesInUse(s.ParticleCount);
    const std::string particles =
        n == 0 ? "the run has no particles" : "the run has " + std::to_string(n) + " particles";
    ReadWholeList(o, "ImageX", path, st.ImageX, 1, static_cast<std::size_t>(n), particles);
    ReadWholeList(o, "ImageY", path, st.ImageY, 1, static_cast<std::size_t>(n), particles);
    st.Cycles = static_cast<std::int32_t>(WholeField(o, "Cycles", path, 0, Int32Most));
    st.Accumulated = static_cast<std::int32_t>(WholeField(o, "Accumulated", path, 0, Int32Most));
    st.SpeedBinWidth = BinWidth(o, "SpeedBinWidth", path);
    st.VelocityBinWidth = BinWidth(o, "VelocityBinWidth", path);
    ReadSeriesList(o, "Speed", path, st.Speed, SpeedBinCount);
    ReadSeriesList(o, "Velocity", path, st.Velocity, VelocityBinCount);
    ReadCompactSeries(Field(o, "VelocityTemperature", path), Child(path, "VelocityTemperature"),
                      st.VelocityTemperature);

    const std::string hWhere = Child(path, "HValue");
    const Json& hValues = List(Field(o, "HValue", path), hWhere);
    if (hValues.size() > static_cast<std::size_t>(HTheoremCapacity))
        Refuse(Quoted(hWhere) + " has " + std::to_string(hValues.size()) + " entries, more than " +
               std::to_string(HTheoremCapacity));
    st.HKept = static_cast<std::int32_t>(hValues.size());
    for (std::size_t k = 0; k < hValues.size(); ++k)
        st.HValue[k] = PhysicsNumber(hValues[k], Entry(hWhere, k + 1));
    ReadWholeList(o, "HCycle", path, st.HCycle, 0, hValues.size(),
                  "not " + std::to_string(hValues.size()) + " as 'Structure.HValue'");
    st.HStride = static_cast<std::int32_t>(WholeField(o, "HStride", path, 1, Int32Most));
    ReadCompactSeries(Field(o, "H", path), Child(path, "H"), st.H);

    st.RdfBins = static_cast<std::int32_t>(WholeField(o, "RdfBins", path, 0, RdfBinCapacity));
    ReadSeriesList(o, "Rdf", path, st.Rdf, static_cast<std::size_t>(st.RdfBins));
    ReadCompactSeries(Field(o, "Contact", path), Child(path, "Contact"), st.Contact);
    ReadCompactSeries(Field(o, "LJIntegral", path), Child(path, "LJIntegral"), st.LJIntegral);

    const std::string snapWhere = Child(path, "Snapshots");
    const Json& snapshots = List(Field(o, "Snapshots", path), snapWhere);
    if (snapshots.size() != static_cast<std::size_t>(MsdLevels * MsdDepth))
        Refuse(Quoted(snapWhere) + " has " + std::to_string(snapshots.size()) + " entries, not " +
               std::to_string(MsdLevels * MsdDepth));
    for (int slot = 0; slot < MsdLevels * MsdDepth; ++slot) {
        const Json& entry = snapshots[static_cast<std::size_t>(slot)];
        if (entry.is_null())
            continue;
        const std::string at = Entry(snapWhere, static_cast<std::size_t>(slot) + 1);
        const Json& snapshot = Object(entry, at);
        ReadSlots(Field(snapshot, "x", at), Child(at, "x"), st.SnapshotX[slot],
                  static_cast<std::size_t>(n), particles);
        ReadSlots(Field(snapshot, "y", at), Child(at, "y"), st.SnapshotY[slot],
                  static_cast<std::size_t>(n), particles);
    }
    ReadSeriesList(o, "Msd", path, st.Msd, MsdLagCount);
    ReadSeriesList(o, "Diffusion", path, st.Diffusion, MsdLevels);
}

// ---- The document's own fields ---------------------------------------------------------------

// "major.minor", each a whole number without a sign.
bool ParseVersion(const std::string& text, int& major, int& minor) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [dot, majorError] = std::from_chars(begin, end, major);
    if (majorError != std::errc{} || dot == begin || dot == end || *dot != '.')
        return false;
    const auto [last, minorError] = std::from_chars(dot + 1, end, minor);
    return minorError == std::errc{} && last != dot + 1 && last == end && major >= 0 &&
           minor >= 0 && std::isdigit(static_cast<unsigned char>(*begin)) &&
           std::isdigit(static_cast<unsigned char>(dot[1]));
}

void ReadFormat(const Json& document, LoadedRun& run) {
    if (!document.is_object() || !document.contains("format"))
        Refuse("not an md2d run file (it has no 'format')");
    const Json& format = ObjectField(document, "format", "");
    const std::string& name = Text(Field(format, "name", "format"), "format.name");
    if (name != RunFileFormatName)
        Refuse("not an md2d run file ('format.name' is " + Quoted(name) + ", not " +
               Quoted(RunFileFormatName) + ")");
    const std::string& version = Text(Field(format, "version", "format"), "format.version");
    int major = 0;
    int minor = 0;
    if (!ParseVersion(version, major, minor))
        Refuse("'format.version' is " + Quoted(version) + ", not a version major.minor");
    if (major > RunFileFormatMajor)
        Refuse("written by a newer md2d in run file format " + version +
               "; this md2d opens format " + std::to_string(RunFileFormatMajor) + ".x and older");
    if (major < 1)
        Refuse("run file format " + version + " is not one this md2d opens");
    run.FormatVersion = version;

    const Json& program = ObjectField(document, "program", "");
    Text(Field(program, "name", "program"), "program.name");
    run.ProgramVersion = Text(Field(program, "version", "program"), "program.version");
}

void ReadEnergyChart(const Json& document, std::vector<EnergyChartPoint>& chart) {
    const std::string path = "energyChart";
    const Json& list = List(Field(document, path, ""), path);
    if (list.size() > static_cast<std::size_t>(EnergyChartCapacity))
        Refuse(Quoted(path) + " has " + std::to_string(list.size()) + " points, more than " +
               std::to_string(EnergyChartCapacity));
    chart.reserve(list.size());
    for (std::size_t k = 0; k < list.size(); ++k) {
        const std::string at = Entry(path, k + 1);
        const Json& point = list[k];
        if (!point.is_array() || point.size() != 2)
            Refuse(Quoted(at) + " is not an [x, y] pair");
        chart.emplace_back(FiniteNumber(point[0], Entry(at, 1)),
                           FiniteNumber(point[1], Entry(at, 2)));
    }
}

std::string SizeProblem(std::uintmax_t size) {
    return "it is " + std::to_string(size) + " bytes long, more than the " +
           std::to_string(RunFileSizeLimit / (1024 * 1024)) + " MiB a run file may have";
}

RunFileLoad Refused(std::string_view fileName, std::string_view problem) {
    RunFileLoad load;
    load.Error = FileMessage(RunFileWhat, fileName, problem);
    return load;
}

}  // namespace

std::string ProgramVersionText() {
#ifdef MD2D_HAS_VERSION_H
    return Version;
#else
    return "unknown";
#endif
}

std::string RunFileText(const SimulationState& s, const RunTexts& texts,
                        std::span<const EnergyChartPoint> energyChart) {
    Json d;
    d["format"] = {
        {"name", RunFileFormatName},
        {"version", std::to_string(RunFileFormatMajor) + "." + std::to_string(RunFileFormatMinor)}};
    d["program"] = {{"name", "md2d"}, {"version", ProgramVersionText()}};

    d["texts"] = ObjectOf(texts);
    WriteFields(s, d);
    d[StructureKey] = StructureJson(s);
    d[CheckKey] = ObjectOf(s.Physics.Check);

    Json chart = Json::array();
    for (std::size_t k = 0; k < energyChart.size() && k < EnergyChartCapacity; ++k)
        chart.push_back({energyChart[k].first, energyChart[k].second});
    d["energyChart"] = std::move(chart);

    return LaidOut(d);
}

RunFileLoad ParseRunFile(std::string_view text, std::string_view fileName) {
    if (text.size() > RunFileSizeLimit)
        return Refused(fileName, SizeProblem(text.size()));
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return Refused(fileName, "the file is empty");

    if (const auto problem = PrecheckJson(text, RunFileDepthLimit))
        return Refused(fileName, *problem);

    const Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded())
        return Refused(fileName, "not valid JSON");

    auto run = std::make_unique<LoadedRun>();
    try {
        ReadFormat(document, *run);
        ReadObject(Field(document, "texts", ""), "texts", run->Texts);
        ReadFields(document, "", run->State);
        ReadStructure(document, run->State);
        if (document.contains(CheckKey))
            ReadObject(Field(document, CheckKey, ""), CheckKey, run->State.Physics.Check);
        ReadEnergyChart(document, run->EnergyChart);
    } catch (const Refusal& refusal) {
        return Refused(fileName, refusal.problem);
    }
    RunFileLoad load;
    load.Run = std::move(run);
    return load;
}

std::string OversizedRunFileMessage(std::string_view fileName, std::uintmax_t size) {
    return Refused(fileName, SizeProblem(size)).Error;
}

RunFileLoad LoadRunFile(const std::filesystem::path& path) {
    const std::string name = path.string();
    CappedRead read = ReadFileCapped(path, RunFileSizeLimit);
    switch (read.outcome) {
    case CappedRead::Outcome::Read:
        break;
    case CappedRead::Outcome::CannotOpen:
        return Refused(name, "cannot open it: " + read.reason);
    case CappedRead::Outcome::CannotRead:
        return Refused(name, "cannot read it: " + read.reason);
    case CappedRead::Outcome::TooLarge:
        if (read.size)
            return Refused(name, SizeProblem(*read.size));
        return Refused(name, "it is longer than the " +
                                 std::to_string(RunFileSizeLimit / (1024 * 1024)) +
                                 " MiB a run file may have");
    }
    return ParseRunFile(read.text, name);
}

std::optional<std::string> SaveRunFile(const std::filesystem::path& path,
                                       const SimulationState& state, const RunTexts& texts,
                                       std::span<const EnergyChartPoint> energyChart) {
    if (auto reason = WriteFileAtomically(path, RunFileText(state, texts, energyChart)))
        return SaveFailureMessage(RunFileWhat, path.string(), *reason);
    return std::nullopt;
}

}  // namespace md2d
