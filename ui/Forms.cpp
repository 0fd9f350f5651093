#include "Forms.h"

namespace md2d::ui {

Forms::Forms(md2d::SimulationState& state) : Form1(state), Form2(state), Form3() {
    Form1.SetSecondaryWindows(&Form2, &Form3);
}

}  // namespace md2d::ui
