// The LAB window's particle view and its colour legend.
//
// The view shows the box [0, L) x [0, L) as a square: each particle a disc of the hard core's
// diameter (3 length units) on the view's scale, never less than MinDiscPixels across, filled
// with the colour of its speed |v| on the legend's scale; the tagged particle has a black ring
// and its trail: its latest positions, unwrapped (PosX + ImageX L), drawn as one line ending
// at the particle, and again shifted by a box length wherever the line leaves the box, as the
// walls are periodic.
//
// The legend maps speeds 0 .. SpeedScale onto the colours, slow blue to fast red; faster
// particles get the fastest colour. The scale is the LAB window's: 3 sqrt(T) of the set-up,
// where in two dimensions <v^2> = 2T, so that Heat and Cool show as a change of colour.
#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QWidget>

#include <vector>

namespace md2d::ui {

// The colour of `fraction` of the legend's scale: blue, cyan, green, yellow, red at 0, 1/4,
// 1/2, 3/4, 1, linear between; below 0 blue, above 1 red.
QColor SpeedColour(double fraction);

inline constexpr QColor TrailColour{40, 40, 40};
inline constexpr double MinDiscPixels = 3.0;

class LabView : public QWidget {
    Q_OBJECT

public:
    struct Disc {
        QPointF position;  // length units, in [0, L)
        double speed;      // length per time
    };

    explicit LabView(QWidget* parent);

    // What to draw: the particles, the box side, the legend's scale, the tagged particle
    // (an index into `discs`, -1: none) and its trail (unwrapped positions, oldest first; the
    // last is where the particle is now, unwrapped).
    void SetFrame(std::vector<Disc> discs, double boxLength, double speedScale, int tagged,
                  QList<QPointF> trail);

    double SpeedScale() const { return speedScale_; }
    // The particle whose disc covers the view's point `pixel`, the nearest one; -1 for none.
    int ParticleAt(QPointF pixel) const;

    QSize sizeHint() const override { return {360, 360}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

Q_SIGNALS:
    // A click on a particle: tag it.
    void ParticleClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The square the box is drawn in, and its pixels per length unit.
    QRectF BoxRect() const;
    double Scale() const;

    std::vector<Disc> discs_;
    double boxLength_ = 0.0;
    double speedScale_ = 1.0;
    int tagged_ = -1;
    QList<QPointF> trail_;
};

// The legend: a bar of the colours from 0 to the view's scale, with its speeds marked.
class SpeedLegend : public QWidget {
    Q_OBJECT

public:
    explicit SpeedLegend(QWidget* parent);
    void SetScale(double speedScale);
    double Scale() const { return scale_; }
    QSize sizeHint() const override { return {360, 44}; }
    QSize minimumSizeHint() const override { return {160, 44}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double scale_ = 1.0;
};

}  // namespace md2d::ui
