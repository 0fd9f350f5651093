#include "WindowBounds.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

namespace md2d::ui {

namespace {

// The area two rectangles share, in square pixels.
std::int64_t SharedArea(const QRect& a, const QRect& b) {
    const QRect shared = a.intersected(b);
    return shared.isEmpty() ? 0 : std::int64_t{shared.width()} * shared.height();
}

std::int64_t SharedArea(const QRect& a, std::span<const QRect> others) {
    std::int64_t area = 0;
    for (const QRect& other : others)
        area += SharedArea(a, other);
    return area;
}

// The start of an extent `size` within [low, high] nearest to `wanted`; `low` when it does not
// fit.
int Clamped(int wanted, int size, int low, int high) {
    return std::max(low, std::min(wanted, high - size + 1));
}

}  // namespace

QRect FitToScreen(const QRect& outer, const QRect& available, bool keepSize) {
    if (available.isEmpty())
        return outer;
    const QSize size = keepSize ? outer.size() : outer.size().boundedTo(available.size());
    const int left = Clamped(outer.left(), size.width(), available.left(), available.right());
    const int top = Clamped(outer.top(), size.height(), available.top(), available.bottom());
    return {QPoint(left, top), size};
}

QRect BesideWindow(QSize size, QSize smallest, const QRect& anchor, const QRect& available,
                   std::span<const QRect> others) {
    if (available.isEmpty())
        return {anchor.topRight() + QPoint(1, 0), size};
    size = size.boundedTo(available.size());
    smallest = smallest.isEmpty() ? size : smallest.boundedTo(size);
    const int l = available.left(), t = available.top();
    const int r = available.right(), b = available.bottom();

    // The free strips of the screen on each side of the anchor (0 right, 1 left, 2 below,
    // 3 above, the order of preference), and the parts of them clear of each other window.
    struct Strip {
        QRect area;
        int side;
    };
    std::vector<Strip> strips = {
        {QRect(QPoint(std::max(l, anchor.right() + 1), t), QPoint(r, b)), 0},
        {QRect(QPoint(l, t), QPoint(std::min(r, anchor.left() - 1), b)), 1},
        {QRect(QPoint(l, std::max(t, anchor.bottom() + 1)), QPoint(r, b)), 2},
        {QRect(QPoint(l, t), QPoint(r, std::min(b, anchor.top() - 1))), 3},
    };
    std::vector<Strip> clear = strips;
    // With no other window these are the strips themselves.
    if (others.empty())
        clear.clear();
    for (const QRect& other : others) {
        std::vector<Strip> parts;
        for (const Strip& strip : clear) {
            const QRect& a = strip.area;
            if (!a.intersects(other)) {
                parts.push_back(strip);
                continue;
            }
            for (const QRect& part : {QRect(QPoint(other.right() + 1, a.top()), a.bottomRight()),
                                      QRect(a.topLeft(), QPoint(other.left() - 1, a.bottom())),
                                      QRect(QPoint(a.left(), other.bottom() + 1), a.bottomRight()),
                                      QRect(a.topLeft(), QPoint(a.right(), other.top() - 1))})
                if (!part.isEmpty())
                    parts.push_back({part, strip.side});
        }
        clear = std::move(parts);
    }
    strips.insert(strips.end(), clear.begin(), clear.end());

    // Beside: the least over other windows, then the least shrunk, then on the preferred side,
    // then nearest to the place next to the anchor with its edge lined up with the anchor's.
    std::optional<std::tuple<std::int64_t, std::int64_t, int, int>> best;
    QRect chosen;
    for (const Strip& strip : strips) {
        const QRect& a = strip.area;
        if (a.isEmpty())
            continue;
        const QSize fitted = size.boundedTo(a.size());
        if (fitted.width() < smallest.width() || fitted.height() < smallest.height())
            continue;
        const std::int64_t lost = std::int64_t{size.width()} * size.height() -
                                  std::int64_t{fitted.width()} * fitted.height();
        const QPoint ideal =
            strip.side == 0   ? QPoint(anchor.right() + 1, anchor.top())
            : strip.side == 1 ? QPoint(anchor.left() - fitted.width(), anchor.top())
            : strip.side == 2 ? QPoint(anchor.left(), anchor.bottom() + 1)
                              : QPoint(anchor.left(), anchor.top() - fitted.height());
        const bool horizontal = strip.side < 2;  // right or left: along the anchor's height
        const int w = fitted.width(), h = fitted.height();
        // Along the anchor: lined up with it, then at either end of the strip.
        const int along[] = {
            horizontal ? Clamped(anchor.top(), h, a.top(), a.bottom())
                       : Clamped(anchor.left(), w, a.left(), a.right()),
            horizontal ? a.top() : a.left(),
            horizontal ? a.bottom() - h + 1 : a.right() - w + 1,
        };
        // Across: next to the anchor, then at the strip's far end.
        const int across[] = {
            strip.side == 0   ? a.left()
            : strip.side == 1 ? a.right() - w + 1
            : strip.side == 2 ? a.top()
                              : a.bottom() - h + 1,
            strip.side == 0   ? a.right() - w + 1
            : strip.side == 1 ? a.left()
            : strip.side == 2 ? a.bottom() - h + 1
                              : a.top(),
        };
        for (const int off : across)
            for (const int at : along) {
                const QRect candidate =
                    horizontal ? QRect(QPoint(off, at), fitted) : QRect(QPoint(at, off), fitted);
                const auto score = std::tuple{SharedArea(candidate, others), lost, strip.side,
                                              (candidate.topLeft() - ideal).manhattanLength()};
                if (!best || score < *best) {
                    best = score;
                    chosen = candidate;
                }
            }
    }
    if (best)
        return chosen;

    // No room beside: over the anchor, as little of it as can be. The shared length along each
    // axis is least at one end of the range the window can take or where it just clears the
    // anchor, so those places suffice.
    const auto places = [](int size, int low, int high, int anchorLow, int anchorHigh) {
        return std::array<int, 4>{Clamped(anchorHigh + 1, size, low, high),
                                  Clamped(anchorLow - size, size, low, high), low,
                                  Clamped(high, size, low, high)};
    };
    const auto xs = places(size.width(), l, r, anchor.left(), anchor.right());
    const auto ys = places(size.height(), t, b, anchor.top(), anchor.bottom());
    std::optional<std::tuple<std::int64_t, std::int64_t, int>> least;
    QRect over;
    int order = 0;
    for (const int y : ys)
        for (const int x : xs) {
            const QRect candidate(QPoint(x, y), size);
            const auto score =
                std::tuple{SharedArea(candidate, anchor), SharedArea(candidate, others), order++};
            if (!least || score < *least) {
                least = score;
                over = candidate;
            }
        }
    return over;
}

namespace {

QString SettingsKey(const QWidget& window) {
    return QStringLiteral("windows/") + window.objectName();
}

// The available area of the screen under the centre of `outer`, else of `fallback`'s, else of
// the primary screen; empty without a screen.
QRect AvailableAreaFor(const QRect& outer, const QWidget* fallback) {
    QScreen* screen = QGuiApplication::screenAt(outer.center());
    if (screen == nullptr && fallback != nullptr)
        screen = fallback->screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

// The other program windows on the screen, which a window beside another keeps clear of where
// it can.
std::vector<QRect> OtherWindows(const QWidget& window, const QWidget* beside) {
    std::vector<QRect> others;
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != &window && other != beside && other->isVisible() &&
            other->windowType() == Qt::Window)
            others.push_back(other->frameGeometry());
    return others;
}

// Places its window each time the program shows it, counts the frame once known, and
// remembers where the user leaves it.
class WindowKeeper : public QObject {
public:
    WindowKeeper(QWidget& window, const WindowPlacement& placement)
        : QObject(&window), window_(window), placement_(placement), beside_(placement.beside) {
        window.installEventFilter(this);
        Apply(placement.outer);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // The window system's own shows (a window restored from an icon) keep its place.
            if (!event->spontaneous())
                Open();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            NoteUserChange();
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool DesignedSize() const { return placement_.beside == nullptr; }

    // Where the window opens now: where the user left it, else by its placement; on the screen.
    QRect Bounds() const {
        const QVariant remembered = QSettings().value(SettingsKey(window_));
        if (remembered.canConvert<QRect>() && remembered.toRect().isValid()) {
            QRect left = remembered.toRect();
            if (DesignedSize())
                left.setSize(placement_.outer.size());
            return FitToScreen(left, AvailableAreaFor(left, beside_), DesignedSize());
        }
        if (placement_.beside == nullptr)
            return FitToScreen(placement_.outer, AvailableAreaFor(placement_.outer, nullptr), true);
        if (beside_ == nullptr)  // the window it goes beside is gone
            return FitToScreen(placement_.outer, AvailableAreaFor(placement_.outer, nullptr),
                               false);
        const QRect anchor = beside_->frameGeometry();
        const std::vector<QRect> others = OtherWindows(window_, beside_);
        return BesideWindow(placement_.outer.size(), placement_.smallest, anchor,
                            AvailableAreaFor(anchor, beside_), others);
    }

    void Open() {
        settled_ = false;
        Apply(Bounds());
        // A window manager frames the window after it is mapped: then the frame is known and
        // the client area is fitted to it once.
        QTimer::singleShot(0, this, [this] {
            Apply(placed_);
            settled_ = true;
        });
    }

    // Puts the frame's top-left corner on outer.topLeft() and the outer size to outer.size(),
    // the frame's margins counted where they are known.
    void Apply(const QRect& outer) {
        placed_ = outer;
        applying_ = true;
        const QSize frame = window_.frameGeometry().size() - window_.size();
        window_.move(outer.topLeft());
        window_.resize(outer.size() - frame);
        applying_ = false;
    }

    // A move or resize of the shown window that the program did not make is the user's (or the
    // window manager's): from then on the window reopens where it is.
    void NoteUserChange() {
        if (applying_ || !settled_ || !window_.isVisible())
            return;
        const QRect now = window_.frameGeometry();
        const bool moved = now.topLeft() != placed_.topLeft();
        const bool resized = !DesignedSize() && now.size() != placed_.size();
        if (moved || resized || userPlaced_) {
            userPlaced_ = true;
            QSettings().setValue(SettingsKey(window_), now);
        }
    }

    QWidget& window_;
    WindowPlacement placement_;
    QPointer<const QWidget> beside_;
    QRect placed_;
    bool applying_ = false;
    bool settled_ = false;
    bool userPlaced_ = false;
};

}  // namespace

void PlaceWindow(QWidget& window, const WindowPlacement& placement) {
    new WindowKeeper(window, placement);
}

}  // namespace md2d::ui
