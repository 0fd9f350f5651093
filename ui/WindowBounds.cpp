#include "WindowBounds.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace md2d::ui {

namespace {

// Corrects the window's size for its frame after the first show, then retires.
class FrameFitter : public QObject {
public:
    FrameFitter(QWidget& window, const QRect& outer) : QObject(&window), outer_(outer) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* window = static_cast<QWidget*>(watched);
            window->removeEventFilter(this);
            // The window manager frames the window after it is mapped.
            QTimer::singleShot(0, window, [window, outer = outer_] {
                const QSize frame = window->frameGeometry().size() - window->size();
                if (!frame.isNull()) {
                    window->resize(outer.size() - frame);
                    window->move(outer.topLeft());
                }
            });
            deleteLater();
        }
        return false;
    }

private:
    QRect outer_;
};

}  // namespace

void PlaceWindow(QWidget& window, const QRect& outer) {
    window.move(outer.topLeft());
    window.resize(outer.size());
    new FrameFitter(window, outer);
}

}  // namespace md2d::ui
