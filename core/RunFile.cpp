/*
 * Turns a simulation state, its texts and its energy chart into the JSON text of a run file and
 * back, with both directions driven by the same tables. Each table ties the keys of one struct to
 * its members, with the range a value must keep, and a struct that holds others reaches them
 * through their own tables. Saving builds one document, lays it out as text and hands that to an
 * atomic write. Loading limits the size, prechecks and parses the text, then fills a new
 * LoadedRun: format first, then texts, state and chart. A Refusal raised on the way becomes an
 * error message, so the caller gets either a run or a message.
 */
#include "RunFile.h"

#include "FileIO.h"
#include "JsonText.h"
#include "Model.h"
#include "RunFileFields.h"

#if __has_include("Version.h")
#include "Version.h"
// Set when the build has a Version.h on its include path; ProgramVersionText tests it, so that a
// build without that header still compiles.
#define MD2D_HAS_VERSION_H 1
#endif

#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>

namespace md2d {

namespace runfile {

// ---- The fields of each struct, in file order --------------------------------------------------
//
// Each list is followed by the line that makes it the struct's own (FieldList).

using Level = BlockAverage::Level;
using LevelField = FileField<Level, Whole<Level, std::int64_t>, Physical<Level>, Flag<Level>>;
// Pending and its flag are saved beside the sums, so that a reopened series goes on from the point
// where it was saved instead of dropping a value still waiting.
constexpr LevelField LevelFields[] = {
    {"blocks", Whole{&Level::Blocks, 0, Int32Most}},
    {"mean", Physical{&Level::Mean}},
    {"m2", Physical{&Level::M2}},
    {"pending", Physical{&Level::Pending}},
    {"hasPending", Flag{&Level::HasPending}},
};
// C++ wants a specialization declared before the first use that would instantiate the template, so
// the lists of inner structs stand above those of the structs that hold them: Level and TrendSums
// before RunStatistics, and that before PhysicsState.
template <> struct FieldList<Level> : Listed<LevelFields> {};

using TrendSums = LinearTrend::Sums;
using TrendField = FileField<TrendSums, Whole<TrendSums, std::int64_t>, Physical<TrendSums>>;
// The means and second moments are saved as they stand, not the points behind them, so a reopened
// run adds its next point to the same line.
constexpr TrendField TrendFields[] = {
    {"count", Whole{&TrendSums::Count, 0, Int32Most}},
    {"meanT", Physical{&TrendSums::MeanT}},
    {"meanY", Physical{&TrendSums::MeanY}},
    {"m2T", Physical{&TrendSums::M2T}},
    {"cTY", Physical{&TrendSums::CTY}},
};
template <> struct FieldList<TrendSums> : Listed<TrendFields> {};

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
template <> struct FieldList<PhysicalRecord> : Listed<RecordFields> {};

using CycleField = FileField<CycleSums, Whole<CycleSums, std::int32_t>, Physical<CycleSums>>;
constexpr CycleField CycleFields[] = {
    // Steps are counted afresh every cycle.
    {"Steps", Whole{&CycleSums::Steps, 0, StepsPerCycle}},
    {"Kinetic", Physical{&CycleSums::Kinetic}},
    {"VirialLJ", Physical{&CycleSums::VirialLJ}},
    {"Impulse", Physical{&CycleSums::Impulse}},
};
template <> struct FieldList<CycleSums> : Listed<CycleFields> {};

using RunField = FileField<RunStatistics, Whole<RunStatistics, std::int32_t>, Levels<RunStatistics>,
                           Trend<RunStatistics>>;
// A number after the kind is the minor format the field came in: CollisionRate has 3, so files of
// formats 1.0 to 1.2 do not hold it. A field added later needs its own number, or older files
// would be taken as lacking something they should have. Warmup may be -1, while the cycle count
// starts at 0.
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
template <> struct FieldList<RunStatistics> : Listed<RunFields> {};

using PhysicsField =
    FileField<PhysicsState, Group<PhysicsState, CycleSums>, Group<PhysicsState, RunStatistics>,
              Whole<PhysicsState, std::int32_t>, Records<PhysicsState>>;
// PhysicsState also holds Check, which is left out here because SimulationFields writes it under a
// top-level key of its own. Listing it here too would save it twice.
constexpr PhysicsField PhysicsFields[] = {
    {"Cycle", Group{&PhysicsState::Cycle}},
    {"Run", Group{&PhysicsState::Run}},
    {"WarmupOverride", Whole{&PhysicsState::WarmupOverride, -1, Int32Most}},
    {"Records", Records{&PhysicsState::Records}},
};
template <> struct FieldList<PhysicsState> : Listed<PhysicsFields> {};

// The time step's check: the collisions counted with their overlaps, the averaged series'
// least-squares lines and the physical records whose run did not conserve its energy.
using CheckField =
    FileField<TimeStepCheck, Whole<TimeStepCheck, std::int32_t>, Whole<TimeStepCheck, std::int64_t>,
              Physical<TimeStepCheck>, Trend<TimeStepCheck>, MarkedSlots>;
constexpr CheckField CheckFields[] = {
    {"CycleCollisions", Whole{&TimeStepCheck::CycleCollisions, 0, Int32Most}},
    {"CycleOverlap", Physical{&TimeStepCheck::CycleOverlap}},
    {"Collisions", Whole{&TimeStepCheck::Collisions, 0, std::numeric_limits<std::int64_t>::max()}},
    {"Overlap", Physical{&TimeStepCheck::Overlap}},
    {"TemperatureTrend", Trend{&TimeStepCheck::TemperatureTrend}},
    {"PressureTrend", Trend{&TimeStepCheck::PressureTrend}},
    {"CompressibilityTrend", Trend{&TimeStepCheck::CompressibilityTrend}},
    {"PressureFluxTrend", Trend{&TimeStepCheck::PressureFluxTrend}},
    {"RecordsNotConserved", MarkedSlots{&TimeStepCheck::RecordNotConserved}},
};
template <> struct FieldList<TimeStepCheck> : Listed<CheckFields> {};

namespace {

// Snapshots a ring has been given: level l takes one every 2^l accumulated cycles from the
// first; a slot never given one holds zeros and is written as null.
bool SnapshotTaken(const StructureState& st, std::size_t slot) {
    if (st.Accumulated < 1)
        return false;
    // Slots lie level by level, MsdDepth to each, so slot MsdDepth + 2 is place 2 of level 1.
    const std::size_t level = slot / MsdDepth;
    // This is 1 + floor((Accumulated - 1) / 2^level). With 6 cycles accumulated, level 1 gives (5
    // >> 1) + 1 = 3, the snapshots of cycles 1, 3 and 5, so places 0 to 2 of that level are in
    // use; level 0 gives 6.
    const std::int64_t taken = ((static_cast<std::int64_t>(st.Accumulated) - 1) >> level) + 1;
    // `taken` goes on growing after the ring is full. From MsdDepth snapshots on, each place of
    // the level lies below it and the whole level counts as in use.
    return static_cast<std::int64_t>(slot % MsdDepth) < taken;
}

// Before format 1.5 g(r)'s series took every cycle alone: a run that has accumulated goes on
// with blocks of one cycle, so that its series stays one of equal blocks.
void RdfBlockOfEarlierFiles(StructureState& st) { st.RdfBlock = st.Accumulated > 0 ? 1 : 0; }

}  // namespace

// The structure's accumulators. The image counts, g(r)'s bins and the snapshots hold what is
// in use: N particles, RdfBins bins, the slots taken.
using St = StructureState;
using StructureField =
    FileField<St, PerParticle<St, std::int32_t>, Whole<St, std::int32_t>, NonNegative<St>,
              SeriesArray<St, SpeedBinCount>, SeriesArray<St, MsdLagCount>,
              SeriesArray<St, MsdLevels>, SeriesArray<St, RdfBinCapacity>, Series<St>,
              Kept<St, HTheoremCapacity>, KeptAlong<St, HTheoremCapacity>,
              KeptAlong<St, RdfBinCapacity>, Snapshots<St, MsdLevels * MsdDepth>>;
// The velocity histogram has as many bins as the speed histogram: one kind serves both.
static_assert(VelocityBinCount == SpeedBinCount);
// HKept has no key of its own: it is the count tied to the HValue list, and HCycle has to run
// along that list. RdfBins does have a key and sets how much of Rdf and RdfPending is in use, so
// its upper bound, RdfBinCapacity, also keeps those two inside their arrays.
// RdfBlockOfEarlierFiles looks at Accumulated, so that field is listed well before RdfBlock.
constexpr StructureField StructureFields[] = {
    {"ImageX", PerParticle{&St::ImageX}},
    {"ImageY", PerParticle{&St::ImageY}},
    {"Cycles", Whole{&St::Cycles, 0, Int32Most}},
    {"Accumulated", Whole{&St::Accumulated, 0, Int32Most}},
    {"SpeedBinWidth", NonNegative{&St::SpeedBinWidth}},
    {"VelocityBinWidth", NonNegative{&St::VelocityBinWidth}},
    {"Speed", SeriesArray{&St::Speed}},
    {"Velocity", SeriesArray{&St::Velocity}},
    {"VelocityTemperature", Series{&St::VelocityTemperature}},
    {"HValue", Kept{&St::HValue, &St::HKept}},
    {"HCycle", KeptAlong{&St::HCycle, &St::HKept, "HValue"}},
    {"HStride", Whole{&St::HStride, 1, Int32Most}},
    {"H", Series{&St::H}},
    {"RdfBins", Whole{&St::RdfBins, 0, RdfBinCapacity}},
    {"Rdf", SeriesArray{&St::Rdf, &St::RdfBins}},
    {"Contact", Series{&St::Contact}},
    {"LJIntegral", Series{&St::LJIntegral}},
    {"RdfBlock", Whole{&St::RdfBlock, 0, MostStructureCadence}, 5, RdfBlockOfEarlierFiles},
    {"RdfPendingCycles", Whole{&St::RdfPendingCycles, 0, MostStructureCadence}, 5},
    {"RdfPending", KeptAlong{&St::RdfPending, &St::RdfBins, "RdfBins"}, 5},
    {"Snapshots", Snapshots{&St::SnapshotX, &St::SnapshotY, SnapshotTaken}},
    {"Msd", SeriesArray{&St::Msd}},
    {"Diffusion", SeriesArray{&St::Diffusion}},
};
template <> struct FieldList<StructureState> : Listed<StructureFields> {};

// The lab's start, its interventions and psi6 (format 1.4). The reversal's distances stay with
// the run that measured them.
using LabField =
    FileField<LabState, Whole<LabState, std::int32_t>, Kept<LabState, InterventionCapacity>,
              KeptAlong<LabState, InterventionCapacity>, Series<LabState>>;
// As with HKept, the count Interventions is not written by itself but goes with the
// InterventionFactor list, which InterventionCycle must match entry for entry. Start is held to 0
// or 1.
constexpr LabField LabFields[] = {
    {"Start", Whole{&LabState::Start, 0, 1}},
    {"InterventionFactor", Kept{&LabState::InterventionFactor, &LabState::Interventions}},
    {"InterventionCycle",
     KeptAlong{&LabState::InterventionCycle, &LabState::Interventions, "InterventionFactor"}},
    {"Psi6", Series{&LabState::Psi6}},
};
template <> struct FieldList<LabState> : Listed<LabFields> {};

namespace {

// A file from before the structure was kept (format 1.0) opens with its accumulators empty but
// the run's cycles so far counted, so that H goes on numbering cycles from the set-up; the
// images are zero (the unwrapped paths start where the particles are).
void StructureFromHere(SimulationState& s) { s.Structure.Cycles = s.Physics.Run.Cycles; }

}  // namespace

// Every simulation variable under its own name, at the top of the document; the structure
// came in format 1.1 and the time step's check, under a key of its own, in 1.2.
using SimulationField =
    FileField<SimulationState, ParticleCount, Finite<SimulationState>,
              Whole<SimulationState, std::int32_t>, Whole<SimulationState, std::uint32_t>,
              Flag<SimulationState>, PerParticle<SimulationState, double>,
              History<EnergyHistoryCapacity + 1>, History<PTRecordCapacity + 1>,
              Group<SimulationState, PhysicsState>, Group<SimulationState, StructureState>,
              Group<SimulationState, LabState>,
              InnerGroup<SimulationState, PhysicsState, TimeStepCheck>>;
// Order matters here. ParticleCount stands first because the per-particle arrays further down hold
// that many values, and Physics stands before Structure because StructureFromHere copies
// Physics.Run.Cycles when a file has no structure. TimeStepCheck reaches through Physics to its
// Check member, so the key sits at the top though the member is nested.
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
    {"PosX", PerParticle{&SimulationState::PosX}},
    {"PosY", PerParticle{&SimulationState::PosY}},
    {"VelX", PerParticle{&SimulationState::VelX}},
    {"VelY", PerParticle{&SimulationState::VelY}},
    {"AccX", PerParticle{&SimulationState::AccX}},
    {"AccY", PerParticle{&SimulationState::AccY}},
    {"EnergyHistory", History{&SimulationState::EnergyHistory}},
    {"PTTemperature", History{&SimulationState::PTTemperature}},
    {"PTPressure", History{&SimulationState::PTPressure}},
    {"Physics", Group{&SimulationState::Physics}},
    {"Structure", Group{&SimulationState::Structure}, 1, StructureFromHere},
    {"TimeStepCheck", InnerGroup{&SimulationState::Physics, &PhysicsState::Check}, 2},
    {"Lab", Group{&SimulationState::Lab}, 4},
};
template <> struct FieldList<SimulationState> : Listed<SimulationFields> {};

using TextsField = FileField<RunTexts, Separator, TextGroup>;
// The names in braces are the JSON keys of the four texts in each group, matched by position.
// Reordering or renaming them changes the file format.
constexpr TextsField TextsFields[] = {
    {"decimalSeparator", Separator{&RunTexts::DecimalSeparator}},
    {"inputs", TextGroup{&RunTexts::Inputs, {"Particles", "Density", "TimeInterval", "VMax"}}},
    {"outputs", TextGroup{&RunTexts::Outputs, {"Energy", "Volume", "Pressure", "Temperature"}}},
};
template <> struct FieldList<RunTexts> : Listed<TextsFields> {};

}  // namespace runfile

