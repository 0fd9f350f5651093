/*
 * Builds the LAB window and keeps it in step with the session's run. Commands from the controls go
 * to the session or the main window's step timer, and the session's signals come back: NoteCycle
 * extends the tagged particle's trail at each ended cycle, Restart begins trail and colour scale
 * anew, and both mark the picture as changed. Drawing is separate: while the window is shown, a
 * periodic refresh calls Follow if something changed, and Follow hands the particles, scale and
 * trail to the view and legend. The trail, the tag, the scale and the target cycle are the shared
 * state, so a new run must pass through Restart before it is drawn.
 */
#include "LabWindow.h"

#include "Fonts.h"
#include "Lab.h"
#include "LabView.h"
#include "RefreshWhileShown.h"
#include "ScatterChart.h"
#include "Session.h"
#include "Simulation.h"
#include "SimulationState.h"
#include "Unit1.h"
#include "WindowBounds.h"
#include "WindowParts.h"

#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <variant>

namespace md2d::ui {

namespace {

constexpr QColor ReversalColour{0, 0, 160};
// Counted in calls of Follow, not in timer ticks: 6 x 40 ms = 240 ms between charts while the run
// changes, and no new chart while nothing does.
constexpr int ReversalRefreshes = 6;  // the chart every sixth refresh: 4 a second

md2d::StartKind KindOf(LabStart start) {
    return start == LabStart::Lattice ? md2d::StartKind::Lattice : md2d::StartKind::Random;
}

// The particle's position as the box holds it; `index` from 0.
QPointF Wrapped(const md2d::SimulationState& s, int index) {
    // The state's arrays are read from 1, the window's and the view's indices count from 0, hence
    // the + 1: particle 0 here is PosX[1].
    return {s.PosX[index + 1], s.PosY[index + 1]};
}

// `next` wrapped, unwrapped beside `previous`: the step between them taken as the shortest
// across the periodic walls. A particle moves far less than L / 2 in a cycle, so this follows
// it as PosX + ImageX L does, also across Heat and Cool, which start the image counts again.
QPointF UnwrappedStep(QPointF previous, QPointF previousWrapped, QPointF next, double L) {
    // With L = 10, a step from 9.8 to 0.1 gives dx = -9.7; round(-0.97) = -1 adds one box length
    // back, and the step is +0.3 through the wall instead of a jump across the box.
    double dx = next.x() - previousWrapped.x();
    double dy = next.y() - previousWrapped.y();
    // Without a box length there is nothing to wrap by, and dividing by 0 would put NaN into the
    // trail; the plain difference is then used.
    if (L > 0) {
        dx -= L * std::round(dx / L);
        dy -= L * std::round(dy / L);
    }
    // Added to the unwrapped point, so the result may lie outside the box; the caller must keep
    // the wrapped position as well, as the next step is measured from that.
    return previous + QPointF(dx, dy);
}

// The particle count used by the loops and the tag in place of ParticleCount, so that a negative
// count reads as none and one above the capacity can't lead an index past it.
int ParticlesShown(const md2d::SimulationState& s) {
    return std::clamp<int>(s.ParticleCount, 0, md2d::ParticleCapacity);
}

// The colours' scale: 3 sqrt(T), with T = sum v^2 / 2N (two dimensions, unit mass), which
// leaves some one in a hundred particles of a Maxwell-Boltzmann fluid (exp(-9/2)) above it.
double SpeedScaleOf(const md2d::SimulationState& s) {
    // With every speed equal to sqrt(2), sum / 2N is 1 and the scale is 3, so those particles are
    // drawn at 0.47 of the colour range.
    const int n = ParticlesShown(s);
    double sum = 0;
    for (int k = 1; k <= n; ++k)
        sum += s.VelX[k] * s.VelX[k] + s.VelY[k] * s.VelY[k];
    const double temperature = n > 0 ? sum / (2.0 * n) : 0.0;
    const double scale = 3.0 * std::sqrt(temperature);
    // 0 means that no scale could be found: no particles, particles at rest, or velocities that
    // aren't finite. Follow takes it as a request to try again at the next refresh.
    return std::isfinite(scale) && scale > 0 ? scale : 0.0;
}

QString Escaped(const QString& text) { return text.toHtmlEscaped(); }

// Reads a table field as a number, whether it is held as a double or as an integer. A field of
// another kind becomes NaN, which RefreshReversal uses to leave the row out.
double Number(const md2d::TableField& field) {
    if (const auto* x = std::get_if<double>(&field))
        return *x;
    if (const auto* k = std::get_if<std::int64_t>(&field))
        return static_cast<double>(*k);
    return NAN;
}

}  // namespace

// Works in a fixed order: the controls get their first values before their signals are connected,
// so that filling them in sends no command; then the experiments are loaded, and last the run as
// it stands is taken over with Restart and drawn with Refresh.
LabWindow::LabWindow(Session& session, TForm1& main)
    : session_(session), main_(main), labFolders_(LabFolders()) {
    SetUpSecondaryWindow(*this, "LabWindow", QStringLiteral("LAB"));
    // The window's outer bounds: beside the main window where the screen has room (down to
    // 400 x 560, its contents then scrolling), else over as little of it as the screen allows.
    const QRect outerBounds{480, 40, 900, 780};
    const QFont command = SansSerifFont(11, FontStyle::Bold);
    const QFont note = SansSerifFont(10);

    // ---- The experiments -----------------------------------------------------------------
    auto* experiments = new QGroupBox(QStringLiteral("Experiments"), this);
    experimentList_ = new QComboBox(experiments);
    experimentList_->setObjectName(QStringLiteral("ExperimentList"));
    experimentList_->setAccessibleName(QStringLiteral("Experiment"));
    experimentText_ = new QTextBrowser(experiments);
    experimentText_->setObjectName(QStringLiteral("ExperimentText"));
    experimentText_->setMinimumHeight(90);
    experimentText_->setMaximumHeight(150);
    // A click on a link must not make the browser load it in place of the experiment's text.
    experimentText_->setOpenLinks(false);
    exampleButton_ =
        MakeButton(experiments, "ExampleButton", QStringLiteral("Open its e&xample run"), command);
    chartButton_ =
        MakeButton(experiments, "ChartButton", QStringLiteral("Show its char&t"), command);
    auto* experimentRow = new QHBoxLayout;
    experimentRow->addWidget(experimentList_, 1);
    experimentRow->addWidget(exampleButton_);
    experimentRow->addWidget(chartButton_);
    auto* experimentBox = new QVBoxLayout(experiments);
    experimentBox->addLayout(experimentRow);
    experimentBox->addWidget(experimentText_, 1);

    // ---- The view --------------------------------------------------------------------------
    view_ = new LabView(this);
    view_->setObjectName(QStringLiteral("LabView"));
    view_->setAccessibleName(QStringLiteral("LAB particle view"));
    view_->setAccessibleDescription(
        QStringLiteral("The particles coloured by speed; the tagged one ringed, with its trail. "
                       "Click a particle to tag it."));
    legend_ = new SpeedLegend(this);
    legend_->setObjectName(QStringLiteral("SpeedLegend"));
    tagLabel_ = new QLabel(this);
    tagLabel_->setObjectName(QStringLiteral("TagLabel"));
    tagLabel_->setFont(note);
    tagLabel_->setWordWrap(true);
    // The view as wide as the column and as high as wide, the legend right under it.
    auto* viewColumn = new QVBoxLayout;
    viewColumn->addWidget(view_);
    viewColumn->addWidget(legend_);
    viewColumn->addWidget(tagLabel_);
    viewColumn->addStretch(1);

    // ---- Set-up, run, interventions -----------------------------------------------------
    auto* start = new QGroupBox(QStringLiteral("Start"), this);
    randomStart_ = new QRadioButton(QStringLiteral("&Random positions"), start);
    randomStart_->setObjectName(QStringLiteral("RandomStart"));
    latticeStart_ = new QRadioButton(QStringLiteral("Triangular &lattice"), start);
    latticeStart_->setObjectName(QStringLiteral("LatticeStart"));
    // One button is checked from the beginning, so Start() has a definite answer before the user
    // picks.
    randomStart_->setChecked(true);
    startGroup_ = new QButtonGroup(this);
    startGroup_->addButton(randomStart_);
    startGroup_->addButton(latticeStart_);
    setUpButton_ = MakeButton(start, "SetUpButton", QStringLiteral("SET &UP"), command);
    setUpButton_->setToolTip(
        QStringLiteral("Sets the run up from the main window's four texts with this start."));
    auto* startBox = new QVBoxLayout(start);
    startBox->addWidget(randomStart_);
    startBox->addWidget(latticeStart_);
    startBox->addWidget(setUpButton_);

    auto* run = new QGroupBox(QStringLiteral("Run"), this);
    runButton_ = MakeButton(run, "RunButton", QStringLiteral("Ru&n"), command);
    oneCycleButton_ = MakeButton(run, "OneCycleButton", QStringLiteral("&One cycle"), command);
    oneCycleButton_->setToolTip(QStringLiteral("Pauses, then runs one cycle of 20 steps."));
    speedBox_ = new QSpinBox(run);
    speedBox_->setObjectName(QStringLiteral("SpeedBox"));
    // The range comes before the value: a spin box cuts a value to the range it has at that
    // moment, and its default one ends at 99.
    speedBox_->setRange(1, Session::MaxCyclesPerTick);
    speedBox_->setValue(session_.CyclesPerTick());
    speedBox_->setAccessibleName(QStringLiteral("Speed"));
    speedBox_->setToolTip(QStringLiteral("Step cycles of 20 steps each tick of the step timer."));
    auto* speedLabel = new QLabel(QStringLiteral("&Speed, cycles per tick:"), run);
    // The label's & shortcut moves the focus to the buddy, so Alt+S reaches the spin box.
    speedLabel->setBuddy(speedBox_);
    auto* runBox = new QGridLayout(run);
    runBox->addWidget(runButton_, 0, 0);
    runBox->addWidget(oneCycleButton_, 0, 1);
    runBox->addWidget(speedLabel, 1, 0);
    runBox->addWidget(speedBox_, 1, 1);

    auto* interventions = new QGroupBox(QStringLiteral("Interventions"), this);
    reverseButton_ =
        MakeButton(interventions, "ReverseButton", QStringLiteral("Re&verse"), command);
    reverseButton_->setToolTip(QStringLiteral("Every velocity negated, now."));
    heatButton_ =
        MakeButton(interventions, "HeatButton", QStringLiteral("&Heat \u00d71.1"), command);
    heatButton_->setToolTip(QStringLiteral("Every velocity times 1.1: T times 1.21."));
    coolButton_ =
        MakeButton(interventions, "CoolButton", QStringLiteral("&Cool \u00d70.9"), command);
    coolButton_->setToolTip(QStringLiteral("Every velocity times 0.9: T times 0.81."));
    auto* interventionBox = new QHBoxLayout(interventions);
    interventionBox->addWidget(reverseButton_);
    interventionBox->addWidget(heatButton_);
    interventionBox->addWidget(coolButton_);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("LabStatus"));
    status_->setWordWrap(true);

