// What the windows share in how they are built and shown.
#pragma once

#include <QString>

class QFont;
class QPushButton;
class QWidget;

namespace md2d::ui {

// The set-up of every window but the main one: its objectName `name`, its title and the window
// font. It starts hidden (a top-level widget is until shown), and closing it only hides it: it
// neither keeps the program alive nor ends it.
void SetUpSecondaryWindow(QWidget& window, const char* name, const QString& title);

// A command button of `parent` with `caption` in `font`, its objectName `name`. Enter presses it
// only while it has the focus (no auto default). Where it sits is the caller's: a geometry or a
// layout.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QFont& font);

// Shows `window`, raises it over the program's other windows and gives it the keyboard.
void ShowInFront(QWidget& window);

}  // namespace md2d::ui
