#include "MeasurementsWindow.h"

#include "Application.h"
#include "Fonts.h"
#include "Session.h"
#include "WindowBounds.h"
#include "WindowParts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <variant>

namespace md2d::ui {

namespace {

// The counts the table shows as whole numbers: the particles of the run, the cycles measured,
// and the warm-up once the run's first cycle has decided it (not available before).
struct Counts {
    double Particles;
    double Cycles;
    double Warmup;
};

Counts CountsOf(const md2d::RunSummary& r, const md2d::SimulationState& s) {
    return {.Particles = static_cast<double>(s.ParticleCount),
            .Cycles = static_cast<double>(r.Cycles),
            .Warmup = s.Physics.Run.Warmup >= 0 ? r.Warmup : md2d::NotAvailable};
}

// The time step's verdict: its word, and Z's estimated bias beside it.
struct TimeStepVerdictRow {};

// Where a row's value comes from: a value of the run's summary, an average with its standard
// error and status, a count, or the time step's verdict.
using Source = std::variant<double md2d::RunSummary::*, md2d::Estimate md2d::RunSummary::*,
                            double Counts::*, TimeStepVerdictRow>;

struct Row {
    const char* quantity;
    const char* unit;
    const char* tip;
    Source source;
};

// sigma, epsilon, k_B and tau = sigma sqrt(m / epsilon) as they are written in the units.
const Row Rows[] = {
    {"Particles N", "", "The number of particles in the run, as INITIALIZE read it.",
     &Counts::Particles},
    {"Number density n", "1/\u03c3\u00b2",
     "Particles per unit area, n = N / L\u00b2 with L the side of the periodic box.",
     &md2d::RunSummary::NumberDensity},
    {"Packing fraction \u03b7", "",
     "The fraction of the box that the hard cores of diameter 3 \u03c3 cover, "
     "\u03b7 = n \u03c0 3\u00b2 / 4.",
     &md2d::RunSummary::PackingFraction},
    {"Temperature T", "\u03b5/k_B",
     "The kinetic energy per degree of freedom, K / (N \u2212 1) over each cycle's 20 steps, "
     "averaged over the cycles after the warm-up; \u00b1 is its standard error by block "
     "averaging.",
     &md2d::RunSummary::Temperature},
    {"Pressure, wall flux", "\u03b5/\u03c3\u00b2",
     "The pressure the main window shows: the momentum that particles carry through the "
     "periodic walls in a cycle of 20 steps, per unit wall length, over one step's time dt, "
     "averaged over the cycles after the warm-up; so it runs about 20 n T, some 20 times the "
     "virial pressure.",
     &md2d::RunSummary::PressureFlux},
    {"Pressure, virial", "\u03b5/\u03c3\u00b2",
     "The physical pressure, the one the equations of state give (ideal gas, low density, hard "
     "discs), by the virial theorem: (K + (pair virial + collision impulses) / 2) / L\u00b2, "
     "averaged over the cycles after the warm-up.",
     &md2d::RunSummary::Pressure},
    {"Compressibility Z", "",
     "The virial pressure over the ideal gas pressure of the same state, P L\u00b2 / K, "
     "averaged over the cycles after the warm-up; 1 for an ideal gas.",
     &md2d::RunSummary::Compressibility},
    {"Z of hard discs", "",
     "The compressibility of hard discs of diameter 3 \u03c3 at this packing fraction "
     "(Liu's equation of state), the reference for Z.",
     &md2d::RunSummary::CompressibilityHardDisc},
    {"Pressure, ideal gas n T", "\u03b5/\u03c3\u00b2",
     "The ideal gas pressure at this density and the measured temperature.",
     &md2d::RunSummary::PressureIdeal},
    {"Pressure, low density", "\u03b5/\u03c3\u00b2",
     "The low-density virial expansion n T (1 + B2(T) n + B3 n\u00b2) of this "
     "interaction at the measured temperature.",
     &md2d::RunSummary::PressureLowDensity},
    {"Pressure from g(r)", "\u03b5/\u03c3\u00b2",
     "The pressure by the virial route from the radial distribution function: the hard cores' "
     "share from the contact value g(3+) and the pair forces' share from g(r) out to the "
     "cutoff, averaged over the cycles after the warm-up; it should agree with the virial "
     "pressure.",
     &md2d::RunSummary::PressureRdf},
    {"Contact value g(3+)", "",
     "The radial distribution function just outside the hard cores, at r = 3 \u03c3, from a "
     "straight line through its first bins, averaged over the cycles after the warm-up; it "
     "sets the hard cores' share of the pressure.",
     &md2d::RunSummary::ContactValue},
    {"Total energy E", "\u03b5",
     "Potential plus kinetic energy at the end of each cycle, averaged over the cycles after "
     "the warm-up.",
     &md2d::RunSummary::Energy},
    {"Energy drift dE/dt", "\u03b5/\u03c4",
     "The least-squares slope of the total energy against time after the warm-up; near 0 "
     "while the integration keeps the energy (\u03c4 = \u03c3 \u221a(m/\u03b5)).",
     &md2d::RunSummary::EnergyDrift},
    {"Time step", "",
     "Whether the time step is short enough: \u201cfine\u201d when the bias of Z that the "
     "collision overlap gives (by the law md2d measured, beside it in %) is below Z's error, "
     "\u201cbiased\u201d when above, \u201cnot conserved\u201d when the energy changed by "
     "more than 1 % of the kinetic energy over the averaged cycles, so that no average means "
     "anything; a shorter TIME INTERVAL helps.",
     TimeStepVerdictRow{}},
    {"Self-diffusion D", "\u03c3\u00b2/\u03c4",
     "How fast a particle wanders from where it was: the growth of the mean-square "
     "displacement, 4 D t at long times, at the longest time scale measured (in two "
     "dimensions D still creeps up slowly with the run's length).",
     &md2d::RunSummary::Diffusion},
    {"D of hard discs, Enskog", "\u03c3\u00b2/\u03c4",
     "Enskog's self-diffusion coefficient of hard discs of diameter 3 \u03c3 at this density "
     "and the measured temperature, \u221a(T/\u03c0) / (2 n d g(d)) with d = 3 \u03c3 and "
     "g(d) the contact value of hard discs by their equation of state, the reference for D.",
     &md2d::RunSummary::DiffusionEnskog},
    {"Cycles measured", "cycles",
     "Step cycles of 20 integration steps measured since the run was set up.", &Counts::Cycles},
    {"Warm-up", "cycles",
     "The first cycles of a run, left out of the averages while the random start settles.",
     &Counts::Warmup},
};

// What a row shows: a value, and for averaged quantities their standard error and why there
// is none; or the verdict's word with the bias beside it.
struct Reading {
    double value = md2d::NotAvailable;
    bool averaged = false;  // has an error column entry
    double error = md2d::NotAvailable;
    bool whole = false;  // a count
    md2d::EstimateStatus status = md2d::EstimateStatus::Ok;
    double drift = md2d::NotAvailable;  // of a drifting average, per unit time
    const char* words = nullptr;        // the verdict's, in place of a value
};

template <typename... Each> struct Overloaded : Each... { using Each::operator()...; };

Reading Read(const Source& source, const md2d::RunSummary& r, const Counts& counts) {
    return std::visit(
        Overloaded{
            [&](double md2d::RunSummary::*value) { return Reading{.value = r.*value}; },
            [&](md2d::Estimate md2d::RunSummary::*average) {
                const md2d::Estimate& e = r.*average;
                return Reading{.value = e.Mean,
                               .averaged = true,
                               .error = e.Error,
                               .status = e.Status,
                               .drift = e.Drift};
            },
            [&](double Counts::*count) { return Reading{.value = counts.*count, .whole = true}; },
            [&](TimeStepVerdictRow) {
                return Reading{.value = r.CompressibilityBias,
                               .words = md2d::VerdictText(r.Verdict)};
            },
        },
        source);
}

const QString NotAvailableText = QStringLiteral("\u2014");  // an em dash
const QString NotYetText = QStringLiteral("not yet");
const QString DriftingText = QStringLiteral("drifting");
const QString NotConservedText = QStringLiteral("not conserved");

enum Column { QuantityColumn, ValueColumn, ErrorColumn, UnitColumn, Columns };

QString Number(double x, int digits, char separator) {
    QString text = QString::number(x, 'g', digits);
    if (separator != '.')
        text.replace(QLatin1Char('.'), QLatin1Char(separator));
    return text;
}

// What the box is beside the infinite fluid, or nothing when it is that.
QString BoxNoteText(const md2d::RunSummary& r, char separator) {
    switch (r.Box) {
    case md2d::BoxNote::OneImage:
        return QStringLiteral("The box is %1 \u03c3 across, under 20 \u03c3: the tail, which "
                              "reaches 10 \u03c3, sees only one image of each particle, so this "
                              "is not the infinite fluid.")
            .arg(Number(r.BoxLength, 4, separator));
    case md2d::BoxNote::Overlapping:
        return QStringLiteral("The packing fraction %1 is above close packing, 0.907: the discs "
                              "overlap, which is not a physical state.")
            .arg(Number(r.PackingFraction, 4, separator));
    case md2d::BoxNote::Ok:
        break;
    }
    return {};
}

}  // namespace

MeasurementsWindow::MeasurementsWindow(const Session& session) : session_(session) {
    SetUpSecondaryWindow(*this, "MeasurementsWindow", QStringLiteral("MEASUREMENTS"));

    // The window's outer bounds on the screen, frame included: right of the main window, under
    // the P-T diagram (over the blank strip below its buttons) and down to the bottom of a
    // 1280 x 1024 screen, tall enough for every row above the notes.
    const QRect outerBounds{870, 512, 400, 512};
    constexpr int rowPixels = 18;

    table_ = new QTableWidget(static_cast<int>(std::size(Rows)), Columns, this);
    table_->setObjectName(QStringLiteral("Table"));
    table_->setAccessibleName(QStringLiteral("Measurements table"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Quantity"), QStringLiteral("Value"),
                                       QStringLiteral("\u00b1 error"), QStringLiteral("Unit")});
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(rowPixels);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(QuantityColumn, QHeaderView::Stretch);
    for (const int column : {ValueColumn, ErrorColumn, UnitColumn})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    for (int row = 0; row < table_->rowCount(); ++row) {
        const Row& r = Rows[row];
        const QString tip = QString::fromUtf8(r.tip);
        for (int column = 0; column < Columns; ++column) {
            auto* item = new QTableWidgetItem;
            item->setToolTip(tip);
            if (column == ValueColumn || column == ErrorColumn)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(row, column, item);
        }
        table_->item(row, QuantityColumn)->setText(QString::fromUtf8(r.quantity));
        table_->item(row, UnitColumn)->setText(QString::fromUtf8(r.unit));
    }

    pressureNote_ = new QLabel(
        QStringLiteral("The wall-flux pressure counts the momentum crossing the walls over a cycle "
                       "of 20 steps and divides it by one step's time, so it runs about 20 n T, "
                       "some 20 times the virial pressure; the virial pressure is the physical "
                       "one, which the equations of state give."),
        this);
    pressureNote_->setObjectName(QStringLiteral("PressureNote"));
    pressureNote_->setWordWrap(true);

    explanation_ = new QLabel(QStringLiteral("\u00b1 is the standard error by block averaging: "
                                             "\u201cnot yet\u201d until the run is long enough, "
                                             "\u201cdrifting\u201d when the series trends."),
                              this);
    explanation_->setObjectName(QStringLiteral("Explanation"));
    explanation_->setWordWrap(true);

    copyButton_ = MakeButton(this, "CopyButton", QStringLiteral("COPY TABLE"),
                             SansSerifFont(11, FontStyle::Bold));
    copyButton_->setToolTip(QStringLiteral("Puts the table on the clipboard as tab-separated text, "
                                           "for a spreadsheet (Ctrl+C)."));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    modelNote_ = new QLabel(this);
    modelNote_->setObjectName(QStringLiteral("ModelNote"));
    modelNote_->setWordWrap(true);
    modelNote_->setStyleSheet(QStringLiteral("color: #a01010"));
    modelNote_->hide();

    layout->addWidget(modelNote_);
    layout->addWidget(pressureNote_);
    layout->addWidget(explanation_);
    layout->addWidget(copyButton_, 0, Qt::AlignLeft);

    auto* copy = new QAction(QStringLiteral("Copy table"), this);
    copy->setObjectName(QStringLiteral("CopyTable"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WindowShortcut);
    addAction(copy);

    // Ctrl+C on the table copies all of it, not only the cell the table's own copy would take.
    table_->installEventFilter(this);

    refreshTimer_ = new QTimer(this);
    refreshTimer_->setObjectName(QStringLiteral("RefreshTimer"));
    refreshTimer_->setInterval(RefreshMilliseconds);

    connect(refreshTimer_, &QTimer::timeout, this, &MeasurementsWindow::Refresh);
    connect(copyButton_, &QPushButton::clicked, this, &MeasurementsWindow::CopyTable);
    connect(copy, &QAction::triggered, this, &MeasurementsWindow::CopyTable);

    Refresh();
    PlaceWindow(*this, outerBounds);
}

void MeasurementsWindow::Refresh() {
    const md2d::SimulationState& s = session_.State();
    const md2d::RunSummary summary = md2d::Summarize(s);
    const Counts counts = CountsOf(summary, s);
    const char separator = DecimalSeparatorOf(QLocale::system());
    for (int row = 0; row < table_->rowCount(); ++row) {
        const Reading reading = Read(Rows[row].source, summary, counts);
        QString value = NotAvailableText;
        QString error;
        QString errorTip = table_->item(row, QuantityColumn)->toolTip();
        if (reading.words) {
            // The verdict, and beside it Z's estimated bias in %.
            value = QString::fromUtf8(reading.words);
            if (std::isfinite(reading.value) && summary.Verdict != md2d::TimeStepVerdict::NotYet)
                error = Number(100.0 * reading.value, 2, separator) + QStringLiteral(" %");
            errorTip = QStringLiteral("Collisions found at a mean overlap of %1 core diameters; "
                                      "the energy drifts by %2 of the kinetic energy per "
                                      "\u03c4; by the measured law Z reads %3 % off.")
                           .arg(Number(summary.CollisionOverlap, 3, separator),
                                Number(summary.EnergyDriftRelative, 3, separator),
                                Number(100.0 * reading.value, 2, separator));
        } else if (std::isfinite(reading.value)) {
            value = reading.whole ? QString::number(static_cast<qint64>(reading.value))
                                  : Number(reading.value, 6, separator);
        }
        if (reading.averaged) {
            if (!std::isfinite(reading.value)) {
                error = NotAvailableText;
            } else {
                switch (reading.status) {
                case md2d::EstimateStatus::Ok:
                    error = Number(reading.error, 2, separator);
                    break;
                case md2d::EstimateStatus::NotYet:
                    error = NotYetText;
                    break;
                case md2d::EstimateStatus::Drifting:
                    error = DriftingText;
                    errorTip = QStringLiteral("Drifting at %1 per \u03c4: the series trends by "
                                              "more than its noise, so its error will not "
                                              "settle.")
                                   .arg(Number(reading.drift, 3, separator));
                    break;
                case md2d::EstimateStatus::NotConserved:
                    error = NotConservedText;
                    errorTip = QStringLiteral("The energy is not conserved at this time step: "
                                              "the average means nothing.");
                    break;
                }
            }
        }
        // Unchanged texts are left alone: no repaint for them.
        if (table_->item(row, ValueColumn)->text() != value)
            table_->item(row, ValueColumn)->setText(value);
        QTableWidgetItem* errorItem = table_->item(row, ErrorColumn);
        if (errorItem->text() != error)
            errorItem->setText(error);
        if (errorItem->toolTip() != errorTip)
            errorItem->setToolTip(errorTip);
    }
    const QString note = BoxNoteText(summary, separator);
    if (modelNote_->text() != note)
        modelNote_->setText(note);
    modelNote_->setVisible(!note.isEmpty());
}

QString MeasurementsWindow::TableText() const {
    QStringList lines;
    QStringList header;
    for (int column = 0; column < Columns; ++column)
        header.append(table_->horizontalHeaderItem(column)->text());
    lines.append(header.join(QLatin1Char('\t')));
    for (int row = 0; row < table_->rowCount(); ++row) {
        QStringList fields;
        for (int column = 0; column < Columns; ++column) {
            QString text = table_->item(row, column)->text();
            // Only numbers go to a spreadsheet's number columns.
            if (column == ErrorColumn && (text == NotAvailableText || text == NotYetText ||
                                          text == DriftingText || text == NotConservedText))
                text.clear();
            else if (text == NotAvailableText)
                text.clear();
            fields.append(text);
        }
        lines.append(fields.join(QLatin1Char('\t')));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void MeasurementsWindow::CopyTable() {
    Refresh();  // the latest values
    QApplication::clipboard()->setText(TableText());
}

bool MeasurementsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        CopyTable();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MeasurementsWindow::showEvent(QShowEvent* event) {
    Refresh();
    refreshTimer_->start();
    QWidget::showEvent(event);
}

void MeasurementsWindow::hideEvent(QHideEvent* event) {
    refreshTimer_->stop();
    QWidget::hideEvent(event);
}

}  // namespace md2d::ui
