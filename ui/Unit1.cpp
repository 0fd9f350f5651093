#include "Unit1.h"

#include "Application.h"
#include "BevelPanel.h"
#include "Fonts.h"
#include "ParticleView.h"
#include "ScatterChart.h"
#include "Simulation.h"
#include "WindowBounds.h"
#include "WindowParts.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScatterSeries>
#include <QShortcut>
#include <QTimer>

namespace md2d::ui {

// Creates the controls, then connects them, then attaches the window, because each step uses
// pointers set by the one before. The decimal separator is read from the system locale once, so
// DecimalSeparator keeps returning the same character afterwards.
TForm1::TForm1(Session& session)
    : session_(session), decimalSeparator_(DecimalSeparatorOf(QLocale::system())) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    setFont(WindowFont());
    // The controls sit in the client area, below the menu bar.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    // The main window takes ownership of client here, and client deletes the controls parented to
    // it, so the raw control pointers need no delete of their own.
    setCentralWidget(client);

    const QFont heading = SansSerifFont(19, FontStyle::Bold);
    const QFont fieldName = SansSerifFont(13, FontStyle::Bold);
    const QFont command = SansSerifFont(11, FontStyle::Bold);

    // ---- Layout of the client area: left, top, width, height in pixels --------------------
    // Labels size themselves to their captions; the sizes given are the windows' fixed sizes.
    struct LabelRow {
        // A pointer to member names the field that the loop further down fills, so the table ties
        // each caption to its control.
        QLabel* TForm1::*control;
        const char* name;
        QRect bounds;
        const char* caption;
        // A reference, not a copy: the fonts above must stay alive as long as the table is in use.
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
    // Edit boxes, in the window font; the inputs start with the start texts, the output boxes
    // with their own names.
    struct EditRow {
        QLineEdit* TForm1::*control;
        const char* name;
        QRect bounds;
        const char* text;
    };
    // Must outlive the table below and stay unchanged, because the first four rows hold c_str()
    // pointers into its strings.
    const md2d::RunInputs start;
    const EditRow edits[] = {
        {&TForm1::Edit1, "Edit1", {16, 424, 113, 21}, start.Particles.c_str()},
        {&TForm1::Edit2, "Edit2", {168, 424, 105, 21}, start.Density.c_str()},
        {&TForm1::Edit3, "Edit3", {312, 424, 121, 21}, start.TimeInterval.c_str()},
        {&TForm1::Edit4, "Edit4", {480, 424, 113, 21}, start.VMax.c_str()},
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
    // Two buttons start disabled and open up in turn: INTRODUCTION1Click enables INITIALIZE, and
    // the core enables RUN through EnableRun.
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
    // The position is relative to Panel1. The panel is 308 wide and its bevel takes 4 on each
    // side, which leaves 308 - 2 * 4 = 300 for the image.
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
    // The series belongs to the chart. The pointer is kept so that EnergyChartPoints can read back
    // what the chart holds.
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
        // Only the top left corner of the row's bounds is used; the width and height come from
        // adjustSize.
        label->move(row.bounds.topLeft());
        // Has to follow setFont, because the fitted size depends on the font in force.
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
        QPushButton* button =
            MakeButton(client, row.name, QString::fromLatin1(row.caption), command);
        button->setGeometry(row.bounds);
        button->setEnabled(row.enabled);
        // A child set visible here appears only when the window itself is shown, whereas one
        // hidden explicitly, like Button4, stays hidden even then.
        button->setVisible(row.visible);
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
    // When a cycle takes longer than this period, Qt drops the timeouts it could not deliver
    // instead of queueing them, so cycles run back to back without a growing backlog. The timer
    // stands until Button7Click starts it.
    Timer1->setInterval(1);
    Timer1->setTimerType(Qt::PreciseTimer);

    // Keyboard order: the inputs, the outputs, then the commands.
    QWidget* const tabOrder[] = {Panel1,  Chart1,  Edit1,   Edit2,  Edit3,   Edit4,
                                 Edit5,   Edit6,   Edit7,   Edit8,  Button1, Button2,
                                 Button3, Button4, Button6, Button7};
    // Each call links a widget to its predecessor, so i starts at 1 and the 16 entries make 15
    // links. A control inserted into the array is linked to both neighbours without further
    // change.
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

    // The chart gets what a cycle gave it even when a fault ended the cycle afterwards, before
    // the fault is reported; an opened run brings its own points.
    connect(&session_, &Session::CycleEnded, this, &TForm1::FlushEnergySeries);
    connect(&session_, &Session::RunOpened, this, &TForm1::StopForOpenedRun);
    // From here on the core can call the text, drawing and chart methods, which dereference the
    // controls unchecked, so this must stay below the creation of the controls.
    session_.Attach(*this, this);

    DescribeForKeyboardAndAccessibility();
    PlaceWindow(*this, outerBounds);
}

// Reads the control pointers and INTRODUCTION1, so it can run only after the constructor has set
// them.
void TForm1::DescribeForKeyboardAndAccessibility() {
    // What each field is, for screen readers, and for the four inputs what they mean.
    struct FieldRow {
        QLineEdit* field;
        const char* name;
        const char* tip;  // inputs only
    };
    // The figures in the tips follow from simple formulas and must change with them. At 100
    // particles the box side is 100 / 0.5 = 200 for density 0.5, but only 100 / 2 = 50 for density
    // 2. A spread of V-MAX squared / 12 gives about 0.083 for V-MAX 1.
    const FieldRow fields[] = {
        {Edit1, "# OF PARTICLE",
         "The number of particles N, a whole number from 0 to 500; 100 fills the box well at "
         "density 0.5."},
        {Edit2, "DENSITY",
         "Particles per unit of box side: the box side L is N divided by this (not by its square "
         "root), so 0.5 gives L = 200 for 100 particles; useful from about 0.1 to 2 at 100 "
         "particles, above which the discs crowd the box."},
        {Edit3, "TIME INTERVAL",
         "The length of one integration step in reduced time units; a cycle is 20 steps. Smaller "
         "steps keep the energy steadier: useful from about 0.005 to 0.5."},
        {Edit4, "V-MAX",
         "Each velocity component starts uniform between 0 and V-MAX, less the mean, so the "
         "temperature starts near V-MAX squared / 12; useful from about 0.1 to 10. The sweep "
         "raises it by 0.02 a run."},
        {Edit5, "ENERGY", nullptr},
        {Edit6, "VOLUME", nullptr},
        {Edit7, "PRESSURE", nullptr},
        {Edit8, "TEMPERATURE", nullptr},
    };
    for (const FieldRow& row : fields) {
        row.field->setAccessibleName(QString::fromLatin1(row.name));
        // The output rows have no tip and get an accessible name only.
        if (row.tip != nullptr) {
            row.field->setToolTip(QString::fromLatin1(row.tip));
            row.field->setAccessibleDescription(QString::fromLatin1(row.tip));
        }
    }
    Chart1->setAccessibleName(QStringLiteral("Total Energy chart"));
    Chart1->setAccessibleDescription(
        QStringLiteral("The total energy of the last 300 measurements, refilled every 26 cycles."));
    Image1->setAccessibleName(QStringLiteral("Particle view"));

    // F1 opens the read-me as READ ME > INTRODUCTION does; Ctrl+Q is EXIT. Both work from any
    // of the program's windows. The menu's own texts stay as they are.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setObjectName(QStringLiteral("HelpShortcut"));
    // The default context would let the key work only while this window is active.
    help->setContext(Qt::ApplicationShortcut);
    // Triggers the menu action instead of calling its handler, so the key and the menu entry take
    // the same path.
    connect(help, &QShortcut::activated, INTRODUCTION1, &QAction::trigger);
    auto* exit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    exit->setObjectName(QStringLiteral("ExitShortcut"));
    exit->setContext(Qt::ApplicationShortcut);
    connect(exit, &QShortcut::activated, this, &TForm1::Button3Click);
}

// ---- Commands ------------------------------------------------------------------------------

void TForm1::Button3Click() {
    // Wrapped in Run, as the other window-side commands are, so that the session reports a fault
    // and releases its fault hold.
    session_.Run([this] { close(); });
}

// Switches the sweep on but leaves the step timer alone. Because Button7Click switches the sweep
// off on every press, a timed sweep needs RUN first and this button second.
void TForm1::Button6Click() {
    session_.Run([this] {
        Q_EMIT DiagramRequested();
        session_.SetSweep(true);
    });
}

// Clears the picture only; the simulation state, the energy points and the step timer are left as
// they are.
void TForm1::Button2Click() {
    session_.Run([this] { Image1->Blank(); });
}

// Needs no Run wrapper, since Initialize is itself a session command that reports its own faults.
// It reads the input boxes through InputText.
void TForm1::Button1Click() { session_.Initialize(); }

void TForm1::Button4Click() { session_.StepCycle(); }

void TForm1::Timer1Timer() {
    // Ticks that fall due while an error box is open run no cycle: the box's own event loop
    // keeps delivering them, and a fault that repeats every cycle would otherwise be met
    // again and again behind the box.
    if (session_.Faults().BoxOpen())
        return;
    // The LAB window's speed: that many clicks of ONE STEP a tick (one unless set there),
    // ending at a fault or when a cycle stopped the timer (the LAB's end of an experiment).
    const bool running = Timer1->isActive();
    for (int k = 0; k < session_.CyclesPerTick(); ++k)
        if ((running && !Timer1->isActive()) || !session_.StepCycle())
            break;
}

void TForm1::Button7Click() {
    session_.Run([this] {
        session_.SetSweep(false);
        // The timer's state decides, not the caption.
        SetStepTimerRunning(!Timer1->isActive());
    });
}

bool TForm1::StepTimerRunning() const { return Timer1->isActive(); }

bool TForm1::RunEnabled() const { return Button7->isEnabled(); }

void TForm1::SetStepTimerRunning(bool running) {
    if (running == Timer1->isActive())
        return;
    if (running) {
        Timer1->start();
        Button7->setText(QStringLiteral("STOP"));
    } else {
        Timer1->stop();
        Button7->setText(QStringLiteral("RUN"));
    }
    Q_EMIT StepTimerToggled(running);
}

// Opening the read-me is what unlocks INITIALIZE, which starts out disabled. Nothing in this
// window disables it again, so later calls change nothing there.
void TForm1::INTRODUCTION1Click() {
    session_.Run([this] {
        Q_EMIT ReadMeRequested();
        Button1->setEnabled(true);
    });
}

void TForm1::StopForOpenedRun() {
    SetStepTimerRunning(false);
    FlushEnergySeries();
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
    // Reached only for a value outside the four cases. It keeps the result non-null, which the
    // callers rely on when they dereference it. With no default label above, compilers can warn
    // about an enumerator that has no case.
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
    // As in InputField, a fallback for values outside the enumeration, so that callers always get
    // a box.
    return Edit5;
}

namespace {

// A string_view need not end in a null character, so the length is passed along with the pointer.
// The cast is there because Qt counts sizes in a signed type.
QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// toStdString yields UTF-8, the encoding that FromUtf8 expects, so a text read here and written
// back by SetInputText stays the same.
std::string TForm1::InputText(md2d::Input input) const {
    return InputField(input)->text().toStdString();
}

void TForm1::SetInputText(md2d::Input input, std::string_view text) {
    InputField(input)->setText(FromUtf8(text));
}

void TForm1::ShowOutput(md2d::Output output, std::string_view text) {
    // Each cycle writes all four; a text that stays (VOLUME, a value that repeats) is left as
    // it is rather than repainted.
    QLineEdit* field = OutputField(output);
    const QString shown = FromUtf8(text);
    if (field->text() != shown)
        field->setText(shown);
}

// Only ever enables: once the core has called this, RUN stays available for the life of the
// window.
void TForm1::EnableRun() { Button7->setEnabled(true); }

void TForm1::BlankParticleView() {
    // The box the discs to be drawn are in, for discs to scale.
    Image1->SetBoxLength(session_.State().BoxLength);
    Image1->Blank();
}

void TForm1::DrawParticleDisc(std::int64_t px, std::int64_t py) { Image1->DrawDisc(px, py); }

// The chart keeps showing the old points until the next flush. Setting the flag even for an empty
// list makes that flush wipe the chart when no new points follow.
void TForm1::ClearEnergyChart() {
    energyPoints_.clear();
    energySeriesChanged_ = true;
}

// Collects the point without drawing it, so a command that adds many points costs one replot
// instead of one for each.
void TForm1::AddEnergyPoint(double x, double y) {
    // The chart's points carry no labels, which is why its horizontal axis shows no numbers;
    // the markers are filled aqua.
    energyPoints_.append(QPointF(x, y));
    energySeriesChanged_ = true;
}

// Returns whatever the box shows at the moment, which is its own name, such as "Edit5", until
// ShowOutput has first written to it.
std::string TForm1::OutputText(md2d::Output output) const {
    return OutputField(output)->text().toStdString();
}

// Reads the plotted series and not energyPoints_, so points added since the last flush are not
// included.
std::vector<md2d::EnergyChartPoint> TForm1::EnergyChartPoints() const {
    std::vector<md2d::EnergyChartPoint> points;
    const QList<QPointF> shown = Series1->points();
    points.reserve(static_cast<std::size_t>(shown.size()));
    for (const QPointF& p : shown)
        points.emplace_back(p.x(), p.y());
    return points;
}

// Does nothing when no point was added and no clearing took place since the last flush, which
// spares a replot on cycles that leave the chart alone.
void TForm1::FlushEnergySeries() {
    if (!energySeriesChanged_)
        return;
    // Reset before plotting, so that a change made while Plot runs would set it again and reach
    // the next flush.
    energySeriesChanged_ = false;
    // Hands over the whole list and not just the new points, and does not move it, because later
    // cycles go on appending: after 3 plotted points and 1 new one, 4 are passed.
    Chart1->Plot(energyPoints_);
}

}  // namespace md2d::ui
