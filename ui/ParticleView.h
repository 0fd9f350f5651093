// The particle view: a picture of ParticleViewSize x ParticleViewSize pixels on which each
// particle is a red disc whose 15 x 15 bounding square has its top-left corner at the
// particle's pixel.
//
// Discs to scale (off at start) draws each particle instead as its hard core, 3 length units
// across on the view's scale of the box (ParticleViewSize pixels for the box side L), centred on
// the particle's pixel, never less than 1.8 pixels across so that a dilute box still shows its
// particles, and across a wall also on the opposite side, as the walls are periodic.
//
// Until the first blanking the view has no picture and paints nothing, so whatever lies
// behind it (the panel's caption) shows through.
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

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

    // Switches between the 15 px discs and discs to scale; the discs drawn since the last
    // blanking are drawn again in the new look.
    void SetDiscsToScale(bool toScale);
    bool DiscsToScale() const { return toScale_; }
    // The side of the box the picture shows, in length units, for discs to scale.
    void SetBoxLength(double boxLength) { boxLength_ = boxLength; }
    // The discs' diameter in pixels: 15, or to scale 3 * ParticleViewSize / L, at least 1.8
    // (also for a box of no length).
    double DiscDiameter() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Marks the view opaque once its picture covers it.
    void CoverIfPictured();
    void DrawFixedDisc(std::int64_t px, std::int64_t py);
    void DrawDiscToScale(std::int64_t px, std::int64_t py);

    QImage picture_;
    bool toScale_ = false;
    double boxLength_ = 0.0;
    // The pixels of the discs drawn since the last blanking, for a change of look.
    std::vector<std::pair<std::int64_t, std::int64_t>> discs_;
};

}  // namespace md2d::ui