    // ---- The reversal's measurement -------------------------------------------------------
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("After Reverse: distance from the path before it"));
    chart->setTitleFont(SansSerifFont(11, FontStyle::Bold));
    // The points are replaced several times a second; an animation would still be running when the
    // next set arrives.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 2, 6, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->legend()->hide();
    reversalTimeAxis_ = new QValueAxis;
    reversalTimeAxis_->setTitleText(QStringLiteral("time since the reversal"));
    reversalAxis_ = new QValueAxis;
    reversalAxis_->setTitleText(QStringLiteral("rms distance (length)"));
    for (QValueAxis* axis : {reversalTimeAxis_, reversalAxis_}) {
        axis->setTitleFont(SansSerifFont(10));
        axis->setLabelsFont(SansSerifFont(10));
        axis->setLabelFormat(QStringLiteral("%g"));
        // Dynamic ticks stand at the anchor plus multiples of the interval, so they stay on round
        // numbers from 0 whatever the range's end. The interval and range here serve until
        // RefreshReversal sets its own.
        axis->setTickType(QValueAxis::TicksDynamic);
        axis->setTickAnchor(0.0);
        axis->setTickInterval(0.25);
        axis->setRange(0, 1);
    }
    chart->addAxis(reversalTimeAxis_, Qt::AlignBottom);
    chart->addAxis(reversalAxis_, Qt::AlignLeft);
    reversal_ = new QLineSeries;
    reversal_->setObjectName(QStringLiteral("Reversal"));
    reversal_->setPen(QPen(ReversalColour, 1.5));
    chart->addSeries(reversal_);
    // A series can be attached only to axes of the chart it belongs to, so both addAxis calls and
    // addSeries have to come first.
    reversal_->attachAxis(reversalTimeAxis_);
    reversal_->attachAxis(reversalAxis_);
    // The chart view takes ownership of the chart, and the chart of its axes and series; the
    // window's pointers to them only borrow.
    reversalView_ = new QChartView(chart, this);
    reversalView_->setObjectName(QStringLiteral("ReversalChart"));
    reversalView_->setRenderHint(QPainter::Antialiasing, true);
    reversalView_->setMinimumSize(300, 220);
    reversalView_->setFocusPolicy(Qt::NoFocus);
    reversalView_->setAccessibleName(chart->title());
    reversalNote_ = new QLabel(
        QStringLiteral(
            "The motion is reversible: reversed exactly, every particle would retrace its path, "
            "the distance stay 0, and H, which fell as the run relaxed, climb back up toward "
            "its start. The H theorem's fall is a matter of likely starts, not of the laws of "
            "motion. But each step rounds off, and the motion is unstable: every collision "
            "magnifies the difference, so the return is imperfect and brief, the distance soon "
            "grows and H falls again."),
        this);
    reversalNote_->setObjectName(QStringLiteral("ReversalNote"));
    reversalNote_->setWordWrap(true);
    reversalNote_->setFont(note);

    auto* controls = new QVBoxLayout;
    controls->addWidget(start);
    controls->addWidget(run);
    controls->addWidget(interventions);
    controls->addWidget(status_);
    controls->addWidget(reversalView_, 1);
    controls->addWidget(reversalNote_);

    auto* body = new QHBoxLayout;
    body->addLayout(viewColumn, 1);
    body->addLayout(controls, 1);
    // In a scroll area, so that beside the main window on a small screen the window can be
    // narrower than all it holds.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("LabScroll"));
    // Lets the content grow with the window; it scrolls only once the window is smaller than the
    // content's minimum size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The group boxes and labels were made as children of the window; adding their layouts to this
    // widget's layout makes them its children, so that they scroll with it.
    auto* content = new QWidget;
    scroll->setWidget(content);
    frame->addWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(experiments);
    layout->addLayout(body, 1);

    // The list's first row is the prompt: row i + 1 is experiment i.
    connect(experimentList_, &QComboBox::currentIndexChanged, this,
            [this](int row) { ChooseExperiment(row - 1); });
    connect(exampleButton_, &QPushButton::clicked, this, &LabWindow::OpenExampleRun);
    connect(chartButton_, &QPushButton::clicked, this, [this] {
        if (chosen_ >= 0)
            Q_EMIT ChartRequested(experiments_[static_cast<std::size_t>(chosen_)].Chart);
    });
    connect(setUpButton_, &QPushButton::clicked, this, &LabWindow::SetUp);
    connect(runButton_, &QPushButton::clicked, this, &LabWindow::RunOrPause);
    connect(oneCycleButton_, &QPushButton::clicked, this, &LabWindow::OneCycle);
    // SetSpeed may write a corrected value back into the box, which sends this signal a second
    // time; that ends there, as the value then agrees with the session's.
    connect(speedBox_, &QSpinBox::valueChanged, this, &LabWindow::SetSpeed);
    connect(reverseButton_, &QPushButton::clicked, this, &LabWindow::Reverse);
    connect(heatButton_, &QPushButton::clicked, this, &LabWindow::Heat);
    connect(coolButton_, &QPushButton::clicked, this, &LabWindow::Cool);
    connect(view_, &LabView::ParticleClicked, this, &LabWindow::TagParticle);
    // The button's text follows the timer's own signal rather than the click, so it is also right
    // when the timer is started or stopped from elsewhere, or by NoteCycle at the target cycle.
    connect(&main_, &TForm1::StepTimerToggled, this, &LabWindow::ShowRunning);

    connect(&session_, &Session::CycleEnded, this, &LabWindow::NoteCycle);
    // Both this window's SET UP and set-ups made elsewhere arrive here. settingUp_ tells them
    // apart: only our own keeps the target that SetUp() has just stored.
    connect(&session_, &Session::RunSetUp, this, [this] {
        if (!settingUp_)
            targetCycle_ = 0;  // INITIALIZE, or the sweep's next run
        Restart();
    });
    // An opened run has nothing to do with the chosen experiment's cycle count, so it must not be
    // stopped by it.
    connect(&session_, &Session::RunOpened, this, [this] {
        targetCycle_ = 0;
        Restart();
    });
    // An intervention calls for a redraw but not for Restart: the trail goes on, and the colour
    // scale stays put so that heated particles turn redder.
    connect(&session_, &Session::Intervened, this, [this] { changed_ = true; });

    // A call with `shown` set draws everything afresh, even if nothing changed; the others draw
    // only after a change, so a paused run costs no drawing.
    new RefreshWhileShown(*this, RefreshMilliseconds, [this](bool shown) {
        if (shown)
            Refresh();
        else if (changed_)
            Follow();
    });

    // The list comes back either as the experiments or as a message saying why there are none;
    // with a message the list is left empty and disabled, and the rest of the window still works.
    if (auto list = CompiledInExperiments(); std::holds_alternative<QString>(list))
        SetExperimentsError(std::get<QString>(list));
    else
        SetExperiments(std::get<std::vector<Experiment>>(std::move(list)));
    // The signals tell only of changes from now on, so the present state is fetched once: the
    // timer may already be running and a run already set up.
    ShowRunning(main_.StepTimerRunning());
    Restart();
    Refresh();
    PlaceWindow(*this,
                {.outer = outerBounds, .beside = session.MainWindow(), .smallest = {400, 560}});
}

