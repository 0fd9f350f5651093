// The CSV tables: README.md and the man page name each table's columns as the core writes them,
// and what the writer writes reads back to the same names and the same doubles.
#include "Tables.h"
#include "Conversions.h"
#include "HeadlessWindow.h"
#include "Simulation.h"
#include "StateChecks.h"
#include "TextLines.h"
#include "fast/PairSearch.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace md2d {
namespace {

using test::Lines;
using test::SameBits;

// A file that can't be opened gives an empty string and no error, so the documents' test asserts
// that the text isn't empty before it parses it.
std::string ReadFile(const char* path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Empty parts are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty part.
// ReadCsv needs this, since a value that is not finite is written as an empty field and must still
// hold its place in the row.
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        // On the last part end is npos, and substr cuts the oversized length down to what is left
        // of the text.
        parts.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// Strips spaces only, not tabs; a text of nothing but spaces gives an empty string.
std::string Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// Each table by its --table name, with the names its documentation lists: its columns, then
// (the summary's) the quantities of its rows; "none" lists nothing.
using NamedLists = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Builds the lists both documents are compared with, from the core's own tables, in the core's
// order. The comparison is of vectors, so a document must keep the order of tables and of names
// too, with "none" as its last entry.
NamedLists CoreLists() {
    NamedLists lists;
    for (const auto& [table, name, title, rowsText, listedPerCycle] : TableList()) {
        std::vector<std::string> names;
        for (const std::string_view column : ColumnNames(table))
            names.emplace_back(column);
        // The summary has one row per quantity, so its quantity names are documented as well and
        // follow its column names in the same list.
        if (table == Table::Summary)
            for (const std::string_view quantity : SummaryQuantityNames())
                names.emplace_back(quantity);
        lists.emplace_back(name, names);
    }
    lists.emplace_back("none", std::vector<std::string>{});
    return lists;
}

// README.md's "| table | columns |": one row per table, its name the first word of the first
// cell, its names in the code spans of the second (a span with a header names its columns
// between commas).
NamedLists ReadmeLists(const std::string& text) {
    NamedLists lists;
    const auto lines = Lines(text);
    std::size_t k = 0;
    while (k < lines.size() && lines[k] != "| table | columns |")
        ++k;
    // Skips the heading row and the rule under it. If the heading isn't found, k is already past
    // the end, the loop doesn't run, and the empty result fails the comparison with CoreLists.
    for (k += 2; k < lines.size() && lines[k].starts_with('|'); ++k) {
        // A row starts with a bar, so "| a | b |" splits into "", " a ", " b " and "": the table's
        // cell is 1 and the columns' cell is 2.
        const auto cells = Split(lines[k], '|');
        if (cells.size() < 3)
            break;
        const std::string first = Trim(cells[1]);
        std::vector<std::string> names;
        // For example "`a`, `b,c`" splits into "", "a", ", ", "b,c" and "", so parts 1 and 3 are
        // the spans, giving a, b and c. Names aren't trimmed: a space after a comma inside a span
        // would become part of the name and fail the comparison.
        const auto spans = Split(cells[2], '`');  // the odd parts are inside the backquotes
        for (std::size_t s = 1; s < spans.size(); s += 2)
            for (const std::string& name : Split(spans[s], ','))
                names.push_back(name);
        // With no space in the cell, find gives npos and substr keeps the whole cell as the name.
        lists.emplace_back(first.substr(0, first.find(' ')), names);
    }
    return lists;
}

// A roff request's arguments: words, or texts in double quotes.
std::vector<std::string> RoffArguments(std::string_view line) {
    std::vector<std::string> arguments;
    // Starts at the space after the request's name. A request without arguments has no space, so k
    // is npos, the loop is skipped and the result is empty.
    std::size_t k = line.find(' ');
    while (k < line.size()) {
        if (line[k] == ' ') {
            ++k;
        } else if (line[k] == '"') {
            // An unclosed quote runs to the end of the line: min turns npos into the line's
            // length. The quotes are dropped, but spaces between them stay in the argument.
            const std::size_t end = std::min(line.find('"', k + 1), line.size());
            arguments.emplace_back(line.substr(k + 1, end - k - 1));
            k = end + 1;
        } else {
            const std::size_t end = std::min(line.find(' ', k), line.size());
            arguments.emplace_back(line.substr(k, end - k));
            k = end;
        }
    }
    return arguments;
}

// The man page's TABLES section: a tagged paragraph per table (.TP, then .B and its name),
// whose bold words (the arguments of .B, the first, third... of .BR) are its names.
NamedLists ManPageLists(const std::string& text) {
    NamedLists lists;
    const auto lines = Lines(text);
    std::size_t k = 0;
    while (k < lines.size() && lines[k] != ".SH TABLES")
        ++k;
    bool inTable = false;
    // Reads from the line after the heading to the next .SH, so bold words in other sections don't
    // count. Without the TABLES heading the result is empty.
    for (++k; k < lines.size() && !lines[k].starts_with(".SH"); ++k) {
        const std::string& line = lines[k];
        // The space in ".B " keeps .BR lines out of this test. A .TP that isn't followed by a .B
        // line starts no table.
        if (line == ".TP" && k + 1 < lines.size() && lines[k + 1].starts_with(".B ")) {
            // The ++k consumes the line with the table's name, so that the loop doesn't read it
            // again as the first of the table's columns. at(0) throws if that line has no
            // argument.
            lists.emplace_back(RoffArguments(lines[++k]).at(0), std::vector<std::string>{});
            inTable = true;
        } else if (line.starts_with(".PP")) {
            // A new plain paragraph ends the table's entry, so bold words in the text after it
            // aren't taken for names until the next table starts.
            inTable = false;
        } else if (inTable && line.starts_with(".B ")) {
            for (const std::string& word : RoffArguments(line))
                lists.back().second.push_back(word);
        } else if (inTable && line.starts_with(".BR ")) {
            const auto arguments = RoffArguments(line);
            // .BR alternates bold and roman, so in `.BR a ", " b` the arguments are a, the comma
            // text and b, and steps of two pick a and b.
            for (std::size_t a = 0; a < arguments.size(); a += 2)
                lists.back().second.push_back(arguments[a]);
        }
    }
    return lists;
}

// The bold words of the man page's --table paragraph (from its .BI line to the next .TP): the
// arguments of .B, the first, third... of .BR.
std::vector<std::string> ManPageTableOption(const std::string& text) {
    std::vector<std::string> words;
    const auto lines = Lines(text);
    std::size_t k = 0;
    while (k < lines.size() && lines[k] != R"(.BI \-\-table " TABLE")")
        ++k;
    for (++k; k < lines.size() && !lines[k].starts_with(".TP"); ++k) {
        const auto arguments = RoffArguments(lines[k]);
        if (lines[k].starts_with(".B "))
            words.insert(words.end(), arguments.begin(), arguments.end());
        else if (lines[k].starts_with(".BR "))
            for (std::size_t a = 0; a < arguments.size(); a += 2)
                words.push_back(arguments[a]);
    }
    return words;
}

TEST(Tables, DocumentsListEachTablesColumnsAsTheCoreWritesThem) {
    struct Document {
        const char* path;
        NamedLists (*lists)(const std::string&);
    };
    const Document documents[] = {
        {MD2D_README_PATH, ReadmeLists},
        {MD2D_BATCH_MAN_PAGE_PATH, ManPageLists},
    };
    for (const Document& document : documents) {
        SCOPED_TRACE(document.path);
        const std::string text = ReadFile(document.path);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(document.lists(text), CoreLists());
    }

    std::string synopsis = "[--table ";
    for (const auto& [table, name, title, rowsText, listedPerCycle] : TableList())
        synopsis.append(name).append("|");
    synopsis += "none]";
    EXPECT_NE(ReadFile(MD2D_README_PATH).find(synopsis), std::string::npos) << synopsis;

    // The man page's --table option names every table, then "none", then refers to TABLES.
    std::vector<std::string> optionWords;
    for (const auto& [table, name, title, rowsText, listedPerCycle] : TableList())
        optionWords.emplace_back(name);
    optionWords.insert(optionWords.end(), {"none", "TABLES"});
    EXPECT_EQ(ManPageTableOption(ReadFile(MD2D_BATCH_MAN_PAGE_PATH)), optionWords);
}

TEST(Tables, NamesFindTheirTables) {
    for (const auto& [table, name, title, rowsText, listedPerCycle] : TableList()) {
        EXPECT_EQ(NameOf(table), name);
        EXPECT_EQ(TableNamed(name), table);
    }
    // Near misses that must find nothing: the match is exact in case, spaces and length. "none" is
    // documented as a choice but names no table.
    for (const char* name : {"", "none", "Measurements", "measurements ", "record"})
        EXPECT_EQ(TableNamed(name), std::nullopt) << name;
}

// A CSV text as rows of fields: the tables quote nothing and hold no commas in a field.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : Lines(text))
        rows.push_back(Split(line, ','));
    return rows;
}

// What a field must read back as: an integer, a double (bit for bit; empty when not finite) or
// a text.
using Expected = std::variant<std::int64_t, double, std::string>;

// Checks one field by the alternative that expected holds. Integers and texts are compared as
// text, while a finite double is parsed back, so its spelling is free as long as the value is the
// same.
void ExpectField(const std::string& field, const Expected& expected) {
    if (const auto* integer = std::get_if<std::int64_t>(&expected)) {
        EXPECT_EQ(field, std::to_string(*integer));
    } else if (const auto* number = std::get_if<double>(&expected)) {
        if (!std::isfinite(*number)) {
            EXPECT_EQ(field, "") << *number;
            return;
        }
        // from_chars leaves its target alone when it fails, so a field that isn't a number stays
        // NaN and fails the comparison of bits as well.
        double read = std::numeric_limits<double>::quiet_NaN();
        const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), read);
        // The parse must also use up the whole field; otherwise "1.5x" would pass as 1.5.
        EXPECT_TRUE(error == std::errc{} && end == field.data() + field.size()) << field;
        // Compares bits because == holds for 0.0 and -0.0, and would miss a lost minus sign.
        EXPECT_TRUE(SameBits(read, *number)) << field << " read back as " << read;
    } else {
        EXPECT_EQ(field, std::get<std::string>(expected));
    }
}

