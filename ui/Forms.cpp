#include "Forms.h"

#include <QMenuBar>
#include <QTimer>

namespace md2d::ui {

namespace {

void ShowInFront(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace

Forms::Forms(md2d::SimulationState& state)
    : RunSession(state), Form1(RunSession), Form2(RunSession), Form3(), Measurements(RunSession),
      Exports(RunSession),
      Data(*Form1.MenuBar(), RunSession, Exports,
           {.main = Form1, .diagram = Form2, .readMe = Form3, .measurements = Measurements}) {
    QObject::connect(&Form1, &TForm1::DiagramRequested, &Form2, [this] { ShowInFront(Form2); });
    QObject::connect(&Form1, &TForm1::ReadMeRequested, &Form3, [this] { ShowInFront(Form3); });
}

void Forms::OpenRunAtStart(const QString& path) {
    // Once the event loop runs, so that a failure's error box has the main window behind it.
    QTimer::singleShot(0, &Form1, [this, path] { RunSession.OpenRun(path); });
}

}  // namespace md2d::ui
