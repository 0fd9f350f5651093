// What the program takes from its surroundings: the application's title, the decimal separator
// of the user's locale, and whether there is a display to show the windows on.
#pragma once

#include <optional>
#include <string>

class QApplication;
class QLocale;

namespace md2d::ui {

// The application's title, which error boxes carry as their caption.
inline constexpr char ApplicationTitle[] = "md2d";

// Names the application and its organisation (QSettings' file), and puts the C library's numeric
// conversions back to the "C" locale, which QApplication has set from the environment: number texts
// follow the user's locale through DecimalSeparatorOf only, and nothing else shifts with it.
void ConfigureApplication(QApplication& application);

// The locale's decimal separator when it is one ASCII character, otherwise a full stop.
char DecimalSeparatorOf(const QLocale& locale);

// Where Qt would find its display. Null pointers and empty texts count as unset.
struct DisplayEnvironment {
    const char* qpaPlatform = nullptr;     // QT_QPA_PLATFORM
    const char* display = nullptr;         // DISPLAY
    const char* waylandDisplay = nullptr;  // WAYLAND_DISPLAY
    bool platformArgument = false;         // -platform given on the command line
};

DisplayEnvironment CurrentDisplayEnvironment(int argc, char** argv);

// A plain message for the user when no display can be found (Qt itself would abort), or
// nothing when the windows can be shown.
std::optional<std::string> MissingDisplayMessage(const DisplayEnvironment& environment);

}  // namespace md2d::ui