// Doubles that %.17g must carry to the bit, and the ones that are not finite (empty fields).
constexpr double Inf = std::numeric_limits<double>::infinity();
// There are 18 values, and those that are not finite sit at 14, 15 and 16. V wraps around, so
// V(18) is 0.0 again and V(32) is the NaN at 14. The expected rows are built from V too, so they
// follow if a value is added.
const double Values[] = {
    0.0,
    -0.0,
    0.1,
    1.0 / 3.0,
    -1.5,
    3.141592653589793,
    0.1 + 0.2,  // 0.30000000000000004: needs all 17 digits
    1e23,
    -2.5e-300,
    std::numeric_limits<double>::denorm_min(),  // 4.9406564584124654e-324
    std::numeric_limits<double>::min(),         // the smallest normal
    std::numeric_limits<double>::max(),
    -std::numeric_limits<double>::max(),
    9007199254740991.0,  // 2^53 - 1
    std::numeric_limits<double>::quiet_NaN(),
    Inf,
    -Inf,
    12345.678,  // "1.235E4" in an output field
};
constexpr int ValueCount = static_cast<int>(std::size(Values));

// The k-th value of the pool, in a different place for every row and column.
double V(int k) { return Values[k % ValueCount]; }

// One table as the writer produced it, with the values its fields must read back to. The rows are
// built beside the text and never parsed from it.
struct WrittenTable {
    Table table;
    std::string text;
    std::vector<std::vector<Expected>> rows;  // below the header
};

