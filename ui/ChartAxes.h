// The value axis our charts share: a title in the axes' font, numbers as %g, ticks at round
// values anchored at 0.
#pragma once

#include <QString>

class QValueAxis;

namespace md2d::ui {

// Pixels of an axis title in our charts.
inline constexpr int AxisTitlePixels = 11;

QValueAxis* TitledValueAxis(const QString& title);

}  // namespace md2d::ui
