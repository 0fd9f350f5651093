// The main window's commands, driven through its real widgets.
#include "BevelPanel.h"
#include "Simulation.h"
#include "WindowsFixture.h"

#include <QAction>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>

#include <cmath>

namespace md2d::ui::test {
namespace {

using MainWindow = WindowsTest;

// The particle view as drawn by a plain painter: white, then each particle's disc with the
// bounding square's corner at (trunc(300 x / L), trunc(300 y / L)).
QImage ExpectedView(const md2d::SimulationState& s) {
    // The tests compare whole images for equality, so size, white ground and every disc pixel have
    // to match; with no particles the view stays plain white.
    QImage view(300, 300, QImage::Format_RGB32);
    view.fill(Qt::white);
    QPainter painter(&view);
    painter.setPen(QPen(QColor(255, 0, 0), 1));
    painter.setBrush(QColor(255, 0, 0));
    // Particles occupy slots 1 to ParticleCount, so slot 0 is not drawn.
    for (int i = 1; i <= s.ParticleCount; ++i) {
        // The product and quotient are formed in long double before the cast drops the fraction,
        // because a rounding across a whole number would move the disc by a pixel. For example x =
        // 0.999 in L = 200 gives 1.4985, so pixel 1.
        const auto px = static_cast<int>(300.0L * s.PosX[i] / s.BoxLength);
        const auto py = static_cast<int>(300.0L * s.PosY[i] / s.BoxLength);
        // A 14 by 14 rectangle outlined with a 1 pixel pen covers 15 by 15 pixels, because the
        // outline adds one on the right and one at the bottom.
        painter.drawEllipse(QRect(px, py, 14, 14));
    }
    return view;
}

// The match is exact, so a pixel blended with the background does not count as red.
bool IsRed(const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(255, 0, 0); }

TEST_F(MainWindow, IntroductionShowsTheReadMeAndMakesInitializeAvailableForGood) {
    EXPECT_FALSE(ui1.Button1->isEnabled());
    // A real click is needed here: calling the handler directly would bypass the button's disabled
    // state.
    QTest::mouseClick(ui1.Button1, Qt::LeftButton);
    EXPECT_EQ(state->ParticleCount, 0) << "a disabled INITIALIZE cannot be pressed";

    ui1.INTRODUCTION1->trigger();
    EXPECT_TRUE(form3.isVisible());
    EXPECT_TRUE(ui1.Button1->isEnabled());

    form3.Button1Click();  // OK
    EXPECT_FALSE(form3.isVisible());
    EXPECT_TRUE(ui1.Button1->isEnabled());
    ui1.INTRODUCTION1->trigger();
    EXPECT_TRUE(form3.isVisible());
    EXPECT_TRUE(ui1.Button1->isEnabled());
}

TEST_F(MainWindow, InitializeDrawsEveryDiscAtItsMappedPixel) {
    ui1.INTRODUCTION1->trigger();
    QTest::mouseClick(ui1.Button1, Qt::LeftButton);

    ASSERT_EQ(state->ParticleCount, 100);
    // With 300 pixels across L = 200, one length unit is 1.5 pixels.
    ASSERT_EQ(state->BoxLength, 200.0);
    EXPECT_TRUE(ui1.Button7->isEnabled()) << "the set-up makes RUN available";
    ASSERT_FALSE(Picture().isNull());
    EXPECT_EQ(Picture(), ExpectedView(*state));
    // Particle 1 of the first set-up lies near (0, 6.28): pixel (0, 9), its disc's centre at
    // (7, 16).
    EXPECT_TRUE(IsRed(Picture(), 7, 16));
}

TEST_F(MainWindow, DiscOfAParticleFillsTheFifteenPixelSquareFromItsCorner) {
    // L = 200: (100, 50) maps to (150, 75); (0.999, 0) maps to (1, 0).
    state->ParticleCount = 1;
    // The state is filled by hand, without a set-up: the count, the box length and the position in
    // slot 1 are what this drawing depends on.
    state->BoxLength = 200.0;
    state->PosX[1] = 100.0;
    state->PosY[1] = 50.0;
    md2d::DrawParticles(*state, form1);

    // The rectangle starts null, and uniting it with each red pixel grows it to the bounding box
    // of everything red, so a stray red pixel elsewhere would also fail the comparison.
    QRect red;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            if (IsRed(Picture(), x, y))
                red |= QRect(x, y, 1, 1);
    EXPECT_EQ(red, QRect(150, 75, 15, 15));

    state->PosX[1] = 0.999;
    state->PosY[1] = 0.0;
    md2d::DrawParticles(*state, form1);
    EXPECT_TRUE(IsRed(Picture(), 1 + 7, 0));
    // This pixel is the centre of the first drawing's disc, which would still be red if the second
    // were painted over it.
    EXPECT_FALSE(IsRed(Picture(), 150 + 7, 75 + 7)) << "each drawing starts from white";
}

TEST_F(MainWindow, RunAndStopToggleOnTheTimerAndEndTheSweep) {
    ui1.INTRODUCTION1->trigger();
    QTest::mouseClick(ui1.Button7, Qt::LeftButton);
    EXPECT_FALSE(ui1.Timer1->isActive()) << "RUN is unavailable before the first set-up";

    Initialize("10");
    // The flag is set directly, so that its clearing can be put down to the RUN click; it is set
    // again before STOP to check that click separately.
    state->SweepActive = true;
    QTest::mouseClick(ui1.Button7, Qt::LeftButton);
    EXPECT_TRUE(ui1.Timer1->isActive());
    EXPECT_EQ(ui1.Button7->text(), QStringLiteral("STOP"));
    EXPECT_FALSE(state->SweepActive);

    // The timer steps the run: each tick is one cycle of 20 steps.
    EXPECT_TRUE(QTest::qWaitFor([&] { return state->StepCount >= 40; }, 2000));
    // The wait looks at the state between timer events, when a tick has finished its whole cycle,
    // so the count is a multiple of 20 however many ticks have passed.
    EXPECT_EQ(state->StepCount % 20, 0);
    EXPECT_NE(ui1.Edit8->text(), QStringLiteral("Edit8"));

    // INITIALIZE while running: the run goes on with the new set-up.
    form1.Button1Click();
    EXPECT_TRUE(ui1.Timer1->isActive());
    EXPECT_EQ(ui1.Button7->text(), QStringLiteral("STOP"));

    state->SweepActive = true;
    QTest::mouseClick(ui1.Button7, Qt::LeftButton);
    EXPECT_FALSE(ui1.Timer1->isActive());
    EXPECT_EQ(ui1.Button7->text(), QStringLiteral("RUN"));
    EXPECT_FALSE(state->SweepActive);
}

TEST_F(MainWindow, ClearWhitensTheViewAndHidesThePanelCaptionForGood) {
    // Each call renders the panel afresh. The thresholds accept reddish pixels rather than pure
    // red, since the edges of drawn text may be blended.
    const auto captionRedPixels = [&] {
        const QImage panel = ui1.Panel1->grab().toImage();
        int red = 0;
        for (int y = 0; y < panel.height(); ++y)
            for (int x = 0; x < panel.width(); ++x)
                red += qRed(panel.pixel(x, y)) > 200 && qGreen(panel.pixel(x, y)) < 80;
        return red;
    };
    EXPECT_GT(captionRedPixels(), 100) << "MOLECULAR DYNAMICS shows before any blanking";

    QTest::mouseClick(ui1.Button2, Qt::LeftButton);
    ASSERT_FALSE(Picture().isNull());
    QImage white(300, 300, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(Picture(), white);
    EXPECT_EQ(captionRedPixels(), 0);
    EXPECT_EQ(state->StepCount, 0);
    EXPECT_EQ(state->ParticleCount, 0);

    // After a set-up, CLEAR removes the discs and nothing else.
    ui1.INTRODUCTION1->trigger();
    Initialize("10");
    const md2d::ParticleArray positions = state->PosX;
    form1.Button2Click();
    EXPECT_EQ(Picture(), white);
    EXPECT_EQ(state->PosX, positions);
}

TEST_F(MainWindow, PvDiagramShowsThePtWindowAndStartsTheSweep) {
    form1.Button6Click();
    EXPECT_TRUE(form2.isVisible());
    EXPECT_TRUE(state->SweepActive);

    form2.Button1Click();  // EXIT only hides it
    EXPECT_FALSE(form2.isVisible());
    QTest::mouseClick(ui1.Button6, Qt::LeftButton);
    EXPECT_TRUE(form2.isVisible());
}

TEST_F(MainWindow, SweepSetsUpTheNextRunFromInsideAMeasurement) {
    ui1.INTRODUCTION1->trigger();
    Initialize("10");
    form1.Button6Click();
    // Setting the counter spares the test 200 cycles: the single tick below makes measurement 201,
    // which stores point 1, raises V-MAX and runs INITIALIZE, which resets the counter.
    state->MeasureCount = 200;  // the next measurement is the run's 201st

    form1.Timer1Timer();

    EXPECT_EQ(state->PTIndex, 2);
    EXPECT_NE(state->PTTemperature[1], 0.0);
    EXPECT_EQ(ui1.Edit4->text(), QStringLiteral("1.02"));
    EXPECT_EQ(state->VMax, 1.02) << "INITIALIZE ran with the raised V-MAX";
    EXPECT_EQ(state->MeasureCount, 0);
    EXPECT_EQ(Picture(), ExpectedView(*state)) << "the new run is drawn";
    EXPECT_TRUE(state->SweepActive);
}

TEST_F(MainWindow, SweepWhoseInitializeFailsEndsTheCycleAndRetriesUnreported) {
    ui1.INTRODUCTION1->trigger();
    Initialize("10");
    form1.Button6Click();
    // The text is spoiled only after the first set-up has succeeded, so the failure comes from the
    // INITIALIZE that the sweep runs itself.
    ui1.Edit3->setText(QStringLiteral("x"));  // TIME INTERVAL: the sweep's INITIALIZE fails
    state->MeasureCount = 200;
    ErrorBoxWatcher watcher;

    form1.Timer1Timer();
    EXPECT_EQ(watcher.Texts(),
              QStringList{QStringLiteral("'x' is not a valid floating point value.")});
    // V-MAX is raised before INITIALIZE fails, so its text keeps the new value, while the slot
    // index does not advance and the measurement counter is not reset.
    EXPECT_EQ(ui1.Edit4->text(), QStringLiteral("1.02"));
    EXPECT_EQ(state->PTIndex, 1);
    EXPECT_EQ(state->MeasureCount, 201);

    // The next measurement writes the same slot, raises V-MAX again and fails again, unreported.
    form1.Timer1Timer();
    // The watcher still holds the one box from the first failure, so the count shows that the
    // second added none.
    EXPECT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(ui1.Edit4->text(), QStringLiteral("1.04"));
    EXPECT_EQ(state->PTIndex, 1);
}

TEST_F(MainWindow, StepCycleWritesTheFourOutputs) {
    ui1.INTRODUCTION1->trigger();
    Initialize(nullptr);  // the start texts: 100 particles, density 0.5
    form1.Timer1Timer();
    EXPECT_EQ(state->StepCount, 20);
    // VOLUME is L squared: 200 x 200 = 40000, written as 4E4.
    EXPECT_EQ(ui1.Edit6->text(), QStringLiteral("4E4"));  // L = 200
    for (QLineEdit* output : {ui1.Edit5, ui1.Edit7, ui1.Edit8}) {
        bool number = false;
        output->text().toDouble(&number);
        EXPECT_TRUE(number) << output->objectName().toStdString() << " reads "
                            << output->text().toStdString();
    }
    EXPECT_EQ(Picture(), ExpectedView(*state));
}

// VOLUME stays the same from cycle to cycle: the text is left as it is, so what the user
// selected in it (to copy it while the run goes on) stays selected; a text that changes is
// written.
TEST_F(MainWindow, AnOutputThatStaysTheSameKeepsTheUsersSelection) {
    ui1.INTRODUCTION1->trigger();
    Initialize(nullptr);
    form1.Timer1Timer();
    ui1.Edit6->selectAll();
    ui1.Edit5->selectAll();
    const QString energy = ui1.Edit5->text();
    // The limit of 20 x 50 steps is 50 cycles of 20, so the loop ends even if the energy text
    // never changes.
    const std::int64_t steps = state->StepCount;
    while (ui1.Edit5->text() == energy && state->StepCount < steps + 20 * 50)
        form1.Timer1Timer();
    ASSERT_NE(ui1.Edit5->text(), energy) << "the energy changes within 50 cycles";
    EXPECT_FALSE(ui1.Edit5->hasSelectedText()) << "a new text replaces the selected one";
    EXPECT_EQ(ui1.Edit6->text(), QStringLiteral("4E4"));
    // QLineEdit drops its selection when setText is called, even with the same text, so a
    // surviving selection shows that VOLUME was not rewritten.
    EXPECT_EQ(ui1.Edit6->selectedText(), QStringLiteral("4E4"));
}

TEST(ProgramEnd, ClosingTheMainWindowEndsTheProgramWhileTheOthersAreOpen) {
    // The state is declared before the forms that refer to it, so it is destroyed after them.
    auto state = std::make_unique<md2d::SimulationState>();
    Forms forms(*state);
    forms.Main.show();
    forms.Main.Button6Click();
    forms.Main.INTRODUCTION1Click();
    ASSERT_TRUE(forms.Diagram.isVisible() && forms.ReadMe.isVisible());

    // Without the watchdog a program that fails to end would hang the test in exec(). After 5
    // seconds it quits the loop itself and sets the flag, which tells that exit from the one
    // expected.
    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    watchdog.start(5000);
    QPushButton* exit = MainControls(forms.Main).Button3;
    // The click is queued to run once exec() has started, because a quit requested before the
    // event loop runs would not end it.
    QTimer::singleShot(0, exit, [&] {
        QTest::mouseClick(exit, Qt::LeftButton);  // EXIT
    });
    QApplication::exec();
    EXPECT_FALSE(timedOut) << "the event loop went on after EXIT";
    EXPECT_FALSE(forms.Main.isVisible());
}

}  // namespace
}  // namespace md2d::ui::test
