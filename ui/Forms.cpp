#include "Forms.h"

#include "WindowParts.h"

#include <QMenuBar>
#include <QTimer>

namespace md2d::ui {

Forms::Forms(md2d::SimulationState& state)
    : RunSession(state), Main(RunSession), Diagram(RunSession), ReadMe(), Measurements(RunSession),
      Distributions(RunSession), SweptRuns(RunSession), Lab(RunSession, Main),
      Data(*Main.MenuBar(), RunSession,
           {.main = Main,
            .diagram = Diagram,
            .readMe = ReadMe,
            .measurements = Measurements,
            .distributions = Distributions,
            .sweptRuns = SweptRuns,
            .lab = Lab}) {
    QObject::connect(&Main, &TForm1::DiagramRequested, &Diagram, [this] { ShowInFront(Diagram); });
    QObject::connect(&Main, &TForm1::ReadMeRequested, &ReadMe, [this] { ShowInFront(ReadMe); });
    // An experiment's chart: the swept runs' window for the sweep, the LAB window's own for the
    // reversal, the distributions window's for the rest.
    QObject::connect(&Lab, &LabWindow::ChartRequested, &Lab, [this](const QString& chart) {
        if (chart == QLatin1String("sweep"))
            ShowInFront(SweptRuns);
        else if (chart != QLatin1String("reversal"))
            ShowInFront(Distributions);
    });
}

void Forms::OpenRunAtStart(const QString& path) {
    // Once the event loop runs, so that a failure's error box has the main window behind it.
    QTimer::singleShot(0, &Main, [this, path] { RunSession.OpenRun(path); });
}

}  // namespace md2d::ui
