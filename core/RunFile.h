// Run files: a whole run saved as a JSON document, opened again and continued bit for bit.
//
// What a run file holds
//   - "format": {"name": "md2d run", "version": "1.5"} (major.minor) and "program": the name
//     and version of the md2d that wrote it.
//   - "texts": the decimal separator, the four input texts and the four output texts exactly
//     as the main window shows them.
//   - every simulation variable of SimulationState under its own name: the run parameters,
//     the energies, the wall fluxes, the run sums, the counters, SweepActive, GeneratorSeed,
//     the particle arrays PosX, PosY, VelX, VelY, AccX, AccY with exactly N entries (N the
//     particle count; none when it is 0 or negative), EnergyHistory, PTTemperature and
//     PTPressure with their 300 used slots, and PTIndex.
//   - "Physics": all of SimulationState::Physics (the cycle's sums, the run's statistics with
//     their block-averaging levels and energy trend, the warm-up override and the 300
//     physical records; a record never written is null). "Physics.Run.CollisionRate" came
//     in format 1.3: a file without it opens with that series empty.
//   - "Structure" (from format 1.1 on): all of SimulationState::Structure: the particles'
//     image counts (N entries each), the velocity histograms, the kept H values with their
//     cycles, the g(r) bins in use, the displacement snapshots (null for a ring slot never
//     filled) and the block-averaged series, each {"levels": [...]} with its levels compact.
//     A 1.0 file has none: it opens with these accumulators empty (H's count of cycles taken
//     from the run's) and continues from there. "Structure.RdfBlock",
//     "Structure.RdfPendingCycles" and "Structure.RdfPending" (format 1.5): the cycles per
//     block of g(r)'s series, and its open block's cycles and pair counts per bin in use; a
//     file without them opens with blocks of one cycle (none before the first accumulated
//     cycle) and no block open.
//   - "TimeStepCheck" (from format 1.2 on): SimulationState::Physics.Check, the collisions
//     counted with their overlaps, the averaged series' least-squares lines and the slots of
//     the physical records whose run did not conserve its energy. A file without it opens
//     with the check empty.
//   - "Lab" (from format 1.4 on): SimulationState::Lab, the set-ups' start (0 random, 1
//     lattice), the interventions since the set-up (each velocity factor with the cycle it
//     followed) and psi6's series. A file without it opens with a random start, no
//     interventions and psi6 empty.
//   - "energyChart": the energy chart's points as shown, [x, y] pairs, at most 300.
// The fast passes' cache (SimulationState::Search) is not stored: a loaded state has a fresh
// one, and the fast passes rebuild it with no change to any result. Particle slots above N,
// slots 301 and up of the history and the P-T record, and every slot 0 load as zero.
// Each struct's fields are listed once, in RunFile.cpp, with their keys, kinds and bounds (the
// kinds, how each is written and read, in RunFileFields.h); writing and reading both go by
// those lists, so keys come in their order and whatever is written is read. A field that came
// in a later minor version ("Structure", "TimeStepCheck", "Physics.Run.CollisionRate", "Lab") says
// so in its list, which is how a file without it opens.
//
// Numbers are written in the shortest form that reads back to the same double (-0.0 and
// subnormals included). Everything the program holds is finite except the physics values,
// which can be undefined or overflow: there a NaN is written as null ("-NaN" for one with its
// sign bit set) and an infinity as "Infinity" or "-Infinity", and only there are these read.
// A text that is not valid UTF-8 is written with U+FFFD in place of each broken sequence.
//
// Opening is all or nothing: the whole document is checked before anything is returned, and
// a file that fails any check gives only a message, so the caller's run stays as it was.
// Refused are: a file above RunFileSizeLimit (before it is read whole), text that is not
// JSON, nesting deeper than RunFileDepthLimit (before it is parsed), a repeated key in any
// object, another format name, a newer major format version (with its own message), a
// missing field or one of another type, a particle count above 500, an array whose length
// does not match, a count or slot index outside what the program can hold (MeasureCount,
// StepCount, ChartStepCount and the statistics' counts from 0 to 2^31 - 1, PTIndex and
// Structure.HStride from 1, the warm-ups from -1, the steps of the cycle under way from 0 to
// 20, GeneratorSeed from 0 to 2^32 - 1, TimeStepCheck.Collisions from 0 to 2^63 - 1,
// Structure.RdfBins up to RdfBinCapacity, Structure.RdfBlock and RdfPendingCycles
// up to MostStructureCadence, Structure.HValue up to HTheoremCapacity entries),
// a decimal separator that is not one ASCII character, a bin width below zero and a number
// that is not finite where the program only ever holds finite ones. Fields the reader does not
// know are ignored, so files of a newer minor version open.
//
// Messages name the file and the first problem in plain words, without a closing full stop
// (like the program's fault messages), e.g.
//     run file 'x.md2d': 'PosX' has 99 entries, the run has 100 particles
// Entries of a list are counted from 1, as the slots they fill.
//
// Use: the front ends open and save runs through Run (Run.h: Open, OpenFile, RunFileText,
// Save), which calls these; directly (no Qt here: texts in, texts out):
//     if (auto error = md2d::SaveRunFile(path, state, texts, chartPoints))
//         show(*error);                      // the earlier file at `path` is intact
//     // or: md2d::RunFileText(...) written with md2d::WriteFileAtomically (FileIO.h).
//
//     md2d::RunFileLoad loaded = md2d::LoadRunFile(path);  // or ParseRunFile(text, name)
//     if (!loaded) { show(loaded.Error); return; }          // nothing has changed
//     state = loaded.Run->State;                            // one assignment
//     ... and the eight texts with the separator from loaded.Run->Texts, the chart from
//     loaded.Run->EnergyChart.
#pragma once

