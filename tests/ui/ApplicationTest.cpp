// What the program takes from its surroundings: the locale's decimal separator, the C library's
// numeric locale, and a plain exit when there is no display.
#include "Application.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProcess>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

namespace md2d::ui::test {
namespace {

struct SeparatorCase {
    QLocale::Language language;
    QLocale::Territory territory;
    char separator;
};

// Language and territory both matter: German gives a comma for Germany but a full stop for
// Switzerland. Egypt's separator is not ASCII, so it falls back to the full stop.
TEST(DecimalSeparatorOf, IsTheLocalesWhenOneAsciiCharacterElseAFullStop) {
    const SeparatorCase cases[] = {
        {QLocale::C, QLocale::AnyTerritory, '.'},
        {QLocale::English, QLocale::UnitedStates, '.'},
        {QLocale::German, QLocale::Germany, ','},
        {QLocale::French, QLocale::France, ','},
        {QLocale::German, QLocale::Switzerland, '.'},
        {QLocale::Arabic, QLocale::Egypt, '.'},  // U+066B ARABIC DECIMAL SEPARATOR
    };
    for (const SeparatorCase& c : cases) {
        const QLocale locale(c.language, c.territory);
        EXPECT_EQ(DecimalSeparatorOf(locale), c.separator) << locale.name().toStdString();
    }
}

// Both calls read the process-wide C locale, so anything that set it earlier in this process
// counts. Under a comma locale strtod would stop after the "0" and return 0.
TEST(NumericLocale, StaysCForTheCLibrary) {
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    EXPECT_EQ(std::strtod("0.5", nullptr), 0.5);
}

struct DisplayCase {
    DisplayEnvironment environment;
    bool found;
};

TEST(MissingDisplayMessage, SaysSoOnlyWhenNoDisplayCanBeFound) {
    // Fields are filled by position. An empty string counts as unset, like null, and any one of
    // the four is enough on its own.
    const DisplayCase cases[] = {
        {{nullptr, nullptr, nullptr, false}, false},
        {{"", "", "", false}, false},
        {{nullptr, ":0", nullptr, false}, true},
        {{nullptr, nullptr, "wayland-0", false}, true},
        {{"offscreen", nullptr, nullptr, false}, true},
        {{nullptr, nullptr, nullptr, true}, true},
    };
    for (const DisplayCase& c : cases) {
        const auto message = MissingDisplayMessage(c.environment);
        EXPECT_EQ(!message.has_value(), c.found);
        if (message) {
            EXPECT_EQ(*message, "md2d: no display found (DISPLAY is not set). Run it in a "
                                "desktop session, or under xvfb-run.");
        }
    }
}

TEST(ProgramStart, WithoutADisplayExitsWithAPlainMessage) {
    QProcess md2d;
    // The child keeps the rest of the environment; only the variables that could lead it to a
    // display go, including a platform such as "offscreen" set for the test run itself.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    md2d.setProcessEnvironment(environment);
    md2d.start(QStringLiteral(MD2D_PROGRAM), {});
    // False on a failed start as well as after 10 seconds; the assertion then ends the test, since
    // the exit status and code mean nothing before the process has finished.
    ASSERT_TRUE(md2d.waitForFinished(10000));
    EXPECT_EQ(md2d.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(md2d.exitCode(), 1);
    // Only the start is compared; the full wording is checked in the message test above.
    EXPECT_TRUE(md2d.readAllStandardError().startsWith("md2d: no display found"));
}

}  // namespace
}  // namespace md2d::ui::test