// ---- The experiments ---------------------------------------------------------------------

void LabWindow::SetExperiments(std::vector<Experiment> experiments) {
    // Replacing the list drops the choice too, since chosen_ is an index into the old one.
    experiments_ = std::move(experiments);
    experimentsError_.clear();
    chosen_ = -1;
    // Clearing and filling the combo box moves its current row, which would call ChooseExperiment
    // in the middle of the change. ShowExperiment is called by hand at the end instead.
    const QSignalBlocker block(experimentList_);
    experimentList_->clear();
    experimentList_->addItem(QStringLiteral("Choose an experiment\u2026"));
    for (const Experiment& e : experiments_)
        experimentList_->addItem(e.Title, e.Id);
    experimentList_->setEnabled(!experiments_.empty());
    ShowExperiment();
}

void LabWindow::SetExperimentsError(const QString& message) {
    // Must come before the message is stored, as SetExperiments clears it.
    SetExperiments({});
    experimentsError_ = message;
    ShowExperiment();
}

void LabWindow::ChooseExperiment(int index) {
    // An index outside the list, including the prompt's -1, is taken as no choice, so that from
    // here on chosen_ is either -1 or a valid index.
    if (index < 0 || index >= static_cast<int>(experiments_.size()))
        index = -1;
    chosen_ = index;
    {
        // The row may already be right if the user picked it, but a call from code has to move it,
        // and unblocked that would choose the experiment a second time. Experiment 2 is row 3,
        // after the prompt.
        const QSignalBlocker block(experimentList_);
        experimentList_->setCurrentIndex(index + 1);
    }
    if (index >= 0) {
        // Only prepares the next set-up: the present run goes on until SET UP. Going back to the
        // prompt leaves the texts, the start and the warm-up as they are.
        const ExperimentSetUp& s = experiments_[static_cast<std::size_t>(index)].SetUp;
        session_.SetInputTexts(s.Inputs);
        SetStart(s.Start);
        // -1 stands for an experiment that names no warm-up; it is passed on as well, so that the
        // previous experiment's value doesn't linger.
        session_.SetWarmup(s.Warmup.value_or(-1));
    }
    ShowExperiment();
}

