// The program's three windows, created in order: the main window first (its closing ends the
// program), then the P-T diagram and the read-me, both hidden.
#pragma once

#include "SimulationState.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

namespace md2d::ui {

struct Forms {
    // All three work on `state`, the program's one simulation state, which must outlive them.
    explicit Forms(md2d::SimulationState& state);

    TForm1 Form1;
    TForm2 Form2;
    TForm3 Form3;
};

}  // namespace md2d::ui
