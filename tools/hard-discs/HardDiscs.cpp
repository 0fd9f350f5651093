/*
 * Sets up a system of discs, runs its events in time order and averages what the collisions yield.
 * Both constructors end in SetUpCells, which files the discs into cells and makes the first
 * predictions. Advance then takes the earliest event that still holds, sets the clock and hands it
 * to Collide or Cross, which change the discs and call Predict to queue what comes next. The
 * handlers share now_ and the per-disc event counts, so the clock must be set before a handler
 * runs and the counts raised before Predict. Measure drives all this from outside, through
 * differences of the running totals.
 */
#include "HardDiscs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace md2d::hard_discs {

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// The lattice's sites a side for n discs.
int LatticeSide(int n) {
    int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    // Guarantees side * side >= n whatever the root rounded to, so each disc gets its own site.
    // For n = 500 the root 22.36 gives 23, that is 529 sites.
    while (side * side < n)
        ++side;
    return side;
}

// A double in [0, 1) from the top 53 bits of the generator: the same on every library.
double Uniform(std::uint64_t& state) {
    // splitmix64 (Steele, Lea and Flood 2014): one 64-bit state, fixed output for a seed.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The shift leaves 53 bits, which a double holds exactly, so the largest result is 1 - 2^-53
    // and never 1.
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

// A standard normal deviate (Box-Muller; 1 - u keeps the logarithm's argument above 0).
double Gaussian(std::uint64_t& state) {
    // Each deviate uses up two numbers of the sequence, u before v. Another order would give other
    // velocities for the same seed.
    const double u = 1.0 - Uniform(state);
    const double v = Uniform(state);
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
}

// The nearest image of a separation in a box of side L.
double NearestImage(double d, double L) { return d - L * std::round(d / L); }

}  // namespace

double BoxSide(int particles, double eta) {
    // 500 discs at eta = 0.45 cover 3534.3, so the box area is 7854.0 and the side 88.62.
    return std::sqrt(particles * std::numbers::pi * Diameter * Diameter / 4.0 / eta);
}

const char* SettingsProblem(const Settings& settings) {
    if (settings.Particles < 2)
        return "at least 2 particles are needed";
    // Written as a negated condition so that NaN is refused too. It must come before BoxSide,
    // which divides by eta.
    if (!(settings.PackingFraction > 0.0 && settings.PackingFraction < 1.0))
        return "the packing fraction must be above 0 and below 1";
    if (!(settings.Temperature > 0.0 && std::isfinite(settings.Temperature)))
        return "the temperature must be above 0";
    const double L = BoxSide(settings.Particles, settings.PackingFraction);
    // Sites must lie more than a diameter apart. 5 discs at eta = 0.45 need 3 sites a side in a
    // box of 8.86, a spacing of 2.95, and are refused; 500 discs get 88.62 / 23 = 3.85.
    if (L / LatticeSide(settings.Particles) <= Diameter)
        return "the square lattice of the start has no room for that many discs at that "
               "packing fraction (pi/4 = 0.785 at most, less when its last row is not full)";
    if (L < MinimumCellsAcross * Diameter)
        return "the box is narrower than 4 diameters, 12 length units: take more particles";
    // Success is an empty text, not a null pointer: the constructor reads the first character
    // without a null check.
    return "";
}

System::System(const Settings& settings) {
    if (const char* problem = SettingsProblem(settings); *problem != '\0')
        throw std::invalid_argument(problem);
    const int n = settings.Particles;
    box_ = BoxSide(n, settings.PackingFraction);
    const int side = LatticeSide(n);
    const double spacing = box_ / side;
    std::uint64_t random = settings.Seed;
    discs_.resize(n);
    double px = 0.0, py = 0.0;
    for (int k = 0; k < n; ++k) {
        State& d = discs_[k];
        d = State{};
        // The half step centres the sites, so the first and last columns are also one spacing
        // apart across the periodic wall. With 23 sites a side, disc 25 lands in column 2, row 1,
        // at (2.5, 1.5) spacings.
        d.X = (k % side + 0.5) * spacing;
        d.Y = (k / side + 0.5) * spacing;
        d.Vx = Gaussian(random);
        d.Vy = Gaussian(random);
        px += d.Vx;
        py += d.Vy;
    }
    double kinetic = 0.0;
    for (State& d : discs_) {
        d.Vx -= px / n;
        d.Vy -= py / n;
        kinetic += 0.5 * (d.Vx * d.Vx + d.Vy * d.Vy);
    }
    // K grows with the square of the speeds, hence the root. The mean must be removed first, since
    // removing it later would change K again.
    const double scale = std::sqrt((n - 1) * settings.Temperature / kinetic);
    for (State& d : discs_) {
        d.Vx *= scale;
        d.Vy *= scale;
    }
    SetUpCells();
}