std::vector<WrittenTable> WriteEveryTable() {
    std::vector<WrittenTable> tables;
    const auto write = [&tables](Table table, const auto& rows) {
        WrittenTable written{table, {}, {}};
        CsvWriter csv(written.text);
        WriteHeader(csv, table);
        rows(csv, written.rows);
        tables.push_back(std::move(written));
    };
    const std::int64_t cycles[] = {1, 2, 0, std::numeric_limits<std::int64_t>::max(),
                                   std::numeric_limits<std::int64_t>::min()};

    write(Table::Measurements, [&](CsvWriter& csv, auto& rows) {
        for (int i = 0; i < ValueCount; ++i) {
            Measurement m{};
            m.Energy = V(i);
            m.Volume = V(i + 1);
            m.Pressure = V(i + 2);
            m.Temperature = V(i + 3);
            const std::int64_t cycle = cycles[i % std::size(cycles)];
            WriteCycleRow(csv, Table::Measurements, cycle, m);
            const auto text = [](double value) {
                return std::string(FormatGeneral(value, 4, '.'));
            };
            rows.push_back({cycle, V(i), V(i + 1), V(i + 2), V(i + 3), text(V(i)), text(V(i + 2)),
                            text(V(i + 3))});
        }
    });
    write(Table::Physics, [&](CsvWriter& csv, auto& rows) {
        for (int i = 0; i < ValueCount; ++i) {
            Measurement m{};
            m.Physics.KineticEnergy = V(i);
            m.Physics.VirialLJ = V(i + 1);
            m.Physics.VirialCollisions = V(i + 2);
            m.Physics.Pressure = V(i + 3);
            m.Physics.Compressibility = V(i + 4);
            m.Physics.Temperature = V(i + 5);
            m.Pressure = V(i + 6);  // the displayed pressure is the flux pressure
            const std::int64_t cycle = cycles[i % std::size(cycles)];
            WriteCycleRow(csv, Table::Physics, cycle, m);
            rows.push_back(
                {cycle, V(i), V(i + 1), V(i + 2), V(i + 3), V(i + 4), V(i + 5), V(i + 6)});
        }
    });

    auto state = std::make_unique<SimulationState>();
    SimulationState& s = *state;
    s.ParticleCount = ValueCount + 3;
    for (int k = 1; k <= ParticleCapacity; ++k) {
        s.PosX[k] = V(k);
        s.PosY[k] = V(k + 1);
        s.VelX[k] = V(k + 2);
        s.VelY[k] = V(k + 3);
        s.AccX[k] = V(k + 4);
        s.AccY[k] = V(k + 5);
    }
    for (int k = 1; k <= HistorySlotsUsed; ++k) {
        s.PTTemperature[k] = V(k);
        s.PTPressure[k] = V(k + 1);
        s.EnergyHistory[k] = V(k + 2);
    }
    for (const int k : {2, 5, 6, PhysicalRecordCapacity}) {
        PhysicalRecord& r = s.Physics.Records[k];
        r = {true, V(k), V(k + 1), V(k + 2), V(k + 3), V(k + 4), V(k + 5), V(k + 6), V(k + 7)};
    }

    write(Table::Records, [&](CsvWriter& csv, auto& rows) {
        WriteFinalRows(csv, Table::Records, s);
        for (int k = 1; k <= HistorySlotsUsed; ++k)
            rows.push_back({std::int64_t{k}, V(k), V(k + 1)});
    });
    write(Table::Positions, [&](CsvWriter& csv, auto& rows) {
        WriteFinalRows(csv, Table::Positions, s);
        for (int k = 1; k <= s.ParticleCount; ++k)
            rows.push_back(
                {std::int64_t{k}, V(k), V(k + 1), V(k + 2), V(k + 3), V(k + 4), V(k + 5)});
    });
    write(Table::Sweep, [&](CsvWriter& csv, auto& rows) {
        WriteFinalRows(csv, Table::Sweep, s);
        for (const int k : {2, 5, 6, PhysicalRecordCapacity})
            rows.push_back({std::int64_t{k}, V(k), V(k + 1), V(k + 2), V(k + 3), V(k + 4), V(k + 5),
                            V(k + 6), V(k + 7)});
    });
    write(Table::History, [&](CsvWriter& csv, auto& rows) {
        WriteFinalRows(csv, Table::History, s);
        for (int k = 1; k <= HistorySlotsUsed; ++k)
            rows.push_back({std::int64_t{k}, V(k + 2)});
    });

    // The structure's curves, from accumulators given one value each.
    StructureState& st = s.Structure;
    st.SpeedBinWidth = 0.25;
    st.VelocityBinWidth = 0.5;
    st.VelocityTemperature.Add(2.0);
    for (int b = 0; b < SpeedBinCount; ++b)
        st.Speed[b].Add(V(b));
    for (int b = 0; b < VelocityBinCount; ++b)
        st.Velocity[b].Add(V(b + 1));
    st.RdfBins = 17;
    for (int b = 0; b < st.RdfBins; ++b)
        st.Rdf[b].Add(V(b + 2));
    for (const int lag : {0, 3, 9, MsdLagCount - 1})
        st.Msd[lag].Add(V(lag + 3));
    // D(t): a level with one window has no row, two give a mean without an error.
    st.Diffusion[0].Add(V(7));
    st.Diffusion[2].Add(V(8));
    st.Diffusion[2].Add(V(9));
    for (int k = 0; k < MinimumDiffusionWindows; ++k)
        st.Diffusion[MsdLevels - 1].Add(V(k + 10));
    st.HKept = 3;
    st.HCycle = {1, 2, 600};
    st.HValue = {V(4), V(5), V(6)};
    s.TimeStep = 0.01;
    const auto curve = [&](Table table, const std::vector<CurvePoint>& points, bool reference) {
        write(table, [&](CsvWriter& csv, auto& rows) {
            WriteFinalRows(csv, table, s);
            for (const CurvePoint& p : points) {
                rows.push_back({p.X, p.Value, p.Error});
                if (reference)
                    rows.back().push_back(p.Reference);
            }
        });
    };
    curve(Table::Speeds, SpeedCurve(s), true);
    curve(Table::Velocities, VelocityCurve(s), true);
    curve(Table::Rdf, RdfCurve(s), false);
    curve(Table::Msd, MsdCurve(s), false);
    curve(Table::Diffusion, DiffusionCurve(s), false);
    write(Table::HTheorem, [&](CsvWriter& csv, auto& rows) {
        WriteFinalRows(csv, Table::HTheorem, s);
        for (int k = 0; k < st.HKept; ++k)
            rows.push_back({std::int64_t{st.HCycle[k]}, st.HCycle[k] * 20 * 0.01, st.HValue[k]});
    });

    // A reversal after cycle 3 and a heating after cycle 7; three cycles measured after the
    // reversal.
    s.Lab.Interventions = 2;
    s.Lab.InterventionCycle[0] = 3;
    s.Lab.InterventionFactor[0] = -1.0;
    s.Lab.InterventionCycle[1] = 7;
    s.Lab.InterventionFactor[1] = 1.1;
    write(Table::Interventions, [&](CsvWriter& csv, auto& rows) {
        WriteFinalRows(csv, Table::Interventions, s);
        rows.push_back({std::int64_t{3}, std::string("reverse"), -1.0});
        rows.push_back({std::int64_t{7}, std::string("scale"), 1.1});
    });
    s.Lab.ReversalRows = 3;
    for (int k = 0; k < 3; ++k)
        s.Lab.ReversalDistance[k] = V(k + 40);
    write(Table::Reversal, [&](CsvWriter& csv, auto& rows) {
        WriteFinalRows(csv, Table::Reversal, s);
        for (int k = 1; k <= 3; ++k)
            rows.push_back({std::int64_t{k}, k * (20 * 0.01), V(k + 39)});
    });

    write(Table::Summary, [&](CsvWriter& csv, auto& rows) {
        // Each status word in turn: a run average's status is its own; a value without an
        // error is "ok" when defined; the verdict and the box's note carry their own words.
        constexpr EstimateStatus Ok = EstimateStatus::Ok, NotYet = EstimateStatus::NotYet,
                                 Drifting = EstimateStatus::Drifting,
                                 NotConserved = EstimateStatus::NotConserved;
        RunSummary r;
        r.Temperature = {V(0), V(1), Ok};
        r.Pressure = {V(2), V(3), NotYet};
        r.Compressibility = {V(4), V(5), Drifting, V(6)};
        r.PressureFlux = {V(6), V(7), NotConserved};
        r.Energy = {V(8), V(9), Ok};
        r.EnergyDrift = V(10);
        r.PackingFraction = V(11);
        r.NumberDensity = V(12);
        r.CompressibilityHardDisc = V(13);
        r.PressureIdeal = V(14);
        r.PressureLowDensity = V(15);
        r.PressureRdf = {V(16), V(17), Ok};
        r.CompressibilityRdf = {V(18), V(19), NotYet};
        r.ContactValue = {V(20), V(21), Ok};
        r.Diffusion = {V(22), V(23), Ok};
        r.DiffusionTime = V(33);
        r.DiffusionEnskog = V(24);
        r.CollisionRate = {V(30), V(31), Ok};
        r.CollisionRateEnskog = V(32);
        r.MaxwellBoltzmannChi2 = V(25);
        r.Psi6 = {V(34), V(35), NotYet};
        r.CollisionOverlap = V(26);
        r.EnergyDriftRelative = V(27);
        r.CompressibilityBias = V(28);
        r.Verdict = TimeStepVerdict::Biased;
        r.BoxLength = V(29);
        r.Box = BoxNote::OneImage;
        WriteSummaryRows(csv, r);
        const double none = std::numeric_limits<double>::quiet_NaN();  // no error: empty
        const auto defined = [](double x) { return std::isfinite(x) ? "ok" : "not yet"; };
        const std::tuple<const char*, double, double, std::string> quantities[] = {
            {"temperature", V(0), V(1), "ok"},
            {"pressure", V(2), V(3), "not yet"},
            {"compressibility", V(4), V(5), "drifting"},
            {"pressure_flux", V(6), V(7), "not conserved"},
            {"energy", V(8), V(9), "ok"},
            {"energy_drift", V(10), none, defined(V(10))},
            {"packing_fraction", V(11), none, defined(V(11))},
            {"number_density", V(12), none, defined(V(12))},
            {"compressibility_hard_disc", V(13), none, defined(V(13))},
            {"pressure_ideal", V(14), none, defined(V(14))},
            {"pressure_low_density", V(15), none, defined(V(15))},
            {"pressure_rdf", V(16), V(17), "ok"},
            {"compressibility_rdf", V(18), V(19), "not yet"},
            {"contact_value", V(20), V(21), "ok"},
            {"diffusion", V(22), V(23), "ok"},
            {"diffusion_time", V(33), none, defined(V(33))},
            {"diffusion_enskog", V(24), none, defined(V(24))},
            {"collision_rate", V(30), V(31), "ok"},
            {"collision_rate_enskog", V(32), none, defined(V(32))},
            {"maxwell_boltzmann_chi2", V(25), none, defined(V(25))},
            {"psi6", V(34), V(35), "not yet"},
            {"collision_overlap", V(26), none, defined(V(26))},
            {"energy_drift_relative", V(27), none, defined(V(27))},
            {"time_step_verdict", V(28), none, "biased"},
            {"box_note", V(29), none, "one image"},
        };
        for (const auto& [quantity, mean, error, status] : quantities)
            rows.push_back({std::string(quantity), mean, error, status});
    });
    return tables;
}

