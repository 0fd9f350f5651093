// The particle view's discs are exactly what a plain painter draws, clipped at the edges,
// wherever the particle's pixel lies.
#include "ParticleView.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace md2d::ui::test {
namespace {

// The reference: a white 300 x 300 picture with QPainter's disc, 1 px pen and brush in red, no
// antialiasing, bounding square 15 x 15 from (px, py). Off-range positions leave it white.
QImage PaintedDisc(std::int64_t px, std::int64_t py) {
    QImage picture(300, 300, QImage::Format_RGB32);
    picture.fill(Qt::white);
    if (px > -1000 && px < 1000 && py > -1000 && py < 1000) {
        QPainter painter(&picture);
        painter.setPen(QPen(QColor(255, 0, 0), 1));
        painter.setBrush(QColor(255, 0, 0));
        painter.drawEllipse(QRect(static_cast<int>(px), static_cast<int>(py), 14, 14));
    }
    return picture;
}

struct DiscCase {
    const char* name;
    std::int64_t px, py;
};

class DiscAt : public testing::TestWithParam<DiscCase> {};

TEST_P(DiscAt, MatchesThePaintersDisc) {
    const auto [name, px, py] = GetParam();
    ParticleView view(nullptr);
    view.Blank();
    view.DrawDisc(px, py);
    EXPECT_EQ(view.Picture(), PaintedDisc(px, py));
}

constexpr std::int64_t Min64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t Max64 = std::numeric_limits<std::int64_t>::max();

INSTANTIATE_TEST_SUITE_P(
    InsideAtTheEdgesAndFarOutside, DiscAt,
    testing::Values(DiscCase{"Inside", 150, 75}, DiscCase{"TopLeftCorner", 0, 0},
                    DiscCase{"BottomRightCorner", 285, 285}, DiscCase{"ClippedTopLeft", -7, -7},
                    DiscCase{"ClippedRight", 293, 150}, DiscCase{"ClippedBottom", 150, 299},
                    DiscCase{"LastPixelTopLeft", -14, -14},
                    DiscCase{"FirstPixelBottomRight", 299, 299}, DiscCase{"JustLeft", -15, 0},
                    DiscCase{"JustRight", 300, 0}, DiscCase{"JustBelow", 0, 300},
                    DiscCase{"FarRight", 1'000'000'000'000, 5},
                    DiscCase{"FarAbove", 5, -1'000'000'000'000}, DiscCase{"Int64Min", Min64, Min64},
                    DiscCase{"Int64Max", Max64, 0}),
    [](const testing::TestParamInfo<DiscCase>& info) { return std::string(info.param.name); });

TEST(ParticleView, LaterDiscsGoOverEarlierOnesAndBlankingStartsAfresh) {
    ParticleView view(nullptr);
    EXPECT_TRUE(view.Picture().isNull());
    view.Blank();
    view.DrawDisc(10, 10);
    view.DrawDisc(15, 12);  // overlapping: all red either way
    EXPECT_EQ(view.Picture().pixel(12, 12), qRgb(255, 0, 0));
    EXPECT_EQ(view.Picture().pixel(22, 19), qRgb(255, 0, 0));
    view.Blank();
    EXPECT_EQ(view.Picture(), PaintedDisc(Max64, Max64));
}

}  // namespace
}  // namespace md2d::ui::test
