// The LAB window's experiments list and the example run files beside it.
//
// The list is one JSON file, lab/experiments.json, which the page reads too; the program has
// it compiled in as the Qt resource ExperimentsResource. Its form:
//   {"version": 1, "experiments": [{"id", "title", "setup": {"particles", "density", "dt",
//    "vmax" (the four texts exactly as typed), "start" ("random" or "lattice"), "sweep",
//    "warmup" (null: the automatic one), "cycles"}, "do", "look", "chart", "theory",
//    "question", "answer", "runFile" (optional)}, ...]}
// An entry that breaks the form is an error naming it: a list is read whole or not at all.
//
// The example run files (lab/runs/*.md2d) are installed with the list under share/md2d/lab/
// beside the program's prefix; a program run from its build folder finds them in the source
// tree.
#pragma once

#include "RunTexts.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace md2d::ui {

inline constexpr const char* ExperimentsResource = ":/lab/experiments.json";

// The start an experiment's set-up uses.
enum class LabStart { Random, Lattice };

struct ExperimentSetUp {
    md2d::RunInputs Inputs;  // the four texts
    LabStart Start = LabStart::Random;
    bool Sweep = false;
    std::optional<int> Warmup;  // none: the automatic one
    int Cycles = 0;             // the cycle to run to; 0: no end
};

struct Experiment {
    QString Id, Title;
    ExperimentSetUp SetUp;
    QString Do, Look, Chart, Theory, Question, Answer;
    QString RunFile;  // empty: none
};

// The charts an experiment may point at, as the list names them.
const QStringList& ExperimentCharts();

// The list in `json`, or what is wrong with it (a sentence without a closing full stop).
std::variant<std::vector<Experiment>, QString> ParseExperiments(const QByteArray& json);
// The compiled-in list; an error when the program was built without one.
std::variant<std::vector<Experiment>, QString> CompiledInExperiments();

// The folders that may hold the list and the example runs, in the order they are looked in:
// share/md2d/lab under the program's prefix, then the source tree's lab folder (for a program
// run from its build folder).
QStringList LabFolders();
// The example run files (*.md2d) in the first folder of `folders` that has a runs folder,
// sorted by name; absolute paths.
QStringList ExampleRuns(const QStringList& folders = LabFolders());
// The example run file named `name` (an experiment's runFile), empty when none is found.
QString ExampleRun(const QString& name, const QStringList& folders = LabFolders());

}  // namespace md2d::ui