QString LabWindow::ExperimentText() const { return experimentText_->toPlainText(); }

// Shows one of three texts: the load error, which goes before the others, the prompt, or the
// chosen experiment. Texts from outside are escaped, as they are set into HTML and a < in them
// would be read as a tag.
void LabWindow::ShowExperiment() {
    const bool chosen = chosen_ >= 0;
    QString html;
    if (!experimentsError_.isEmpty()) {
        html = QStringLiteral("<p>No experiments: %1.</p>").arg(Escaped(experimentsError_));
    } else if (!chosen) {
        html = QStringLiteral(
            "<p>Choose an experiment: it types its texts into the main window and picks its "
            "start; SET UP starts it.</p>");
    } else {
        const Experiment& e = experiments_[static_cast<std::size_t>(chosen_)];
        const ExperimentSetUp& s = e.SetUp;
        const auto text = [](const std::string& t) { return Escaped(QString::fromStdString(t)); };
        QString setup = QStringLiteral("N = %1, density %2, time interval %3, V-MAX %4, %5 start")
                            .arg(text(s.Inputs.Particles), text(s.Inputs.Density),
                                 text(s.Inputs.TimeInterval), text(s.Inputs.VMax),
                                 s.Start == LabStart::Lattice ? QStringLiteral("lattice")
                                                              : QStringLiteral("random"));
        if (s.Sweep)
            setup += QStringLiteral(", with the sweep");
        if (s.Warmup)
            setup += QStringLiteral(", warm-up %1 cycles").arg(*s.Warmup);
        // With a sweep the cycle count isn't shown, as SetUp() then sets no target either.
        if (s.Cycles > 0 && !s.Sweep)
            setup += QStringLiteral(", run to cycle %1").arg(s.Cycles);
        // One arg call with several strings fills the places in a single pass; chained calls would
        // also replace a %1 that happens to stand in an experiment's own text. `setup` was escaped
        // piece by piece above.
        html = QStringLiteral("<p><b>%1</b> (%2)</p><p><b>Do:</b> %3</p><p><b>Look at:</b> %4 "
                              "<i>(chart: %5)</i></p><p><b>Question:</b> %6</p>")
                   .arg(Escaped(e.Title), setup, Escaped(e.Do), Escaped(e.Look), Escaped(e.Chart),
                        Escaped(e.Question));
    }
    experimentText_->setHtml(html);
    // `chosen` is tested first, as chosen_ = -1 must not be used as an index.
    const bool example =
        chosen && !experiments_[static_cast<std::size_t>(chosen_)].RunFile.isEmpty();
    exampleButton_->setEnabled(example);
    exampleButton_->setToolTip(example ? experiments_[static_cast<std::size_t>(chosen_)].RunFile
                                       : QString());
    chartButton_->setEnabled(chosen);
}

