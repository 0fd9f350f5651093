#include "WindowParts.h"

#include <QWidget>

namespace md2d::ui {

void ShowInFront(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace md2d::ui
