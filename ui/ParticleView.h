// The particle view: a picture of ParticleViewSize x ParticleViewSize pixels on which each
// particle is a red disc whose 15 x 15 bounding square has its top-left corner at the
// particle's pixel.
//
// Until the first blanking the view has no picture and paints nothing, so whatever lies
// behind it (the panel's caption) shows through.
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>

namespace md2d::ui {

class ParticleView : public QWidget {
    Q_OBJECT

public:
    explicit ParticleView(QWidget* parent);

    // Every pixel white; the first call creates the picture.
    void Blank();
    // A red disc with its bounding square's top-left corner at (px, py), clipped at the
    // picture's edges. Any position is accepted; a disc wholly outside leaves no mark.
    void DrawDisc(std::int64_t px, std::int64_t py);

    // Null until the first blanking.
    const QImage& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

}  // namespace md2d::ui
