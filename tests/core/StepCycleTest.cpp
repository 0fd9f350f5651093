/*
 * Checks one step cycle piece by piece: the steps, the measurement with its output texts and
 * energy history, the sweep's record and next set-up, and the drawing of the discs. A test brings
 * a Program's state close to the event it wants, runs a command on it, then reads back both the
 * state and the window's texts. A fault can end a command midway and nothing is rolled back, so
 * several tests pin the order of effects: what was stored before the fault decides what a retry
 * does. The drawing tests work out pixels by hand and hold a counting window and a drawing window
 * to the same result.
 */
#include "TestProgram.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace md2d {
namespace {

using test::FaultOf;
using test::Program;

// Starts from the program's own input texts, which give 100 particles in a box of side 200, so the
// volume is 200 * 200 = 40000 and reads "4E4" at four digits.
TEST(StepCycle, WritesTheFourOutputFields) {
    Program p;
    Initialize(p.s, p.window);
    const Measurement m = StepCycle(p.s, p.search, p.window);
    EXPECT_EQ(p.s.StepCount, 20);
    EXPECT_EQ(p.s.MeasureCount, 1);
    EXPECT_EQ(m.Volume, 40000.0);
    EXPECT_EQ(p.window.OutputText(Output::Volume), "4E4");
    EXPECT_EQ(m.Energy, p.s.PotentialEnergy + p.s.KineticEnergy);
    EXPECT_EQ(m.Temperature, p.s.KineticEnergy / 100);
    EXPECT_EQ(p.window.OutputText(Output::Energy), FormatGeneral(m.Energy, 4, '.').View());
    EXPECT_EQ(p.window.OutputText(Output::Pressure), FormatGeneral(m.Pressure, 4, '.').View());
    EXPECT_EQ(p.window.OutputText(Output::Temperature),
              FormatGeneral(m.Temperature, 4, '.').View());
    // The set-up left both sums at zero, so after one measurement each sum is that measurement
    // itself.
    EXPECT_EQ(p.s.TemperatureSum, m.Temperature);
    EXPECT_EQ(p.s.PressureSum, m.Pressure);
    // The fluxes are spent once the pressure is taken. Left standing, they would be counted again
    // in the next cycle's pressure.
    EXPECT_EQ(p.s.WallFluxX, 0.0);
    EXPECT_EQ(p.s.WallFluxY, 0.0);
    EXPECT_EQ(p.window.DiscsDrawn(), 100);
}

// The state is filled by hand and no step is run, so each result can be worked out: temperature 2
// / 4 = 0.5, energy 2 - 0.5 = 1.5, pressure (0.15 - 0.05) / 0.5 = 0.2, volume 10 * 10 = 100.
TEST(MeasureAndReport, PressureIsTheWallFluxPerWallLengthPerStep) {
    Program p;
    p.s.ParticleCount = 4;
    p.s.BoxLength = 10;
    p.s.TimeStep = 0.5;
    p.s.KineticEnergy = 2;
    p.s.PotentialEnergy = -0.5;
    p.s.WallFluxX = 3;
    p.s.WallFluxY = -1;
    p.s.StepCount = 40;
    CommandOutcome outcome;
    const Measurement m = MeasureAndReport(p.s, p.window, outcome);
    // Written as the same sequence of divisions and one sum, because the comparison is exact and
    // another order of operations could round differently.
    EXPECT_EQ(m.Pressure, (3.0 / 20 + -1.0 / 20) / 0.5);
    EXPECT_EQ(m.Temperature, 0.5);
    EXPECT_EQ(m.Energy, 1.5);
    // While the step count is below 300, it is itself the slot of the energy history that the
    // measurement fills.
    EXPECT_EQ(p.s.EnergyHistory[40], 1.5);
    EXPECT_EQ(p.window.OutputText(Output::Pressure), "0.2");
    EXPECT_EQ(p.window.OutputText(Output::Volume), "100");
}

// With both fluxes -0.0 the pressure is a negative zero too, and its text must still be "0"
// without a sign.
TEST(MeasureAndReport, ZeroPressureOfEitherSignReadsZero) {
    for (double flux : {0.0, -0.0}) {
        Program p;
        p.s.ParticleCount = 1;
        p.s.BoxLength = 10;
        p.s.TimeStep = 0.5;
        p.s.WallFluxX = flux;
        p.s.WallFluxY = flux;
        p.s.StepCount = 20;
        CommandOutcome outcome;
        MeasureAndReport(p.s, p.window, outcome);
        EXPECT_EQ(p.window.OutputText(Output::Pressure), "0");
    }
}

// Each row: a state whose measurement faults, the message, and what was done before.
TEST(MeasureAndReport, FaultsStopTheMeasurementWhereTheyHappen) {
    struct Case {
        const char* name;
        int particles;
        double L, dt;
        const char* message;
        // The two flags mark how far the measurement came: first the temperature joins its sum,
        // then the pressure is computed, then the energy, pressure and temperature texts are
        // written, and the volume comes last.
        bool temperatureAdded;
        bool firstThreeFieldsWritten;
    };
    const Case cases[] = {
        {"no particles: 0/0 temperature", 0, 10, 0.5, "Invalid floating point operation", false,
         false},
        {"zero time step: 0/0 pressure", 3, 10, 0.0, "Invalid floating point operation", true,
         false},
        {"volume beyond the double range", 3, 1e200, 0.5, "Floating point overflow", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program p;
        p.s.ParticleCount = c.particles;
        p.s.BoxLength = c.L;
        p.s.TimeStep = c.dt;
        // Without particles the kinetic energy must be 0 as well: 0 / 0 is an invalid operation,
        // while 1.5 / 0 would be reported as a division by zero.
        p.s.KineticEnergy = c.particles == 0 ? 0.0 : 1.5;
        p.s.StepCount = 20;
        CommandOutcome outcome;
        EXPECT_EQ(FaultOf([&] { MeasureAndReport(p.s, p.window, outcome); }), c.message);
        // The measurement is counted before anything that can fault, so even the row without
        // particles leaves a count of 1.
        EXPECT_EQ(p.s.MeasureCount, 1);
        EXPECT_EQ(p.s.TemperatureSum != 0.0, c.temperatureAdded);
        // "Edit5" and "Edit6" are the texts these fields hold at program start, so finding one
        // still there means that the field was never written. In the last row 1e200 squared passes
        // the largest double, about 1.8e308, after the other texts are out.
        EXPECT_EQ(p.window.OutputText(Output::Energy) != "Edit5", c.firstThreeFieldsWritten);
        EXPECT_EQ(p.window.OutputText(Output::Volume), "Edit6");
        // The history slot is filled only after the volume has been computed, so none of the three
        // faults leaves an energy in it.
        EXPECT_EQ(p.s.EnergyHistory[20], 0.0);
    }
}

// A fault does not block the cycles after it: each one counts its measurement, then fails at the
// same 0 / 0 before a temperature text is written.
TEST(StepCycle, NoParticlesFaultsEveryCycle) {
    Program p;
    p.Initialize({.Particles = "0"});
    for (int cycle = 1; cycle <= 3; ++cycle) {
        EXPECT_EQ(FaultOf([&] { StepCycle(p.s, p.search, p.window); }),
                  "Invalid floating point operation");
        EXPECT_EQ(p.s.MeasureCount, cycle);
    }
    EXPECT_EQ(p.window.OutputText(Output::Temperature), "Edit8");
}

// A cycle is 20 steps, so cycle n writes slot 20 n: cycle 1 fills slot 20 and cycle 14 slot 280,
// with zeros between. From step 300 on, each measurement moves the whole history down one slot and
// goes into slot 300.
TEST(StepCycle, EnergyHistoryFillsItsStepSlotsThenShifts) {
    Program p;
    p.Initialize({.Particles = "10"});
    // Indexed by cycle number from 1 to 15; element 0 stays unused.
    double energies[16];
    for (int cycle = 1; cycle <= 14; ++cycle) {
        energies[cycle] = StepCycle(p.s, p.search, p.window).Energy;
        if (cycle == 1) {
            for (int k = 1; k <= 300; ++k)
                EXPECT_EQ(p.s.EnergyHistory[k], k == 20 ? energies[1] : 0.0) << k;
        }
    }
    for (int k = 1; k <= 300; ++k)
        EXPECT_EQ(p.s.EnergyHistory[k], k % 20 == 0 && k <= 280 ? energies[k / 20] : 0.0) << k;
    energies[15] = StepCycle(p.s, p.search, p.window).Energy;  // StepCount 300: the first shift
    // One shift has taken place, so cycle 1's energy went from slot 20 to 19 and cycle 14's from
    // 280 to 279. Slot 299 received the old slot 300, which was still empty.
    EXPECT_EQ(p.s.EnergyHistory[19], energies[1]);
    EXPECT_EQ(p.s.EnergyHistory[279], energies[14]);
    EXPECT_EQ(p.s.EnergyHistory[299], 0.0);
    EXPECT_EQ(p.s.EnergyHistory[300], energies[15]);
    EXPECT_EQ(p.s.EnergyHistory[301], 0.0);
}

// The expected number of refills is an integer division: 25 / 26 = 0, 26 / 26 = 1, 51 / 26 = 1, 52
// / 26 = 2. A refill always brings the full 300 points, including history slots not yet written.
TEST(StepCycle, RefillsTheEnergyChartEvery26thCycle) {
    Program p;
    p.Initialize({.Particles = "5"});
    for (int cycle = 1; cycle <= 52; ++cycle) {
        StepCycle(p.s, p.search, p.window);
        const int expectedRefills = cycle / 26;
        EXPECT_EQ(p.window.EnergyRefills(), expectedRefills) << "cycle " << cycle;
        if (cycle == 26 || cycle == 52) {
            EXPECT_EQ(p.s.ChartStepCount, 0);
            EXPECT_EQ(p.window.EnergyPoints(), 300);
        }
    }
}

// The step count stops at the largest 32-bit integer instead of wrapping to a negative number,
// which would be no valid history slot.
TEST(StepCycle, EnergyHistoryKeepsShiftingOnceTheStepCountStops) {
    Program p;
    p.Initialize({.Particles = "5"});
    // Room for 30 more steps: the first cycle takes 20, the second reaches the limit within its
    // 20, and the third runs with the count already standing still.
    p.s.StepCount = std::numeric_limits<std::int32_t>::max() - 30;
    p.s.EnergyHistory[300] = 7.0;
    for (int cycle = 1; cycle <= 3; ++cycle) {
        const double e = StepCycle(p.s, p.search, p.window).Energy;
        EXPECT_EQ(p.s.EnergyHistory[300], e);
    }
    // Three cycles make three shifts, so the marker moved from slot 300 to 297.
    EXPECT_EQ(p.s.EnergyHistory[297], 7.0);
    EXPECT_EQ(p.s.StepCount, std::numeric_limits<std::int32_t>::max());
}

// Runs cycles until the sweep has made `records` records.
void RunSweep(Program& p, int records) {
    // A record moves PTIndex on by one when the next run is set up. A run takes 201 cycles to its
    // record, so the limit of 1000 cycles per record only ends the loop when the sweep makes no
    // progress.
    const int target = p.s.PTIndex + records;
    for (int guard = 0; p.s.PTIndex < target && guard < 1000 * records; ++guard)
        StepCycle(p.s, p.search, p.window);
}

// The test adds up the same measurements in the same order as the state does, which is why the
// averages can be compared exactly. PTIndex is the slot that the next record goes to, starting at
// 1.
TEST(Sweep, RecordsTheRunAverageOnThe201stMeasurementAndStartsTheNextRun) {
    Program p;
    p.Initialize({.Particles = "12"});
    p.s.SweepActive = true;
    double temperatureSum = 0, pressureSum = 0;
    for (int cycle = 1; cycle <= 200; ++cycle) {
        const Measurement m = StepCycle(p.s, p.search, p.window);
        temperatureSum += m.Temperature;
        pressureSum += m.Pressure;
    }
    EXPECT_EQ(p.s.PTIndex, 1);
    const std::uint32_t seedBefore = p.s.GeneratorSeed;
    const Measurement last = StepCycle(p.s, p.search, p.window);  // the 201st measurement
    temperatureSum += last.Temperature;
    pressureSum += last.Pressure;
    EXPECT_EQ(p.s.PTIndex, 2);
    EXPECT_EQ(p.s.PTTemperature[1], temperatureSum / 201);
    EXPECT_EQ(p.s.PTPressure[1], pressureSum / 201);
    // The sweep writes the raised V-MAX into the input text, and the set-up then reads it from
    // there, so text and state agree: 1, then 1.02, then 1.04 after the second record.
    EXPECT_EQ(p.window.InputText(Input::VMax), "1.02");
    EXPECT_EQ(p.s.VMax, 1.02);
    EXPECT_EQ(p.s.MeasureCount, 0);
    EXPECT_EQ(p.s.TemperatureSum, 0.0);
    EXPECT_NE(p.s.GeneratorSeed, seedBefore);  // a fresh set-up drew new particles
    RunSweep(p, 1);
    EXPECT_EQ(p.window.InputText(Input::VMax), "1.04");
    EXPECT_NE(p.s.PTTemperature[2], 0.0);
}

// The record is due at any measurement past the 200th, not only at the 201st, and the average
// divides by the true count: here 250 cycles before the switch and one after it, so 251.
TEST(Sweep, SwitchedOnLateRecordsAtTheNextMeasurement) {
    Program p;
    p.Initialize({.Particles = "6"});
    for (int cycle = 1; cycle <= 250; ++cycle)
        StepCycle(p.s, p.search, p.window);
    const double sumBefore = p.s.TemperatureSum;
    p.s.SweepActive = true;
    const Measurement m = StepCycle(p.s, p.search, p.window);
    EXPECT_EQ(p.s.PTIndex, 2);
    EXPECT_EQ(p.s.PTTemperature[1], (sumBefore + m.Temperature) / 251);
}

// With 300 slots in use the oldest record drops out: slot k takes the value of slot k + 1, so slot
// 1 gets 2 and slot 298 gets -299, and the new record goes into slot 300. PTIndex still moves on
// to 301, but slot 301 is not written.
TEST(Sweep, The300thRecordShiftsTheRecordDown) {
    Program p;
    p.Initialize({.Particles = "6"});
    for (int k = 1; k <= 299; ++k) {
        p.s.PTTemperature[k] = k;
        p.s.PTPressure[k] = -k;
    }
    p.s.PTIndex = 300;
    p.s.SweepActive = true;
    // A count of 200 makes the next measurement the 201st, so one cycle is enough to reach the
    // record.
    p.s.MeasureCount = 200;
    StepCycle(p.s, p.search, p.window);
    EXPECT_EQ(p.s.PTIndex, 301);
    EXPECT_EQ(p.s.PTTemperature[1], 2.0);
    EXPECT_EQ(p.s.PTPressure[298], -299.0);
    EXPECT_EQ(p.s.PTTemperature[299], 0.0);  // slot 300 had never been written
    EXPECT_EQ(p.s.PTPressure[299], 0.0);
    EXPECT_NE(p.s.PTTemperature[300], 0.0);
    EXPECT_EQ(p.s.PTTemperature[301], 0.0);
}

// The record is written before the V-MAX text is read, and PTIndex moves on only after the set-up
// succeeds. A failed cycle therefore leaves PTIndex at 1 and the count at 201, so the retry is due
// at once, now with 202 measurements, and overwrites slot 1.
TEST(Sweep, AVMaxTextThatIsNotANumberStopsAfterTheRecord) {
    Program p;
    p.Initialize({.Particles = "6"});
    p.s.SweepActive = true;
    p.s.MeasureCount = 200;
    p.window.SetInputText(Input::VMax, "fast");
    EXPECT_EQ(FaultOf([&] { StepCycle(p.s, p.search, p.window); }),
              "'fast' is not a valid floating point value");
    EXPECT_NE(p.s.PTTemperature[1], 0.0);
    EXPECT_EQ(p.s.PTIndex, 1);
    EXPECT_EQ(p.s.MeasureCount, 201);
    const double first = p.s.PTTemperature[1];
    EXPECT_TRUE(FaultOf([&] { StepCycle(p.s, p.search, p.window); }));
    EXPECT_NE(p.s.PTTemperature[1], first);  // the same slot, written again
    EXPECT_EQ(p.s.PTTemperature[2], 0.0);
    p.window.SetInputText(Input::VMax, "2");
    StepCycle(p.s, p.search, p.window);
    EXPECT_EQ(p.s.PTIndex, 2);
    EXPECT_EQ(p.window.InputText(Input::VMax), "2.02");
}

// What a command tells of itself, also when a fault ends it: the record's slot once the record
// is written, the set-up once SetUpParticles has begun, the measurement only for a whole cycle.
TEST(CommandOutcome, TellsWhatTheCycleDidUpToItsFault) {
    struct Case {
        const char* what;
        std::int32_t ptIndex;  // before the cycle
        const char* vmax;      // the V-MAX text the sweep raises
        const char* density;   // the density text its INITIALIZE reads
        int recordSlot;
        bool runSetUp;
        bool measured;
        const char* fault;  // empty: none
    };
    // The slot is PTIndex up to 300 and stays 300 beyond it, even with the counter at its largest
    // value. Density 0 fails while the inputs are still being turned into a box, so no set-up has
    // begun.
    const Case cases[] = {
        {"a record and the next run", 1, "1", "0.5", 1, true, true, ""},
        {"a later slot", 57, "1", "0.5", 57, true, true, ""},
        {"a record that shifts", 300, "1", "0.5", 300, true, true, ""},
        {"counter at its end", 2147483647, "1", "0.5", 300, true, true, ""},
        {"V-MAX not a number", 4, "fast", "0.5", 4, false, false,
         "'fast' is not a valid floating point value"},
        {"INITIALIZE fails before the set-up", 4, "1", "0", 4, false, false,
         "Floating point division by zero"},
        // The set-up has begun when the velocities' sum overflows: it counts.
        {"INITIALIZE fails during the set-up", 4, "1.7e308", "0.5", 4, true, false,
         "Floating point overflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program p;
        p.Initialize({.Particles = "6"});
        p.s.SweepActive = true;
        p.s.MeasureCount = 200;
        p.s.PTIndex = c.ptIndex;
        p.window.SetInputText(Input::VMax, c.vmax);
        p.window.SetInputText(Input::Density, c.density);
        CommandOutcome outcome;
        const auto fault = FaultOf([&] { StepCycle(p.s, p.search, p.window, outcome); });
        // An absent fault becomes the empty text, which the table uses for a cycle that ends
        // normally.
        EXPECT_EQ(fault.value_or(""), c.fault);
        EXPECT_EQ(outcome.RecordSlot, c.recordSlot);
        EXPECT_EQ(outcome.RunSetUp, c.runSetUp);
        EXPECT_EQ(outcome.Measured.has_value(), c.measured);
    }
}

// A record slot of 0 means that no record was made, since slots count from 1. A text that fails to
// convert ends INITIALIZE before the set-up, so the outcome keeps its initial false.
TEST(CommandOutcome, TellsACycleWithoutRecordAndAnInitialize) {
    Program p;
    CommandOutcome set;
    Initialize(p.s, p.window, set);
    EXPECT_TRUE(set.RunSetUp);
    CommandOutcome cycle;
    StepCycle(p.s, p.search, p.window, cycle);
    EXPECT_FALSE(cycle.RunSetUp);
    EXPECT_EQ(cycle.RecordSlot, 0);
    ASSERT_TRUE(cycle.Measured);
    EXPECT_EQ(cycle.Measured->Energy, p.s.PotentialEnergy + p.s.KineticEnergy);

    p.window.SetInputText(Input::Particles, "many");
    CommandOutcome failed;
    EXPECT_TRUE(FaultOf([&] { Initialize(p.s, p.window, failed); }));
    EXPECT_FALSE(failed.RunSetUp);
}

// The raised V-MAX text is stored before INITIALIZE reads the density, so it survives the fault.
// The next cycle is due again and raises it once more: 1, 1.02, 1.04, with PTIndex still at 1.
TEST(Sweep, AFailingSetUpRaisesVMaxAgainOnEveryRetry) {
    Program p;
    p.Initialize({.Particles = "6"});
    p.s.SweepActive = true;
    p.s.MeasureCount = 200;
    p.window.SetInputText(Input::Density, "0");  // the sweep's INITIALIZE divides by zero
    EXPECT_EQ(FaultOf([&] { StepCycle(p.s, p.search, p.window); }),
              "Floating point division by zero");
    EXPECT_EQ(p.window.InputText(Input::VMax), "1.02");
    EXPECT_EQ(p.s.PTIndex, 1);
    EXPECT_EQ(p.s.MeasureCount, 201);
    EXPECT_TRUE(FaultOf([&] { StepCycle(p.s, p.search, p.window); }));
    EXPECT_EQ(p.window.InputText(Input::VMax), "1.04");
}

TEST(StepCycle, RunGoesOnUnharmedAfterAFailedInitialize) {
    Program p;
    p.Initialize({.Particles = "40", .TimeInterval = "0.05"});
    for (int cycle = 0; cycle < 3; ++cycle)
        StepCycle(p.s, p.search, p.window);
    // The copy has to be taken before the failing command, as it stands for the run that never saw
    // it. Both are stepped once below and must end at the same positions.
    const auto before = std::make_unique<SimulationState>(p.s);
    p.window.SetInputText(Input::TimeInterval, "fast");  // the last text read fails
    EXPECT_EQ(FaultOf([&] { Initialize(p.s, p.window); }),
              "'fast' is not a valid floating point value");
    // Density, count, box and V-MAX were read again, unchanged; the particles are untouched.
    EXPECT_EQ(p.s.BoxLength, before->BoxLength);
    EXPECT_EQ(p.s.PosX, before->PosX);
    EXPECT_EQ(p.s.VelY, before->VelY);
    EXPECT_EQ(p.s.GeneratorSeed, before->GeneratorSeed);
    // The run steps on exactly as it would have without the failed command.
    StepCycle(p.s, p.search, p.window);
    StepCycle(*before, p.search, p.window);  // one pair search serves any state
    EXPECT_EQ(p.s.PosX, before->PosX);
    // Three cycles before the failure and one after: the failed INITIALIZE did not reset the
    // count.
    EXPECT_EQ(p.s.MeasureCount, 4);
}

// The pixel is 300 * coordinate / L cut toward zero: 0.999 in 200 gives 1.4985 and pixel 1,
// 199.9999 gives 299.99985 and pixel 299, -0.5 gives -0.75 and pixel 0, -1 gives -1.5 and pixel
// -1. Nothing is clipped to the view, so a position outside the box gets a pixel outside 0 to 300.
TEST(DrawParticles, MapsCoordinatesToPixelsTruncatingTheQuotient) {
    struct Case {
        double coordinate, L;
        std::int64_t pixel;
    };
    const Case cases[] = {
        {100, 200, 150}, {50, 200, 75},  {0.999, 200, 1}, {0, 200, 0},    {199.9999, 200, 299},
        {200, 200, 300}, {-0.5, 200, 0}, {-1, 200, -1},   {1e-300, 1, 0}, {5, -10, -150},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ViewPixel(ParticleViewSize, c.coordinate, c.L), c.pixel)
            << c.coordinate << " in " << c.L;
}

TEST(DrawParticles, PixelsBeyondA64BitIntegerAreAnInvalidOperation) {
    // 300 / 1e-300 is a finite double of about 3e302, so it is the conversion to an integer that
    // fails here. The next two fail in the division itself, as 0 / 0 and 600 / 0.
    EXPECT_EQ(FaultOf([] { ViewPixel(300, 1.0, 1e-300); }), "Invalid floating point operation");
    EXPECT_EQ(FaultOf([] { ViewPixel(300, 0.0, 0.0); }), "Invalid floating point operation");
    EXPECT_EQ(FaultOf([] { ViewPixel(300, 2.0, 0.0); }), "Floating point division by zero");
    Program p;
    p.Place(200, {{10, 10, 0, 0}, {20, 1e300, 0, 0}, {30, 30, 0, 0}});
    EXPECT_EQ(FaultOf([&] { DrawParticles(p.s, p.window); }), "Invalid floating point operation");
    EXPECT_EQ(p.window.DiscsDrawn(), 1);  // the discs before the fault stay
}

// A window that draws where it is told, as the main window does: it keeps every pixel.
class PixelWindow : public HeadlessWindow {
public:
    // Both overrides call the base first so that its counts go on, and blanking drops the old
    // pixels, so the list holds only the latest drawing.
    void BlankParticleView() override {
        HeadlessWindow::BlankParticleView();
        pixels.clear();
    }
    void DrawParticleDisc(std::int64_t px, std::int64_t py) override {
        HeadlessWindow::DrawParticleDisc(px, py);
        pixels.push_back({px, py});
    }
    // Tells DrawParticles that the pixels matter, so that it hands over each disc instead of only
    // their number.
    bool UsesDiscPixels() const override { return true; }
    std::vector<std::array<std::int64_t, 2>> pixels;
};

// The headless window, which only counts its discs, is told their number at once when no
// position can lack a pixel; otherwise it goes particle by particle as a window that draws
// them: the same fault at the same particle, the discs before it drawn. Every position below
// is one coordinate of the three particles (10, 10), (c, c / 2), (30, 30) in a box of side L.
TEST(DrawParticles, AHeadlessWindowFaultsAsAWindowThatDrawsThePixels) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double L, c;
        std::optional<std::string> fault;  // none: drawn
        int discs;                         // drawn by the end, or up to the fault
    };
    const std::string invalid = "Invalid floating point operation";
    const std::nullopt_t drawn = std::nullopt;
    const Case cases[] = {
        {"inside", 200, 20, drawn, 3},
        {"outside the box", 200, -5e5, drawn, 3},
        {"a negative box", -200, 20, drawn, 3},
        {"a box without end", inf, 20, drawn, 3},  // every pixel 0
        {"NaN", 200, nan, invalid, 1},
        {"infinite", 200, -inf, invalid, 1},
        {"huge", 200, 1e300, invalid, 1},
        {"huge and negative", 200, -1e300, invalid, 1},
        // 300 c / L against 2^63 = 9.22e18: beyond the quick test's bound, exactly decided.
        {"just fits 64 bits", 1, 3.07e16, drawn, 3},
        {"just beyond 64 bits", 1, 3.08e16, invalid, 1},
        {"a tiny box", 1e-300, 20, invalid, 0},
        {"a box of 0", 0, 20, "Floating point division by zero", 0},
        {"a NaN box", nan, 20, invalid, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ForEachInstructionSet([&] {
            // Built anew for each instruction set, because the disc and blanking counts checked
            // below must start from zero.
            Program headless;
            headless.Place(c.L, {{10, 10, 0, 0}, {c.c, c.c / 2, 0, 0}, {30, 30, 0, 0}});
            PixelWindow drawing;
            EXPECT_EQ(FaultOf([&] { DrawParticles(headless.s, drawing); }), c.fault);
            EXPECT_EQ(FaultOf([&] { DrawParticles(headless.s, headless.window); }), c.fault);
            EXPECT_EQ(drawing.pixels.size(), static_cast<std::size_t>(c.discs));
            EXPECT_EQ(headless.window.DiscsDrawn(), c.discs);
            // The view is blanked before the first disc is tried, so this holds in the rows that
            // fault as well.
            EXPECT_EQ(headless.window.ViewBlankings(), 1);
        });
    }
    // Past the quick test's bound the pixels are still the exact ones.
    Program p;
    p.Place(1, {{3.07e16, -3.07e16, 0, 0}});
    PixelWindow drawing;
    DrawParticles(p.s, drawing);
    ASSERT_EQ(drawing.pixels.size(), 1u);
    // 300 * 3.07e16 is exactly 9.21e18 in a double, so the pixel can be compared as an integer.
    EXPECT_EQ(drawing.pixels[0][0], 9210000000000000000);
    EXPECT_EQ(drawing.pixels[0][1], -9210000000000000000);
}

}  // namespace
}  // namespace md2d
