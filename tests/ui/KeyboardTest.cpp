// Every command from the keyboard, and what screen readers and tooltips say about the fields:
// without changing a visible text of the existing menu.
#include "WindowsFixture.h"

#include <QShortcut>
#include <QTest>

namespace md2d::ui::test {
namespace {

// Drives the main window by key presses alone and checks the results on the windows and menus,
// along with the texts that assistive tools read. The constructor makes form1 the active window
// and waits for it, because Qt matches a shortcut against the active window and a key sent earlier
// could be lost. The tests then either read the actions' texts, mnemonics and shortcuts, or send a
// key and look at which window or menu is visible.
class Keyboard : public WindowsTest {
protected:
    Keyboard() {
        QApplication::setActiveWindow(&form1);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form1));
    }
};

TEST_F(Keyboard, MenusKeepReadMeAsItIsAndGiveDataItsMnemonic) {
    const QList<QAction*> menus = ui1.MainMenu1->actions();
    // Fatal, since both entries are indexed below.
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("READ ME"));
    EXPECT_EQ(ui1.INTRODUCTION1->text(), QStringLiteral("INTRODUCTION"));
    EXPECT_TRUE(ui1.INTRODUCTION1->shortcut().isEmpty()) << "F1 shows nothing in the menu";
    EXPECT_EQ(menus[1]->text(), QStringLiteral("&DATA"));

    // Every item of DATA has a mnemonic of its own.
    auto* data = Find<QMenu>(form1, "DATA1");
    QList<QChar> letters;
    for (QAction* item : data->actions()) {
        // A separator carries no mnemonic and would fail the check for an ampersand.
        if (item->isSeparator())
            continue;
        const qsizetype amp = item->text().indexOf(QLatin1Char('&'));
        ASSERT_GE(amp, 0) << item->text().toStdString();
        // The letter after the ampersand, in lower case because mnemonics ignore case:
        // "&DISTRIBUTIONS" has amp 0 and gives 'd'.
        const QChar letter = item->text().at(amp + 1).toLower();
        EXPECT_FALSE(letters.contains(letter)) << item->text().toStdString();
        letters.append(letter);
    }
    // Letters are appended even when repeated, so this counts the items that aren't separators; a
    // new DATA item needs a free letter and a higher number here.
    EXPECT_EQ(letters.size(), 12);
}

struct ShortcutCase {
    const char* action;
    QKeySequence keys;
};

TEST_F(Keyboard, CommonCommandsHaveTheirShortcuts) {
    const ShortcutCase cases[] = {
        {"MEASUREMENTS1", QKeySequence(Qt::CTRL | Qt::Key_M)},
        {"DISTRIBUTIONS1", QKeySequence(Qt::CTRL | Qt::Key_D)},
        {"SAVERUN1", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"OPENRUN1", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"LAB1", QKeySequence(Qt::CTRL | Qt::Key_L)},
    };
    for (const ShortcutCase& c : cases) {
        auto* action = Find<QAction>(form1, c.action);
        EXPECT_EQ(action->shortcut(), c.keys) << c.action;
        // Application-wide, so the keys also work while another of the program's windows is
        // active.
        EXPECT_EQ(action->shortcutContext(), Qt::ApplicationShortcut) << c.action;
    }
    // F1 and Ctrl+Q are separate QShortcut objects rather than shortcuts of menu actions, so no
    // key text appears beside a menu item.
    EXPECT_EQ(Find<QShortcut>(form1, "HelpShortcut")->key(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(Find<QShortcut>(form1, "ExitShortcut")->key(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

TEST_F(Keyboard, F1OpensTheReadMeAndCtrlMTheMeasurements) {
    QTest::keyClick(&form1, Qt::Key_F1);
    EXPECT_TRUE(form3.isVisible());
    EXPECT_TRUE(ui1.Button1->isEnabled()) << "as READ ME > INTRODUCTION";

    // The read-me window has just opened and may have become active, so form1 is activated again
    // before the next key.
    QApplication::setActiveWindow(&form1);
    QTest::keyClick(&form1, Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(forms->Measurements.isVisible());
}

TEST_F(Keyboard, AltDOpensTheDataMenu) {
    auto* data = Find<QMenu>(form1, "DATA1");
    QTest::keyClick(&form1, Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return data->isVisible(); }, 1000));
    // An open popup menu grabs keyboard and mouse input, so it is closed before the test ends.
    data->close();
}

TEST_F(Keyboard, CtrlQEndsTheProgramAsExitDoes) {
    QTest::keyClick(&form1, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(form1.isVisible());
}

TEST_F(Keyboard, FieldsAndChartsHaveNamesAndTheInputsSayWhatTheyMean) {
    const std::pair<QLineEdit*, const char*> fields[] = {
        {ui1.Edit1, "# OF PARTICLE"}, {ui1.Edit2, "DENSITY"},     {ui1.Edit3, "TIME INTERVAL"},
        {ui1.Edit4, "V-MAX"},         {ui1.Edit5, "ENERGY"},      {ui1.Edit6, "VOLUME"},
        {ui1.Edit7, "PRESSURE"},      {ui1.Edit8, "TEMPERATURE"},
    };
    for (const auto& [field, name] : fields)
        EXPECT_EQ(field->accessibleName(), QString::fromLatin1(name));
    // The inputs' tooltips give what each means and a useful range.
    for (QLineEdit* input : {ui1.Edit1, ui1.Edit2, ui1.Edit3, ui1.Edit4}) {
        SCOPED_TRACE(input->objectName().toStdString());
        EXPECT_GT(input->toolTip().size(), 60);
        // A range has to be worded like "1 to 500"; one written with a dash would fail.
        EXPECT_TRUE(input->toolTip().contains(QStringLiteral(" to "))) << "a range";
    }
    EXPECT_FALSE(ui1.Chart1->accessibleName().isEmpty());
    EXPECT_FALSE(ui2.Chart1->accessibleName().isEmpty());
    EXPECT_FALSE(ui1.Image1->accessibleName().isEmpty());
}

}  // namespace
}  // namespace md2d::ui::test
