// Every window of every menu opens on the screen, whatever its size, and the measurements and
// distributions windows open beside the main window, not over it, where the screen has room.
// This file is built once for each screen size (MD2D_TEST_SCREEN_WIDTH x _HEIGHT).
#include "WindowsFixture.h"

#include <QScreen>
#include <QSettings>
#include <QTest>

namespace md2d::ui::test {
namespace {

// What each screen has room for beside the main window at its designed place, (194, 118) to
// (862, 730): the measurements window (400 x 512, down to 320 x 360) fits beside it on all of
// them; the distributions window (900 x 800, down to 600 x 500) only on a wide screen.
struct ScreenCase {
    QSize screen;
    bool measurementsBeside;
    bool distributionsBeside;
};

constexpr ScreenCase Screens[] = {
    {{1366, 768}, true, true},
    {{1280, 1024}, true, true},
    {{1400, 1000}, true, true},
    {{1920, 1080}, true, true},
};

class ScreenSize : public WindowsTest {
protected:
    ScreenSize() { QSettings().remove(QStringLiteral("windows")); }

    static QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    const ScreenCase& Case() const {
        for (const ScreenCase& c : Screens)
            if (c.screen == Available().size())
                return c;
        ADD_FAILURE() << "no case for a screen of " << Available().width() << " x "
                      << Available().height();
        return Screens[0];
    }

    // Opens every window as the menus and buttons do: READ ME > INTRODUCTION, P-V DIAGRAM,
    // DATA > MEASUREMENTS, DATA > DISTRIBUTIONS, DATA > SWEPT RUNS and DATA > LAB, and waits
    // until each is shown.
    void OpenEveryWindow() {
        ui1.INTRODUCTION1->trigger();
        ui1.Button6->click();
        Find<QAction>(form1, "MEASUREMENTS1")->trigger();
        Find<QAction>(form1, "DISTRIBUTIONS1")->trigger();
        Find<QAction>(form1, "SWEPTRUNS1")->trigger();
        Find<QAction>(form1, "LAB1")->trigger();
        for (QWidget* window : Windows())
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << Name(*window);
        QCoreApplication::processEvents();
    }

    std::vector<QWidget*> Windows() const {
        return {&form1,
                &form2,
                &form3,
                &forms->Measurements,
                &forms->Distributions,
                &forms->SweptRuns,
                &forms->Lab};
    }
    static std::string Name(const QWidget& window) { return window.objectName().toStdString(); }
};

TEST_F(ScreenSize, EveryWindowOfEveryMenuOpensWhollyOnTheScreen) {
    const ScreenCase& screen = Case();
    ASSERT_EQ(Available(), QRect(QPoint(0, 0), screen.screen));
    OpenEveryWindow();
    for (const QWidget* window : Windows()) {
        SCOPED_TRACE(Name(*window));
        EXPECT_TRUE(Available().contains(window->frameGeometry()));
    }
    // The designed windows keep their size, and their place where it lies on the screen; the
    // read-me, designed five pixels above the screen's top, opens at the top.
    EXPECT_EQ(form1.frameGeometry(), QRect(194, 118, 669, 613));
    EXPECT_EQ(form2.frameGeometry(), QRect(553, 204, 403, 326));
    EXPECT_EQ(form3.frameGeometry(), QRect(277, 0, 361, 729));
    // The measurements window's button, at the bottom of its table and notes, can be reached.
    const auto* copy = Find<QPushButton>(forms->Measurements, "CopyButton");
    EXPECT_TRUE(Available().contains(QRect(copy->mapToGlobal(QPoint(0, 0)), copy->size())));
}

TEST_F(ScreenSize, OursOpenBesideTheMainWindowWhereThereIsRoom) {
    const ScreenCase& screen = Case();
    OpenEveryWindow();
    const QRect main = form1.frameGeometry();
    const QRect measurements = forms->Measurements.frameGeometry();
    const QRect distributions = forms->Distributions.frameGeometry();
    EXPECT_EQ(!measurements.intersects(main), screen.measurementsBeside);
    EXPECT_EQ(!distributions.intersects(main), screen.distributionsBeside);
    // The swept runs' and the LAB windows, narrower where they must be, beside it on every
    // screen tried.
    EXPECT_FALSE(forms->SweptRuns.frameGeometry().intersects(main));
    EXPECT_FALSE(forms->Lab.frameGeometry().intersects(main));
    // Opened before it, the measurements window keeps clear of the P-T diagram too.
    EXPECT_FALSE(measurements.intersects(form2.frameGeometry()));
}

}  // namespace
}  // namespace md2d::ui::test
