// The model md2d simulates, in its own units (see the README's Conventions): particles of unit
// mass, hard cores of diameter 3 length units with a Lennard-Jones tail to 10, in a periodic
// square box, advanced 20 velocity-Verlet steps per cycle. Everything here is a number of the
// model alone; the routines live in Simulation.h, the theory in References.h.
#pragma once

namespace md2d {

inline constexpr double HardCoreDistance = 3.0;  // the core diameter: pairs closer collide
inline constexpr double CutoffDistance = 10.0;   // pairs at or beyond this do not interact
inline constexpr int StepsPerCycle = 20;         // integration steps in one step cycle
inline constexpr int ParticleCapacity = 500;     // the most particles a run holds

// The particle view and its discs, in pixels: 300 x 300, each disc 15 x 15.
inline constexpr int ParticleViewSize = 300;
inline constexpr int DiscSize = 15;

}  // namespace md2d
