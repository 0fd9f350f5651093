/*
 * Prepares the application object and decides whether windows can be shown.
 * CurrentDisplayEnvironment gathers variables and arguments, and MissingDisplayMessage judges that
 * record alone, reading nothing else. ConfigureApplication needs a QApplication that already
 * exists.
 */
#include "Application.h"

#include <QApplication>
#include <QLocale>

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace md2d::ui {

void ConfigureApplication(QApplication& application) {
    application.setApplicationName(QString::fromLatin1(ApplicationTitle));
    // Where QSettings keeps what the program remembers (the folders of saved files).
    application.setOrganizationName(QString::fromLatin1(ApplicationTitle));
    std::setlocale(LC_NUMERIC, "C");
}

char DecimalSeparatorOf(const QLocale& locale) {
    const QString point = locale.decimalPoint();
    // Accepts 0x21 to 0x7e: a comma is kept, while a no-break space (0xa0) or a longer text falls
    // back to the full stop.
    if (point.size() == 1 && point.front().unicode() > 0x20 && point.front().unicode() < 0x7f)
        return static_cast<char>(point.front().unicode());
    return '.';
}

// QApplication takes the options it knows out of argv when it is constructed, so this has to read
// argv before then to see -platform.
DisplayEnvironment CurrentDisplayEnvironment(int argc, char** argv) {
    DisplayEnvironment environment;
    // These are pointers into the environment, not copies, so a later change to the variables can
    // leave them stale.
    environment.qpaPlatform = std::getenv("QT_QPA_PLATFORM");
    environment.display = std::getenv("DISPLAY");
    environment.waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    for (int a = 1; a < argc; ++a)
        if (std::strcmp(argv[a], "-platform") == 0 || std::strcmp(argv[a], "--platform") == 0)
            environment.platformArgument = true;
    return environment;
}

std::optional<std::string> MissingDisplayMessage(const DisplayEnvironment& environment) {
    const auto set = [](const char* value) { return value != nullptr && *value != '\0'; };
    if (set(environment.qpaPlatform) || environment.platformArgument || set(environment.display) ||
        set(environment.waylandDisplay))
        return std::nullopt;
    return std::string("md2d: no display found (DISPLAY is not set). Run it in a desktop "
                       "session, or under xvfb-run.");
}

}  // namespace md2d::ui
