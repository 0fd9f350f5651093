// The windows' fonts and colours.
//
// Every text is drawn in Liberation Sans (package fonts-liberation), metric-compatible with
// Arial, at a fixed pixel size: the window font, buttons and labels where the names below say
// "MS Sans Serif", the chart titles where they say "Arial".
#pragma once

#include <QColor>
#include <QFont>

namespace md2d::ui {

inline constexpr char MsSansSerifSubstitute[] = "Liberation Sans";
inline constexpr char ArialSubstitute[] = "Liberation Sans";

enum class FontStyle { Normal, Bold, BoldItalic };

// "MS Sans Serif" at a height of `pixelSize` pixels.
QFont SansSerifFont(int pixelSize, FontStyle style = FontStyle::Normal);
// "Arial" at a height of `pixelSize` pixels.
QFont ArialFont(int pixelSize, FontStyle style = FontStyle::Normal);

// Every window's font: "MS Sans Serif", 11 pixels (8 points at 96 pixels per inch).
inline constexpr int WindowFontPixels = 11;
QFont WindowFont();

// The windows' colours.
inline constexpr QColor Red{255, 0, 0};
inline constexpr QColor Purple{128, 0, 128};
inline constexpr QColor Navy{0, 0, 128};
inline constexpr QColor Teal{0, 128, 128};
inline constexpr QColor Blue{0, 0, 255};
inline constexpr QColor Aqua{0, 255, 255};

}  // namespace md2d::ui
