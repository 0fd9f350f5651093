// What the windows share in how they are built and shown.
#pragma once

#include <QString>

class QFont;
class QPushButton;
class QWidget;

namespace md2d::ui {

// A command button of `parent` with `caption` in `font`, its objectName `name`. Enter presses it
// only while it has the focus (no auto default). Where it sits is the caller's: a geometry or a
// layout.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QFont& font);

// Shows `window`, raises it over the program's other windows and gives it the keyboard.
void ShowInFront(QWidget& window);

}  // namespace md2d::ui
