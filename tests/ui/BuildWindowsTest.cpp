// Start-up builds the main window, the P-T diagram and the read-me as their layouts give them.
#include "BevelPanel.h"
#include "Fonts.h"
#include "ScatterChart.h"
#include "WindowsFixture.h"

#include <QChart>
#include <QFontInfo>
#include <QLabel>
#include <QLegend>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScatterSeries>
#include <QValueAxis>

namespace md2d::ui::test {
namespace {

// Tries the three captioned widget kinds in turn and reads the text of the first cast that
// succeeds. Each cast gives null for any other kind, so panels and charts fall through to the end.
QString TextOf(const QWidget* widget) {
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    // The null string compares equal to the empty one, so rows for panels and charts give "" as
    // their text and still pass the same comparison as labels and buttons.
    return {};
}

// One control: where it sits in its parent's client area, what it says, whether it is usable,
// and its font. Labels size themselves to their captions, so only their position is fixed.
struct ControlCase {
    const char* name;
    // Left, top, width and height, relative to the direct parent. For a control sized by its font
    // only the left and top are compared; the width and height given here are then not read.
    QRect bounds;
    bool sizedByFont;
    const char* text;
    bool enabled;
    // Whether the control would show once its window does, so a control of a hidden window can
    // still be true here.
    bool visible;
    int fontPixels;
    bool bold;
    bool italic;
    QColor textColour;  // invalid: not checked
};

// Finds the control by object name at any depth below the window and checks it against its row. A
// failed comparison is recorded and the remaining ones still run, so one pass reports everything
// wrong with a control.
void ExpectControl(const QWidget& window, const ControlCase& c) {
    // Adds the control's name to each failure below; without it, failures from a table loop would
    // all point at the same lines.
    SCOPED_TRACE(c.name);
    const auto* widget = window.findChild<QWidget*>(QString::fromLatin1(c.name));
    // A missing control leaves this helper only, before the pointer is used. The caller's loop
    // goes on with the next row.
    ASSERT_NE(widget, nullptr);
    if (c.sizedByFont) {
        EXPECT_EQ(widget->pos(), c.bounds.topLeft());
        // Only a lower bound: the caption must fit unclipped in the font the widget really has,
        // and extra width is accepted.
        EXPECT_GE(widget->width(), widget->fontMetrics().horizontalAdvance(TextOf(widget)));
    } else {
        EXPECT_EQ(widget->geometry(), c.bounds);
    }
    EXPECT_EQ(TextOf(widget), QString::fromLatin1(c.text));
    EXPECT_EQ(widget->isEnabled(), c.enabled);
    // Asks about visibility relative to the window passed in, not on the screen, so the answer
    // depends on the control's own hidden state and that of the parents between.
    EXPECT_EQ(widget->isVisibleTo(&window), c.visible);
    // Qt gives -1 here for a font set in points, so this also requires that the size was set in
    // pixels.
    EXPECT_EQ(widget->font().pixelSize(), c.fontPixels);
    EXPECT_EQ(widget->font().bold(), c.bold);
    EXPECT_EQ(widget->font().italic(), c.italic);
    // The substitute must really be installed, not silently replaced by a fallback face.
    EXPECT_EQ(QFontInfo(widget->font()).family(), QStringLiteral("Liberation Sans"));
    if (c.textColour.isValid()) {
        EXPECT_EQ(widget->palette().color(QPalette::WindowText), c.textColour);
    }
}

// A default-constructed QColor is invalid, which makes ExpectControl skip the colour comparison
// for the row.
const QColor Unchecked;

using BuildWindows = WindowsTest;

TEST_F(BuildWindows, MainWindowControlsSitWhereTheLayoutPutsThem) {
    const ControlCase controls[] = {
        // name, bounds, sized by font, text, enabled, visible, font px, bold, italic, colour
        {"Label3", {16, 368, 61, 24}, true, "INPUT", true, true, 19, true, false, Purple},
        {"Label4", {16, 400, 110, 16}, true, "# OF PARTICLE", true, true, 13, true, false, Navy},
        {"Label5", {168, 400, 67, 16}, true, "DENSITY", true, true, 13, true, false, Navy},
        {"Label6", {312, 400, 115, 16}, true, "TIME INTERVAL", true, true, 13, true, false, Navy},
        {"Label7", {488, 400, 47, 16}, true, "V-MAX", true, true, 13, true, false, Navy},
        {"Label1", {16, 456, 84, 24}, true, "OUTPUT", true, true, 19, true, false, Purple},
        {"Label2", {16, 488, 64, 16}, true, "ENERGY", true, true, 13, true, false, Navy},
        {"Label8", {168, 488, 63, 16}, true, "VOLUME", true, true, 13, true, false, Navy},
        {"Label9", {312, 488, 84, 16}, true, "PRESSURE", true, true, 13, true, false, Navy},
        {"Label10", {480, 488, 116, 16}, true, "TEMPERATURE", true, true, 13, true, false, Navy},
        {"Edit1", {16, 424, 113, 21}, false, "100", true, true, 11, false, false, Unchecked},
        {"Edit2", {168, 424, 105, 21}, false, "0.5", true, true, 11, false, false, Unchecked},
        {"Edit3", {312, 424, 121, 21}, false, "0.25", true, true, 11, false, false, Unchecked},
        {"Edit4", {480, 424, 113, 21}, false, "1", true, true, 11, false, false, Unchecked},
        {"Edit5", {16, 512, 113, 21}, false, "Edit5", true, true, 11, false, false, Unchecked},
        {"Edit6", {168, 512, 105, 21}, false, "Edit6", true, true, 11, false, false, Unchecked},
        {"Edit7", {312, 512, 121, 21}, false, "Edit7", true, true, 11, false, false, Unchecked},
        {"Edit8", {480, 512, 113, 21}, false, "Edit8", true, true, 11, false, false, Unchecked},
        {"Button7", {352, 280, 81, 41}, false, "RUN", false, true, 11, true, false, Unchecked},
        {"Button2", {456, 280, 81, 41}, false, "CLEAR", true, true, 11, true, false, Unchecked},
        {"Button3", {560, 280, 81, 41}, false, "EXIT", true, true, 11, true, false, Unchecked},
        {"Button1",
         {352, 336, 137, 41},
         false,
         "INITIALIZE",
         false,
         true,
         11,
         true,
         false,
         Unchecked},
        {"Button6",
         {504, 336, 137, 41},
         false,
         "P-V DIAGRAM",
         true,
         true,
         11,
         true,
         false,
         Unchecked},
        {"Button4", {552, 0, 89, 41}, false, "ONE STEP", true, false, 11, true, false, Unchecked},
        {"Panel1", {16, 48, 308, 308}, false, "", true, true, 19, true, true, Red},
        {"Chart1", {360, 48, 281, 217}, false, "", true, true, 11, false, false, Unchecked},
    };
    // The central widget is passed rather than the form, so the lookup and the visibility check
    // both stay within the client area and leave out the menu bar.
    for (const ControlCase& control : controls)
        ExpectControl(*form1.centralWidget(), control);

    // TextOf knows nothing of panels, so the table row has "" for Panel1 and its caption is
    // compared here through its own accessor.
    EXPECT_EQ(ui1.Panel1->Caption(), QStringLiteral("MOLECULAR DYNAMICS"));
    EXPECT_EQ(ui1.Image1->parentWidget(), ui1.Panel1);
    // The picture lies 4 pixels inside the panel on every side: 4 + 300 + 4 gives the panel's 308.
    EXPECT_EQ(ui1.Image1->geometry(), QRect(4, 4, 300, 300));
    EXPECT_TRUE(Picture().isNull()) << "no picture until the first blanking";
}

TEST_F(BuildWindows, MainWindowHasItsCaptionBoundsMenuAndTimer) {
    EXPECT_EQ(form1.windowTitle(), QStringLiteral("Form1"));
    // The offscreen platform draws a frame, which the window fits once it is shown.
    QCoreApplication::processEvents();
    EXPECT_EQ(form1.frameGeometry(), QRect(194, 118, 669, 613));
    EXPECT_EQ(form1.font().pixelSize(), WindowFontPixels);

    // The client area, where the controls sit, starts below the menu bar.
    EXPECT_EQ(form1.centralWidget()->geometry().top(), ui1.MainMenu1->geometry().bottom() + 1);
    // READ ME comes first, as it always was; the DATA menu follows it.
    ASSERT_EQ(ui1.MainMenu1->actions().size(), 2);
    EXPECT_EQ(ui1.MainMenu1->actions().front()->text(), QStringLiteral("READ ME"));
    EXPECT_EQ(ui1.MainMenu1->actions().back()->text(), QStringLiteral("&DATA"));
    EXPECT_EQ(ui1.MainMenu1->actions().front()->menu(), ui1.README1);
    // Has to stop the test on a wrong count, because front() on an empty list is undefined.
    ASSERT_EQ(ui1.README1->actions().size(), 1);
    EXPECT_EQ(ui1.README1->actions().front(), ui1.INTRODUCTION1);
    EXPECT_EQ(ui1.INTRODUCTION1->text(), QStringLiteral("INTRODUCTION"));
    EXPECT_EQ(ui1.INTRODUCTION1->objectName(), QStringLiteral("INTRODUCTION1"));
    EXPECT_EQ(ui1.README1->objectName(), QStringLiteral("README1"));

    EXPECT_EQ(ui1.Timer1->objectName(), QStringLiteral("Timer1"));
    EXPECT_EQ(ui1.Timer1->interval(), 1);
    EXPECT_EQ(ui1.Timer1->timerType(), Qt::PreciseTimer);
    EXPECT_FALSE(ui1.Timer1->isActive());
}

TEST_F(BuildWindows, MainWindowTabOrderRunsThroughInputsOutputsAndCommands) {
    // The order differs from that on the screen: after Edit8 comes Button1, although Button7 sits
    // above it, and Button7 comes last.
    const std::vector<QWidget*> expected = {
        ui1.Edit1, ui1.Edit2,   ui1.Edit3,   ui1.Edit4,   ui1.Edit5,   ui1.Edit6,   ui1.Edit7,
        ui1.Edit8, ui1.Button1, ui1.Button2, ui1.Button3, ui1.Button4, ui1.Button6, ui1.Button7};
    std::vector<QWidget*> chain;
    QWidget* widget = ui1.Edit1;
    // The focus chain is a ring, so the walk ends on coming back to Edit1. The condition is tested
    // after the step because the walk also starts there.
    do {
        // The ring also holds widgets such as labels and containers, which are passed over. Only
        // the relative order of the listed controls counts, and one absent from the ring leaves
        // the result too short to match.
        if (std::find(expected.begin(), expected.end(), widget) != expected.end())
            chain.push_back(widget);
        widget = widget->nextInFocusChain();
    } while (widget != ui1.Edit1);
    EXPECT_EQ(chain, expected);
}

TEST_F(BuildWindows, SecondaryWindowsStartHiddenWithTheirLayouts) {
    // The hidden state and Form3's designed position are checked before show(), since showing
    // moves Form3 from -5 to 0.
    EXPECT_FALSE(form2.isVisible());
    EXPECT_FALSE(form3.isVisible());
    EXPECT_EQ(form2.windowTitle(), QStringLiteral("Form2"));
    EXPECT_EQ(form3.windowTitle(), QStringLiteral("Form3"));
    // Form3's designed outer top edge lies five pixels above the screen's.
    EXPECT_EQ(form3.pos(), QPoint(277, -5));
    form2.show();
    form3.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(form2.frameGeometry(), QRect(553, 204, 403, 326));
    // Shown, Form3 keeps its size and left edge, moved down onto the screen.
    EXPECT_EQ(form3.frameGeometry().size(), QSize(361, 729));
    EXPECT_EQ(form3.frameGeometry().left(), 277);
    EXPECT_EQ(form3.frameGeometry().top(), 0);

    const ControlCase form2Controls[] = {
        {"Button1", {8, 256, 73, 33}, false, "EXIT", true, true, 11, true, false, Unchecked},
        {"Chart1", {8, 16, 361, 217}, false, "", true, true, 11, false, false, Unchecked},
        {"Button2", {104, 256, 73, 33}, false, "START", true, true, 11, true, false, Unchecked},
    };
    // Button1 and Chart1 are names that the main window uses too. Searching from form2 finds this
    // window's own controls.
    for (const ControlCase& control : form2Controls)
        ExpectControl(form2, control);
    // In milliseconds, so 20 seconds between ticks.
    EXPECT_EQ(ui2.Timer1->interval(), 20000);
    EXPECT_FALSE(ui2.Timer1->isActive());
    EXPECT_EQ(ui2.Series1->count(), 0);

    const ControlCase form3Controls[] = {
        {"Panel1", {8, 16, 329, 641}, false, "", true, true, 11, false, false, Unchecked},
        {"Button1", {16, 664, 129, 32}, false, "OK", true, true, 16, true, false, Unchecked},
    };
    for (const ControlCase& control : form3Controls)
        ExpectControl(form3, control);
    EXPECT_EQ(ui3.Memo1->parentWidget(), ui3.Panel1);
    // Again 4 pixels in on every side: the panel's 329 by 641 less 8 each way gives 321 by 633.
    EXPECT_EQ(ui3.Memo1->geometry(), QRect(4, 4, 321, 633));
    EXPECT_EQ(ui3.Memo1->font().pixelSize(), WindowFontPixels);
}

// The settings both charts share, and where they differ.
struct ChartCase {
    const char* window;
    const char* title;
    int titlePixels;
    QColor titleColour;
    QColor markerFill;
    // True when the vertical axis must run from 0 to 100; when false, the range is not checked at
    // all.
    bool verticalFixed;
};

TEST_F(BuildWindows, ChartsCarryTheirTitlesMarkersAndAxes) {
    const ChartCase charts[] = {
        {"Form1", "Total Energy", 11, Teal, Aqua, true},
        {"Form2", "P-T DIAGRAM", 13, Blue, Red, false},
    };
    for (const ChartCase& c : charts) {
        SCOPED_TRACE(c.window);
        // Casting both arms to QWidget& gives the conditional a common type and lets the result
        // bind to the form itself.
        QWidget& window = QString::fromLatin1(c.window) == QLatin1String("Form1")
                              ? static_cast<QWidget&>(form1)
                              : static_cast<QWidget&>(form2);
        auto* view = window.findChild<ScatterChartView*>(QStringLiteral("Chart1"));
        // Here the assertion stands in the test body, so a missing chart ends the whole test and
        // later rows are not tried.
        ASSERT_NE(view, nullptr);
        QChart* chart = view->chart();
        EXPECT_EQ(chart->title(), QString::fromLatin1(c.title));
        EXPECT_EQ(chart->titleFont().pixelSize(), c.titlePixels);
        EXPECT_TRUE(chart->titleFont().bold());
        EXPECT_EQ(chart->titleBrush().color(), c.titleColour);
        EXPECT_FALSE(chart->legend()->isVisible());
        EXPECT_FALSE(chart->isPlotAreaBackgroundVisible());

        QScatterSeries* series = view->Series();
        EXPECT_EQ(series->objectName(), QStringLiteral("Series1"));
        EXPECT_EQ(series->markerShape(), QScatterSeries::MarkerShapeCircle);
        EXPECT_EQ(series->markerSize(), 5.0);
        EXPECT_EQ(series->color(), c.markerFill);
        EXPECT_EQ(series->borderColor(), QColor(Qt::black));
        EXPECT_FALSE(series->pointLabelsVisible());

        EXPECT_FALSE(view->HorizontalAxis()->labelsVisible());
        EXPECT_TRUE(view->VerticalAxis()->labelsVisible());
        // Form2's row skips this block, so a change to its vertical range would not be noticed
        // here.
        if (c.verticalFixed) {
            EXPECT_EQ(view->VerticalAxis()->min(), 0.0);
            EXPECT_EQ(view->VerticalAxis()->max(), 100.0);
        }
    }
}

}  // namespace
}  // namespace md2d::ui::test
