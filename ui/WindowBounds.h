// Places a top-level window by its outer bounds (frame included): the windows' fixed positions
// and sizes count the frame.
#pragma once

#include <QRect>

class QWidget;

namespace md2d::ui {

// Moves `window` so that its frame's top-left corner is at outer.topLeft() and gives it the
// outer size outer.size(). Before the window is first shown its frame is unknown, so the size
// goes to the client area; once it is shown under a window manager that adds a frame, the
// client area is shrunk by the frame once, so that the frame lands on `outer`. Without a
// window manager (a bare X server, the offscreen platform) frame and client area coincide.
void PlaceWindow(QWidget& window, const QRect& outer);

}  // namespace md2d::ui