System::System(double boxSide, const std::vector<Disc>& discs) {
    box_ = boxSide;
    if (!(box_ >= MinimumCellsAcross * Diameter))
        throw std::invalid_argument("the box is narrower than 4 diameters");
    discs_.resize(discs.size());
    for (std::size_t k = 0; k < discs.size(); ++k) {
        discs_[k] = State{};
        // Wraps any position into the box, negative ones included: with a side of 12, X = -1
        // becomes -1 + 12 = 11.
        discs_[k].X = discs[k].X - box_ * std::floor(discs[k].X / box_);
        discs_[k].Y = discs[k].Y - box_ * std::floor(discs[k].Y / box_);
        discs_[k].Vx = discs[k].Vx;
        discs_[k].Vy = discs[k].Vy;
    }
    // Works before the cells exist because SmallestDistance needs only the discs, the box and the
    // clock. Discs exactly touching are accepted.
    if (discs_.size() >= 2 && SmallestDistance() < Diameter)
        throw std::invalid_argument("two discs overlap");
    SetUpCells();
}

void System::SetUpCells() {
    // Rounding down makes the cells at least a diameter wide: 88.62 / 3 gives 29 cells of width
    // 3.056.
    cells_ = static_cast<int>(std::floor(box_ / Diameter));
    cellWidth_ = box_ / cells_;
    cellMembers_.assign(static_cast<std::size_t>(cells_) * cells_, {});
    for (int i = 0; i < Count(); ++i) {
        State& d = discs_[i];
        // The clamp catches a position at the upper wall, where the division can yield cells_, one
        // past the last index.
        d.Cx = std::clamp(static_cast<int>(d.X / cellWidth_), 0, cells_ - 1);
        d.Cy = std::clamp(static_cast<int>(d.Y / cellWidth_), 0, cells_ - 1);
        std::vector<int>& members = cellMembers_[CellIndex(d.Cx, d.Cy)];
        d.Slot = static_cast<int>(members.size());
        members.push_back(i);
    }
    // Discs not yet predicted set no limit on their neighbours' predictions. A pair may then be
    // queued from both sides; the first copy handled raises both counts, which makes the other
    // stale.
    for (int i = 0; i < Count(); ++i)
        discs_[i].CrossingAt = Infinity;
    for (int i = 0; i < Count(); ++i)
        Predict(i, -1);
}

void System::MoveToNow(State& d) const {
    // Holds only while the velocity has been constant since d.Since, so it must run before a
    // velocity is changed. The position is not wrapped here; Cross does that.
    const double dt = now_ - d.Since;
    d.X += d.Vx * dt;
    d.Y += d.Vy * dt;
    d.Since = now_;
}

// The time from now until a and b touch, infinite when they do not approach. The discs' own
// positions are taken forward to now without changing them.
double System::CollisionTime(const State& a, const State& b) const {
    // Only b is taken forward; a is used as stored, so the caller must already have brought it to
    // now_.
    const double dx = NearestImage((b.X + b.Vx * (now_ - b.Since)) - a.X, box_);
    const double dy = NearestImage((b.Y + b.Vy * (now_ - b.Since)) - a.Y, box_);
    const double vx = b.Vx - a.Vx;
    const double vy = b.Vy - a.Vy;
    const double approach = dx * vx + dy * vy;  // r . v < 0: closing in
    // Also returns for equal velocities, so v2 is above 0 from here on.
    if (approach >= 0.0)
        return Infinity;
    const double v2 = vx * vx + vy * vy;
    const double gap = dx * dx + dy * dy - Diameter * Diameter;
    // Negative when the paths miss each other. For centres 5 apart closing head-on at speed 1:
    // approach = -5, gap = 16, discriminant = 25 - 16 = 9, and the time is 16 / (5 + 3) = 2.
    const double discriminant = approach * approach - v2 * gap;
    if (discriminant < 0.0)
        return Infinity;
    // The smaller root of v2 t^2 + 2 (r . v) t + gap = 0, in the form that does not cancel;
    // a pair touching by rounding (gap <= 0) touches now.
    return std::max(0.0, gap / (-approach + std::sqrt(discriminant)));
}

