/*
 * Draws the particles of a periodic square box as discs coloured by speed, with a ring and a trail
 * for a tagged one, and a legend for the colours. SetFrame stores a snapshot and requests a
 * repaint; paintEvent and ParticleAt both work from that snapshot through BoxRect and Scale, so a
 * click is resolved with the same mapping the drawing uses. SpeedColour and the legend's gradient
 * share one table of colours, so the two agree as long as the view and the legend are given the
 * same speed scale.
 */
#include "LabView.h"

#include "Fonts.h"
#include "Model.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace md2d::ui {

namespace {

// Evenly spaced from slowest to fastest, at fractions 0, 0.25, 0.5, 0.75 and 1. Both users derive
// the spacing from the array's size.
constexpr std::array<QColor, 5> Stops = {QColor(0, 0, 255), QColor(0, 200, 255), QColor(0, 190, 0),
                                         QColor(255, 210, 0), QColor(255, 0, 0)};

}  // namespace

QColor SpeedColour(double fraction) {
    if (!(fraction > 0))  // NaN too
        return Stops.front();
    if (fraction >= 1)
        return Stops.back();
    // A fraction of 0.6 gives at = 2.4, so i = 2 and t = 0.4: four tenths of the way from (0, 190,
    // 0) to (255, 210, 0), which is (102, 198, 0). The early returns keep the fraction below 1, so
    // i is at most 3 and i + 1 stays inside the array.
    const double at = fraction * (Stops.size() - 1);
    const auto i = static_cast<std::size_t>(at);
    const double t = at - static_cast<double>(i);
    const QColor a = Stops[i], b = Stops[i + 1];
    const auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + t * (y - x))); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

LabView::LabView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(240, 240);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::CrossCursor);
}

void LabView::SetFrame(std::vector<Disc> discs, double boxLength, double speedScale, int tagged,
                       QList<QPointF> trail) {
    discs_ = std::move(discs);
    boxLength_ = boxLength;
    // The scale is a divisor in paintEvent, so zero, negative, infinite and NaN values are
    // replaced by 1.
    speedScale_ = speedScale > 0 && std::isfinite(speedScale) ? speedScale : 1.0;
    // Checked against the new discs, so discs_ must be assigned first. Anything out of range
    // becomes -1, no tag, which lets paintEvent index discs_ without a further check.
    tagged_ = tagged >= 0 && tagged < static_cast<int>(discs_.size()) ? tagged : -1;
    trail_ = std::move(trail);
    update();
}

QRectF LabView::BoxRect() const {
    // The 2 pixels leave a 1 pixel margin for the frame. A 500 by 400 widget gets a side of 398
    // with its left edge at 51.
    const double side = std::min(width(), height()) - 2;
    return {(width() - side) / 2.0, 1.0, side, side};  // at the top, the legend under it
}

// Pixels per length unit. Zero means there is no usable box length, and both callers stop on it
// before dividing or drawing.
double LabView::Scale() const {
    return boxLength_ > 0 && std::isfinite(boxLength_) ? BoxRect().width() / boxLength_ : 0.0;
}