void LabWindow::OpenExampleRun() {
    if (chosen_ < 0)
        return;
    const QString name = experiments_[static_cast<std::size_t>(chosen_)].RunFile;
    if (name.isEmpty())
        return;
    // The file is looked for in the lab folders; an empty path means that none of them has it, and
    // the report then names the folders searched.
    const QString path = ExampleRun(name, labFolders_);
    if (path.isEmpty()) {
        session_.ReportFault(QStringLiteral("The example run %1 is not installed (looked in %2)")
                                 .arg(name, labFolders_.join(QStringLiteral(", "))));
        return;
    }
    session_.OpenRun(path);
}

// ---- Commands ----------------------------------------------------------------------------

void LabWindow::SetStart(LabStart start) {
    (start == LabStart::Lattice ? latticeStart_ : randomStart_)->setChecked(true);
}

LabStart LabWindow::Start() const {
    return latticeStart_->isChecked() ? LabStart::Lattice : LabStart::Random;
}

void LabWindow::SetUp() {
    // May be null: without a chosen experiment the run is set up from the main window's texts
    // alone, with no target cycle.
    const Experiment* e = chosen_ >= 0 ? &experiments_[static_cast<std::size_t>(chosen_)] : nullptr;
    settingUp_ = true;
    // Stored before the session's SetUp, whose RunSetUp signal is handled while settingUp_ is true
    // and would otherwise reset it. A sweep gets 0, so that NoteCycle doesn't stop the timer
    // partway through it.
    targetCycle_ = e != nullptr && !e->SetUp.Sweep ? e->SetUp.Cycles : 0;
    session_.SetUp(KindOf(Start()));
    settingUp_ = false;
    // Without an experiment the sweep setting is left as the user has it.
    if (e != nullptr)
        session_.SetSweep(e->SetUp.Sweep);
    changed_ = true;
}

