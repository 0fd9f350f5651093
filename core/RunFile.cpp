#include "RunFile.h"

#include "FileIO.h"
#include "JsonText.h"
#include "Simulation.h"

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

namespace md2d {

namespace {

constexpr const char* InputKeys[4] = {"Particles", "Density", "TimeInterval", "VMax"};
constexpr const char* OutputKeys[4] = {"Energy", "Volume", "Pressure", "Temperature"};
constexpr const char* ParticleArrayKeys[6] = {"PosX", "PosY", "VelX", "VelY", "AccX", "AccY"};

ParticleArray SimulationState::*const ParticleArrays[6] = {
    &SimulationState::PosX, &SimulationState::PosY, &SimulationState::VelX,
    &SimulationState::VelY, &SimulationState::AccX, &SimulationState::AccY};

BlockAverage RunStatistics::*const BlockSeries[5] = {
    &RunStatistics::Temperature, &RunStatistics::Pressure, &RunStatistics::Compressibility,
    &RunStatistics::PressureFlux, &RunStatistics::Energy};
constexpr const char* BlockSeriesKeys[5] = {"Temperature", "Pressure", "Compressibility",
                                            "PressureFlux", "Energy"};

// The record's values in file order.
double PhysicalRecord::*const RecordValues[8] = {&PhysicalRecord::VMax,
                                                 &PhysicalRecord::Temperature,
                                                 &PhysicalRecord::TemperatureError,
                                                 &PhysicalRecord::Pressure,
                                                 &PhysicalRecord::PressureError,
                                                 &PhysicalRecord::Compressibility,
                                                 &PhysicalRecord::CompressibilityError,
                                                 &PhysicalRecord::PressureFlux};
constexpr const char* RecordValueKeys[8] = {
    "VMax",          "Temperature",     "TemperatureError",     "Pressure",
    "PressureError", "Compressibility", "CompressibilityError", "PressureFlux"};

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---- Writing ------------------------------------------------------------------------------

// A physics value, which may be undefined (NaN) or have overflowed.
Json PhysicsJson(double x) {
    if (std::isfinite(x))
        return x;
    if (std::isnan(x))
        return std::signbit(x) ? Json("-NaN") : Json(nullptr);
    return x > 0 ? "Infinity" : "-Infinity";
}

template <typename Array> Json Slots(const Array& slots, int first, int last) {
    Json list = Json::array();
    for (int k = first; k <= last; ++k)
        list.push_back(slots[k]);
    return list;
}

bool IsDefault(const BlockAverage::Level& level) {
    const BlockAverage::Level none{};
    return level.blocks == none.blocks && SameBits(level.mean, none.mean) &&
           SameBits(level.m2, none.m2) && SameBits(level.pending, none.pending) &&
           level.hasPending == none.hasPending;
}

// The levels up to the last one in use; those after it are all empty.
Json BlockAverageJson(const BlockAverage& series) {
    const BlockAverage::LevelArray& levels = series.LevelData();
    int used = BlockAverage::Levels;
    while (used > 0 && IsDefault(levels[used - 1]))
        --used;
    Json list = Json::array();
    for (int k = 0; k < used; ++k) {
        const BlockAverage::Level& level = levels[k];
        list.push_back({{"blocks", level.blocks},
                        {"mean", PhysicsJson(level.mean)},
                        {"m2", PhysicsJson(level.m2)},
                        {"pending", PhysicsJson(level.pending)},
                        {"hasPending", level.hasPending}});
    }
    return {{"levels", std::move(list)}};
}

bool IsDefault(const PhysicalRecord& record) {
    const PhysicalRecord none{};
    if (record.Written != none.Written)
        return false;
    for (double PhysicalRecord::*value : RecordValues)
        if (!SameBits(record.*value, none.*value))
            return false;
    return true;
}

Json PhysicsStateJson(const PhysicsState& physics) {
    const CycleSums& cycle = physics.Cycle;
    const RunStatistics& run = physics.Run;
    Json runJson = {{"Cycles", run.Cycles}, {"Warmup", run.Warmup}};
    for (int k = 0; k < 5; ++k)
        runJson[BlockSeriesKeys[k]] = BlockAverageJson(run.*BlockSeries[k]);
    const LinearTrend::Sums& trend = run.EnergyTrend.Data();
    runJson["EnergyTrend"] = {{"count", trend.count},
                              {"meanT", PhysicsJson(trend.meanT)},
                              {"meanY", PhysicsJson(trend.meanY)},
                              {"m2T", PhysicsJson(trend.m2T)},
                              {"cTY", PhysicsJson(trend.cTY)}};

    Json records = Json::array();
    for (int slot = 1; slot <= PhysicalRecordCapacity; ++slot) {
        const PhysicalRecord& record = physics.Records[slot];
        if (IsDefault(record)) {
            records.push_back(nullptr);
            continue;
        }
        Json recordJson = {{"Written", record.Written}};
        for (int k = 0; k < 8; ++k)
            recordJson[RecordValueKeys[k]] = PhysicsJson(record.*RecordValues[k]);
        records.push_back(std::move(recordJson));
    }

    return {{"Cycle",
             {{"Steps", cycle.Steps},
              {"Kinetic", PhysicsJson(cycle.Kinetic)},
              {"VirialLJ", PhysicsJson(cycle.VirialLJ)},
              {"Impulse", PhysicsJson(cycle.Impulse)}}},
            {"Run", std::move(runJson)},
            {"WarmupOverride", physics.WarmupOverride},
            {"Records", std::move(records)}};
}

// ---- Reading ------------------------------------------------------------------------------

// The first problem of a file, thrown from deep inside the reading and caught at its top.
struct Refusal {
    std::string problem;
};

[[noreturn]] void Refuse(std::string problem) { throw Refusal{std::move(problem)}; }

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
const Json& Group(const Json& object, std::string_view key, const std::string& path) {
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

constexpr std::int64_t Int32Max = std::numeric_limits<std::int32_t>::max();

std::int32_t Count32(const Json& object, std::string_view key, const std::string& path,
                     std::int64_t least) {
    return static_cast<std::int32_t>(
        WholeNumber(Field(object, key, path), Child(path, key), least, Int32Max));
}

bool Flag(const Json& value, const std::string& path) {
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

// A list of exactly `count` finite numbers into slots first.. of `slots`.
template <typename Array>
void ReadSlots(const Json& object, std::string_view key, const std::string& path, Array& slots,
               int first, std::size_t count, const std::string& expected) {
    const std::string where = Child(path, key);
    const Json& list = List(Field(object, key, path), where);
    if (list.size() != count)
        Refuse(Quoted(where) + " has " + std::to_string(list.size()) + " entries, " + expected);
    for (std::size_t e = 0; e < count; ++e)
        slots[first + e] = FiniteNumber(list[e], Entry(where, e + 1));
}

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
    const Json& format = Group(document, "format", "");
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

    const Json& program = Group(document, "program", "");
    Text(Field(program, "name", "program"), "program.name");
    run.ProgramVersion = Text(Field(program, "version", "program"), "program.version");
}

void ReadTexts(const Json& document, RunTexts& texts) {
    const Json& group = Group(document, "texts", "");
    const std::string& separator =
        Text(Field(group, "decimalSeparator", "texts"), "texts.decimalSeparator");
    if (separator.size() != 1 || static_cast<unsigned char>(separator[0]) >= 0x80 ||
        separator[0] == '\0')
        Refuse("'texts.decimalSeparator' is " + Quoted(separator) + ", not one character");
    texts.DecimalSeparator = separator[0];
    const Json& inputs = Group(group, "inputs", "texts");
    for (int k = 0; k < 4; ++k)
        texts.Inputs[k] =
            Text(Field(inputs, InputKeys[k], "texts.inputs"), Child("texts.inputs", InputKeys[k]));
    const Json& outputs = Group(group, "outputs", "texts");
    for (int k = 0; k < 4; ++k)
        texts.Outputs[k] = Text(Field(outputs, OutputKeys[k], "texts.outputs"),
                                Child("texts.outputs", OutputKeys[k]));
}

void ReadSimulation(const Json& d, SimulationState& s) {
    const auto finite = [&](const char* key) { return FiniteNumber(Field(d, key, ""), key); };

    const std::int64_t count = WholeNumber(Field(d, "ParticleCount", ""), "ParticleCount",
                                           std::numeric_limits<std::int32_t>::min(), Int32Max);
    if (count > ParticleCapacity)
        Refuse("'ParticleCount' is " + std::to_string(count) + ", more than the maximum of " +
               std::to_string(ParticleCapacity) + " particles");
    s.ParticleCount = static_cast<std::int32_t>(count);
    s.Density = finite("Density");
    s.BoxLength = finite("BoxLength");
    s.VMax = finite("VMax");
    s.TimeStep = finite("TimeStep");
    s.PotentialEnergy = finite("PotentialEnergy");
    s.KineticEnergy = finite("KineticEnergy");
    s.WallFluxX = finite("WallFluxX");
    s.WallFluxY = finite("WallFluxY");
    s.TemperatureSum = finite("TemperatureSum");
    s.PressureSum = finite("PressureSum");
    s.MeasureCount = Count32(d, "MeasureCount", "", 0);
    s.StepCount = Count32(d, "StepCount", "", 0);
    s.ChartStepCount = Count32(d, "ChartStepCount", "", 0);
    s.PTIndex = Count32(d, "PTIndex", "", 1);
    s.SweepActive = Flag(Field(d, "SweepActive", ""), "SweepActive");
    s.GeneratorSeed =
        static_cast<std::uint32_t>(WholeNumber(Field(d, "GeneratorSeed", ""), "GeneratorSeed", 0,
                                               std::numeric_limits<std::uint32_t>::max()));

    const int n = ParticlesInUse(s.ParticleCount);
    const std::string particles =
        n == 0 ? "the run has no particles" : "the run has " + std::to_string(n) + " particles";
    for (int a = 0; a < 6; ++a)
        ReadSlots(d, ParticleArrayKeys[a], "", s.*ParticleArrays[a], 1, n, particles);
    const std::string slots = "not " + std::to_string(HistorySlotsUsed);
    ReadSlots(d, "EnergyHistory", "", s.EnergyHistory, 1, HistorySlotsUsed, slots);
    ReadSlots(d, "PTTemperature", "", s.PTTemperature, 1, HistorySlotsUsed, slots);
    ReadSlots(d, "PTPressure", "", s.PTPressure, 1, HistorySlotsUsed, slots);
}

BlockAverage ReadBlockAverage(const Json& object, const std::string& path) {
    const Json& list = List(Field(object, "levels", path), Child(path, "levels"));
    const std::string where = Child(path, "levels");
    if (list.size() > static_cast<std::size_t>(BlockAverage::Levels))
        Refuse(Quoted(where) + " has " + std::to_string(list.size()) + " entries, more than " +
               std::to_string(BlockAverage::Levels));
    BlockAverage::LevelArray levels{};
    for (std::size_t k = 0; k < list.size(); ++k) {
        const std::string at = Entry(where, k + 1);
        const Json& entry = Object(list[k], at);
        BlockAverage::Level& level = levels[k];
        level.blocks = WholeNumber(Field(entry, "blocks", at), Child(at, "blocks"), 0, Int32Max);
        level.mean = PhysicsNumber(Field(entry, "mean", at), Child(at, "mean"));
        level.m2 = PhysicsNumber(Field(entry, "m2", at), Child(at, "m2"));
        level.pending = PhysicsNumber(Field(entry, "pending", at), Child(at, "pending"));
        level.hasPending = Flag(Field(entry, "hasPending", at), Child(at, "hasPending"));
    }
    return BlockAverage::FromLevelData(levels);
}

void ReadPhysics(const Json& document, PhysicsState& physics) {
    const Json& p = Group(document, "Physics", "");
    const auto physicsNumber = [](const Json& object, const char* key, const std::string& path) {
        return PhysicsNumber(Field(object, key, path), Child(path, key));
    };

    const Json& cycle = Group(p, "Cycle", "Physics");
    // Steps are counted afresh every cycle.
    physics.Cycle.Steps = static_cast<std::int32_t>(WholeNumber(
        Field(cycle, "Steps", "Physics.Cycle"), "Physics.Cycle.Steps", 0, StepsPerCycle));
    physics.Cycle.Kinetic = physicsNumber(cycle, "Kinetic", "Physics.Cycle");
    physics.Cycle.VirialLJ = physicsNumber(cycle, "VirialLJ", "Physics.Cycle");
    physics.Cycle.Impulse = physicsNumber(cycle, "Impulse", "Physics.Cycle");

    const std::string runPath = "Physics.Run";
    const Json& run = Group(p, "Run", "Physics");
    physics.Run.Cycles = Count32(run, "Cycles", runPath, 0);
    physics.Run.Warmup = Count32(run, "Warmup", runPath, -1);
    for (int k = 0; k < 5; ++k)
        physics.Run.*BlockSeries[k] = ReadBlockAverage(Group(run, BlockSeriesKeys[k], runPath),
                                                       Child(runPath, BlockSeriesKeys[k]));
    const std::string trendPath = Child(runPath, "EnergyTrend");
    const Json& trend = Group(run, "EnergyTrend", runPath);
    LinearTrend::Sums sums;
    sums.count =
        WholeNumber(Field(trend, "count", trendPath), Child(trendPath, "count"), 0, Int32Max);
    sums.meanT = physicsNumber(trend, "meanT", trendPath);
    sums.meanY = physicsNumber(trend, "meanY", trendPath);
    sums.m2T = physicsNumber(trend, "m2T", trendPath);
    sums.cTY = physicsNumber(trend, "cTY", trendPath);
    physics.Run.EnergyTrend = LinearTrend::FromData(sums);

    physics.WarmupOverride = Count32(p, "WarmupOverride", "Physics", -1);

    const std::string recordsPath = "Physics.Records";
    const Json& records = List(Field(p, "Records", "Physics"), recordsPath);
    if (records.size() != static_cast<std::size_t>(PhysicalRecordCapacity))
        Refuse(Quoted(recordsPath) + " has " + std::to_string(records.size()) + " entries, not " +
               std::to_string(PhysicalRecordCapacity));
    for (int slot = 1; slot <= PhysicalRecordCapacity; ++slot) {
        const Json& entry = records[slot - 1];
        if (entry.is_null())
            continue;  // never written
        const std::string at = Entry(recordsPath, slot);
        Object(entry, at);
        PhysicalRecord& record = physics.Records[slot];
        record.Written = Flag(Field(entry, "Written", at), Child(at, "Written"));
        for (int k = 0; k < 8; ++k)
            record.*RecordValues[k] = physicsNumber(entry, RecordValueKeys[k], at);
    }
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

// What the messages call a run file.
constexpr std::string_view RunFileWhat = "run file";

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

    Json inputs = Json::object();
    Json outputs = Json::object();
    for (int k = 0; k < 4; ++k) {
        inputs[InputKeys[k]] = texts.Inputs[k];
        outputs[OutputKeys[k]] = texts.Outputs[k];
    }
    d["texts"] = {{"decimalSeparator", std::string(1, texts.DecimalSeparator)},
                  {"inputs", std::move(inputs)},
                  {"outputs", std::move(outputs)}};

    d["ParticleCount"] = s.ParticleCount;
    d["Density"] = s.Density;
    d["BoxLength"] = s.BoxLength;
    d["VMax"] = s.VMax;
    d["TimeStep"] = s.TimeStep;
    d["PotentialEnergy"] = s.PotentialEnergy;
    d["KineticEnergy"] = s.KineticEnergy;
    d["WallFluxX"] = s.WallFluxX;
    d["WallFluxY"] = s.WallFluxY;
    d["TemperatureSum"] = s.TemperatureSum;
    d["PressureSum"] = s.PressureSum;
    d["MeasureCount"] = s.MeasureCount;
    d["StepCount"] = s.StepCount;
    d["ChartStepCount"] = s.ChartStepCount;
    d["PTIndex"] = s.PTIndex;
    d["SweepActive"] = s.SweepActive;
    d["GeneratorSeed"] = s.GeneratorSeed;

    const int n = ParticlesInUse(s.ParticleCount);
    for (int a = 0; a < 6; ++a)
        d[ParticleArrayKeys[a]] = Slots(s.*ParticleArrays[a], 1, n);
    d["EnergyHistory"] = Slots(s.EnergyHistory, 1, HistorySlotsUsed);
    d["PTTemperature"] = Slots(s.PTTemperature, 1, HistorySlotsUsed);
    d["PTPressure"] = Slots(s.PTPressure, 1, HistorySlotsUsed);

    d["Physics"] = PhysicsStateJson(s.Physics);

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
        ReadTexts(document, run->Texts);
        ReadSimulation(document, run->State);
        ReadPhysics(document, run->State.Physics);
        ReadEnergyChart(document, run->EnergyChart);
    } catch (const Refusal& refusal) {
        return Refused(fileName, refusal.problem);
    }
    RunFileLoad load;
    load.Run = std::move(run);
    return load;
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
