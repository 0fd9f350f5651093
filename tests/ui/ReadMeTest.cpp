// The read-me window's memo holds the 47 lines of the help text, exactly.
#include "WindowsFixture.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>

namespace md2d::ui::test {
namespace {

using ReadMe = WindowsTest;

// Splits at the text's own line breaks only: a line wrapped on screen stays one entry and an empty
// line stays an empty string, so line k is always at index k - 1.
QStringList MemoLines(const TForm3& form) {
    return ReadMeControls(form).Memo1->toPlainText().split(QLatin1Char('\n'));
}

TEST_F(ReadMe, MemoHoldsThe47LinesWithTheirLengths) {
    const QStringList lines = MemoLines(form3);
    // Stops the test here on a wrong count, since the checks below index up to lines[46].
    ASSERT_EQ(lines.size(), 47);

    // Lines 3 and 7 carry a label and a name of the program's own choosing.
    const QRegularExpression titleRow(
        QStringLiteral("^\\*      \\S.*:      Molecular  Dynamics {13}\\*$"));
    // The name must begin and end with a non-space, which makes the 13 spaces before it and the 33
    // after it exact counts; the optional group lets a single character pass as a name.
    const QRegularExpression nameRow(QStringLiteral("^\\*      Name: {13}\\S(.*\\S)? {33}\\*$"));
    EXPECT_TRUE(titleRow.match(lines[2]).hasMatch()) << lines[2].toStdString();
    EXPECT_TRUE(nameRow.match(lines[6]).hasMatch()) << lines[6].toStdString();

    // The length of every other line, line 1 first (0: not checked here).
    const int lengths[47] = {7,  57, 0,  58, 69, 58, 0,  58, 62, 58, 0, 13, 21, 68, 70, 44,
                             0,  9,  17, 47, 41, 42, 64, 24, 58, 68, 3, 39, 1,  10, 20, 70,
                             48, 50, 48, 60, 70, 22, 67, 8,  72, 7,  3, 9,  74, 72, 13};
    for (int line = 1; line <= 47; ++line) {
        if (lengths[line - 1] != 0 || line == 11 || line == 17) {
            EXPECT_EQ(lines[line - 1].size(), lengths[line - 1]) << "line " << line;
        }
    }

    EXPECT_EQ(lines[0], QStringLiteral("Read Me"));
    for (int rule : {2, 4, 6, 8, 10, 13, 19, 31, 44}) {
        EXPECT_EQ(lines[rule - 1], QString(lines[rule - 1].size(), QLatin1Char('*')))
            << "line " << rule;
    }
    EXPECT_EQ(
        lines[4],
        QStringLiteral("*      Version:          1.0 .1                                     *"));
    EXPECT_EQ(lines[36], QStringLiteral("      *   There is \" Total Energy\" Graph to check the "
                                        "total energy of "));
    EXPECT_EQ(lines[46], QStringLiteral("      state. "));
    // The two empty lines are 11 and 17; the lines counted next hold at least one space.
    EXPECT_EQ(lines.count(QString()), 2);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^ +$"))).size(), 3);
}

TEST_F(ReadMe, MemoWrapsAtWordsWithoutScrollBars) {
    EXPECT_EQ(ui3.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(ui3.Memo1->wordWrapMode(), QTextOption::WordWrap);
    EXPECT_EQ(ui3.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(ui3.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(ui3.Memo1->isReadOnly());
}

TEST_F(ReadMe, OkHidesTheWindowAndItComesBackWithTheUsersEdits) {
    ui1.INTRODUCTION1->trigger();
    ASSERT_TRUE(form3.isVisible());
    // Typing at the start puts the new text before the first line's "Read Me", which the check
    // after reopening expects.
    ui3.Memo1->moveCursor(QTextCursor::Start);
    QTest::keyClicks(ui3.Memo1, QStringLiteral("Hello "));

    QTest::mouseClick(ui3.Button1, Qt::LeftButton);  // OK
    EXPECT_FALSE(form3.isVisible());
    EXPECT_TRUE(form1.isVisible());

    ui1.INTRODUCTION1->trigger();
    EXPECT_TRUE(form3.isVisible());
    EXPECT_EQ(MemoLines(form3).front(), QStringLiteral("Hello Read Me"));

    form3.close();  // by its frame: hidden as by OK
    EXPECT_FALSE(form3.isVisible());
    EXPECT_TRUE(form1.isVisible());
}

}  // namespace
}  // namespace md2d::ui::test
