/*
 * Turns JSON values into checked C++ values and back for the kinds of field that need no template.
 * Checks go from the general to the particular: a value's JSON type, then its length or range, and
 * only then is the result handed back or stored. Refuse throws at the first value that fails, so
 * the code after a check can rely on it. The paths passed along serve only the messages. Readers
 * may leave their target half filled when they throw, so a target is good only once the whole
 * reading has succeeded.
 */
#include "RunFileFields.h"

#include <cmath>

namespace md2d::runfile {

// ---- Reading values --------------------------------------------------------------------------

void Refuse(std::string problem) { throw Refusal{std::move(problem)}; }

// An empty path stands for the document itself, so its keys get no leading dot.
std::string Child(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string Entry(const std::string& path, std::size_t number) {
    return path + "[" + std::to_string(number) + "]";
}

// Cuts at the last dot: 'A.B.C' with key 'D' gives 'A.B.D', while 'C', which has no dot, gives
// just 'D'.
std::string Sibling(const std::string& path, std::string_view key) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string(key) : Child(path.substr(0, dot), key);
}

const Json& Object(const Json& value, const std::string& path) {
    if (!value.is_object())
        Refuse(Quoted(path) + " is not an object");
    return value;
}

// The reference returned points into the parsed document and is valid only as long as that lives.
const Json& Field(const Json& object, std::string_view key, const std::string& path) {
    const auto found = object.find(key);
    if (found == object.end())
        Refuse(Quoted(Child(path, key)) + " is missing");
    return *found;
}

const Json& ObjectField(const Json& object, std::string_view key, const std::string& path) {
    // The lookup takes the parent's path and the type check the child's, so either message names
    // the field itself.
    return Object(Field(object, key, path), Child(path, key));
}

const Json& List(const Json& value, const std::string& path) {
    if (!value.is_array())
        Refuse(Quoted(path) + " is not a list");
    return value;
}

// Once this returns, callers may index entries 0 to count - 1 without further checks.
const Json& ListOf(const Json& value, const std::string& path, std::size_t count,
                   const std::string& expected) {
    const Json& list = List(value, path);
    if (list.size() != count)
        Refuse(Quoted(path) + " has " + std::to_string(list.size()) + " entries, " + expected);
    return list;
}

double FiniteNumber(const Json& value, const std::string& path) {
    if (!value.is_number())
        Refuse(Quoted(path) + " is not a number");
    // Numbers written without a fraction pass too and are converted to double here.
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
        // Negating the NaN flips its sign bit, which PhysicsJson looks at to write "-NaN" again.
        if (text == "-NaN")
            return -NotAvailable;
        if (text == "Infinity")
            return std::numeric_limits<double>::infinity();
        if (text == "-Infinity")
            return -std::numeric_limits<double>::infinity();
    }
    Refuse(Quoted(path) + " is not a number, null, \"-NaN\", \"Infinity\" or \"-Infinity\"");
}