namespace {

using namespace runfile;

// What the messages call a run file.
constexpr std::string_view RunFileWhat = "run file";

// ---- The document's own fields ---------------------------------------------------------------

// "major.minor", each a whole number without a sign.
bool ParseVersion(const std::string& text, int& major, int& minor) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars stops at the first character that is no part of the number, so `dot` should now
    // point at the separator: "1.5" gives major 1 with `dot` on the point, while "15" leaves it at
    // the end and fails.
    const auto [dot, majorError] = std::from_chars(begin, end, major);
    if (majorError != std::errc{} || dot == begin || dot == end || *dot != '.')
        return false;
    const auto [last, minorError] = std::from_chars(dot + 1, end, minor);
    // Asking for `last == end` turns away trailing text such as "1.5.2" or "1.5b", and a number
    // too large for int has already set the error. from_chars accepts a minus sign, and "-0.5"
    // would pass `major >= 0` because it reads as 0, hence the digit tests. `dot[1]` is read only
    // after the minor number parsed, so it exists. The casts keep isdigit defined for negative
    // chars.
    return minorError == std::errc{} && last != dot + 1 && last == end && major >= 0 &&
           minor >= 0 && std::isdigit(static_cast<unsigned char>(*begin)) &&
           std::isdigit(static_cast<unsigned char>(dot[1]));
}