// Every table, written and read back: the header is the table's column names, and every field
// holds what was written, doubles to the bit and the ones that are not finite as empty fields.
TEST(Tables, WrittenTablesReadBackToTheSameNamesAndValues) {
    const auto tables = WriteEveryTable();
    ASSERT_EQ(tables.size(), TableList().size());
    for (const WrittenTable& written : tables) {
        SCOPED_TRACE(NameOf(written.table));
        ASSERT_TRUE(written.text.ends_with('\n'));
        const auto rows = ReadCsv(written.text);
        // The extra row is the header. This and the size checks below are assertions because the
        // loops index by these sizes and would read past the end if they differed.
        ASSERT_EQ(rows.size(), written.rows.size() + 1);
        const auto columns = ColumnNames(written.table);
        EXPECT_EQ(rows[0], std::vector<std::string>(columns.begin(), columns.end()));
        for (std::size_t r = 0; r < written.rows.size(); ++r) {
            SCOPED_TRACE("row " + std::to_string(r + 1));
            ASSERT_EQ(rows[r + 1].size(), columns.size());
            ASSERT_EQ(written.rows[r].size(), columns.size());
            for (std::size_t c = 0; c < columns.size(); ++c) {
                SCOPED_TRACE(columns[c]);
                ExpectField(rows[r + 1][c], written.rows[r][c]);
            }
        }
    }
}

