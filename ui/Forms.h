// The program's windows and what connects them: the session that runs the commands, the main
// window first (its closing ends the program), then the P-T diagram, the read-me, the
// measurements window, the distributions window, the swept runs' window and the LAB window, all
// six hidden, and the DATA menu with the tables it saves.
#pragma once

#include "DataMenu.h"
#include "DistributionsWindow.h"
#include "LabWindow.h"
#include "MeasurementsWindow.h"
#include "Session.h"
#include "SimulationState.h"
#include "SweptRunsWindow.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QString>

namespace md2d::ui {

struct Forms {
    // All work on `state`, the program's one simulation state, which must outlive them.
    explicit Forms(md2d::SimulationState& state);

    // Opens a run file once the program is running, as DATA > Open run does.
    void OpenRunAtStart(const QString& path);

    Session RunSession;
    TForm1 Main;
    TForm2 Diagram;
    TForm3 ReadMe;
    MeasurementsWindow Measurements;
    DistributionsWindow Distributions;
    SweptRunsWindow SweptRuns;
    LabWindow Lab;
    DataMenu Data;
};

}  // namespace md2d::ui
