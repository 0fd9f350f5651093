/*
 * Draws a bevelled frame with Qt's shade panel and, inside it, an optional centred caption.
 */
#include "BevelPanel.h"

#include <QPainter>
#include <QPalette>
#include <qdrawutil.h>

namespace md2d::ui {

void DrawBevel(QPainter& painter, const QRect& outer, const QPalette& palette, Bevel bevel,
               int width) {
    qDrawShadePanel(&painter, outer, palette, bevel == Bevel::Lowered, width);
}

BevelPanel::BevelPanel(QWidget* parent, Bevel bevel, int width)
    : QFrame(parent), bevel_(bevel), width_(width) {
    // QFrame's own frame is off because paintEvent draws the bevel; the margins keep contentsRect,
    // and so the caption, inside it.
    setFrameStyle(QFrame::NoFrame);
    setContentsMargins(width, width, width, width);
}

void BevelPanel::SetCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void BevelPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!caption_.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(contentsRect(), Qt::AlignCenter, caption_);
    }
    // Painted after the caption, so that a text too long for the client area cannot cover the
    // bevel.
    DrawBevel(painter, rect(), palette(), bevel_, width_);
}

}  // namespace md2d::ui
