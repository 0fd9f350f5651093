#include "Forms.h"

#include "WindowParts.h"

#include <QMenuBar>
#include <QTimer>

namespace md2d::ui {

Forms::Forms(md2d::SimulationState& state)
    : RunSession(state), Main(RunSession), Diagram(RunSession), ReadMe(), Measurements(RunSession),
      Distributions(RunSession), SweptRuns(RunSession), Data(*Main.MenuBar(), RunSession,
                                                             {.main = Main,
                                                              .diagram = Diagram,
                                                              .readMe = ReadMe,
                                                              .measurements = Measurements,
                                                              .distributions = Distributions,
                                                              .sweptRuns = SweptRuns}) {
    QObject::connect(&Main, &TForm1::DiagramRequested, &Diagram, [this] { ShowInFront(Diagram); });
    QObject::connect(&Main, &TForm1::ReadMeRequested, &ReadMe, [this] { ShowInFront(ReadMe); });
}

void Forms::OpenRunAtStart(const QString& path) {
    // Once the event loop runs, so that a failure's error box has the main window behind it.
    QTimer::singleShot(0, &Main, [this, path] { RunSession.OpenRun(path); });
}

}  // namespace md2d::ui
