// Keeps a window's readouts current while it is shown, and costs nothing while it is not: a
// refresh when the window is shown (refresh(true)), then one every `milliseconds`
// (refresh(false)) until it is hidden. The timer is the window's child named "RefreshTimer".
#pragma once

#include <QObject>

#include <functional>

class QTimer;
class QWidget;

namespace md2d::ui {

class RefreshWhileShown final : public QObject {
public:
    RefreshWhileShown(QWidget& window, int milliseconds, std::function<void(bool shown)> refresh);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    QTimer* timer_;
    std::function<void(bool shown)> refresh_;
};

}  // namespace md2d::ui