// Goes from the general to the particular, so that a foreign JSON file is told it is no run file
// before anything is said about versions. The code relies on Refuse not returning: it throws the
// Refusal that ParseRunFile catches.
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
    // Only the major number decides. A file with the same major but a higher minor than
    // RunFileFormatMinor passes this test and is judged by its fields.
    if (major > RunFileFormatMajor)
        Refuse("written by a newer md2d in run file format " + version +
               "; this md2d opens format " + std::to_string(RunFileFormatMajor) + ".x and older");
    if (major < 1)
        Refuse("run file format " + version + " is not one this md2d opens");
    run.FormatVersion = version;

    const Json& program = ObjectField(document, "program", "");
    // The program's name must be there as a text, but its value is neither compared nor kept; the
    // version is kept for information and does not decide whether the file opens.
    Text(Field(program, "name", "program"), "program.name");
    run.ProgramVersion = Text(Field(program, "version", "program"), "program.version");
}

void ReadEnergyChart(const Json& document, std::vector<EnergyChartPoint>& chart) {
    const std::string path = "energyChart";
    const Json& list = List(Field(document, path, ""), path);
    // Checked before the reserve below, so that the file cannot ask for more memory than a full
    // chart takes. Exactly EnergyChartCapacity points are still accepted.
    if (list.size() > static_cast<std::size_t>(EnergyChartCapacity))
        Refuse(Quoted(path) + " has " + std::to_string(list.size()) + " points, more than " +
               std::to_string(EnergyChartCapacity));
    chart.reserve(list.size());
    for (std::size_t k = 0; k < list.size(); ++k) {
        // Messages count from 1: a bad y in the first point is reported as entry 2 of entry 1.
        const std::string at = Entry(path, k + 1);
        const Json& point = list[k];
        if (!point.is_array() || point.size() != 2)
            Refuse(Quoted(at) + " is not an [x, y] pair");
        chart.emplace_back(FiniteNumber(point[0], Entry(at, 1)),
                           FiniteNumber(point[1], Entry(at, 2)));
    }
}

