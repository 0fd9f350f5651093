// Where the program's windows open: by their outer bounds (frame included), always inside the
// screen's available area (QScreen::availableGeometry, the desktop less its panels), and where
// the user last left them.
//
// A window has a designed place (the main window, the P-T diagram, the read-me: their outer
// bounds are fixed for a 1280 x 1024 screen) or opens beside another window (the measurements
// and distributions windows open beside the main window rather than over its controls). A
// designed window keeps its size and its place where that lies on the screen, and is moved onto
// it otherwise; a window beside another may be made smaller to stay beside it or on the screen.
// Once the user has moved (or, beside another, resized) a window, it reopens where it was left,
// also in a later session (QSettings, "windows/OBJECTNAME"), moved onto the screen if the screen
// has changed since.
#pragma once

#include <QRect>
#include <QSize>

#include <span>

class QWidget;

namespace md2d::ui {

struct WindowPlacement {
    // Designed: the outer bounds. Beside a window: the outer size it opens with where there is
    // room, and the bounds it starts with before it is first shown.
    QRect outer;
    // Null: a designed window. Otherwise the window opens beside this one, not over it, where
    // the screen has room.
    const QWidget* beside = nullptr;
    // Beside: the smallest outer size the window may be made to stay beside `beside`; empty
    // means `outer.size()`. Where even that finds no room, it opens at its size, over as little
    // of `beside` as the screen allows.
    QSize smallest;
};

// The one call that places a window: `window` opens by `placement` each time it is shown, until
// the user moves it; its objectName keys what is remembered. The frame is counted once it is
// known: before the window is first shown the size goes to the client area, and once a window
// manager has framed it the client area is shrunk by the frame, so that the frame lands on the
// bounds (without a window manager frame and client area coincide).
void PlaceWindow(QWidget& window, const WindowPlacement& placement);
// A designed window at `outer`.
inline void PlaceWindow(QWidget& window, const QRect& outer) {
    PlaceWindow(window, WindowPlacement{.outer = outer, .beside = nullptr, .smallest = {}});
}

// ---- The geometry, on rectangles alone ---------------------------------------------------------

// `outer` moved inside `available`; a window larger than the screen keeps its top-left corner
// (title bar and menu) on it. `keepSize` false also makes it no larger than `available`.
QRect FitToScreen(const QRect& outer, const QRect& available, bool keepSize);

// Bounds of `size` (no larger than `available`, no smaller than `smallest` where it has to
// shrink) beside `anchor` inside `available`: to its right, left, below or above, in that order
// of preference, at full size before shrunk, clear of `others` where it can be; where no side
// has room for `smallest`, at its size wherever it covers the least of `anchor`.
QRect BesideWindow(QSize size, QSize smallest, const QRect& anchor, const QRect& available,
                   std::span<const QRect> others = {});

}  // namespace md2d::ui
