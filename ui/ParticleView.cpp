#include "ParticleView.h"

#include "Fonts.h"
#include "Simulation.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace md2d::ui {

namespace {

// Which pixels of its 15 x 15 bounding square a disc covers: on each row the columns
// First..Last (First > Last: none). Taken once from the painter itself: with antialiasing off,
// a 1 px pen of the disc's colour and the same brush, drawEllipse(QRect(0, 0, 14, 14)) fills
// exactly the columns and rows 0..14 (a 15 x 15 rectangle would cover 16 x 16). A disc is
// convex, so what it covers of a row is one run of columns.
struct DiscRow {
    int First = DiscSize;
    int Last = -1;
};
using DiscRows = std::array<DiscRow, DiscSize>;

DiscRows RenderDiscRows() {
    QImage stamp(DiscSize, DiscSize, QImage::Format_ARGB32);
    stamp.fill(Qt::transparent);
    {
        QPainter painter(&stamp);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::black);
        painter.drawEllipse(QRect(0, 0, DiscSize - 1, DiscSize - 1));
    }
    DiscRows rows{};
    for (int row = 0; row < DiscSize; ++row)
        for (int column = 0; column < DiscSize; ++column)
            if (qAlpha(stamp.pixel(column, row)) != 0) {
                rows[row].First = std::min(rows[row].First, column);
                rows[row].Last = column;
            }
    return rows;
}

const DiscRows& Disc() {
    static const DiscRows rows = RenderDiscRows();
    return rows;
}

}  // namespace

ParticleView::ParticleView(QWidget* parent) : QWidget(parent) {
    resize(ParticleViewSize, ParticleViewSize);
}

void ParticleView::Blank() {
    if (picture_.isNull()) {
        picture_ = QImage(ParticleViewSize, ParticleViewSize, QImage::Format_RGB32);
        CoverIfPictured();
    }
    picture_.fill(Qt::white);
    discs_.clear();
    update();  // reaches the screen once the running handler has returned
}

void ParticleView::DrawDisc(std::int64_t px, std::int64_t py) {
    if (picture_.isNull())
        Blank();
    // One a particle (ParticleCapacity a drawing); a caller that draws without ever blanking
    // keeps no more than the latest ones.
    if (discs_.size() >= 4 * static_cast<std::size_t>(ParticleCapacity))
        discs_.erase(discs_.begin(), discs_.begin() + ParticleCapacity);
    discs_.emplace_back(px, py);
    if (toScale_)
        DrawDiscToScale(px, py);
    else
        DrawFixedDisc(px, py);
}

void ParticleView::SetDiscsToScale(bool toScale) {
    if (toScale == toScale_)
        return;
    toScale_ = toScale;
    if (picture_.isNull())
        return;
    const auto discs = std::move(discs_);
    Blank();
    for (const auto& [px, py] : discs)
        DrawDisc(px, py);
}

double ParticleView::DiscDiameter() const {
    if (!toScale_)
        return DiscSize;
    constexpr double smallest = 1.8;  // pixels
    const double diameter = HardCoreDistance * ParticleViewSize / boxLength_;
    return std::isfinite(diameter) && diameter > smallest ? diameter : smallest;
}

void ParticleView::DrawDiscToScale(std::int64_t px, std::int64_t py) {
    const double width = picture_.width();
    const double height = picture_.height();
    const double radius = DiscDiameter() / 2.0;
    // The particle lies somewhere in its pixel: the disc is centred on the pixel's centre.
    // Positions far outside the picture (or beyond int) leave no mark.
    if (px < -radius - 1 || py < -radius - 1 || px > width + radius || py > height + radius)
        return;
    const double x = static_cast<double>(px) + 0.5;
    const double y = static_cast<double>(py) + 0.5;
    // A disc inside the box that crosses a wall shows on the opposite side too.
    const bool inside = x >= 0 && x < width && y >= 0 && y < height;
    const double dx = !inside ? 0 : x < radius ? width : x > width - radius ? -width : 0;
    const double dy = !inside ? 0 : y < radius ? height : y > height - radius ? -height : 0;
    QPainter painter(&picture_);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Red);
    painter.drawEllipse(QPointF(x, y), radius, radius);
    if (dx != 0)
        painter.drawEllipse(QPointF(x + dx, y), radius, radius);
    if (dy != 0)
        painter.drawEllipse(QPointF(x, y + dy), radius, radius);
    if (dx != 0 && dy != 0)
        painter.drawEllipse(QPointF(x + dx, y + dy), radius, radius);
}

void ParticleView::DrawFixedDisc(std::int64_t px, std::int64_t py) {
    const int width = picture_.width();
    const int height = picture_.height();
    // Positions can be far outside the picture (or beyond int): drop those before narrowing.
    if (px <= -DiscSize || py <= -DiscSize || px >= width || py >= height)
        return;
    const int left = static_cast<int>(px);
    const int top = static_cast<int>(py);
    const QRgb red = Red.rgb();
    const DiscRows& disc = Disc();
    // One look-up of the pixels (which detaches a shared picture once), then row by row.
    uchar* const pixels = picture_.bits();
    const qsizetype stride = picture_.bytesPerLine();
    for (int row = std::max(0, -top); row < DiscSize && top + row < height; ++row) {
        const int first = std::max(left + disc[row].First, 0);
        const int last = std::min(left + disc[row].Last, width - 1);
        if (first > last)
            continue;
        auto* line = reinterpret_cast<QRgb*>(pixels + (top + row) * stride);
        std::fill(line + first, line + last + 1, red);
    }
}

void ParticleView::CoverIfPictured() {
    // A picture that covers the whole view hides what lies behind it: Qt then paints nothing
    // of the panel there before the picture, which saves a repaint of the panel's caption and
    // bevel on every drawing.
    const bool covers =
        !picture_.isNull() && picture_.width() >= width() && picture_.height() >= height();
    setAttribute(Qt::WA_OpaquePaintEvent, covers);
}

void ParticleView::resizeEvent(QResizeEvent*) { CoverIfPictured(); }

void ParticleView::paintEvent(QPaintEvent*) {
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

}  // namespace md2d::ui
