// The main window: the four inputs, the four outputs, the particle view, the "Total Energy"
// chart, the commands, the READ ME menu and the step timer.
//
// The window holds no simulation: its commands go through the session (INITIALIZE, the step
// cycle), and it serves the core as its door (texts in and out, enabling RUN, painting the
// particle view, the program's click of INITIALIZE, the energy chart). Its controls are its
// own; they carry their numbered names as objectName.
#pragma once

#include "RunTexts.h"
#include "Session.h"

#include <QList>
#include <QMainWindow>
#include <QPointF>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QScatterSeries;
class QTimer;

namespace md2d::ui {

class BevelPanel;
class ParticleView;
class ScatterChartView;

class TForm1 : public QMainWindow, public md2d::RunWindowTies {
    Q_OBJECT

public:
    explicit TForm1(Session& session);

    // Commands. A fault ends the command and is reported in the error box; none escapes.
    void Button3Click();        // EXIT: closes the window, which ends the program
    void Button6Click();        // P-V DIAGRAM: asks for the P-T diagram, switches the sweep on
    void Button2Click();        // CLEAR: blanks the particle view
    void Button1Click();        // INITIALIZE
    void Button4Click();        // ONE STEP: one step cycle
    void Timer1Timer();         // the step timer's tick: the program's click of ONE STEP
    void Button7Click();        // RUN / STOP
    void INTRODUCTION1Click();  // READ ME > INTRODUCTION: asks for the read-me, enables INITIALIZE

    // The step timer, as RUN / STOP starts and stops it, for the LAB window's run and pause;
    // unlike RUN / STOP it leaves the sweep as it is.
    bool StepTimerRunning() const;
    // Whether RUN is enabled: from the first set-up or opened run on.
    bool RunEnabled() const;
    void SetStepTimerRunning(bool running);

    // The menu bar, for menus that other parts of the program add after READ ME.
    QMenuBar* MenuBar() const { return MainMenu1; }

    // md2d::MainWindowTies
    char DecimalSeparator() const override { return decimalSeparator_; }
    std::string InputText(md2d::Input input) const override;
    void SetInputText(md2d::Input input, std::string_view text) override;
    void ShowOutput(md2d::Output output, std::string_view text) override;
    void EnableRun() override;
    void BlankParticleView() override;
    void DrawParticleDisc(std::int64_t px, std::int64_t py) override;
    void ClearEnergyChart() override;
    void AddEnergyPoint(double x, double y) override;
    // md2d::RunWindowTies (an opened run's texts are shown with this window's separator)
    std::string OutputText(md2d::Output output) const override;
    std::vector<md2d::EnergyChartPoint> EnergyChartPoints() const override;

Q_SIGNALS:
    // P-V DIAGRAM and READ ME > INTRODUCTION show windows that are not this window's own.
    void DiagramRequested();
    void ReadMeRequested();
    // The step timer started or stopped (RUN / STOP, an opened run, the LAB window).
    void StepTimerToggled(bool running);

private:
    QLineEdit* InputField(md2d::Input input) const;
    QLineEdit* OutputField(md2d::Output output) const;
    // Hands the energy points collected since ClearEnergyChart to the chart in one go.
    void FlushEnergySeries();
    // A run file replaced the run: the run stands, to be started again with RUN.
    void StopForOpenedRun();
    // Keyboard shortcuts, tooltips and accessible names.
    void DescribeForKeyboardAndAccessibility();

    // The controls, under their numbered names (also their objectName).
    QLabel* Label1;
    QLabel* Label2;
    BevelPanel* Panel1;
    ParticleView* Image1;
    ScatterChartView* Chart1;
    QMenuBar* MainMenu1;
    QLabel* Label3;
    QLabel* Label4;
    QLineEdit* Edit1;  // "# OF PARTICLE"
    QLabel* Label5;
    QLineEdit* Edit2;  // "DENSITY"
    QLabel* Label6;
    QLineEdit* Edit3;  // "TIME INTERVAL"
    QLabel* Label7;
    QLineEdit* Edit4;  // "V-MAX"
    QLineEdit* Edit5;  // "ENERGY"
    QLabel* Label8;
    QLineEdit* Edit6;  // "VOLUME"
    QLabel* Label9;
    QLineEdit* Edit7;  // "PRESSURE"
    QLabel* Label10;
    QLineEdit* Edit8;      // "TEMPERATURE"
    QPushButton* Button1;  // INITIALIZE
    QPushButton* Button2;  // CLEAR
    QPushButton* Button3;  // EXIT
    QPushButton* Button4;  // ONE STEP, never shown: the step timer clicks it
    QPushButton* Button6;  // P-V DIAGRAM
    QPushButton* Button7;  // RUN / STOP
    QMenu* README1;
    QAction* INTRODUCTION1;
    QTimer* Timer1;  // the step timer, 1 ms
    QScatterSeries* Series1;

    Session& session_;
    char decimalSeparator_;
    QList<QPointF> energyPoints_;
    bool energySeriesChanged_ = false;
};

}  // namespace md2d::ui
