// Run as a user of a German locale would: number texts use a decimal comma both ways, while
// the C library keeps its full stop.
#include "Application.h"
#include "WindowsFixture.h"

#include <QAction>
#include <QLocale>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>

namespace md2d::ui::test {
namespace {

using DecimalComma = WindowsTest;

TEST_F(DecimalComma, IsTheSeparatorOfTheWindowsButNotOfTheCLibrary) {
    ASSERT_EQ(QLocale::system().decimalPoint(), QStringLiteral(","));
    EXPECT_EQ(form1.DecimalSeparator(), ',');
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    EXPECT_EQ(std::strtod("0.5", nullptr), 0.5);
}

TEST_F(DecimalComma, StartTextWithAFullStopDoesNotConvert) {
    ui1.INTRODUCTION1->trigger();
    ErrorBoxWatcher watcher;
    Initialize(nullptr);  // "0.5" in DENSITY
    EXPECT_EQ(watcher.Texts(),
              QStringList{QStringLiteral("'0.5' is not a valid floating point value.")});
    EXPECT_EQ(state->Density, 0.0);
}

TEST_F(DecimalComma, InputsAreReadAndOutputsWrittenWithAComma) {
    ui1.INTRODUCTION1->trigger();
    ErrorBoxWatcher watcher;
    Initialize("10", "0,5", "0,25", "1,5");
    ASSERT_TRUE(watcher.Boxes().empty()) << watcher.Texts().join(' ').toStdString();
    EXPECT_EQ(state->Density, 0.5);
    EXPECT_EQ(state->TimeStep, 0.25);
    EXPECT_EQ(state->VMax, 1.5);

    // The sweep rewrites V-MAX with the locale's separator.
    form1.Button6Click();
    state->MeasureCount = 200;
    form1.Timer1Timer();
    EXPECT_TRUE(watcher.Boxes().empty());
    EXPECT_EQ(ui1.Edit4->text(), QStringLiteral("1,52"));
    EXPECT_EQ(state->VMax, 1.52);
    EXPECT_EQ(ui1.Edit6->text(), QStringLiteral("400"));  // L = 20
    // The temperature of a running system is a fraction: it shows the comma.
    EXPECT_TRUE(ui1.Edit8->text().contains(QLatin1Char(','))) << ui1.Edit8->text().toStdString();
    EXPECT_FALSE(ui1.Edit8->text().contains(QLatin1Char('.')));
}

// Files stay the same wherever they are written: full stops, as md2d-batch prints them.
TEST_F(DecimalComma, TablesAndRunFilesUseFullStops) {
    QTemporaryDir folder;
    FileDialogAnswers dialogs;
    forms->Data.SetFileDialogs(dialogs.Dialogs());
    ui1.INTRODUCTION1->trigger();
    Initialize("10", "0,5", "0,25", "1,5");
    for (int c = 0; c < 5; ++c)
        form1.Timer1Timer();
    ASSERT_TRUE(ui1.Edit8->text().contains(QLatin1Char(',')));

    const QString table = folder.filePath(QStringLiteral("m.csv"));
    dialogs.answers.append(table);
    Find<QAction>(form1, "SAVEMEASUREMENTS1")->trigger();
    EXPECT_EQ(FileBytes(table), BatchTable({"--particles", "10", "--density", "0.5", "--dt", "0.25",
                                            "--vmax", "1.5", "--cycles", "5"}));

    // A run saved with full stops opens with this user's commas in the fields.
    const QString run = folder.filePath(QStringLiteral("r.md2d"));
    BatchTable({"--particles", "10", "--density", "0.5", "--cycles", "3", "--table", "none",
                "--save", run});
    ErrorBoxWatcher watcher;
    dialogs.answers.append(run);
    Find<QAction>(form1, "OPENRUN1")->trigger();
    EXPECT_TRUE(watcher.Boxes().empty()) << watcher.Texts().join(' ').toStdString();
    EXPECT_EQ(ui1.Edit2->text(), QStringLiteral("0,5"));
    EXPECT_EQ(ui1.Edit3->text(), QStringLiteral("0,25"));
    EXPECT_TRUE(ui1.Edit8->text().contains(QLatin1Char(','))) << ui1.Edit8->text().toStdString();
    form1.Button1Click();  // the fields convert again
    EXPECT_TRUE(watcher.Boxes().empty()) << watcher.Texts().join(' ').toStdString();
    EXPECT_EQ(state->Density, 0.5);
}

}  // namespace
}  // namespace md2d::ui::test
