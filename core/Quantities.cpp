/*
 * Describes the quantities reported for a run in one constant table: a key, a label, a unit, an
 * explanation in words and the way the quantity is shown. Most rows also carry a pointer to a
 * RunSummary member rather than a value, so the table holds no run data and one copy serves any
 * summary; a caller applies the pointer to the summary that Summarize returned. Judged rows add a
 * function that turns the same summary into words. Quantities hands out the whole table,
 * QuantityNamed finds one row by its key, and ShownName spells the way a row is shown.
 */
#include "Quantities.h"

#include <algorithm>

namespace md2d {

namespace {

using namespace units;

// The time step's verdict and the box's note, in words beside a number.
const char* VerdictWords(const RunSummary& r) { return VerdictText(r.Verdict); }
// Has the same signature as VerdictWords, so that either can sit beside a member pointer in a
// Judged row. The note was settled in JudgeTimeStep, which tests for overlap first: 13 particles
// in a box of side 10 have a packing fraction of about 0.92, above the close packing of about
// 0.907, and read "overlapping" although the side is also under 20. With no particles the packing
// fraction is NaN and neither test holds, so the words are "ok" whatever the side.
const char* BoxWords(const RunSummary& r) { return BoxNoteText(r.Box); }

// "After the warm-up": the first cycles of a run, left out of every average while the random
// start settles.
constexpr Quantity Catalogue[] = {
    {.Key = "temperature",
     .Label = "Temperature T",
     .Unit = Energy,
     .Description = "The kinetic energy per degree of freedom, K/(N \u2212 1) (taking away the "
                    "mean velocity removes two of the 2N), averaged over the cycles after the "
                    "warm-up.",
     .Show = Shown::Average,
     .Summary = &RunSummary::Temperature},
    {.Key = "pressure",
     .Label = "Pressure, virial",
     .Unit = Pressure,
     .Description = "The physical pressure by the virial theorem, (K + W/2)/L\u00b2 with W the "
                    "virial of the pair forces and of the collisions' impulses; the one the "
                    "equations of state give.",
     .Show = Shown::Average,
     .Summary = &RunSummary::Pressure},
    {.Key = "compressibility",
     .Label = "Compressibility Z",
     .Unit = None,
     .Description = "Z = P L\u00b2/K, the virial pressure over the ideal gas's at the same "
                    "density and temperature: 1 for an ideal gas, above 1 where the hard cores "
                    "dominate, below 1 where the attraction does.",
     .Show = Shown::Average,
     .Summary = &RunSummary::Compressibility},
    {.Key = "pressure_flux",
     .Label = "Pressure, wall flux",
     .Unit = Pressure,
     .Description = "The PRESSURE of the main window, averaged: the momentum the particles carry "
                    "through the periodic walls in a cycle of 20 steps, per wall length, over one "
                    "step's time dt, so it runs about 20 n T, some 20 times the virial pressure.",
     .Show = Shown::Average,
     .Summary = &RunSummary::PressureFlux},
    {.Key = "energy",
     .Label = "Total energy E",
     .Unit = Energy,
     .Description = "Potential plus kinetic energy at the end of each cycle, averaged over the "
                    "cycles after the warm-up.",
     .Show = Shown::Average,
     .Summary = &RunSummary::Energy},
    {.Key = "energy_drift",
     .Label = "Energy drift dE/dt",
     .Unit = EnergyPerTime,
     .Description = "The least-squares slope of the total energy against time after the "
                    "warm-up; near 0 while the steps keep the energy.",
     .Show = Shown::Value,
     .Summary = &RunSummary::EnergyDrift},
    {.Key = "packing_fraction",
     .Label = "Packing fraction \u03b7",
     .Unit = None,
     .Description = "The share of the box the hard cores cover, \u03b7 = n \u03c0 3\u00b2/4 for "
                    "cores of diameter 3.",
     .Show = Shown::Value,
     .Summary = &RunSummary::PackingFraction},
    {.Key = "number_density",
     .Label = "Number density n",
     .Unit = PerArea,
     .Description = "Particles per unit area, n = N/L\u00b2 with L the side of the periodic box.",
     .Show = Shown::Value,
     .Summary = &RunSummary::NumberDensity},
    {.Key = "compressibility_hard_disc",
     .Label = "Z of hard discs",
     .Unit = None,
     .Description = "Z of hard discs of diameter 3 (no tail) at this packing fraction, by Liu's "
                    "equation of state: what the cores alone would give, the reference for Z.",
     .Show = Shown::Value,
     .Summary = &RunSummary::CompressibilityHardDisc},
    {.Key = "pressure_ideal",
     .Label = "Pressure, ideal gas",
     .Unit = Pressure,
     .Description =
         "The ideal gas's pressure for these N particles at the measured "
         "temperature, (N \u2212 1) T/L\u00b2: the virial pressure's kinetic part K/L\u00b2, "
         "as the centre of mass does not move.",
     .Show = Shown::Value,
     .Summary = &RunSummary::PressureIdeal},
    {.Key = "pressure_low_density",
     .Label = "Pressure, low density",
     .Unit = Pressure,
     .Description = "The low-density expansion (N \u2212 1) T/L\u00b2 (1 + B\u2082 n + "
                    "B\u2083 n\u00b2), n = N/L\u00b2, B\u2082 this interaction's second virial "
                    "coefficient at the measured temperature and B\u2083 that of hard discs.",
     .Show = Shown::Value,
     .Summary = &RunSummary::PressureLowDensity},
    {.Key = "pressure_rdf",
     .Label = "Pressure from g(r)",
     .Unit = Pressure,
     .Description = "The pressure by the virial route from the radial distribution function: "
                    "the cores' share from the contact value, the tail's from g(r) out to the "
                    "cut-off; it should agree with the virial pressure.",
     .Show = Shown::Average,
     .Summary = &RunSummary::PressureRdf},
    {.Key = "compressibility_rdf",
     .Label = "Z from g(r)",
     .Unit = None,
     .Description = "The compressibility factor of the pressure from g(r); it should agree with "
                    "Z.",
     .Show = Shown::Average,
     .Summary = &RunSummary::CompressibilityRdf},
    {.Key = "contact_value",
     .Label = "Contact value g(3+)",
     .Unit = None,
     .Description = "The radial distribution function just outside the hard cores, at r = 3, "
                    "from a straight line through its first bins; it sets the cores' share of "
                    "the pressure.",
     .Show = Shown::Average,
     .Summary = &RunSummary::ContactValue},
    {.Key = "diffusion",
     .Label = "Self-diffusion D",
     .Unit = Diffusion,
     .Description = "How fast a particle wanders: the local slope of the mean-square "
                    "displacement, 4 D t, over a window of about ten Enskog mean free times, "
                    "whatever the run's length; drifting while longer windows still read more "
                    "(in two dimensions D creeps up with time).",
     .Show = Shown::Average,
     .Summary = &RunSummary::Diffusion},
    {.Key = "diffusion_time",
     .Label = "D taken over",
     .Unit = Time,
     .Description = "The window D is measured over, 4 \u00d7 2^l cycles: the one nearest ten "
                    "of Enskog's mean free times 1/\u03bd_E at this state.",
     .Show = Shown::Value,
     .Summary = &RunSummary::DiffusionTime},
    {.Key = "diffusion_enskog",
     .Label = "D of hard discs, Enskog",
     .Unit = Diffusion,
     .Description = "Enskog's self-diffusion coefficient of hard discs of diameter 3 at this "
                    "density and the measured temperature, \u221a(T/\u03c0)/(2 n 3 g(3)), the "
                    "reference for D.",
     .Show = Shown::Value,
     .Summary = &RunSummary::DiffusionEnskog},
    {.Key = "collision_rate",
     .Label = "Collision rate \u03bd",
     .Unit = PerTime,
     .Description = "Collisions per particle per unit time after the warm-up: twice the hard-core "
                    "collisions found in a cycle (two particles take part in each) over N and "
                    "the cycle's time.",
     .Show = Shown::Average,
     .Summary = &RunSummary::CollisionRate},
    {.Key = "collision_rate_enskog",
     .Label = "\u03bd of hard discs, Enskog",
     .Unit = PerTime,
     .Description = "Enskog's collision rate of hard discs of diameter 3 at this density and the "
                    "measured temperature, 2 n 3 g(3) \u221a(\u03c0 T) with g(3) from the "
                    "hard-disc equation of state, the reference for \u03bd.",
     .Show = Shown::Value,
     .Summary = &RunSummary::CollisionRateEnskog},
    {.Key = "maxwell_boltzmann_chi2",
     .Label = "Maxwell\u2013Boltzmann \u03c7\u00b2",
     .Unit = None,
     .Description = "How far the histogram of the speeds after the warm-up is from the "
                    "Maxwell\u2013Boltzmann distribution, \u03c7\u00b2 per degree of freedom: "
                    "about 1 when they agree.",
     .Show = Shown::Value,
     .Summary = &RunSummary::MaxwellBoltzmannChi2},
    {.Key = "psi6",
     .Label = "Bond order \u03c8\u2086",
     .Unit = None,
     .Description = "The bond-orientational order |\u03c8\u2086| after the warm-up: the mean "
                    "over the particles of exp(6i\u03b8) over their bonds to neighbours within "
                    "1.4 spacings of the triangular lattice of this density; 1 on that lattice, "
                    "about 1/\u221aN in a "
                    "fluid, so it tells a solid from a liquid.",
     .Show = Shown::Average,
     .Summary = &RunSummary::Psi6},
    {.Key = "collision_overlap",
     .Label = "Collision overlap",
     .Unit = CoreDiameters,
     .Description = "A collision is found only once two cores already overlap; this is the mean "
                    "overlap, as a fraction of the core diameter. It makes the discs act a "
                    "little smaller, so Z reads low.",
     .Show = Shown::Value,
     .Summary = &RunSummary::CollisionOverlap},
    {.Key = "energy_drift_relative",
     .Label = "Relative energy drift",
     .Unit = PerTime,
     .Description = "The energy drift over the mean kinetic energy: the share of it gained or "
                    "lost per unit time.",
     .Show = Shown::Value,
     .Summary = &RunSummary::EnergyDriftRelative},
    {.Key = "time_step_verdict",
     .Label = "Time step",
     .Unit = None,
     .Description = "Whether TIME INTERVAL is short enough: \u201cfine\u201d when the bias of Z "
                    "that the collision overlap gives (beside it, in %) is below Z's error, "
                    "\u201cbiased\u201d when above, \u201cnot conserved\u201d when the energy "
                    "changed by more than 1 % of the kinetic energy, so that no average means "
                    "anything.",
     .Show = Shown::Judged,
     .Scale = 100.0,
     .ShownUnit = Percent,
     .Digits = 2,
     .Summary = Judged{&RunSummary::CompressibilityBias, VerdictWords}},
    {.Key = "box_note",
     .Label = "Box side L",
     .Unit = Length,
     .Description = "The side of the periodic box, noted \u201cone image\u201d under 20 (the "
                    "tail, which reaches 10, then sees one image of each particle) and "
                    "\u201coverlapping\u201d above close packing, not a physical state.",
     .Show = Shown::Judged,
     .Summary = Judged{&RunSummary::BoxLength, BoxWords}},
    // Counts that no summary row holds: the table of a run's readings shows them.
    {.Key = "particles",
     .Label = "Particles N",
     .Unit = None,
     .Description = "The number of particles in the run, as INITIALIZE read it.",
     .Show = Shown::Count},
    {.Key = "cycles",
     .Label = "Cycles measured",
     .Unit = Cycles,
     .Description = "Step cycles of 20 integration steps measured since the run was set up.",
     .Show = Shown::Count},
    {.Key = "warmup",
     .Label = "Warm-up",
     .Unit = Cycles,
     .Description = "The first cycles of a run, left out of the averages while the random start "
                    "settles.",
     .Show = Shown::Count},
};

}  // namespace

// Maps each enumerator to a fixed word. The views refer to string literals, which live as long as
// the program, so a caller may keep the result without copying it.
std::string_view ShownName(Shown shown) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when Shown gains one. Without a case of its own, a new enumerator would be named
    // "value".
    switch (shown) {
    // The Average rows in the table point at Estimate members, which hold a mean together with its
    // standard error and a status that says why the error is there or not. A new row of this kind
    // needs such a member, not a plain double.
    case Shown::Average:
        return "average";
    // The Count rows set no Summary, so their number can't be reached through the row and has to
    // be supplied by whoever shows it. RunSummary does hold the cycles and the warm-up as
    // integers, but it has no member for the number of particles.
    case Shown::Count:
        return "count";
    // A Judged row pairs a number with words, and the words can stand without the number: if no
    // collision was found after the warm-up, the overlap and hence the bias of Z stay NaN, while
    // the verdict still reads "not yet", or "not conserved" if the energy test fails. The bias is
    // stored as a fraction, which is why its row has a scale of 100 and percent as shown unit:
    // -0.0123 becomes -1.23 %.
    case Shown::Judged:
        return "judged";
    // The Value rows point at plain doubles, which have no error or status. When a run does not
    // conserve its energy, JudgeTimeStep marks the estimates only, so nothing in these numbers
    // themselves tells that the run was rejected; NaN means not available.
    case Shown::Value:
        break;
    }
    // Reached from the Value case and also by a number outside the enumeration, so the function
    // returns a word on every path.
    return "value";
}

// The span takes its length from the array, so a row added to the table is included without a
// count to update. It is a read-only view of static storage: the caller owns nothing, and the rows
// come in the order they are written above.
std::span<const Quantity> Quantities() { return Catalogue; }

// Returns the row whose key equals the given text as a whole, or null when there is none, so the
// caller must test the result before using it. "pressure" finds the virial pressure and not
// "pressure_flux", and "Temperature" finds nothing because case counts. The pointer leads into the
// table itself and stays valid for the whole run of the program; it must not be deleted.
const Quantity* QuantityNamed(std::string_view key) {
    // A linear search, because the rows are ordered for reading and not sorted by key, which a
    // binary search would need. The first match wins, so keys have to be unique: a second row with
    // the same key would still appear in Quantities but could not be found here.
    const auto found = std::find_if(std::begin(Catalogue), std::end(Catalogue),
                                    [&](const Quantity& q) { return q.Key == key; });
    // The end test has to come before the dereference, since the end position refers to no row.
    // Taking the address of the element gives a pointer to the row in the table, not to a copy
    // that would vanish on return.
    return found == std::end(Catalogue) ? nullptr : &*found;
}

}  // namespace md2d