// The limit is divided down to whole MiB, so the message is exact only while RunFileSizeLimit is a
// multiple of 1024 * 1024.
std::string SizeProblem(std::uintmax_t size) {
    return "it is " + std::to_string(size) + " bytes long, more than the " +
           std::to_string(RunFileSizeLimit / (1024 * 1024)) + " MiB a run file may have";
}

// Leaves Run empty and sets Error, the form in which each failure of a load reaches the caller.
RunFileLoad Refused(std::string_view fileName, std::string_view problem) {
    RunFileLoad load;
    load.Error = FileMessage(RunFileWhat, fileName, problem);
    return load;
}

}  // namespace

// Either result is a text, which is all that ReadFormat asks of program.version, so a file saved
// by a build without a version opens again.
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

    d["texts"] = ObjectOf(texts, s);
    // Writes the state's fields straight into the top level of the document, beside "format",
    // "program" and "texts". A new simulation variable must therefore not take one of those keys
    // or "energyChart".
    WriteFields(s, d, s);

    // Made an array explicitly: a default Json is null, and a run without chart points would then
    // not be written as the list that ReadEnergyChart expects.
    Json chart = Json::array();
    // Points beyond the capacity are dropped from the end, since ReadEnergyChart refuses a longer
    // list and the saved file could not be opened.
    for (std::size_t k = 0; k < energyChart.size() && k < EnergyChartCapacity; ++k)
        chart.push_back({energyChart[k].first, energyChart[k].second});
    d["energyChart"] = std::move(chart);

    return LaidOut(d);
}

