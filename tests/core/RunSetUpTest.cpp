/*
 * Checks the state a program starts with, the uniform number generator, and the set-up command
 * that turns four input texts into a filled particle box. Set-up tests build a fresh Program, call
 * Initialize on its state and window, then read back both. Because the generator starts from zero
 * and each particle takes four draws (x, y, vx, vy), GeneratorSeed doubles as a draw counter:
 * replaying NextUniform on a second state tells how far the fill got. Failure tests rely on the
 * order in which Initialize converts and stores its values.
 */
#include "TestProgram.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace md2d {
namespace {

using test::FaultOf;
using test::Program;

TEST(ProgramStart, EveryVariableIsZeroButThePTIndex) {
    const SimulationState s;
    EXPECT_EQ(s.PTIndex, 1);
    EXPECT_EQ(s.ParticleCount, 0);
    EXPECT_EQ(s.StepCount, 0);
    EXPECT_EQ(s.GeneratorSeed, 0u);
    EXPECT_FALSE(s.SweepActive);
    // Each array on its own: values of opposite sign would cancel in a sum.
    const auto allZero = [](const auto& slots) {
        return std::all_of(slots.begin(), slots.end(), [](double x) { return x == 0.0; });
    };
    for (const ParticleArray* a : {&s.PosX, &s.PosY, &s.VelX, &s.VelY, &s.AccX, &s.AccY})
        EXPECT_TRUE(allZero(*a));
    EXPECT_TRUE(allZero(s.EnergyHistory));
    EXPECT_TRUE(allZero(s.PTTemperature));
    EXPECT_TRUE(allZero(s.PTPressure));
}

TEST(NextUniform, RepeatsTheKnownSequenceFromZero) {
    SimulationState s;
    // Starting from 0, the first two states fit state * 134775813 + 1: 0 gives 1, and 1 gives
    // 134775814.
    const std::uint32_t states[] = {1u, 134775814u, 3698175007u, 870078620u};
    for (std::uint32_t expected : states) {
        const double u = NextUniform(s);
        EXPECT_EQ(s.GeneratorSeed, expected);
        // Exact equality is justified: a 32-bit integer divided by 2^32 has an exact double
        // representation.
        EXPECT_EQ(u, expected / 4294967296.0);
    }
    // The largest state gives the largest draw, still below 1.
    s.GeneratorSeed = 1298181734u;  // the state before 2^32 - 1
    EXPECT_EQ(NextUniform(s), 4294967295.0 / 4294967296.0);
}

TEST(Initialize, StartTextsGiveTheFirstConfiguration) {
    Program p;
    Initialize(p.s, p.window);
    EXPECT_EQ(p.s.ParticleCount, 100);
    EXPECT_EQ(p.s.Density, 0.5);
    // The box length is count divided by density: 100 / 0.5 = 200.
    EXPECT_EQ(p.s.BoxLength, 200.0);
    EXPECT_EQ(p.s.VMax, 1.0);
    EXPECT_EQ(p.s.TimeStep, 0.25);
    // The first draw is 1 / 2^32, about 2.328e-10, and times the box length of 200 gives
    // 4.6566e-8. The second, 134775814 / 2^32 = 0.03138, gives y = 6.276.
    EXPECT_NEAR(p.s.PosX[1], 4.6566129e-8, 1e-15);
    EXPECT_NEAR(p.s.PosY[1], 6.2759879, 1e-7);
    EXPECT_TRUE(p.window.RunEnabled());
    EXPECT_EQ(p.window.ViewBlankings(), 1);
    EXPECT_EQ(p.window.DiscsDrawn(), 100);

    // The drift removal subtracted the mean of the drawn components from every particle.
    double sumX = 0.0;
    double sumY = 0.0;
    for (int k = 1; k <= 100; ++k) {
        sumX += p.s.VelX[k];
        sumY += p.s.VelY[k];
    }
    EXPECT_NEAR(sumX, 0.0, 1e-13);
    EXPECT_NEAR(sumY, 0.0, 1e-13);
    // Particle 1 drew (0.86104847, 0.20258097); every particle lost the same mean.
    SimulationState g;
    double draws[9];
    // Indexed from 1 to match the draw order: 1 to 4 belong to particle 1 (x, y, vx, vy) and 5 to
    // 8 to particle 2.
    for (int i = 1; i <= 8; ++i)
        draws[i] = NextUniform(g);
    EXPECT_NEAR(draws[3], 0.86104847, 1e-8);
    EXPECT_NEAR(draws[4], 0.20258097, 1e-8);
    EXPECT_EQ(p.s.PosX[2], draws[5] * 200.0);
    // With VMax at 1 a velocity before drift removal equals its draw, and the shared mean cancels
    // in the difference.
    EXPECT_NEAR(p.s.VelX[1] - p.s.VelX[2], draws[3] - draws[7], 1e-15);
    EXPECT_NEAR(p.s.VelY[1] - p.s.VelY[2], draws[4] - draws[8], 1e-15);
    const double meanX = draws[3] - p.s.VelX[1];
    EXPECT_GT(meanX, 0.4);  // about VMax / 2 for 100 uniform draws
    EXPECT_LT(meanX, 0.6);
    // 400 is four draws for each of 100 particles, so an extra or missing draw would change the
    // final seed.
    EXPECT_EQ(p.s.GeneratorSeed, [] {
        SimulationState g;
        for (int i = 0; i < 400; ++i)
            NextUniform(g);
        return g.GeneratorSeed;
    }());
}

TEST(Initialize, TwoParticlesAsTheFirstSetUp) {
    Program p;
    p.Initialize({.Particles = "2"});
    EXPECT_EQ(p.s.BoxLength, 4.0);
    EXPECT_NEAR(p.s.PosX[1], 9.3132257e-10, 1e-17);
    EXPECT_NEAR(p.s.PosY[1], 0.12551976, 1e-8);
    EXPECT_NEAR(p.s.PosX[2], 1.0916851, 1e-7);
    EXPECT_NEAR(p.s.PosY[2], 2.6866177, 1e-7);
    // Half the difference of the two drawn components: (0.86104847 - 0.31869127) / 2 = 0.2711786.
    // With two particles the mean lies midway, so the second velocity is the exact opposite.
    EXPECT_NEAR(p.s.VelX[1], 0.27117860, 1e-8);
    EXPECT_NEAR(p.s.VelY[1], 0.020392750, 1e-9);
    EXPECT_EQ(p.s.VelX[2], -p.s.VelX[1]);
    EXPECT_EQ(p.s.VelY[2], -p.s.VelY[1]);
}

TEST(Initialize, OneParticleHasNoVelocityLeft) {
    Program p;
    p.Initialize({.Particles = "1"});
    // The mean of a single velocity is that velocity, so removing the drift leaves exactly zero.
    EXPECT_EQ(p.s.VelX[1], 0.0);
    EXPECT_EQ(p.s.VelY[1], 0.0);
}

TEST(Initialize, NoParticlesDrawNothingButStillEnableRun) {
    Program p;
    // Set to nonzero values first, so that the zeros checked below prove the set-up clears them
    // even without particles.
    p.s.WallFluxX = 3.0;
    p.s.MeasureCount = 9;
    p.Initialize({.Particles = "0"});
    EXPECT_EQ(p.s.BoxLength, 0.0);
    EXPECT_EQ(p.s.GeneratorSeed, 0u);
    EXPECT_TRUE(p.window.RunEnabled());
    EXPECT_EQ(p.s.WallFluxX, 0.0);
    EXPECT_EQ(p.s.MeasureCount, 0);
    EXPECT_EQ(p.window.DiscsDrawn(), 0);
}

TEST(Initialize, NegativeCountGivesANegativeBoxAndNoDraws) {
    Program p;
    p.Initialize({.Particles = "-5"});
    EXPECT_EQ(p.s.ParticleCount, -5);
    // A negative count is not rejected: -5 / 0.5 = -10.
    EXPECT_EQ(p.s.BoxLength, -10.0);
    EXPECT_EQ(p.s.GeneratorSeed, 0u);
}

TEST(Initialize, ContinuesTheGeneratorAndKeepsWhatItDoesNotList) {
    Program p;
    p.s.AccX[1] = 0.125;
    p.s.AccY[7] = -3.5;
    p.s.StepCount = 77;
    p.s.ChartStepCount = 40;
    p.s.EnergyHistory[20] = 1.5;
    p.s.PTIndex = 4;
    p.s.PTPressure[2] = 2.5;
    p.s.SweepActive = true;
    p.s.PotentialEnergy = -1.0;
    Initialize(p.s, p.window);
    const double firstX = p.s.PosX[1];
    // The second set-up starts from the seed the first one left, so the same texts give different
    // positions.
    Initialize(p.s, p.window);
    EXPECT_NE(p.s.PosX[1], firstX);
    EXPECT_EQ(p.s.AccX[1], 0.125);
    EXPECT_EQ(p.s.AccY[7], -3.5);
    EXPECT_EQ(p.s.StepCount, 77);
    EXPECT_EQ(p.s.ChartStepCount, 40);
    EXPECT_EQ(p.s.EnergyHistory[20], 1.5);
    EXPECT_EQ(p.s.PTIndex, 4);
    EXPECT_EQ(p.s.PTPressure[2], 2.5);
    EXPECT_TRUE(p.s.SweepActive);
    EXPECT_EQ(p.s.PotentialEnergy, -1.0);
}

TEST(Initialize, SmallerRunLeavesHigherSlotsAlone) {
    Program p;
    p.Initialize({.Particles = "300"});
    const double slot250 = p.s.PosX[250];
    p.Initialize();
    EXPECT_EQ(p.s.PosX[250], slot250);
}

// Each row: the four texts, the message, and how far the command got before it stopped.
TEST(Initialize, StopsAtTheFirstFailureKeepingWhatItStored) {
    // Listed in the order Initialize stores its values; the >= comparisons below depend on it.
    enum Stored { Nothing, DensityOnly, DensityAndCount, UpToBox, AllButTimeStep };
    struct Case {
        RunInputs inputs;
        const char* message;
        Stored stored;
    };
    const Case cases[] = {
        {{.Density = "abc"}, "'abc' is not a valid floating point value", Nothing},
        {{.Density = "1e400"}, "Floating point overflow", Nothing},
        {{.Particles = "abc"}, "'abc' is not a valid integer value", DensityOnly},
        {{.Particles = "5 "}, "'5 ' is not a valid integer value", DensityOnly},
        {{.Particles = ""}, "'' is not a valid integer value", DensityOnly},
        {{.Particles = "501"}, "'501' is more than the maximum of 500 particles", DensityOnly},
        {{.Density = "0"}, "Floating point division by zero", DensityAndCount},
        {{.Density = "-0"}, "Floating point division by zero", DensityAndCount},
        {{.Particles = "0", .Density = "0"}, "Invalid floating point operation", DensityAndCount},
        {{.Density = "1e-307"}, "Floating point overflow", DensityAndCount},
        {{.VMax = "x"}, "'x' is not a valid floating point value", UpToBox},
        {{.VMax = "-1e309"}, "Floating point overflow", UpToBox},
        {{.TimeInterval = ""}, "'' is not a valid floating point value", AllButTimeStep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Program p;
        // Marker values that no row's texts produce, so a changed field means it was stored. For
        // "501" the density becomes 0.5 while the count stays 3.
        p.s.Density = 7;
        p.s.ParticleCount = 3;
        p.s.BoxLength = 9;
        p.s.VMax = 11;
        p.s.TimeStep = 13;
        p.SetInputs(c.inputs);
        EXPECT_EQ(FaultOf([&] { Initialize(p.s, p.window); }), c.message);
        EXPECT_EQ(p.s.Density != 7, c.stored >= DensityOnly);
        EXPECT_EQ(p.s.ParticleCount != 3, c.stored >= DensityAndCount);
        EXPECT_EQ(p.s.BoxLength != 9, c.stored >= UpToBox);
        EXPECT_EQ(p.s.VMax != 11, c.stored >= AllButTimeStep);
        // The time step is converted last, and no row gets past it.
        EXPECT_EQ(p.s.TimeStep, 13);
        // No set-up, no redraw.
        EXPECT_FALSE(p.window.RunEnabled());
        EXPECT_EQ(p.s.GeneratorSeed, 0u);
        EXPECT_EQ(p.window.ViewBlankings(), 0);
    }
}

TEST(Initialize, DecimalCommaLocaleRejectsAFullStop) {
    Program p;
    p.window.SetDecimalSeparator(',');
    // Density is the first text converted, so its full stop is the one reported.
    EXPECT_EQ(FaultOf([&] { Initialize(p.s, p.window); }),
              "'0.5' is not a valid floating point value");
    p.Initialize({.Density = "0,5", .TimeInterval = "0,25"});
    EXPECT_EQ(p.s.BoxLength, 200.0);
    EXPECT_EQ(p.s.TimeStep, 0.25);
}

TEST(Initialize, VelocitySumBeyondTheDoubleRangeStopsInsideTheFill) {
    Program p;
    // Near the top of the double range (about 1.797e308), two particles are enough: (0.861 +
    // 0.319) * 1.7e308 is about 2.0e308.
    p.SetInputs({.VMax = "1.7e308"});
    EXPECT_EQ(FaultOf([&] { Initialize(p.s, p.window); }), "Floating point overflow");
    // Run is enabled before the fill and the view is redrawn after it, so a fault in between
    // leaves the first done and the second not.
    EXPECT_TRUE(p.window.RunEnabled());
    EXPECT_EQ(p.window.ViewBlankings(), 0);
    // The particle whose velocity overflowed the sum keeps its values, undrifted; the last
    // particles keep the zeros of the clearing pass.
    int filled = 0;
    // A nonzero x marks a filled slot, since unfilled ones still hold the cleared zero.
    while (filled < 100 && p.s.PosX[filled + 1] != 0.0)
        ++filled;
    ASSERT_GE(filled, 2);
    ASSERT_LT(filled, 100);
    // Drawn velocities are never negative; only subtracting the mean could make them so.
    EXPECT_GE(p.s.VelX[filled], 0.0);
    EXPECT_EQ(p.s.VelX[100], 0.0);
    EXPECT_EQ(p.s.PosY[100], 0.0);
    // The faulting particle had taken all four of its draws, so two filled particles mean eight
    // draws.
    EXPECT_EQ(p.s.GeneratorSeed, [&] {
        SimulationState g;
        for (int i = 0; i < 4 * filled; ++i)
            NextUniform(g);
        return g.GeneratorSeed;
    }());
}

}  // namespace
}  // namespace md2d
