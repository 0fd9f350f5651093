/*
 * Builds a value axis that belongs to no chart yet: it has no parent, so the caller must attach or
 * delete it.
 */
#include "ChartAxes.h"

#include "Fonts.h"

#include <QValueAxis>

namespace md2d::ui {

QValueAxis* TitledValueAxis(const QString& title) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setTitleFont(SansSerifFont(AxisTitlePixels));
    axis->setLabelsFont(WindowFont());
    axis->setLabelFormat(QStringLiteral("%g"));
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0.0);
    return axis;
}

}  // namespace md2d::ui