void LabWindow::RunOrPause() {
    session_.Run([this] { main_.SetStepTimerRunning(!main_.StepTimerRunning()); });
}

void LabWindow::OneCycle() {
    // The timer is stopped first; left running, it would add cycles of its own after the single
    // one.
    session_.Run([this] { main_.SetStepTimerRunning(false); });
    session_.StepCycle();
}

void LabWindow::SetSpeed(int cyclesPerTick) {
    // The session has the last word on the speed. The box is then set to what it accepted, which
    // also brings the box up to date when the call came from code.
    session_.SetCyclesPerTick(cyclesPerTick);
    if (speedBox_->value() != session_.CyclesPerTick())
        speedBox_->setValue(session_.CyclesPerTick());
}

void LabWindow::Reverse() { session_.Reverse(); }

void LabWindow::Heat() { session_.ScaleVelocities(HeatFactor); }

void LabWindow::Cool() { session_.ScaleVelocities(CoolFactor); }

void LabWindow::TagParticle(int index) {
    const int n = ParticlesShown(session_.State());
    // The index is forced into the run's range: with 500 particles, 700 becomes 499. An empty run
    // keeps tag 0 with an empty trail, and Follow then tells the view that nothing is tagged.
    tagged_ = n > 0 ? std::clamp(index, 0, n - 1) : 0;
    trail_.clear();
    if (n > 0) {
        // The trail starts with the present position, where wrapped and unwrapped are the same;
        // lastWrapped_ must always belong to the trail's last point, or the next step would be
        // measured from the wrong place.
        lastWrapped_ = Wrapped(session_.State(), tagged_);
        trail_.append(lastWrapped_);
    }
    changed_ = true;
}