// `most` must not be negative, because it is cast to unsigned for the first comparison.
std::int64_t WholeNumber(const Json& value, const std::string& path, std::int64_t least,
                         std::int64_t most) {
    // This goes by how the number is written: 3.0 is refused although its value is whole.
    if (!value.is_number_integer())
        Refuse(Quoted(path) + " is not a whole number");
    // The parser keeps non-negative numbers unsigned, up to 2^64 - 1.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(most))
        Refuse(Quoted(path) + " is " + std::to_string(value.get<std::uint64_t>()) + ", more than " +
               std::to_string(most));
    // Converting only after the unsigned check matters: 2^63 would turn negative here and be
    // reported as too small.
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

std::string ParticlesExpected(int particles) {
    // Completes the message of ListOf, as in 'PosX' has 2 entries, the run has no particles.
    return particles == 0 ? "the run has no particles"
                          : "the run has " + std::to_string(particles) + " particles";
}

// ---- Writing values --------------------------------------------------------------------------

Json PhysicsJson(double x) {
    if (std::isfinite(x))
        return x;
    // NaN has to be sorted out before the sign test below, where it compares false and would come
    // out as "-Infinity".
    if (std::isnan(x))
        return std::signbit(x) ? Json("-NaN") : Json(nullptr);
    return x > 0 ? "Infinity" : "-Infinity";
}

// ---- Block-averaged series ---------------------------------------------------------------------

Json CompactLevel(const BlockLevel& level) {
    // The order is the one ReadCompactLevel indexes by; 3 blocks with mean 1.5, m2 0.5 and nothing
    // pending give [3, 1.5, 0.5, 0.0, 0] if Pending is zero.
    return {level.Blocks, PhysicsJson(level.Mean), PhysicsJson(level.M2),
            PhysicsJson(level.Pending), level.HasPending ? 1 : 0};
}

void ReadCompactLevel(const Json& value, const std::string& path, BlockLevel& level) {
    const Json& entry = List(value, path);
    if (entry.size() != 5)
        Refuse(Quoted(path) + " is not [blocks, mean, m2, pending, hasPending]");
    level.Blocks = WholeNumber(entry[0], Entry(path, 1), 0, Int32Most);
    level.Mean = PhysicsNumber(entry[1], Entry(path, 2));
    level.M2 = PhysicsNumber(entry[2], Entry(path, 3));
    level.Pending = PhysicsNumber(entry[3], Entry(path, 4));
    level.HasPending = WholeNumber(entry[4], Entry(path, 5), 0, 1) == 1;
}

// ---- The kinds that belong to one struct ---------------------------------------------------

void Read(const Json& value, const std::string& path, const ParticleCount& kind, SimulationState& s,
          const SimulationState&) {
    // Negative counts are kept as they are, not changed to 0. The capacity has its own check so
    // that its message can speak of particles; it also keeps the per-particle arrays, filled from
    // slot 1 to N, within their bounds.
    const std::int64_t count = WholeNumber(value, path, Int32Least, Int32Most);
    if (count > ParticleCapacity)
        Refuse(Quoted(path) + " is " + std::to_string(count) + ", more than the maximum of " +
               std::to_string(ParticleCapacity) + " particles");
    s.*kind.member = static_cast<std::int32_t>(count);
}

Json Written(const TimeStepCheck& s, const MarkedSlots& kind, const SimulationState&) {
    Json list = Json::array();
    // Slot 0 is left out; marks on slots 2 and 5 give [2, 5].
    for (int slot = 1; slot <= PhysicalRecordCapacity; ++slot)
        if ((s.*kind.member)[slot])
            list.push_back(slot);
    return list;
}
void Read(const Json& value, const std::string& path, const MarkedSlots& kind, TimeStepCheck& s,
          const SimulationState&) {
    const Json& list = List(value, path);
    auto& marks = s.*kind.member;
    // The list names only the marked slots, so all the others have to be cleared first.
    marks = {};
    int last = 0;
    for (std::size_t k = 0; k < list.size(); ++k) {
        const std::string at = Entry(path, k + 1);
        const auto slot = static_cast<int>(WholeNumber(list[k], at, 1, PhysicalRecordCapacity));
        // Since `last` starts at 0, the first entry passes; after that a repeated slot is refused
        // as well as a descending one, so [4, 4] fails at entry 2.
        if (slot <= last)
            Refuse(Quoted(at) + " is " + std::to_string(slot) + ", not above the slot before it");
        marks[slot] = true;
        last = slot;
    }
}

Json Written(const RunTexts& texts, const Separator& kind, const SimulationState&) {
    // A bare char would become a JSON number, hence the string of length one.
    return std::string(1, texts.*kind.member);
}
void Read(const Json& value, const std::string& path, const Separator& kind, RunTexts& texts,
          const SimulationState&) {
    const std::string& separator = Text(value, path);
    // The size is in bytes, so a character that takes several in UTF-8 fails at once. The cast is
    // needed where char is signed: bytes from 0x80 up would be negative there and pass the
    // comparison.
    if (separator.size() != 1 || static_cast<unsigned char>(separator[0]) >= 0x80 ||
        separator[0] == '\0')
        Refuse(Quoted(path) + " is " + Quoted(separator) + ", not one character");
    texts.*kind.member = separator[0];
}

Json Written(const RunTexts& texts, const TextGroup& kind, const SimulationState&) {
    Json group = Json::object();
    for (std::size_t k = 0; k < kind.keys.size(); ++k)
        group[kind.keys[k]] = (texts.*kind.member)[k];
    return group;
}
void Read(const Json& value, const std::string& path, const TextGroup& kind, RunTexts& texts,
          const SimulationState&) {
    const Json& group = Object(value, path);
    // Keys and texts are paired by index, so the order of `keys` decides which text lands in which
    // slot. An empty text is accepted, a missing key is not.
    for (std::size_t k = 0; k < kind.keys.size(); ++k)
        (texts.*kind.member)[k] = Text(Field(group, kind.keys[k], path), Child(path, kind.keys[k]));
}

}  // namespace md2d::runfile
