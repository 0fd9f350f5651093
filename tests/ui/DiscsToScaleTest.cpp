// Discs to scale: each particle drawn as its hard core, 3 length units across on the view's scale
// of the box; off at start, when the view keeps its 15 px discs; remembered between sessions.
#include "ParticleView.h"
#include "WindowsFixture.h"

#include <QSettings>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace md2d::ui::test {
namespace {

constexpr QRgb White = 0xffffffff;

bool IsWhite(const QImage& picture, int x, int y) { return picture.pixel(x, y) == White; }
bool IsRed(const QImage& picture, int x, int y) { return picture.pixel(x, y) == qRgb(255, 0, 0); }

struct ScaleCase {
    const char* name;
    double boxLength;
    double diameter;  // pixels
};

TEST(DiscsToScale, TheDiscIsTheHardCoreOnTheViewsScaleOfTheBox) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const ScaleCase cases[] = {
        {"L 100: 3 px a length unit", 100, 9},
        {"L 200, the start texts", 200, 4.5},
        {"L 30", 30, 30},
        {"L 1000, 500 particles at density 0.5: never under 1.8 px", 1000, 1.8},
        {"no box", 0, 1.8},
        {"negative", -5, 1.8},
        {"infinite", infinity, 1.8},
        {"not a number", nan, 1.8},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleView view(nullptr);
        view.SetDiscsToScale(true);
        view.SetBoxLength(c.boxLength);
        EXPECT_DOUBLE_EQ(view.DiscDiameter(), c.diameter);
        view.Blank();
        view.DrawDisc(150, 100);
        // Centred on the particle's pixel (150.5, 100.5): red well inside, white well outside.
        const QImage& picture = view.Picture();
        const double radius = c.diameter / 2;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x) {
                const double distance = std::hypot(x + 0.5 - 150.5, y + 0.5 - 100.5);
                if (distance < radius - 1) {
                    ASSERT_TRUE(IsRed(picture, x, y)) << x << ", " << y;
                }
                if (distance > radius + 1) {
                    ASSERT_TRUE(IsWhite(picture, x, y)) << x << ", " << y;
                }
            }
        EXPECT_FALSE(IsWhite(picture, 150, 100)) << "the smallest disc still shows";
    }
}

TEST(DiscsToScale, ADiscAcrossAWallShowsOnTheOppositeSideToo) {
    ParticleView view(nullptr);
    view.SetDiscsToScale(true);
    view.SetBoxLength(30);  // discs of 30 px
    view.Blank();
    view.DrawDisc(0, 150);  // across the left wall
    view.DrawDisc(298, 0);  // across the right wall and the top
    const QImage& picture = view.Picture();
    EXPECT_TRUE(IsRed(picture, 292, 150));
    EXPECT_TRUE(IsRed(picture, 5, 5));      // the corner's image at the top left
    EXPECT_TRUE(IsRed(picture, 294, 294));  // and at the bottom right
    EXPECT_TRUE(IsRed(picture, 5, 294));    // and at the bottom left
    EXPECT_TRUE(IsWhite(picture, 150, 150));
    // Far outside the picture, no mark and no image.
    ParticleView far(nullptr);
    far.SetDiscsToScale(true);
    far.SetBoxLength(30);
    far.Blank();
    far.DrawDisc(std::numeric_limits<std::int64_t>::min(), 1'000'000'000'000);
    far.DrawDisc(-40, 150);
    QImage white(300, 300, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(far.Picture(), white);
}

TEST(DiscsToScale, SwitchingRedrawsTheDiscsDrawnInTheOtherLook) {
    const std::pair<std::int64_t, std::int64_t> discs[] = {{10, 20}, {150, 75}, {290, 290}};
    const auto drawn = [&](bool toScale) {
        ParticleView view(nullptr);
        view.SetDiscsToScale(toScale);
        view.SetBoxLength(100);
        view.Blank();
        for (const auto& [px, py] : discs)
            view.DrawDisc(px, py);
        return view.Picture();
    };
    ParticleView view(nullptr);
    EXPECT_FALSE(view.DiscsToScale()) << "the 15 px discs at first";
    EXPECT_EQ(view.DiscDiameter(), 15.0);
    view.SetDiscsToScale(true);  // before any picture: nothing to draw
    EXPECT_TRUE(view.Picture().isNull());
    view.SetDiscsToScale(false);
    view.SetBoxLength(100);
    view.Blank();
    for (const auto& [px, py] : discs)
        view.DrawDisc(px, py);
    ASSERT_NE(drawn(true), drawn(false));
    EXPECT_EQ(view.Picture(), drawn(false));
    view.SetDiscsToScale(true);
    EXPECT_EQ(view.Picture(), drawn(true));
    view.SetDiscsToScale(false);
    EXPECT_EQ(view.Picture(), drawn(false));
}

// ---- The menu item ----------------------------------------------------------------------------

class DiscsToScaleItem : public WindowsTest {
protected:
    DiscsToScaleItem() { QSettings().remove(Key); }
    ~DiscsToScaleItem() override { QSettings().remove(Key); }

    QAction* Item() const { return Find<QAction>(form1, "DISCSTOSCALE1"); }

    static inline const QString Key = QStringLiteral("view/discsToScale");
};

TEST_F(DiscsToScaleItem, OffAtFirstOnItDrawsTheRunToScaleAndIsRememberedForTheNextSession) {
    ASSERT_NE(Item(), nullptr);
    EXPECT_TRUE(Item()->isCheckable());
    EXPECT_FALSE(Item()->isChecked());
    EXPECT_TRUE(Find<QMenu>(form1, "DATA1")->actions().contains(Item()));
    ui1.INTRODUCTION1->trigger();
    Initialize("500", "0.5");  // a box of side 1000: packing fraction 0.0035
    ASSERT_EQ(state->BoxLength, 1000.0);
    EXPECT_EQ(ui1.Image1->DiscDiameter(), 15.0);
    const QImage fixed = Picture();

    Item()->trigger();
    EXPECT_TRUE(ui1.Image1->DiscsToScale());
    EXPECT_DOUBLE_EQ(ui1.Image1->DiscDiameter(), 1.8);
    EXPECT_NE(Picture(), fixed) << "the drawn run is drawn again";
    // Far fewer red pixels than 500 discs of 15 px would make.
    int red = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            red += !IsWhite(Picture(), x, y);
    EXPECT_LT(red, 500 * 16);
    EXPECT_GT(red, 400);
    EXPECT_TRUE(QSettings().value(Key).toBool());

    // The next session starts with the item on.
    forms.reset();
    state = std::make_unique<md2d::SimulationState>();
    const Forms next(*state);
    auto* item = Find<QAction>(next.Main, "DISCSTOSCALE1");
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(Find<ParticleView>(next.Main, "Image1")->DiscsToScale());
}

}  // namespace
}  // namespace md2d::ui::test