void LabWindow::ShowRunning(bool running) {
    runButton_->setText(running ? QStringLiteral("&Pause") : QStringLiteral("Ru&n"));
}

// ---- Following the run ------------------------------------------------------------------

void LabWindow::Restart() {
    // Like RUN, Run and One cycle wait for a run to step.
    runButton_->setEnabled(main_.RunEnabled());
    oneCycleButton_->setEnabled(main_.RunEnabled());
    // Fixed here for the whole run rather than renewed at each refresh; a scale that followed the
    // temperature would hide the effect of Heat and Cool.
    speedScale_ = SpeedScaleOf(session_.State());
    // Tagging the same number again cuts the index to the new run's particle count and drops the
    // old trail, which has no connection to the new positions.
    TagParticle(tagged_);
}

// Runs at every ended cycle, shown or not, since UnwrappedStep can follow the particle only if no
// long stretch is skipped.
void LabWindow::NoteCycle() {
    const md2d::SimulationState& s = session_.State();
    if (tagged_ < ParticlesShown(s)) {
        const QPointF wrapped = Wrapped(s, tagged_);
        // The step is measured between the two wrapped positions and added to the unwrapped end of
        // the trail. With an empty trail there is no earlier point, so the wrapped position itself
        // begins it.
        trail_.append(trail_.isEmpty()
                          ? wrapped
                          : UnwrappedStep(trail_.back(), lastWrapped_, wrapped, s.BoxLength));
        lastWrapped_ = wrapped;
        // Oldest first, so the front goes: the 401st position pushes out the first.
        while (trail_.size() > TrailCycles)
            trail_.removeFirst();
    }
    changed_ = true;
    // A target of 0 means none. The timer is asked last, so that a cycle run by hand with the
    // timer stopped switches nothing.
    if (targetCycle_ > 0 && session_.CyclesSinceSetUp() >= targetCycle_ && main_.StepTimerRunning())
        main_.SetStepTimerRunning(false);
}

void LabWindow::Refresh() {
    // Puts the count back to 0, so that this call of Follow also renews the bond order and the
    // chart instead of waiting up to six refreshes.
    refreshes_ = 0;
    Follow();
}

