// md2d: the interactive two-dimensional molecular dynamics program.
#include "Application.h"
#include "Forms.h"
#include "SimulationState.h"
#include "Version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <string_view>

namespace {

// The command line: help, version and an optional run file, next to Qt's own options.
void DescribeCommandLine(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("A two-dimensional molecular dynamics simulation, shown as it runs."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("a run file (.md2d) to open"),
                                 QStringLiteral("[file]"));
}

// Whether the command line asks for help or for the version, which need no display.
// (--help-all lists Qt's window-system options too, which only QApplication knows.)
bool AsksForHelpOrVersion(int argc, char** argv) {
    for (int a = 1; a < argc; ++a) {
        const std::string_view arg = argv[a];
        if (arg == "--")
            return false;
        if (arg == "-h" || arg == "--help" || arg == "-v" || arg == "--version")
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName(QString::fromLatin1(md2d::ui::ApplicationTitle));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(md2d::Version));

    // Help and version come from a QCoreApplication, which needs no display. Qt's own options
    // (-platform and the like) are unknown to it and left for QApplication below.
    if (AsksForHelpOrVersion(argc, argv)) {
        const QCoreApplication core(argc, argv);
        QCommandLineParser parser;
        DescribeCommandLine(parser);
        parser.parse(QCoreApplication::arguments());
        if (parser.isSet(QStringLiteral("version")))
            parser.showVersion();
        parser.showHelp(0);
    }

    // Without a display Qt would abort with a message about platform plugins; say plainly
    // what is missing instead.
    if (const auto problem =
            md2d::ui::MissingDisplayMessage(md2d::ui::CurrentDisplayEnvironment(argc, argv))) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }

    QApplication application(argc, argv);
    md2d::ui::ConfigureApplication(application);
    // QApplication has taken its own options off the command line; the rest are ours.
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    parser.process(application);
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fprintf(stderr, "md2d: one run file at most, not %lld.\n",
                     static_cast<long long>(files.size()));
        return 1;
    }
    const QString runFile = files.value(0);  // empty: no run file

    // The one simulation state, shared by the main window and the P-T diagram.
    const auto state = std::make_unique<md2d::SimulationState>();
    md2d::ui::Forms forms(*state);
    forms.Main.show();
    if (!runFile.isEmpty())
        forms.OpenRunAtStart(runFile);
    return application.exec();
}
