// The fonts of the windows' design and the faces that stand in for them.
//
// The design names "MS Sans Serif" (window font, buttons, labels) and "Arial" (chart titles);
// neither is installed here. Both are drawn in Liberation Sans (package fonts-liberation),
// which has Arial's metrics, at the design's pixel sizes.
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

// Colours of the design.
inline constexpr QColor Red{255, 0, 0};
inline constexpr QColor Purple{128, 0, 128};
inline constexpr QColor Navy{0, 0, 128};
inline constexpr QColor Teal{0, 128, 128};
inline constexpr QColor Blue{0, 0, 255};
inline constexpr QColor Aqua{0, 255, 255};

}  // namespace md2d::ui
