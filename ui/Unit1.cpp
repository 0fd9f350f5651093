#include "Unit1.h"

#include "Application.h"
#include "BevelPanel.h"
#include "Faults.h"
#include "Fonts.h"
#include "ParticleView.h"
#include "ScatterChart.h"
#include "Simulation.h"
#include "WindowBounds.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScatterSeries>
#include <QTimer>

#include <exception>
#include <optional>

namespace md2d::ui {

namespace {

// Runs `command` and returns the message of the fault that ended it, if one did. Nothing
// escapes into Qt's event loop.
template <typename Command> std::optional<QString> Attempt(Command&& command) {
    try {
        command();
    } catch (const md2d::CommandFault& fault) {
        return QString::fromStdString(fault.Message());
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    }
    return std::nullopt;
}

void ShowInFront(QWidget* window) {
    if (window == nullptr)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

TForm1::TForm1(md2d::SimulationState& state)
    : state_(state), decimalSeparator_(DecimalSeparatorOf(QLocale::system())), faults_(this) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    setFont(WindowFont());
    // The controls sit in the client area, below the menu bar.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client);

    const QFont heading = SansSerifFont(19, FontStyle::Bold);
    const QFont fieldName = SansSerifFont(13, FontStyle::Bold);
    const QFont command = SansSerifFont(11, FontStyle::Bold);

    // ---- Layout of the client area: left, top, width, height in pixels --------------------
    // Labels size themselves to their captions; the sizes given are the windows' fixed sizes.
    struct LabelRow {
        QLabel* TForm1::*control;
        const char* name;
        QRect bounds;
        const char* caption;
        const QFont& font;
        QColor colour;
    };
    const LabelRow labels[] = {
        {&TForm1::Label3, "Label3", {16, 368, 61, 24}, "INPUT", heading, Purple},
        {&TForm1::Label4, "Label4", {16, 400, 110, 16}, "# OF PARTICLE", fieldName, Navy},
        {&TForm1::Label5, "Label5", {168, 400, 67, 16}, "DENSITY", fieldName, Navy},
        {&TForm1::Label6, "Label6", {312, 400, 115, 16}, "TIME INTERVAL", fieldName, Navy},
        {&TForm1::Label7, "Label7", {488, 400, 47, 16}, "V-MAX", fieldName, Navy},
        {&TForm1::Label1, "Label1", {16, 456, 84, 24}, "OUTPUT", heading, Purple},
        {&TForm1::Label2, "Label2", {16, 488, 64, 16}, "ENERGY", fieldName, Navy},
        {&TForm1::Label8, "Label8", {168, 488, 63, 16}, "VOLUME", fieldName, Navy},
        {&TForm1::Label9, "Label9", {312, 488, 84, 16}, "PRESSURE", fieldName, Navy},
        {&TForm1::Label10, "Label10", {480, 488, 116, 16}, "TEMPERATURE", fieldName, Navy},
    };
    // Edit boxes, in the window font; the output boxes start with their own names.
    struct EditRow {
        QLineEdit* TForm1::*control;
        const char* name;
        QRect bounds;
        const char* text;
    };
    const EditRow edits[] = {
        {&TForm1::Edit1, "Edit1", {16, 424, 113, 21}, "100"},     // # OF PARTICLE
        {&TForm1::Edit2, "Edit2", {168, 424, 105, 21}, "0.5"},    // DENSITY
        {&TForm1::Edit3, "Edit3", {312, 424, 121, 21}, "0.25"},   // TIME INTERVAL
        {&TForm1::Edit4, "Edit4", {480, 424, 113, 21}, "1"},      // V-MAX
        {&TForm1::Edit5, "Edit5", {16, 512, 113, 21}, "Edit5"},   // ENERGY
        {&TForm1::Edit6, "Edit6", {168, 512, 105, 21}, "Edit6"},  // VOLUME
        {&TForm1::Edit7, "Edit7", {312, 512, 121, 21}, "Edit7"},  // PRESSURE
        {&TForm1::Edit8, "Edit8", {480, 512, 113, 21}, "Edit8"},  // TEMPERATURE
    };
    // Command buttons, captions in bold 11 px.
    struct ButtonRow {
        QPushButton* TForm1::*control;
        const char* name;
        QRect bounds;
        const char* caption;
        bool enabled;
        bool visible;
    };
    const ButtonRow buttons[] = {
        {&TForm1::Button7, "Button7", {352, 280, 81, 41}, "RUN", false, true},
        {&TForm1::Button2, "Button2", {456, 280, 81, 41}, "CLEAR", true, true},
        {&TForm1::Button3, "Button3", {560, 280, 81, 41}, "EXIT", true, true},
        {&TForm1::Button1, "Button1", {352, 336, 137, 41}, "INITIALIZE", false, true},
        {&TForm1::Button6, "Button6", {504, 336, 137, 41}, "P-V DIAGRAM", true, true},
        {&TForm1::Button4, "Button4", {552, 0, 89, 41}, "ONE STEP", true, false},
    };
    // The particle view: a panel with a lowered 4 px bevel around the 300 x 300 image, and
    // the energy chart.
    const QRect panel1Bounds{16, 48, 308, 308};
    const QRect image1Bounds{4, 4, ParticleViewSize, ParticleViewSize};  // within Panel1
    const QRect chart1Bounds{360, 48, 281, 217};
    constexpr int panel1Bevel = 4;
    // The window's outer bounds on the screen, frame included.
    const QRect outerBounds{194, 118, 669, 613};
    // ----------------------------------------------------------------------------------------

    Panel1 = new BevelPanel(client, Bevel::Lowered, panel1Bevel);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(panel1Bounds);
    Panel1->setFont(SansSerifFont(19, FontStyle::BoldItalic));
    QPalette captionPalette = Panel1->palette();
    captionPalette.setColor(QPalette::WindowText, Red);
    Panel1->setPalette(captionPalette);
    Panel1->SetCaption(QStringLiteral("MOLECULAR DYNAMICS"));

    Image1 = new ParticleView(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(image1Bounds);

    Chart1 = new ScatterChartView(client, ScatterChartLook{
                                              .title = QStringLiteral("Total Energy"),
                                              .titlePixels = 11,
                                              .titleColour = Teal,
                                              .frame = Bevel::Lowered,
                                              .frameWidth = 4,
                                              .markerFill = Aqua,
                                              .fixedVertical = std::pair{0.0, 100.0},
                                          });
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setGeometry(chart1Bounds);
    Series1 = Chart1->Series();
    Series1->setObjectName(QStringLiteral("Series1"));
    energyPoints_.reserve(md2d::HistorySlotsUsed);

    for (const LabelRow& row : labels) {
        auto* label = new QLabel(QString::fromLatin1(row.caption), client);
        label->setObjectName(QString::fromLatin1(row.name));
        label->setFont(row.font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, row.colour);
        label->setPalette(palette);
        label->move(row.bounds.topLeft());
        label->adjustSize();
        this->*row.control = label;
    }
    for (const EditRow& row : edits) {
        auto* edit = new QLineEdit(QString::fromLatin1(row.text), client);
        edit->setObjectName(QString::fromLatin1(row.name));
        edit->setGeometry(row.bounds);
        this->*row.control = edit;
    }
    for (const ButtonRow& row : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(row.caption), client);
        button->setObjectName(QString::fromLatin1(row.name));
        button->setGeometry(row.bounds);
        button->setFont(command);
        button->setEnabled(row.enabled);
        button->setVisible(row.visible);
        button->setAutoDefault(false);
        this->*row.control = button;
    }

    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1->setFont(QApplication::font(MainMenu1));  // the system's menu font
    README1 = MainMenu1->addMenu(QStringLiteral("READ ME"));
    README1->setObjectName(QStringLiteral("README1"));
    README1->setFont(QApplication::font(README1));
    INTRODUCTION1 = README1->addAction(QStringLiteral("INTRODUCTION"));
    INTRODUCTION1->setObjectName(QStringLiteral("INTRODUCTION1"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1);
    Timer1->setTimerType(Qt::PreciseTimer);

    // Keyboard order: the inputs, the outputs, then the commands.
    QWidget* const tabOrder[] = {Panel1,  Chart1,  Edit1,   Edit2,  Edit3,   Edit4,
                                 Edit5,   Edit6,   Edit7,   Edit8,  Button1, Button2,
                                 Button3, Button4, Button6, Button7};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    connect(INTRODUCTION1, &QAction::triggered, this, &TForm1::INTRODUCTION1Click);

    PlaceWindow(*this, outerBounds);
}

void TForm1::SetSecondaryWindows(QWidget* form2, QWidget* form3) {
    form2_ = form2;
    form3_ = form3;
}

// ---- Commands ------------------------------------------------------------------------------

template <typename Command> void TForm1::Run(FaultReport::Source source, Command&& command) {
    if (source == FaultReport::Source::UserCommand)
        faults_.CommandGiven();
    if (const std::optional<QString> fault = Attempt(std::forward<Command>(command)))
        faults_.Report(*fault, source);
}

void TForm1::Button3Click() {
    Run(FaultReport::Source::UserCommand, [this] { close(); });
}

void TForm1::Button6Click() {
    Run(FaultReport::Source::UserCommand, [this] {
        ShowInFront(form2_);
        state_.SweepActive = true;
    });
}

void TForm1::Button2Click() {
    Run(FaultReport::Source::UserCommand, [this] { Image1->Blank(); });
}

void TForm1::Button1Click() {
    Run(FaultReport::Source::UserCommand, [this] { md2d::Initialize(state_, *this); });
}

void TForm1::Button4Click() {
    const std::optional<QString> fault = Attempt([this] { md2d::StepCycle(state_, *this); });
    // The chart gets what the cycle gave it even when a fault ended the cycle afterwards.
    FlushEnergySeries();
    if (fault)
        faults_.Report(*fault, FaultReport::Source::StepCycle);
    else
        faults_.CycleCompleted();
}

void TForm1::Timer1Timer() {
    // Ticks that fall due while an error box is open run no cycle: the box's own event loop
    // keeps delivering them, and a fault that repeats every cycle would otherwise be met
    // again and again behind the box.
    if (faults_.BoxOpen())
        return;
    Button4Click();
}

void TForm1::Button7Click() {
    Run(FaultReport::Source::UserCommand, [this] {
        state_.SweepActive = false;
        // The timer's state decides, not the caption.
        if (!Timer1->isActive()) {
            Timer1->start();
            Button7->setText(QStringLiteral("STOP"));
        } else {
            Timer1->stop();
            Button7->setText(QStringLiteral("RUN"));
        }
    });
}

void TForm1::INTRODUCTION1Click() {
    Run(FaultReport::Source::UserCommand, [this] {
        ShowInFront(form3_);
        Button1->setEnabled(true);
    });
}

// ---- The core's ties to the window ---------------------------------------------------------

// The one place where the core's meanings meet this window's controls.
QLineEdit* TForm1::InputField(md2d::Input input) const {
    switch (input) {
    case md2d::Input::Particles:
        return Edit1;
    case md2d::Input::Density:
        return Edit2;
    case md2d::Input::TimeInterval:
        return Edit3;
    case md2d::Input::VMax:
        return Edit4;
    }
    return Edit1;
}

QLineEdit* TForm1::OutputField(md2d::Output output) const {
    switch (output) {
    case md2d::Output::Energy:
        return Edit5;
    case md2d::Output::Volume:
        return Edit6;
    case md2d::Output::Pressure:
        return Edit7;
    case md2d::Output::Temperature:
        return Edit8;
    }
    return Edit5;
}

namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::string TForm1::InputText(md2d::Input input) const {
    return InputField(input)->text().toStdString();
}

void TForm1::SetInputText(md2d::Input input, std::string_view text) {
    InputField(input)->setText(FromUtf8(text));
}

void TForm1::ShowOutput(md2d::Output output, std::string_view text) {
    OutputField(output)->setText(FromUtf8(text));
}

void TForm1::EnableRun() { Button7->setEnabled(true); }

void TForm1::BlankParticleView() { Image1->Blank(); }

void TForm1::DrawParticleDisc(std::int64_t px, std::int64_t py) { Image1->DrawDisc(px, py); }

void TForm1::RunInitialize() {
    // The program's click runs INITIALIZE whether or not the button is enabled (a
    // QPushButton's click() would not), and leaves a fault to the cycle that clicked.
    md2d::Initialize(state_, *this);
}

void TForm1::ClearEnergyChart() {
    energyPoints_.clear();
    energySeriesChanged_ = true;
}

void TForm1::AddEnergyPoint(double x, double y) {
    // The chart's points carry no labels, which is why its horizontal axis shows no numbers;
    // the markers are filled aqua.
    energyPoints_.append(QPointF(x, y));
    energySeriesChanged_ = true;
}

void TForm1::FlushEnergySeries() {
    if (!energySeriesChanged_)
        return;
    energySeriesChanged_ = false;
    Chart1->Plot(energyPoints_);
}

}  // namespace md2d::ui
