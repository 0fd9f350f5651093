/*
 * An event filter on one window runs a timer between its show and hide events, so the callback
 * gets true at a showing and false at each tick after it.
 */
#include "RefreshWhileShown.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace md2d::ui {

RefreshWhileShown::RefreshWhileShown(QWidget& window, int milliseconds,
                                     std::function<void(bool shown)> refresh)
    : QObject(&window), window_(window), timer_(new QTimer(&window)), refresh_(std::move(refresh)) {
    timer_->setObjectName(QStringLiteral("RefreshTimer"));
    timer_->setInterval(milliseconds);
    connect(timer_, &QTimer::timeout, this, [this] { refresh_(false); });
    window.installEventFilter(this);
}

bool RefreshWhileShown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        if (event->type() == QEvent::Show) {
            // Refreshing before the timer starts fills the window at once instead of one interval
            // later.
            refresh_(true);
            timer_->start();
        } else if (event->type() == QEvent::Hide) {
            timer_->stop();
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace md2d::ui