void System::Predict(int i, int skip) {
    // The disc must be at now_, in its right cell and with its count already raised, because the
    // queued events carry that count.
    State& d = discs_[i];
    // The cell crossing: the first wall of its cell that the disc reaches.
    const double tx = d.Vx > 0.0   ? ((d.Cx + 1) * cellWidth_ - d.X) / d.Vx
                      : d.Vx < 0.0 ? (d.Cx * cellWidth_ - d.X) / d.Vx
                                   : Infinity;
    const double ty = d.Vy > 0.0   ? ((d.Cy + 1) * cellWidth_ - d.Y) / d.Vy
                      : d.Vy < 0.0 ? (d.Cy * cellWidth_ - d.Y) / d.Vy
                                   : Infinity;
    // The lower bound of 0 keeps a disc that rounding put just past its wall from queueing an
    // event in the past. A disc at rest gets an infinite time.
    d.CrossingAt = now_ + std::max(0.0, std::min(tx, ty));
    queue_.push({d.CrossingAt, i, -1, d.Events, 0});
    for (int oy = -1; oy <= 1; ++oy)
        for (int ox = -1; ox <= 1; ++ox) {
            // Adding cells_ keeps the remainder from going negative: with 29 cells, column 0 looks
            // left to (0 - 1 + 29) % 29 = 28.
            const int cx = (d.Cx + ox + cells_) % cells_;
            const int cy = (d.Cy + oy + cells_) % cells_;
            for (const int j : cellMembers_[CellIndex(cx, cy)]) {
                if (j == i || j == skip)
                    continue;
                // A pair left out for a crossing is not lost: the disc that crosses calls Predict
                // again and searches from its new cell.
                const double at = now_ + CollisionTime(d, discs_[j]);
                // Past either disc's crossing the prediction would be stale before it came.
                if (at <= std::min(d.CrossingAt, discs_[j].CrossingAt))
                    queue_.push({at, i, j, d.Events, discs_[j].Events});
            }
        }
}

void System::Collide(int i, int j) {
    State& a = discs_[i];
    State& b = discs_[j];
    MoveToNow(a);
    MoveToNow(b);
    const double dx = NearestImage(b.X - a.X, box_);
    const double dy = NearestImage(b.Y - a.Y, box_);
    const double approach = dx * (b.Vx - a.Vx) + dy * (b.Vy - a.Vy);
    // Equal masses: the normal components of the velocities are exchanged. dp_a = (r.v/r^2) r,
    // dp_b = -dp_a, and r_ab . dp_a = -(r.v) with r_ab = -r.
    const double k = approach / (dx * dx + dy * dy);
    // Head-on along x with dx = 3 and velocities 1 and -1: approach = -6, k = -2/3, so a changes
    // by -2 to -1 and b by +2 to 1. The virial grows by 6.
    a.Vx += k * dx;
    a.Vy += k * dy;
    b.Vx -= k * dx;
    b.Vy -= k * dy;
    virial_ -= approach;
    ++collisions_;
    // Raising both counts cancels every event still queued for the pair, their cell crossings
    // included, so both need a new prediction.
    ++a.Events;
    ++b.Events;
    // The pair moves apart: neither can touch the other again before some other event.
    Predict(i, j);
    Predict(j, i);
}

void System::Cross(int i) {
    State& d = discs_[i];
    MoveToNow(d);
    std::vector<int>& from = cellMembers_[CellIndex(d.Cx, d.Cy)];
    // The last member fills the gap, so removal needs no search or shifting; its Slot must follow.
    // This also holds when the disc is itself the last.
    const int last = from.back();
    from[d.Slot] = last;
    discs_[last].Slot = d.Slot;
    from.pop_back();
    // Which wall it reached: the one whose crossing time is the pending one.
    const double tx = d.Vx > 0.0   ? ((d.Cx + 1) * cellWidth_ - d.X) / d.Vx
                      : d.Vx < 0.0 ? (d.Cx * cellWidth_ - d.X) / d.Vx
                                   : Infinity;
    const double ty = d.Vy > 0.0   ? ((d.Cy + 1) * cellWidth_ - d.Y) / d.Vy
                      : d.Vy < 0.0 ? (d.Cy * cellWidth_ - d.Y) / d.Vy
                                   : Infinity;
    // Into the next cell along one axis, across the periodic wall where it is one.
    const auto cross = [this](int& cell, double& position, double velocity) {
        cell += velocity > 0.0 ? 1 : -1;
        if (cell == cells_) {
            cell = 0;
            // The position shifts together with the cell index, since the wall times are computed
            // from both.
            position -= box_;
        } else if (cell < 0) {
            cell = cells_ - 1;
            position += box_;
        }
    };
    // At a corner, where both times are equal, the disc crosses along x first; the Predict below
    // then queues the y crossing.
    if (tx <= ty)
        cross(d.Cx, d.X, d.Vx);
    else
        cross(d.Cy, d.Y, d.Vy);
    std::vector<int>& to = cellMembers_[CellIndex(d.Cx, d.Cy)];
    d.Slot = static_cast<int>(to.size());
    to.push_back(i);
    ++d.Events;
    Predict(i, -1);
}

