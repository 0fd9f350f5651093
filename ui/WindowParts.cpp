/*
 * Stateless helpers that name, title and style windows and buttons, and bring a window to the
 * front.
 */
#include "WindowParts.h"

#include "Fonts.h"

#include <QPushButton>
#include <QWidget>

namespace md2d::ui {

void SetUpSecondaryWindow(QWidget& window, const char* name, const QString& title) {
    window.setObjectName(QString::fromLatin1(name));
    window.setWindowTitle(title);
    window.setFont(WindowFont());
    window.setAttribute(Qt::WA_QuitOnClose, false);
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QFont& font) {
    // A non-null parent owns the button and deletes it, so the caller must not.
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(font);
    button->setAutoDefault(false);
    return button;
}

void ShowInFront(QWidget& window) {
    // Showing comes first because a hidden window cannot become active.
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace md2d::ui