// The typed rows other front ends read are the written rows: every field holds its column's
// kind, and written out they are the CSV text, for every table of a swept run with records.
TEST(Tables, TypedRowsHoldTheirColumnsKindsAndWriteAsTheTables) {
    auto state = std::make_unique<SimulationState>();
    HeadlessWindow window;
    window.SetInputs({"30", "0.3", "0.25", "1"});
    Initialize(*state, window);
    state->SweepActive = true;
    auto search = std::make_unique<PairSearch>();
    std::vector<Measurement> measured;
    // Past the sweep's first run and far enough into the second for two windows of D(t) at
    // the shortest scale, which this dilute state samples every 16 cycles.
    constexpr int cycles = 270;
    for (int cycle = 1; cycle <= cycles; ++cycle)
        measured.push_back(StepCycle(*state, *search, window));
    ASSERT_TRUE(state->Physics.Records[1].Written);
    ScaleVelocities(*state, -1.0, cycles);  // an intervention, and the reversal's first rows
    state->Lab.ReversalRows = 2;
    state->Lab.ReversalDistance = {1e-13, 2e-13};

    const auto write = [](const std::vector<TableField>& fields, CsvWriter& csv) {
        for (const TableField& field : fields) {
            if (const auto* integer = std::get_if<std::int64_t>(&field))
                csv.Integer(*integer);
            else if (const auto* number = std::get_if<double>(&field))
                csv.Number(*number);
            else
                csv.Text(std::get<std::string>(field));
        }
        csv.EndRow();
    };
    for (const auto& [table, name, title, rowsText, listedPerCycle] : TableList()) {
        SCOPED_TRACE(name);
        const bool perCycle = table == Table::Measurements || table == Table::Physics;
        EXPECT_EQ(listedPerCycle, perCycle);
        EXPECT_FALSE(rowsText.empty());
        std::vector<std::vector<TableField>> rows;
        std::string expected, typed;
        CsvWriter expectedCsv(expected), typedCsv(typed);
        if (perCycle) {
            for (std::size_t c = 0; c < measured.size(); ++c) {
                WriteCycleRow(expectedCsv, table, static_cast<std::int64_t>(c) + 1, measured[c]);
                rows.push_back(
                    CycleRowFields(table, static_cast<std::int64_t>(c) + 1, measured[c]));
            }
        } else {
            WriteFinalRows(expectedCsv, table, *state);
            rows = FinalRows(table, *state);
        }
        EXPECT_FALSE(rows.empty());
        const std::vector<TableColumn> columns = Columns(table);
        for (const auto& row : rows) {
            ASSERT_EQ(row.size(), columns.size());
            for (std::size_t c = 0; c < columns.size(); ++c)
                EXPECT_EQ(row[c].index(), static_cast<std::size_t>(columns[c].Kind))
                    << columns[c].Name;
            write(row, typedCsv);
        }
        EXPECT_EQ(typed, expected);
    }
}

}  // namespace
}  // namespace md2d
