// The catalogue of what md2d measures: one entry per quantity, with the key that the summary
// table and the Python module name it by (frozen: scripts read it), the label a window or the
// page shows, its unit, a description of one or two sentences, and how a reading of it is
// shown. Every front end takes these from here; none writes its own.
//
// Units are md2d's own, written in one vocabulary (the README's Conventions): the length unit
// (the hard core's diameter is 3 of them), the energy unit (k_B = 1, so a temperature is an
// energy) and the time unit, length * sqrt(mass / energy) with every particle's mass 1. A
// two-dimensional pressure is a force per length of wall, energy/length^2.
#pragma once

#include "Physics.h"

#include <optional>
#include <span>
#include <string_view>
#include <variant>

namespace md2d {

// The units, as every front end writes them ("" for a pure number).
namespace units {
inline constexpr std::string_view None = "";
inline constexpr std::string_view Length = "length";
inline constexpr std::string_view PerArea = "1/length\u00b2";
inline constexpr std::string_view Energy = "energy";
inline constexpr std::string_view Pressure = "energy/length\u00b2";
inline constexpr std::string_view Time = "time";
inline constexpr std::string_view EnergyPerTime = "energy/time";
inline constexpr std::string_view PerTime = "1/time";
inline constexpr std::string_view Diffusion = "length\u00b2/time";
inline constexpr std::string_view CoreDiameters = "core diameters";  // of 3 length units
inline constexpr std::string_view Cycles = "cycles";
inline constexpr std::string_view Percent = "%";
}  // namespace units

// How a reading is shown.
enum class Shown {
    Value,    // a number (the references, the box's measures)
    Average,  // a run average with its standard error and status
    Count,    // a whole number
    Judged,   // words (a verdict, a note), with a number beside them
};

// Where a summary row's value comes from: an average, a value, or a judgement in words with a
// value beside it.
struct Judged {
    double RunSummary::*value;
    const char* (*words)(const RunSummary&);
};
using SummarySource =
    std::variant<std::monostate, Estimate RunSummary::*, double RunSummary::*, Judged>;

struct Quantity {
    std::string_view Key;          // as in the summary table and md2d.QUANTITIES
    std::string_view Label;        // as a window or the page shows it
    std::string_view Unit;         // of the value as the tables hold it
    std::string_view Description;  // one or two sentences
    Shown Show;
    // A reading is shown as value * Scale in ShownUnit (the time step's bias in per cent), to
    // Digits significant digits (0: as many as the front end shows of any value).
    double Scale = 1.0;
    std::string_view ShownUnit = Unit;
    int Digits = 0;
    // The summary row's value; none for a quantity the summary has no row for (the counts).
    SummarySource Summary = std::monostate{};
};

// How a reading is shown, as the Python and web front ends name it: "value", "average",
// "count" or "judged".
std::string_view ShownName(Shown shown);

// Every quantity, the summary's rows first, in the summary's order.
std::span<const Quantity> Quantities();

// The quantity with that key, or none.
const Quantity* QuantityNamed(std::string_view key);

}  // namespace md2d
