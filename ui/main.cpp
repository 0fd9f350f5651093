// md2d: the interactive two-dimensional molecular dynamics program.
#include "Application.h"
#include "Forms.h"
#include "SimulationState.h"

#include <QApplication>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    // Without a display Qt would abort with a message about platform plugins; say plainly
    // what is missing instead.
    if (const auto problem =
            md2d::ui::MissingDisplayMessage(md2d::ui::CurrentDisplayEnvironment(argc, argv))) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }

    QApplication application(argc, argv);
    md2d::ui::ConfigureApplication(application);

    // The one simulation state, shared by the main window and the P-T diagram.
    const auto state = std::make_unique<md2d::SimulationState>();
    md2d::ui::Forms forms(*state);
    forms.Form1.show();
    return application.exec();
}
