// The fields of a run file: the kinds of value a struct's field can be, how each is written as
// JSON and what a file must keep to for it to be read, and the loops that write and read a
// struct by its list of fields. RunFile.cpp lists each struct's fields (FieldList) and writes
// and reads the document around them; RunFileFields.cpp holds what is not a template. Nothing
// else includes this header.
//
// A field is a key, the member it holds and a kind. One loop writes all the fields of a struct
// and one reads them, in its list's order: keys come in that order, and whatever is written is
// read. Reading stops at the first problem, thrown as a Refusal that names where it is: keys
// joined by dots, entries of a list counted from 1, e.g. 'Structure.Rdf[3].levels[2][4]'.
//
// Every kind is written and read with the run the struct belongs to at hand: its particle
// count sizes the per-particle arrays. It is the run's first field, so an array being read
// already knows it.
#pragma once

#include "JsonText.h"
#include "RunTexts.h"
#include "SimulationState.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace md2d::runfile {

inline constexpr std::int64_t Int32Least = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int64_t Int32Most = std::numeric_limits<std::int32_t>::max();

// ---- Reading values --------------------------------------------------------------------------

// The first problem of a file, thrown from deep inside the reading and caught at its top.
struct Refusal {
    std::string problem;
};

[[noreturn]] void Refuse(std::string problem);

// Where a value is, as the messages name it: keys joined by dots, entries counted from 1.
std::string Child(const std::string& path, std::string_view key);
std::string Entry(const std::string& path, std::size_t number);
// The key `key` beside the one at `path`, in the same object.
std::string Sibling(const std::string& path, std::string_view key);

const Json& Object(const Json& value, const std::string& path);
const Json& Field(const Json& object, std::string_view key, const std::string& path);
// A field that must be an object.
const Json& ObjectField(const Json& object, std::string_view key, const std::string& path);
const Json& List(const Json& value, const std::string& path);
// A list of exactly `count` entries; `expected` says what the count is in the message for a
// list of another length ("not 300", "the run has 3 particles").
const Json& ListOf(const Json& value, const std::string& path, std::size_t count,
                   const std::string& expected);

double FiniteNumber(const Json& value, const std::string& path);
// A number, or null for NaN, "-NaN" for a NaN with its sign bit set, "Infinity", "-Infinity".
double PhysicsNumber(const Json& value, const std::string& path);
std::int64_t WholeNumber(const Json& value, const std::string& path, std::int64_t least,
                         std::int64_t most);
bool TrueOrFalse(const Json& value, const std::string& path);
const std::string& Text(const Json& value, const std::string& path);

// What a list of one entry per particle must have, said in its message.
std::string ParticlesExpected(int particles);

// One entry of a list of numbers: a double the program only ever holds finite, or any 32-bit
// whole number.
inline void ReadEntry(const Json& value, const std::string& path, double& x) {
    x = FiniteNumber(value, path);
}
inline void ReadEntry(const Json& value, const std::string& path, std::int32_t& x) {
    x = static_cast<std::int32_t>(WholeNumber(value, path, Int32Least, Int32Most));
}

// A list of exactly `count` entries into slots from..from + count - 1 of `slots`.
template <typename Array>
void ReadSlots(const Json& value, const std::string& path, Array& slots, std::size_t from,
               std::size_t count, const std::string& expected) {
    const Json& list = ListOf(value, path, count, expected);
    for (std::size_t e = 0; e < count; ++e)
        ReadEntry(list[e], Entry(path, e + 1), slots[from + e]);
}

// ---- Writing values --------------------------------------------------------------------------

// A physics value, which may be undefined (NaN) or have overflowed.
Json PhysicsJson(double x);

// Slots from..from + count - 1.
template <typename Array> Json Slots(const Array& slots, std::size_t from, std::size_t count) {
    Json list = Json::array();
    for (std::size_t k = 0; k < count; ++k)
        list.push_back(slots[from + k]);
    return list;
}

// ---- Block-averaged series ---------------------------------------------------------------------

inline constexpr const char* LevelsKey = "levels";