void System::Advance(double duration) {
    const double until = now_ + duration;
    while (!queue_.empty() && queue_.top().At <= until) {
        // A copy, because pop ends the life of the top element.
        const Event e = queue_.top();
        queue_.pop();
        if (e.EventsI != discs_[e.I].Events || (e.J >= 0 && e.EventsJ != discs_[e.J].Events))
            continue;  // stale: one of them had another event since
        now_ = e.At;
        if (e.J >= 0)
            Collide(e.I, e.J);
        else
            Cross(e.I);
    }
    // Discs without a late event keep their older Since, and later events stay queued, so the next
    // call carries on from here.
    now_ = until;
}

std::vector<Disc> System::Discs() const {
    std::vector<Disc> out;
    out.reserve(discs_.size());
    for (const State& d : discs_) {
        // Computes the place at now_ without storing it, so reading the discs does not disturb the
        // run.
        const double x = d.X + d.Vx * (now_ - d.Since);
        const double y = d.Y + d.Vy * (now_ - d.Since);
        out.push_back(
            {x - box_ * std::floor(x / box_), y - box_ * std::floor(y / box_), d.Vx, d.Vy});
    }
    return out;
}

double System::KineticEnergy() const {
    double k = 0.0;
    for (const State& d : discs_)
        k += 0.5 * (d.Vx * d.Vx + d.Vy * d.Vy);
    return k;
}

double System::MomentumX() const {
    double p = 0.0;
    for (const State& d : discs_)
        p += d.Vx;
    return p;
}

double System::MomentumY() const {
    double p = 0.0;
    for (const State& d : discs_)
        p += d.Vy;
    return p;
}

double System::SmallestDistance() const {
    const std::vector<Disc> d = Discs();
    double smallest = Infinity;
    for (std::size_t i = 0; i + 1 < d.size(); ++i)
        for (std::size_t j = i + 1; j < d.size(); ++j) {
            const double dx = NearestImage(d[j].X - d[i].X, box_);
            const double dy = NearestImage(d[j].Y - d[i].Y, box_);
            smallest = std::min(smallest, std::sqrt(dx * dx + dy * dy));
        }
    return smallest;
}

Result Measure(System& system, double equilibrate, double time, double interval) {
    system.Advance(equilibrate);
    const int n = system.Count();
    const double eta = n * std::numbers::pi * Diameter * Diameter / 4.0 /
                       (system.BoxLength() * system.BoxLength());
    // Taken once, after equilibration, and used for every interval: elastic collisions conserve
    // it, and EnergyChange reports the rounding drift.
    const double kinetic = system.KineticEnergy();
    BlockAverage z, rate;
    const std::int64_t collisionsBefore = system.Collisions();
    // Rounds to whole intervals: a time of 10 at interval 0.3 gives 33 of them, so 9.9 is
    // measured.
    const auto intervals = static_cast<std::int64_t>(std::llround(time / interval));
    for (std::int64_t k = 0; k < intervals; ++k) {
        const double virial = system.CollisionVirial();
        const std::int64_t collisions = system.Collisions();
        system.Advance(interval);
        z.Add(1.0 + (system.CollisionVirial() - virial) / (2.0 * kinetic * interval));
        // Each collision counts for both of its discs: 250 collisions among 500 discs in unit time
        // make a rate of 1.
        rate.Add(2.0 * static_cast<double>(system.Collisions() - collisions) / (n * interval));
    }
    const auto estimate = [](double mean, double error) {
        return Estimate{mean, error,
                        std::isfinite(error) ? EstimateStatus::Ok : EstimateStatus::NotYet};
    };
    Result m;
    m.Compressibility = estimate(z.Mean(), z.StandardError());
    // Z maps linearly to the contact value, so the error is divided by the same factor: at eta =
    // 0.45, Z = 2.8 gives 1.8 / 0.9 = 2.
    m.ContactValue = estimate((z.Mean() - 1.0) / (2.0 * eta), z.StandardError() / (2.0 * eta));
    m.CollisionRate = estimate(rate.Mean(), rate.StandardError());
    m.Temperature = kinetic / (n - 1);
    m.Collisions = system.Collisions() - collisionsBefore;
    m.EnergyChange = std::fabs(system.KineticEnergy() - kinetic) / kinetic;
    return m;
}

}  // namespace md2d::hard_discs