RunFileLoad ParseRunFile(std::string_view text, std::string_view fileName) {
    // The cheapest test comes first, so an oversized text is turned away before it is scanned or
    // parsed.
    if (text.size() > RunFileSizeLimit)
        return Refused(fileName, SizeProblem(text.size()));
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return Refused(fileName, "the file is empty");

    // Runs before the parser so that nesting beyond RunFileDepthLimit is refused before a document
    // tree is built from it.
    if (const auto problem = PrecheckJson(text, RunFileDepthLimit))
        return Refused(fileName, *problem);

    // With `false` the parser throws nothing on bad syntax but returns a discarded value, which
    // the next line tests.
    const Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded())
        return Refused(fileName, "not valid JSON");

    // Filled on the side and handed over only when complete. A refusal half way destroys it, so no
    // partly read state gets out.
    auto run = std::make_unique<LoadedRun>();
    try {
        ReadFormat(document, *run);
        // The state passed along is still a fresh one here, which does no harm: the texts' table
        // holds a separator and two text groups, none sized by the particle count.
        ReadObject(Field(document, "texts", ""), "texts", run->Texts, run->State);
        // The state goes in twice, as the struct to fill and as the whole state that nested fields
        // can consult, for instance for the particle count.
        ReadFields(document, "", run->State, run->State);
        ReadEnergyChart(document, run->EnergyChart);
    } catch (const Refusal& refusal) {
        // Only a Refusal becomes a message; other exceptions, such as running out of memory, pass
        // on to the caller.
        return Refused(fileName, refusal.problem);
    }
    RunFileLoad load;
    load.Run = std::move(run);
    return load;
}

// For a caller that knows the size without having the text. It does not compare the size with the
// limit itself, and it gives the same wording as ParseRunFile.
std::string OversizedRunFileMessage(std::string_view fileName, std::uintmax_t size) {
    return Refused(fileName, SizeProblem(size)).Error;
}

RunFileLoad LoadRunFile(const std::filesystem::path& path) {
    const std::string name = path.string();
    // The cap is the same as in ParseRunFile, so a huge file is given up here instead of being
    // read whole into memory first.
    CappedRead read = ReadFileCapped(path, RunFileSizeLimit);
    switch (read.outcome) {
    case CappedRead::Outcome::Read:
        break;
    case CappedRead::Outcome::CannotOpen:
        return Refused(name, "cannot open it: " + read.reason);
    case CappedRead::Outcome::CannotRead:
        return Refused(name, "cannot read it: " + read.reason);
    case CappedRead::Outcome::TooLarge:
        // The size may be unknown even though the limit was passed, so the message then names the
        // limit alone.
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
    // The whole text is built before the write starts, so a failure while building it leaves the
    // file at `path` untouched. A returned reason means failure; none means the file was written.
    if (auto reason = WriteFileAtomically(path, RunFileText(state, texts, energyChart)))
        return SaveFailureMessage(RunFileWhat, path.string(), *reason);
    return std::nullopt;
}

}  // namespace md2d