// The structure's many series, compactly: each level [blocks, mean, m2, pending, hasPending],
// one a line, hasPending as 0 or 1.
Json CompactLevel(const BlockLevel& level);
void ReadCompactLevel(const Json& value, const std::string& path, BlockLevel& level);

template <typename S> bool IsDefault(const S& s);

// A series of any number of levels: {"levels": [...]}, its levels up to the last one in use
// (those after it are all empty), each written by `level` and read by `read`.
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

// ---- Kinds of field --------------------------------------------------------------------------

// A double the program only ever holds finite.
template <typename S> struct Finite { double S::*member; };
// A finite double not below zero (a bin width).
template <typename S> struct NonNegative { double S::*member; };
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
// The same for a struct inside a member of S, kept under a key of S's own.
template <typename S, typename Outer, typename Sub> struct InnerGroup {
    Outer S::*outer;
    Sub Outer::*member;
};

// The particle count: any 32-bit count (zero and below: no particles), but not more particles
// than the arrays hold.
struct ParticleCount {
    std::int32_t SimulationState::*member;
};
// One value per particle: exactly N = ParticlesInUse(ParticleCount) entries, particles 1..N;
// finite doubles or 32-bit whole numbers.
template <typename S, typename Value> struct PerParticle {
    std::array<Value, ParticleCapacity + 1> S::*member;
};
// The energy history or a column of the P-T record: exactly its HistorySlotsUsed used slots.
template <std::size_t Size> struct History { std::array<double, Size> SimulationState::*member; };

// A block-averaged series of the run: {"levels": [...]}, each level an object with the
// level's fields, at most BlockAverage::Levels.
template <typename S> struct Levels { BlockAverage S::*member; };
// A block-averaged series of the structure, its levels compact: at most BinAverage::Levels.
template <typename S> struct Series { BinAverage S::*member; };
// Series of the structure in a fixed array: all Size of them, or the first `*used` when
// `used` is set (a count read before them, bounded by Size).
template <typename S, std::size_t Size> struct SeriesArray {
    std::array<BinAverage, Size> S::*member;
    std::int32_t S::*used = nullptr;
};
// A least-squares line: an object with the fields of its sums.
template <typename S> struct Trend { LinearTrend S::*member; };

// Values kept from the start of an array, physics values: as many as `*kept` says (at most
// Size), which a file gives by the list's length.
template <typename S, std::size_t Size> struct Kept {
    std::array<double, Size> S::*member;
    std::int32_t S::*kept;
};
// 32-bit whole numbers kept beside such a list, under the key `along`: as many entries as it.
template <typename S, std::size_t Size> struct KeptAlong {
    std::array<std::int32_t, Size> S::*member;
    std::int32_t S::*kept;
    const char* along;
};
// A ring of snapshots of the particles: an entry per slot, {"x": [...], "y": [...]} with one
// value per particle, or null for a slot `taken` says was never given one (it holds zeros).
template <typename S, std::size_t Size> struct Snapshots {
    std::array<ParticleArray, Size> S::*x;
    std::array<ParticleArray, Size> S::*y;
    bool (*taken)(const S&, std::size_t slot);
};

