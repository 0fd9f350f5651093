// A panel framed by a bevel of a given width, as the windows draw their panels and
// chart frames: light upper-left and dark lower-right edges for a raised bevel, the reverse for
// a lowered one. Drawn by hand so that the width holds whatever widget style is in use.
#pragma once

#include <QFrame>
#include <QString>

class QPainter;
class QPalette;
class QRect;

namespace md2d::ui {

enum class Bevel { Lowered, Raised };

void DrawBevel(QPainter& painter, const QRect& outer, const QPalette& palette, Bevel bevel,
               int width);

// The panel's client area is its rectangle less the bevel on every side. Its caption, in the
// panel's font and text colour, is centred in the client area and shows wherever children
// leave it uncovered.
class BevelPanel : public QFrame {
    Q_OBJECT

public:
    BevelPanel(QWidget* parent, Bevel bevel, int width);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Bevel bevel_;
    int width_;
    QString caption_;
};

}  // namespace md2d::ui