void LabWindow::Follow() {
    changed_ = false;
    const md2d::SimulationState& s = session_.State();
    const int n = ParticlesShown(s);
    // Still 0 if the set-up gave no usable temperature. The first refresh that finds one fixes the
    // scale, which then holds until the next Restart.
    if (speedScale_ <= 0)
        speedScale_ = SpeedScaleOf(s);
    std::vector<LabView::Disc> discs;
    discs.reserve(static_cast<std::size_t>(n));
    const double L = s.BoxLength;
    // Particle k becomes disc k - 1, the index that tagged_ uses and that the view reports for a
    // click, so none may be left out. The floor also handles negatives: x = -0.5 with L = 10 gives
    // floor(-0.05) = -1 and so 9.5.
    for (int k = 1; k <= n; ++k) {
        // Positions are kept in [0, L); an opened run's may lie anywhere.
        const double x = L > 0 ? s.PosX[k] - std::floor(s.PosX[k] / L) * L : s.PosX[k];
        const double y = L > 0 ? s.PosY[k] - std::floor(s.PosY[k] / L) * L : s.PosY[k];
        discs.push_back({QPointF(x, y), std::hypot(s.VelX[k], s.VelY[k])});
    }
    // 1 takes the place of a missing scale, as speeds are divided by it. View and legend get the
    // same value, so the colours always match the bar.
    const double scale = speedScale_ > 0 ? speedScale_ : 1.0;
    view_->SetFrame(std::move(discs), L, scale, n > 0 ? tagged_ : -1, trail_);
    legend_->SetScale(scale);
    // Each cycle joins two positions, hence size - 1: a full trail of 400 shows 399 cycles, a
    // fresh tag 0. The particle's number is given from 1.
    tagLabel_->setText(n > 0 ? QStringLiteral("Tagged: particle %1 (click another to tag it), its "
                                              "last %2 cycles' path.")
                                   .arg(tagged_ + 1)
                                   .arg(trail_.size() - 1)
                             : QStringLiteral("No particles yet: SET UP or INITIALIZE."));

    QString status = QStringLiteral("Cycle %1").arg(session_.CyclesSinceSetUp());
    if (targetCycle_ > 0)
        status += QStringLiteral(" of %1").arg(targetCycle_);
    // Turns the scale back into a temperature, T = scale^2 / 9: 3 gives T = 1. After one Heat the
    // present scale is 3.3 and T = 1.21, while the second number stays at 1.
    if (const double now = SpeedScaleOf(s); n > 0)
        status += QStringLiteral(", T = %1 (the colours' scale: from T = %2 at the set-up)")
                      .arg(now * now / 9.0, 0, 'g', 4)
                      .arg(scale * scale / 9.0, 0, 'g', 4);
    status += QLatin1Char('.');
    // The order now, 1 on the triangular lattice, about 1/sqrt(N) in a fluid: every pair once
    // (some 0.1 ms at N = 500), with the chart.
    if (refreshes_++ % ReversalRefreshes == 0) {
        psi6_ = n > 0 ? md2d::Psi6(s) : NAN;
        RefreshReversal();
    }
    // Left out while there is no value, as with an empty run. For the comparison, 400 particles
    // give 1 / sqrt(400) = 0.05.
    if (std::isfinite(psi6_))
        status += QStringLiteral(" Bond order ψ₆ now %1 (1: the lattice, about %2: a "
                                 "fluid).")
                      .arg(psi6_, 0, 'f', 3)
                      .arg(1.0 / std::sqrt(static_cast<double>(n)), 0, 'f', 2);
    status_->setText(status);
}

void LabWindow::RefreshReversal() {
    // Columns cycle, time, distance.
    QList<QPointF> points;
    // The largest distance and time, found while the points are collected; they set the axes
    // below.
    double top = 0, end = 0;
    for (const auto& row : session_.Rows(md2d::Table::Reversal)) {
        if (row.size() < 3)
            continue;
        const double t = Number(row[1]), d = Number(row[2]);
        // One NaN or infinite value would spoil the axis ranges, so the whole row is passed over.
        if (!std::isfinite(t) || !std::isfinite(d))
            continue;
        points.append(QPointF(t, d));
        top = std::max(top, d);
        end = std::max(end, t);
    }
    // Replaced in one call, so that the chart is told once and not for each point.
    reversal_->replace(points);
    // Round ticks; the interval first, so that a wide range never has a narrow one's ticks.
    for (auto [axis, high] : {std::pair{reversalTimeAxis_, end}, std::pair{reversalAxis_, top}}) {
        // The distance axis gets 5 % of room above the curve, the time axis ends at the last
        // point: a top of 2 gives 2.1, an end of 2 stays 2. With no points, or only zeros, the
        // span is 1, as an axis needs some width.
        const double span = high > 0 ? high * (axis == reversalAxis_ ? 1.05 : 1.0) : 1.0;
        axis->setTickInterval(NiceTickInterval(span));
        axis->setRange(0, span);
    }
}

}  // namespace md2d::ui
