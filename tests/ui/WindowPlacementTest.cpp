// Where the windows open: on the screen, beside the main window, and where the user left them.
#include "WindowBounds.h"
#include "WindowParts.h"
#include "WindowsFixture.h"

#include <QScreen>
#include <QSettings>
#include <QTest>

#include <vector>

namespace md2d::ui::test {
namespace {

// ---- The geometry alone ------------------------------------------------------------------------

struct FitCase {
    const char* name;
    QRect outer, available;
    // True forbids shrinking: a window larger than the screen keeps its size and may stick out.
    // False cuts it down to the available area.
    bool keepSize;
    QRect expected;
};

// Each row gives an outer rectangle and a screen area, and the exact rectangle FitToScreen must
// answer. A window that fits stays put; one past an edge moves just far enough to touch that edge.
TEST(FitToScreen, MovesAWindowOntoTheScreenAndKeepsItsTitleBarOnIt) {
    const QRect designed(0, 0, 1280, 1024);
    const QRect laptop(0, 0, 1366, 768);
    // The usable area starts at y = 32 here, so a window above it must land at 32 and not at 0.
    const QRect panelAtTop(0, 32, 1366, 736);
    // In "past both edges", 1300 + 400 passes 1280 and 900 + 300 passes 1024, so the corner
    // becomes 1280 - 400 = 880 and 1024 - 300 = 724. A window too large to fit is pinned to the
    // top left corner, which leaves its title bar within reach. An empty area means there is no
    // screen to fit, and the rectangle comes back unchanged.
    const FitCase cases[] = {
        {"fits: stays", {553, 204, 403, 326}, designed, true, {553, 204, 403, 326}},
        {"above the top", {277, -5, 361, 729}, laptop, true, {277, 0, 361, 729}},
        {"under a panel", {277, -5, 361, 729}, panelAtTop, true, {277, 32, 361, 729}},
        {"past the right edge", {870, 512, 400, 512}, laptop, true, {870, 256, 400, 512}},
        {"past both edges", {1300, 900, 400, 300}, designed, true, {880, 724, 400, 300}},
        {"larger, kept", {100, 100, 1500, 800}, laptop, true, {0, 0, 1500, 800}},
        {"larger, shrunk", {100, 100, 1500, 800}, laptop, false, {0, 0, 1366, 768}},
        {"second screen", {2000, -50, 400, 300}, {1280, 0, 1920, 1080}, true, {2000, 0, 400, 300}},
        {"left of it", {-500, 50, 400, 300}, {1280, 0, 1920, 1080}, true, {1280, 50, 400, 300}},
        {"no screen", {10, 20, 30, 40}, QRect(), true, {10, 20, 30, 40}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Unlike the BesideWindow cases below, these can't also be checked for lying inside the
        // area: the oversized window that keeps its size and the case without a screen don't.
        EXPECT_EQ(FitToScreen(c.outer, c.available, c.keepSize), c.expected);
    }
}

struct BesideCase {
    const char* name;
    // The wanted outer size, and the least it may be cut to in order to fit beside the anchor.
    QSize size, smallest;
    QRect anchor, available;
    // Further windows to keep clear of, besides the anchor.
    std::vector<QRect> others;
    QRect expected;
};

TEST(BesideWindow, OpensBesideTheAnchorWhereThereIsRoomAndCoversLittleOfItElse) {
    // Its right edge is at 194 + 669 = 863, the x of the cases placed directly to its right.
    const QRect main(194, 118, 669, 613);  // the main window's designed place
    const QRect diagram(553, 204, 403, 326);
    const QSize measurements(400, 512), measurementsSmallest(320, 360);
    const QSize distributions(900, 800), distributionsSmallest(600, 500);
    // "Narrower beside" has 1600 - 863 = 737 pixels on the right, above the least width of 600, so
    // the width is cut to 737; at y = 118 the height of 800 would pass 900, so y becomes 100. On
    // 1280 pixels only 417 remain, too few, and the window goes over the main one in the bottom
    // right corner, at 1280 - 900 = 380 and 1024 - 800 = 224. With 1024 x 768 the top left corner
    // wins because it hides the least: 206 x 394 pixels of the main window.
    const BesideCase cases[] = {
        {"right, lined up",
         measurements,
         measurementsSmallest,
         main,
         {0, 0, 1366, 768},
         {},
         {863, 118, 400, 512}},
        {"right of the diagram",
         measurements,
         measurementsSmallest,
         main,
         {0, 0, 1366, 768},
         {diagram},
         {956, 118, 400, 512}},
        {"below the diagram, a little shorter",
         measurements,
         measurementsSmallest,
         main,
         {0, 0, 1280, 1024},
         {diagram},
         {863, 530, 400, 494}},
        {"left, when the right is full",
         measurements,
         measurementsSmallest,
         {1000, 100, 669, 613},
         {0, 0, 1920, 1080},
         {},
         {600, 100, 400, 512}},
        {"below, when neither side has room",
         {600, 300},
         {400, 200},
         {0, 0, 1280, 600},
         {0, 0, 1280, 1024},
         {},
         {0, 600, 600, 300}},
        {"narrower beside",
         distributions,
         distributionsSmallest,
         main,
         {0, 0, 1600, 900},
         {},
         {863, 100, 737, 800}},
        {"full size beside",
         distributions,
         distributionsSmallest,
         main,
         {0, 0, 1920, 1080},
         {},
         {863, 118, 900, 800}},
        {"no room: over the least",
         distributions,
         distributionsSmallest,
         main,
         {0, 0, 1280, 1024},
         {},
         {380, 224, 900, 800}},
        {"no room, screen too low",
         distributions,
         distributionsSmallest,
         main,
         {0, 0, 1366, 768},
         {},
         {466, 0, 900, 768}},
        {"no room for the smallest",
         measurements,
         measurementsSmallest,
         main,
         {0, 0, 1024, 768},
         {},
         {0, 0, 400, 512}},
        {"screen with an offset",
         measurements,
         measurementsSmallest,
         {1474, 118, 669, 613},
         {1280, 0, 1920, 1080},
         {},
         {2143, 118, 400, 512}},
    };
    for (const BesideCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = BesideWindow(c.size, c.smallest, c.anchor, c.available, c.others);
        EXPECT_EQ(placed, c.expected);
        // Holds even where no room is left beside the anchor: covering the anchor is allowed,
        // leaving the screen is not.
        EXPECT_TRUE(c.available.contains(placed));
    }
}

TEST(BesideWindow, AWindowLargerThanTheScreenIsMadeToFit) {
    const QRect available(0, 0, 800, 600);
    // Both dimensions exceed the screen, so both are cut; a size of 800 x 600 inside that area
    // leaves (0, 0) as the one possible corner.
    const QRect placed = BesideWindow({900, 800}, {}, {100, 100, 200, 200}, available);
    EXPECT_TRUE(available.contains(placed)) << placed.x() << ", " << placed.y();
    EXPECT_EQ(placed.size(), QSize(800, 600));
}

// ---- Remembered places -------------------------------------------------------------------------

// The program's windows, started afresh as a new session of the program would be, with what
// earlier sessions remembered.
class RememberedPlaces : public testing::Test {
protected:
    // Cleared before and after each test, since the settings outlive the fixture and a place left
    // by one test would decide where the next one's windows open.
    RememberedPlaces() { QSettings().remove(QStringLiteral("windows")); }
    ~RememberedPlaces() override { QSettings().remove(QStringLiteral("windows")); }

    void StartProgram() {
        // The old windows go before the state they were built on is replaced. The settings are
        // left alone, which is what makes a second call act as the next session. References got
        // from Window() before this call dangle after it.
        forms.reset();
        state = std::make_unique<md2d::SimulationState>();
        forms = std::make_unique<Forms>(*state);
        forms->Main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&forms->Main));
        QCoreApplication::processEvents();
    }