#include "RunTexts.h"
#include "SimulationState.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace md2d {

inline constexpr const char* RunFileFormatName = "md2d run";
inline constexpr int RunFileFormatMajor = 1;
inline constexpr int RunFileFormatMinor = 5;
inline constexpr std::size_t RunFileSizeLimit = 16 * 1024 * 1024;  // bytes
inline constexpr int RunFileDepthLimit = 64;                       // nested objects and lists

// An opened run, complete: the caller copies it over its own in one go.
struct LoadedRun {
    SimulationState State;  // Search is fresh
    RunTexts Texts;
    std::vector<EnergyChartPoint> EnergyChart;
    std::string FormatVersion;   // as written, e.g. "1.0"
    std::string ProgramVersion;  // of the md2d that wrote the file
};

// The outcome of opening a run file: the run, or the message why not.
struct RunFileLoad {
    std::unique_ptr<LoadedRun> Run;  // set exactly when the file was accepted
    std::string Error;               // set exactly when it was not

    explicit operator bool() const { return Run != nullptr; }
};

// The version this md2d writes into "program".
std::string ProgramVersionText();

// The run file's text. The particle arrays hold N = ParticlesInUse(ParticleCount) entries; at
// most EnergyChartCapacity chart points are written.
std::string RunFileText(const SimulationState& state, const RunTexts& texts,
                        std::span<const EnergyChartPoint> energyChart);

// Checks a run file's text whole and returns the run it holds, or the message; `fileName`
// only names the file in the message.
RunFileLoad ParseRunFile(std::string_view text, std::string_view fileName);

// The message that refuses a run file of `size` bytes, more than RunFileSizeLimit, before it
// is read: for a caller that knows a file's size but holds no text yet (a browser's file).
std::string OversizedRunFileMessage(std::string_view fileName, std::uintmax_t size);

// Reads a file (refusing one above RunFileSizeLimit before reading it whole) and parses it.
RunFileLoad LoadRunFile(const std::filesystem::path& path);

// Writes the run file with WriteFileAtomically (FileIO.h): an earlier file at `path` is
// replaced whole or not at all. Returns the message of a failure with its reason, e.g.
//     run file 'x.md2d': cannot save it: No space left on device
std::optional<std::string> SaveRunFile(const std::filesystem::path& path,
                                       const SimulationState& state, const RunTexts& texts,
                                       std::span<const EnergyChartPoint> energyChart);

}  // namespace md2d