// Marks on the physical records' slots: the list of the marked slots, ascending.
struct MarkedSlots {
    std::array<bool, PhysicalRecordCapacity + 1> TimeStepCheck::*member;
};
// The physical records: PhysicalRecordCapacity entries for slots 1.., null for a slot that
// holds a record never written.
template <typename S> struct Records {
    std::array<PhysicalRecord, PhysicalRecordCapacity + 1> S::*member;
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

// So that a list names only the members: Finite{&SimulationState::Density}.
template <typename S> Finite(double S::*) -> Finite<S>;
template <typename S> NonNegative(double S::*) -> NonNegative<S>;
template <typename S> Physical(double S::*) -> Physical<S>;
template <typename S, typename Number>
Whole(Number S::*, std::int64_t, std::int64_t) -> Whole<S, Number>;
template <typename S> Flag(bool S::*) -> Flag<S>;
template <typename S, typename Sub> Group(Sub S::*) -> Group<S, Sub>;
template <typename S, typename Outer, typename Sub>
InnerGroup(Outer S::*, Sub Outer::*) -> InnerGroup<S, Outer, Sub>;
template <typename S, typename Value>
PerParticle(std::array<Value, ParticleCapacity + 1> S::*) -> PerParticle<S, Value>;
template <std::size_t Size> History(std::array<double, Size> SimulationState::*) -> History<Size>;
template <typename S> Levels(BlockAverage S::*) -> Levels<S>;
template <typename S> Series(BinAverage S::*) -> Series<S>;
template <typename S, std::size_t Size>
SeriesArray(std::array<BinAverage, Size> S::*) -> SeriesArray<S, Size>;
template <typename S, std::size_t Size>
SeriesArray(std::array<BinAverage, Size> S::*, std::int32_t S::*) -> SeriesArray<S, Size>;
template <typename S> Trend(LinearTrend S::*) -> Trend<S>;
template <typename S>
Records(std::array<PhysicalRecord, PhysicalRecordCapacity + 1> S::*) -> Records<S>;
template <typename S, std::size_t Size>
Kept(std::array<double, Size> S::*, std::int32_t S::*) -> Kept<S, Size>;
template <typename S, std::size_t Size>
KeptAlong(std::array<std::int32_t, Size> S::*, std::int32_t S::*, const char*)
    -> KeptAlong<S, Size>;
template <typename S, std::size_t Size>
Snapshots(std::array<ParticleArray, Size> S::*, std::array<ParticleArray, Size> S::*,
          bool (*)(const S&, std::size_t)) -> Snapshots<S, Size>;

// One field of S in a list: its key, its kind (one of the kinds S's list allows) and the minor
// format version it appeared in. A file may lack a field that appeared after 1.0 (a file of an
// earlier version does); it then holds what a fresh S holds, and `absent`, when set, adds what
// such a file implies from the fields before it.
template <typename S, typename... Kinds> struct FileField {
    const char* key;
    std::variant<Kinds...> kind;
    int since = 0;
    void (*absent)(S&) = nullptr;
};

// Each struct's fields in file order, given by RunFile.cpp as
//     template <> struct FieldList<S> : Listed<SFields> {};
template <typename S> struct FieldList;
template <const auto& List> struct Listed { static constexpr auto Fields = std::span(List); };

// ---- The loops over a list -------------------------------------------------------------------

// The one writing loop: every field of `s` into `object`, after what it holds already.
template <typename S> void WriteFields(const S& s, Json& object, const SimulationState& run) {
    for (const auto& field : FieldList<S>::Fields)
        object[field.key] =
            std::visit([&](const auto& kind) { return Written(s, kind, run); }, field.kind);
}

// The one reading loop: every field of `s` from `object`, found at `path`.
template <typename S>
void ReadFields(const Json& object, const std::string& path, S& s, const SimulationState& run) {
    for (const auto& field : FieldList<S>::Fields) {
        if (field.since > 0 && !object.contains(field.key)) {
            if (field.absent != nullptr)
                field.absent(s);
            continue;
        }
        const Json& value = Field(object, field.key, path);
        const std::string where = Child(path, field.key);
        std::visit([&](const auto& kind) { Read(value, where, kind, s, run); }, field.kind);
    }
}

template <typename S> Json ObjectOf(const S& s, const SimulationState& run) {
    Json object = Json::object();
    WriteFields(s, object, run);
    return object;
}

template <typename S>
void ReadObject(const Json& value, const std::string& path, S& s, const SimulationState& run) {
    ReadFields(Object(value, path), path, s, run);
}

// Whether every field holds what a fresh struct holds, to the bit.
template <typename S> bool IsDefault(const S& s) {
    const S fresh{};
    for (const auto& field : FieldList<S>::Fields)
        if (!std::visit([&](const auto& kind) { return SameValue(s, fresh, kind); }, field.kind))
            return false;
    return true;
}

// ---- Each kind written, read and compared --------------------------------------------------

template <typename S> Json Written(const S& s, const Finite<S>& kind, const SimulationState&) {
    return s.*kind.member;
}
template <typename S>
void Read(const Json& value, const std::string& path, const Finite<S>& kind, S& s,
          const SimulationState&) {
    s.*kind.member = FiniteNumber(value, path);
}

template <typename S> Json Written(const S& s, const NonNegative<S>& kind, const SimulationState&) {
    return s.*kind.member;
}
template <typename S>
void Read(const Json& value, const std::string& path, const NonNegative<S>& kind, S& s,
          const SimulationState&) {
    const double x = FiniteNumber(value, path);
    if (x < 0.0)
        Refuse(Quoted(path) + " is negative");
    s.*kind.member = x;
}

template <typename S> Json Written(const S& s, const Physical<S>& kind, const SimulationState&) {
    return PhysicsJson(s.*kind.member);
}
template <typename S>
void Read(const Json& value, const std::string& path, const Physical<S>& kind, S& s,
          const SimulationState&) {
    s.*kind.member = PhysicsNumber(value, path);
}
template <typename S> bool SameValue(const S& a, const S& b, const Physical<S>& kind) {
    const double x = a.*kind.member;
    const double y = b.*kind.member;
    return std::memcmp(&x, &y, sizeof x) == 0;
}

template <typename S, typename Number>
Json Written(const S& s, const Whole<S, Number>& kind, const SimulationState&) {
    return s.*kind.member;
}
template <typename S, typename Number>
void Read(const Json& value, const std::string& path, const Whole<S, Number>& kind, S& s,
          const SimulationState&) {
    s.*kind.member = static_cast<Number>(WholeNumber(value, path, kind.least, kind.most));
}
template <typename S, typename Number>
bool SameValue(const S& a, const S& b, const Whole<S, Number>& kind) {
    return a.*kind.member == b.*kind.member;
}

template <typename S> Json Written(const S& s, const Flag<S>& kind, const SimulationState&) {
    return s.*kind.member;
}
template <typename S>
void Read(const Json& value, const std::string& path, const Flag<S>& kind, S& s,
          const SimulationState&) {
    s.*kind.member = TrueOrFalse(value, path);
}
template <typename S> bool SameValue(const S& a, const S& b, const Flag<S>& kind) {
    return a.*kind.member == b.*kind.member;
}

template <typename S, typename Sub>
Json Written(const S& s, const Group<S, Sub>& kind, const SimulationState& run) {
    return ObjectOf(s.*kind.member, run);
}
template <typename S, typename Sub>
void Read(const Json& value, const std::string& path, const Group<S, Sub>& kind, S& s,
          const SimulationState& run) {
    ReadObject(value, path, s.*kind.member, run);
}

template <typename S, typename Outer, typename Sub>
Json Written(const S& s, const InnerGroup<S, Outer, Sub>& kind, const SimulationState& run) {
    return ObjectOf(s.*kind.outer.*kind.member, run);
}
template <typename S, typename Outer, typename Sub>
void Read(const Json& value, const std::string& path, const InnerGroup<S, Outer, Sub>& kind, S& s,
          const SimulationState& run) {
    ReadObject(value, path, s.*kind.outer.*kind.member, run);
}

inline Json Written(const SimulationState& s, const ParticleCount& kind, const SimulationState&) {
    return s.*kind.member;
}
void Read(const Json& value, const std::string& path, const ParticleCount& kind, SimulationState& s,
          const SimulationState&);

template <typename S, typename Value>
Json Written(const S& s, const PerParticle<S, Value>& kind, const SimulationState& run) {
    return Slots(s.*kind.member, 1, static_cast<std::size_t>(ParticlesInUse(run.ParticleCount)));
}
template <typename S, typename Value>
void Read(const Json& value, const std::string& path, const PerParticle<S, Value>& kind, S& s,
          const SimulationState& run) {
    const int n = ParticlesInUse(run.ParticleCount);
    ReadSlots(value, path, s.*kind.member, 1, static_cast<std::size_t>(n), ParticlesExpected(n));
}

template <std::size_t Size>
Json Written(const SimulationState& s, const History<Size>& kind, const SimulationState&) {
    return Slots(s.*kind.member, 1, HistorySlotsUsed);
}
template <std::size_t Size>
void Read(const Json& value, const std::string& path, const History<Size>& kind, SimulationState& s,
          const SimulationState&) {
    ReadSlots(value, path, s.*kind.member, 1, HistorySlotsUsed,
              "not " + std::to_string(HistorySlotsUsed));
}

template <typename S> Json Written(const S& s, const Levels<S>& kind, const SimulationState& run) {
    return SeriesJson(s.*kind.member,
                      [&](const BlockLevel& level) { return ObjectOf(level, run); });
}
template <typename S>
void Read(const Json& value, const std::string& path, const Levels<S>& kind, S& s,
          const SimulationState& run) {
    ReadSeries(value, path, s.*kind.member,
               [&](const Json& entry, const std::string& at, BlockLevel& level) {
                   ReadObject(entry, at, level, run);
               });
}

template <typename S> Json Written(const S& s, const Series<S>& kind, const SimulationState&) {
    return SeriesJson(s.*kind.member, CompactLevel);
}
template <typename S>
void Read(const Json& value, const std::string& path, const Series<S>& kind, S& s,
          const SimulationState&) {
    ReadSeries(value, path, s.*kind.member, ReadCompactLevel);
}

// How many series of an array a file holds.
template <typename S, std::size_t Size>
std::size_t SeriesCount(const S& s, const SeriesArray<S, Size>& kind) {
    if (kind.used == nullptr)
        return Size;
    return static_cast<std::size_t>(
        std::clamp<std::int32_t>(s.*kind.used, 0, static_cast<std::int32_t>(Size)));
}
template <typename S, std::size_t Size>
Json Written(const S& s, const SeriesArray<S, Size>& kind, const SimulationState&) {
    Json list = Json::array();
    for (std::size_t k = 0, count = SeriesCount(s, kind); k < count; ++k)
        list.push_back(SeriesJson((s.*kind.member)[k], CompactLevel));
    return list;
}
template <typename S, std::size_t Size>
void Read(const Json& value, const std::string& path, const SeriesArray<S, Size>& kind, S& s,
          const SimulationState&) {
    const std::size_t count = SeriesCount(s, kind);
    const Json& list = ListOf(value, path, count, "not " + std::to_string(count));
    for (std::size_t k = 0; k < count; ++k)
        ReadSeries(list[k], Entry(path, k + 1), (s.*kind.member)[k], ReadCompactLevel);
}

template <typename S> Json Written(const S& s, const Trend<S>& kind, const SimulationState& run) {
    return ObjectOf((s.*kind.member).Data(), run);
}
template <typename S>
void Read(const Json& value, const std::string& path, const Trend<S>& kind, S& s,
          const SimulationState& run) {
    LinearTrend::Sums sums;
    ReadObject(value, path, sums, run);
    s.*kind.member = LinearTrend::FromData(sums);
}

// The kept entries of an array of Size, as many as `kept` says within 0..Size.
template <typename S, std::size_t Size> std::size_t KeptCount(const S& s, std::int32_t S::*kept) {
    return static_cast<std::size_t>(
        std::clamp<std::int32_t>(s.*kept, 0, static_cast<std::int32_t>(Size)));
}
template <typename S, std::size_t Size>
Json Written(const S& s, const Kept<S, Size>& kind, const SimulationState&) {
    Json list = Json::array();
    for (std::size_t k = 0, count = KeptCount<S, Size>(s, kind.kept); k < count; ++k)
        list.push_back(PhysicsJson((s.*kind.member)[k]));
    return list;
}
template <typename S, std::size_t Size>
void Read(const Json& value, const std::string& path, const Kept<S, Size>& kind, S& s,
          const SimulationState&) {
    const Json& list = List(value, path);
    if (list.size() > Size)
        Refuse(Quoted(path) + " has " + std::to_string(list.size()) + " entries, more than " +
               std::to_string(Size));
    s.*kind.kept = static_cast<std::int32_t>(list.size());
    for (std::size_t k = 0; k < list.size(); ++k)
        (s.*kind.member)[k] = PhysicsNumber(list[k], Entry(path, k + 1));
}

template <typename S, std::size_t Size>
Json Written(const S& s, const KeptAlong<S, Size>& kind, const SimulationState&) {
    return Slots(s.*kind.member, 0, KeptCount<S, Size>(s, kind.kept));
}
template <typename S, std::size_t Size>
void Read(const Json& value, const std::string& path, const KeptAlong<S, Size>& kind, S& s,
          const SimulationState&) {
    const std::size_t count = KeptCount<S, Size>(s, kind.kept);
    ReadSlots(value, path, s.*kind.member, 0, count,
              "not " + std::to_string(count) + " as " + Quoted(Sibling(path, kind.along)));
}

template <typename S, std::size_t Size>
Json Written(const S& s, const Snapshots<S, Size>& kind, const SimulationState& run) {
    const auto n = static_cast<std::size_t>(ParticlesInUse(run.ParticleCount));
    Json list = Json::array();
    for (std::size_t slot = 0; slot < Size; ++slot) {
        if (!kind.taken(s, slot)) {
            list.push_back(nullptr);
            continue;
        }
        Json snapshot = Json::object();
        snapshot["x"] = Slots((s.*kind.x)[slot], 1, n);
        snapshot["y"] = Slots((s.*kind.y)[slot], 1, n);
        list.push_back(std::move(snapshot));
    }
    return list;
}
template <typename S, std::size_t Size>
void Read(const Json& value, const std::string& path, const Snapshots<S, Size>& kind, S& s,
          const SimulationState& run) {
    const int n = ParticlesInUse(run.ParticleCount);
    const std::string expected = ParticlesExpected(n);
    const Json& list = ListOf(value, path, Size, "not " + std::to_string(Size));
    for (std::size_t slot = 0; slot < Size; ++slot) {
        if (list[slot].is_null())  // never taken
            continue;
        const std::string at = Entry(path, slot + 1);
        const Json& snapshot = Object(list[slot], at);
        ReadSlots(Field(snapshot, "x", at), Child(at, "x"), (s.*kind.x)[slot], 1,
                  static_cast<std::size_t>(n), expected);
        ReadSlots(Field(snapshot, "y", at), Child(at, "y"), (s.*kind.y)[slot], 1,
                  static_cast<std::size_t>(n), expected);
    }
}

Json Written(const TimeStepCheck& s, const MarkedSlots& kind, const SimulationState&);
void Read(const Json& value, const std::string& path, const MarkedSlots& kind, TimeStepCheck& s,
          const SimulationState&);

template <typename S> Json Written(const S& s, const Records<S>& kind, const SimulationState& run) {
    Json list = Json::array();
    for (int slot = 1; slot <= PhysicalRecordCapacity; ++slot) {
        const PhysicalRecord& record = (s.*kind.member)[slot];
        list.push_back(IsDefault(record) ? Json(nullptr) : ObjectOf(record, run));
    }
    return list;
}
template <typename S>
void Read(const Json& value, const std::string& path, const Records<S>& kind, S& s,
          const SimulationState& run) {
    const Json& list = ListOf(value, path, PhysicalRecordCapacity,
                              "not " + std::to_string(PhysicalRecordCapacity));
    for (int slot = 1; slot <= PhysicalRecordCapacity; ++slot) {
        const Json& entry = list[static_cast<std::size_t>(slot) - 1];
        if (!entry.is_null())  // null: never written
            ReadObject(entry, Entry(path, static_cast<std::size_t>(slot)), (s.*kind.member)[slot],
                       run);
    }
}

Json Written(const RunTexts& texts, const Separator& kind, const SimulationState&);
void Read(const Json& value, const std::string& path, const Separator& kind, RunTexts& texts,
          const SimulationState&);

Json Written(const RunTexts& texts, const TextGroup& kind, const SimulationState&);
void Read(const Json& value, const std::string& path, const TextGroup& kind, RunTexts& texts,
          const SimulationState&);

}  // namespace md2d::runfile