    // Shows `window` as its command does, and lets it settle where it opened.
    static void Open(QWidget& window) {
        ShowInFront(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }

    QWidget& Window(const char* name) const {
        QWidget* windows[] = {&forms->Main, &forms->Diagram, &forms->ReadMe, &forms->Measurements,
                              &forms->Distributions};
        for (QWidget* window : windows)
            if (window->objectName() == QLatin1String(name))
                return *window;
        ADD_FAILURE() << "no window " << name;
        // The failure is already recorded; this only gives the caller a valid reference to go on
        // with.
        return forms->Main;
    }

    static QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // Declared before the forms so that it is destroyed after them.
    std::unique_ptr<md2d::SimulationState> state;
    std::unique_ptr<Forms> forms;
};

struct MovedCase {
    // The object name, as Window() looks it up.
    const char* window;
    QPoint to;
    QSize resizedTo;  // empty: not resized
    QSize reopensAt;  // the outer size it reopens with
};

TEST_F(RememberedPlaces, AWindowMovedByTheUserReopensThereInTheNextSession) {
    // The cases reach x = 870 + 380 = 1250 and y = 500 + 512 = 1012, so the screen must be at
    // least that large; on a smaller one the window would be brought back onto it and reopen
    // elsewhere.
    const MovedCase cases[] = {
        {"Form1", {20, 30}, {}, {669, 613}},
        {"Form2", {700, 600}, {}, {403, 326}},
        // A designed window keeps its size, even when the user had changed it.
        {"Form3", {10, 40}, {300, 500}, {361, 729}},
        {"MeasurementsWindow", {40, 500}, {}, {400, 512}},
        {"MeasurementsWindow", {870, 100}, {380, 700}, {380, 700}},
        {"DistributionsWindow", {300, 150}, {900, 700}, {900, 700}},
    };
    for (const MovedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window << " to " << c.to.x() << ", " << c.to.y());
        StartProgram();
        QWidget& moved = Window(c.window);
        Open(moved);
        // What the frame adds to the client area. The sizes in the cases are outer ones while
        // resize() takes the client size, so this is subtracted below.
        const QSize frame = moved.frameGeometry().size() - moved.size();
        moved.move(c.to);  // the frame's corner, as a user drags it
        if (!c.resizedTo.isEmpty())
            moved.resize(c.resizedTo - frame);
        ASSERT_TRUE(QTest::qWaitFor([&] { return moved.frameGeometry().topLeft() == c.to; }));
        moved.hide();
        moved.show();  // shown again in the same session: where it was left
        QCoreApplication::processEvents();
        EXPECT_EQ(moved.frameGeometry().topLeft(), c.to);

        StartProgram();
        // Looked up anew, because the restart destroyed the window that `moved` refers to.
        QWidget& reopened = Window(c.window);
        Open(reopened);
        EXPECT_EQ(reopened.frameGeometry(), QRect(c.to, c.reopensAt));
    }
}

TEST_F(RememberedPlaces, APlaceOffTheScreenOfTodayIsBroughtOntoIt) {
    // Left on a larger or second screen that is no longer there.
    const QRect available = Available();
    // Written straight into the settings, as an outer rectangle under the window's object name, to
    // stand for an earlier session.
    QSettings().setValue(QStringLiteral("windows/MeasurementsWindow"),
                         QRect(available.right() + 500, available.bottom() - 100, 400, 512));
    QSettings().setValue(QStringLiteral("windows/Form3"), QRect(-800, -40, 361, 729));
    QSettings().setValue(QStringLiteral("windows/DistributionsWindow"),
                         QRect(100, 100, available.width() + 300, available.height() + 200));
    StartProgram();
    for (const char* name : {"MeasurementsWindow", "Form3", "DistributionsWindow"}) {
        SCOPED_TRACE(name);
        QWidget& window = Window(name);
        Open(window);
        EXPECT_TRUE(available.contains(window.frameGeometry()));
    }
    // QRect::right() is left + width - 1, so a window 400 wide that touches the right edge starts
    // at right - 399: on a 1280 wide screen, 1279 - 399 = 880. The height works the same way with
    // 511.
    EXPECT_EQ(Window("MeasurementsWindow").frameGeometry(),
              QRect(available.right() - 399, available.bottom() - 511, 400, 512));
    EXPECT_EQ(Window("Form3").frameGeometry(), QRect(available.left(), available.top(), 361, 729));
    // Larger than the screen both ways and free to shrink, it fills the available area exactly.
    EXPECT_EQ(Window("DistributionsWindow").frameGeometry(), available);
}

TEST_F(RememberedPlaces, WhatTheProgramMovesIsNotRememberedAndOursFollowTheMainWindow) {
    StartProgram();
    QWidget& measurements = Window("MeasurementsWindow");
    Open(measurements);
    measurements.hide();
    // Opening and hiding alone must store nothing; a stored place would win over the one beside
    // the main window when it opens again below.
    EXPECT_FALSE(QSettings().contains(QStringLiteral("windows/MeasurementsWindow")));

    // The user moves the main window; the measurements window opens beside it there.
    forms->Main.move(QPoint(0, 0));
    // isNull() on a QPoint is true at exactly (0, 0), the target of the move.
    ASSERT_TRUE(QTest::qWaitFor([&] { return forms->Main.frameGeometry().topLeft().isNull(); }));
    Open(measurements);
    // The main window is 669 wide and now starts at 0, so the place to its right, lined up with
    // its top, is (669, 0).
    EXPECT_EQ(measurements.frameGeometry().topLeft(), QPoint(669, 0));
    EXPECT_FALSE(measurements.frameGeometry().intersects(forms->Main.frameGeometry()));
}

}  // namespace
}  // namespace md2d::ui::test