// Returns the index in discs_ of the disc nearest to a point in widget pixels, or -1 when none is
// within reach.
int LabView::ParticleAt(QPointF pixel) const {
    const double scale = Scale();
    if (scale <= 0)
        return -1;
    const QPointF at = (pixel - BoxRect().topLeft()) / scale;
    // The nearest disc, across the periodic walls, within a hard-core diameter (a little more
    // for a tiny disc, so that it can be clicked).
    const double reach = std::max(md2d::HardCoreDistance, 2 * MinDiscPixels / scale);
    int nearest = -1;
    // Starting from the squared reach excludes discs too far away without a separate test. The
    // strict comparison below keeps the lower index on a tie.
    double best = reach * reach;
    for (std::size_t i = 0; i < discs_.size(); ++i) {
        double dx = std::fabs(discs_[i].position.x() - at.x());
        double dy = std::fabs(discs_[i].position.y() - at.y());
        // Takes the shorter way round: with a box length of 30, a click at 1 and a disc at 29 are
        // 28 apart directly but 2 across the wall.
        dx = std::min(dx, boxLength_ - dx);
        dy = std::min(dy, boxLength_ - dy);
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

void LabView::mousePressEvent(QMouseEvent* event) {
    const int index = ParticleAt(event->position());
    // A click on empty space emits nothing, so listeners are not told of it.
    if (index >= 0)
        Q_EMIT ParticleClicked(index);
}

void LabView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QRectF box = BoxRect();
    painter.fillRect(box, Qt::white);
    painter.setPen(QPen(Qt::gray, 1));
    // Drawn half a pixel outside the box and before the clip is set, which would otherwise cut
    // into the line.
    painter.drawRect(box.adjusted(-0.5, -0.5, 0.5, 0.5));
    const double scale = Scale();
    if (scale <= 0 || discs_.empty())
        return;
    // The clip is set before the translation because box is in widget coordinates. From the
    // translation on, positions are pixels from the box's corner, and the clip trims whatever
    // crosses a wall.
    painter.setClipRect(box);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(box.topLeft());
    const double L = boxLength_;

    // The trail, placed so that its end is the particle's wrapped position; each copy shifted
    // by a box length that the line enters is drawn too.
    if (tagged_ >= 0 && trail_.size() >= 2) {
        // With a box length of 30, a trail ending at x = 65 and its particle at 5, the shift is
        // -60, so a trail start at 40 moves to -20, outside the box.
        const QPointF shift = discs_[static_cast<std::size_t>(tagged_)].position - trail_.back();
        QPainterPath path;
        path.moveTo((trail_.front() + shift) * scale);
        double left = 0, right = 0, top = 0, bottom = 0;  // the line's extent, length units
        for (const QPointF& p : trail_) {
            const QPointF q = p + shift;
            path.lineTo(q * scale);
            left = std::min(left, q.x());
            right = std::max(right, q.x());
            top = std::min(top, q.y());
            bottom = std::max(bottom, q.y());
        }
        painter.setPen(QPen(TrailColour, 1.5));
        painter.setBrush(Qt::NoBrush);
        // kx and ky number the box-sized cells the line may pass through; each copy is moved back
        // by that many lengths. For a line from -20 to 5 and L = 30, kx runs from -2 to 1, and kx
        // = -1 shifts by +30, bringing the start to 10. The range is generous, and the test below
        // skips copies that miss the box.
        for (int kx = static_cast<int>(std::floor(left / L)) - 1; kx <= std::ceil(right / L); ++kx)
            for (int ky = static_cast<int>(std::floor(top / L)) - 1; ky <= std::ceil(bottom / L);
                 ++ky) {
                const QPointF offset(-kx * L * scale, -ky * L * scale);
                // Widened by the pen: a straight trail's rectangle has no width.
                if (!path.boundingRect()
                         .adjusted(-2, -2, 2, 2)
                         .translated(offset)
                         .intersects(QRectF(0, 0, box.width(), box.height())))
                    continue;
                painter.drawPath(path.translated(offset));
            }
    }

    // The discs, and their images across the walls they overlap.
    const double radius = std::max(md2d::HardCoreDistance * scale, MinDiscPixels) / 2.0;
    const double side = L * scale;
    painter.setPen(Qt::NoPen);
    // A disc overlapping one wall gets a second copy a side away, and one in a corner gets three
    // more. With a side of 400 and a radius of 10, a centre at (4, 398) is also drawn at (404,
    // 398), (4, -2) and (404, -2).
    const auto draw = [&](QPointF centre) {
        painter.drawEllipse(centre, radius, radius);
        const double dx = centre.x() < radius ? side : centre.x() > side - radius ? -side : 0;
        const double dy = centre.y() < radius ? side : centre.y() > side - radius ? -side : 0;
        if (dx != 0)
            painter.drawEllipse(centre + QPointF(dx, 0), radius, radius);
        if (dy != 0)
            painter.drawEllipse(centre + QPointF(0, dy), radius, radius);
        if (dx != 0 && dy != 0)
            painter.drawEllipse(centre + QPointF(dx, dy), radius, radius);
    };
    for (const Disc& d : discs_) {
        // Speeds above the scale all take the last colour.
        painter.setBrush(SpeedColour(d.speed / speedScale_));
        draw(d.position * scale);
    }
    // Drawn after all the discs so that no neighbour covers it, and 2 pixels wider than the disc
    // so that the speed colour stays visible.
    if (tagged_ >= 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::black, 2));
        const QPointF centre = discs_[static_cast<std::size_t>(tagged_)].position * scale;
        painter.drawEllipse(centre, radius + 2, radius + 2);
    }
}

SpeedLegend::SpeedLegend(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(44);
}

void SpeedLegend::SetScale(double speedScale) {
    // The same fallback as in LabView::SetFrame, so an unusable scale leaves both at 1.
    scale_ = speedScale > 0 && std::isfinite(speedScale) ? speedScale : 1.0;
    update();
}

void SpeedLegend::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFont font = SansSerifFont(10);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    // The title over the bar, the speeds under it.
    const QString title = QStringLiteral("colour: speed |v| (length/time)");
    painter.setPen(QPen(palette().windowText().color(), 1));
    painter.drawText(QPointF(8, metrics.ascent()), title);
    const QRectF bar(8, metrics.height() + 2, width() - 16, 12);
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    // The gradient blends linearly between the same stops at the same fractions as SpeedColour, so
    // a colour on the bar stands for the speed a disc of that colour has.
    for (std::size_t i = 0; i < Stops.size(); ++i)
        gradient.setColorAt(static_cast<double>(i) / (Stops.size() - 1), Stops[i]);
    painter.fillRect(bar, gradient);
    // Ticks at 0, sqrt(T), 2 sqrt(T) and 3 sqrt(T): the scale is 3 sqrt(T).
    const double unit = scale_ / 3.0;
    for (int k = 0; k <= 3; ++k) {
        const double x = bar.left() + bar.width() * k / 3.0;
        painter.drawLine(QPointF(x, bar.bottom()), QPointF(x, bar.bottom() + 4));
        const QString label = QString::number(k * unit, 'g', 3);
        // Each label is centred on its tick, then clamped into the widget: the first tick is at x
        // = 8, so a label 20 pixels wide would start at -2 and is moved to 0.
        const double w = metrics.horizontalAdvance(label);
        painter.drawText(
            QPointF(std::clamp(x - w / 2, 0.0, width() - w), bar.bottom() + 5 + metrics.ascent()),
            label);
    }
}

}  // namespace md2d::ui
