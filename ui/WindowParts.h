// What the windows share in how they are built and shown.
#pragma once

class QWidget;

namespace md2d::ui {

// Shows `window`, raises it over the program's other windows and gives it the keyboard.
void ShowInFront(QWidget& window);

}  // namespace md2d::ui
