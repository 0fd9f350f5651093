// Exact event-driven dynamics of hard discs, the reference md2d's time-stepped fluid is checked
// against: no time step, so no collision is found late and no overlap biases the pressure.
//
// Discs of diameter 3 (md2d's HardCoreDistance) and unit mass move in straight lines in a
// periodic square box of side L until two touch; then their velocities change along the line
// of centres as an elastic collision of equal masses does. The next event, a collision or a
// disc leaving its cell, is taken from a queue (lazy deletion: an event is stale once either
// disc had another event since it was predicted); cells at least a diameter wide mean a disc
// can only touch discs of the 3 x 3 cells around its own. Each disc keeps the time its position
// was last brought up to date, so an event moves only the discs it involves.
//
// Units are md2d's: lengths in length units, unit mass, k_B = 1, T = K / (N - 1) (the zero total
// momentum takes two of the 2N degrees of freedom).
#pragma once

#include "Physics.h"
#include "Statistics.h"

#include <cstdint>
#include <queue>
#include <vector>

namespace md2d::hard_discs {

inline constexpr double Diameter = 3.0;
// The cells' width is at least a diameter and a box holds at least this many across, so that
// the nearest image of a disc in a neighbouring cell is the one it can touch.
inline constexpr int MinimumCellsAcross = 4;

// The side L of the periodic square box that holds `particles` discs at packing fraction eta:
// N pi 3^2 / 4 / L^2 = eta.
double BoxSide(int particles, double eta);

struct Disc {
    double X = 0.0, Y = 0.0;    // position, in [0, L) up to rounding
    double Vx = 0.0, Vy = 0.0;  // velocity
};

// The set-up of a run: N discs on a square lattice (ceil(sqrt N) sites a side, the first N
// filled), Gaussian velocities from `Seed` with the mean removed and scaled to exactly
// K = (N - 1) T.
struct Settings {
    int Particles = 500;
    double PackingFraction = 0.45;
    double Temperature = 1.0;
    std::uint64_t Seed = 1;
};

// What is wrong with `settings` as a set-up (an empty text: nothing): too few particles, a
// packing fraction the lattice cannot hold without overlaps, a box too small for the cells.
const char* SettingsProblem(const Settings& settings);

class System {
public:
    // The lattice set-up; throws std::invalid_argument with SettingsProblem's text.
    explicit System(const Settings& settings);
    // Given discs in a box of side L (tests); throws std::invalid_argument when two overlap or
    // the box is narrower than MinimumCellsAcross diameters.
    System(double boxSide, const std::vector<Disc>& discs);

    // Runs every event up to time Time() + duration.
    void Advance(double duration);

    double Time() const { return now_; }
    double BoxLength() const { return box_; }
    int Count() const { return static_cast<int>(discs_.size()); }
    // Collisions since the set-up, and the sum over them of r_ij . dp_i (r_ij = r_i - r_j at
    // contact, dp_i the momentum i gained): the collisions' virial, positive.
    std::int64_t Collisions() const { return collisions_; }
    double CollisionVirial() const { return virial_; }

    // The discs at Time(), positions wrapped into [0, L).
    std::vector<Disc> Discs() const;
    double KineticEnergy() const;
    double MomentumX() const;
    double MomentumY() const;
    // The smallest centre distance over all pairs (nearest images), by the plain N^2 loop.
    double SmallestDistance() const;

private:
    struct State {
        double X, Y, Vx, Vy;
        double Since;       // the time X, Y belong to
        double CrossingAt;  // the time of its pending cell crossing
        int Cx, Cy;         // its cell
        int Slot;           // its place in the cell's list
        std::uint32_t Events = 0;
    };
    struct Event {
        double At;
        int I, J;  // J < 0: I leaves its cell
        std::uint32_t EventsI, EventsJ;
        bool operator>(const Event& other) const { return At > other.At; }
    };

    void SetUpCells();
    int CellIndex(int cx, int cy) const { return cy * cells_ + cx; }
    void MoveToNow(State& d) const;
    // Predicts d's cell crossing and its collisions with the discs around it, except `skip`.
    void Predict(int i, int skip);
    double CollisionTime(const State& a, const State& b) const;
    void Collide(int i, int j);
    void Cross(int i);

    double box_ = 0.0;
    int cells_ = 0;         // cells across
    double cellWidth_ = 0;  // box_ / cells_
    double now_ = 0.0;
    std::int64_t collisions_ = 0;
    double virial_ = 0.0;
    std::vector<State> discs_;
    std::vector<std::vector<int>> cellMembers_;
    std::priority_queue<Event, std::vector<Event>, std::greater<Event>> queue_;
};

// A measurement over `time` after the discs were run for `equilibrate`, its series sampled every
// `interval`: Z = 1 + W / (2 K t) with W the collisions' virial over time t and K the kinetic
// energy; the contact value g(3+) = (Z - 1) / (2 eta); the collisions per particle per unit
// time 2 C / (N t). Each is the mean of the intervals' values, its error by block averaging
// (md2d's BlockAverage).
struct Result {
    Estimate Compressibility, ContactValue, CollisionRate;
    double Temperature = NotAvailable;
    std::int64_t Collisions = 0;         // during the measurement
    double EnergyChange = NotAvailable;  // |K_end - K_start| / K_start
};
Result Measure(System& system, double equilibrate, double time, double interval);

}  // namespace md2d::hard_discs
