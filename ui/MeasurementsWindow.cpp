/*
 * Shows the run's readouts in a table with one row per catalogue key, and copies that table as
 * text. The constructor creates every cell and the fixed texts; after that Refresh rewrites only
 * the value and error columns, the error tips and the note about the box. On each refresh the
 * session's state becomes one summary and its entries, Read reduces these to a Reading per row,
 * and Refresh turns the Reading into cell texts. Copying goes the other way: TableText reads the
 * texts back from the cells, so the clipboard gets what the window shows, rounding included.
 */
#include "MeasurementsWindow.h"

#include "Application.h"
#include "Fonts.h"
#include "Quantities.h"
#include "RefreshWhileShown.h"
#include "Session.h"
#include "Tables.h"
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

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace md2d::ui {

namespace {

// The length is passed on because a string_view need not end in a null character.
QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The rows, top to bottom, by the catalogue's keys: labels, units and tips come from there.
constexpr std::string_view RowKeys[] = {
    "particles",
    "number_density",
    "packing_fraction",
    "temperature",
    "pressure_flux",
    "pressure",
    "compressibility",
    "compressibility_hard_disc",
    "pressure_ideal",
    "pressure_low_density",
    "pressure_rdf",
    "contact_value",
    "energy",
    "energy_drift",
    "time_step_verdict",
    "diffusion",
    "diffusion_enskog",
    "collision_rate",
    "collision_rate_enskog",
    "cycles",
    "warmup",
};

// `row` must be a valid index into RowKeys, and each key there must exist in the catalogue; the
// assertion checks the latter only in builds where Q_ASSERT is active.
const md2d::Quantity& QuantityOfRow(int row) {
    const md2d::Quantity* quantity = md2d::QuantityNamed(RowKeys[row]);
    Q_ASSERT(quantity != nullptr);
    return *quantity;
}

// What a row shows: a value, and for averaged quantities their standard error and why there
// is none; or the verdict's word with the bias beside it.
struct Reading {
    // Refresh tests the value with isfinite before showing it, so a Reading left at its defaults
    // appears as a dash with an empty error column.
    double value = md2d::NotAvailable;
    bool averaged = false;  // has an error column entry
    double error = md2d::NotAvailable;
    bool whole = false;  // a count
    md2d::EstimateStatus status = md2d::EstimateStatus::Ok;
    double drift = md2d::NotAvailable;  // of a drifting average, per unit time
    const char* words = nullptr;        // the verdict's, in place of a value
};

// The counts the table shows as whole numbers, which no summary row holds: the particles of
// the run, the cycles measured, and the warm-up once the run's first cycle has decided it (not
// available before).
double CountOf(std::string_view key, const md2d::RunSummary& r, const md2d::SimulationState& s) {
    // Keys are told apart by hand, and the last return answers for every key not named above it: a
    // further count quantity needs its own branch, or it would show the warm-up.
    if (key == "particles")
        return static_cast<double>(s.ParticleCount);
    if (key == "cycles")
        return static_cast<double>(r.Cycles);
    // A negative warm-up in the state means it is not decided yet; zero is a decided warm-up and
    // is shown as 0.
    return s.Physics.Run.Warmup >= 0 ? r.Warmup : md2d::NotAvailable;
}

// Counts are answered first because the entries do not hold them. Other quantities are looked up
// by key, and the entry's kind decides which fields of the Reading are filled and so which columns
// Refresh writes.
Reading Read(const md2d::Quantity& quantity, const md2d::RunSummary& r,
             const std::vector<md2d::SummaryEntry>& entries, const md2d::SimulationState& s) {
    if (quantity.Show == md2d::Shown::Count)
        return Reading{.value = CountOf(quantity.Key, r, s), .whole = true};
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const auto& e) { return e.Quantity == quantity.Key; });
    // No entry for this key: the default Reading gives a dash and no error.
    if (entry == entries.end())
        return {};
    switch (entry->Kind) {
    // The only kind that sets `averaged`, and with it the only one whose error column holds a
    // standard error or a status.
    case md2d::SummaryKind::Average:
        return Reading{.value = entry->Value.Mean,
                       .averaged = true,
                       .error = entry->Value.Error,
                       .status = entry->Value.Status,
                       .drift = entry->Value.Drift};
    // The mean is here the bias as a fraction, and the words take the place of the value: Refresh
    // looks at `words` before anything else.
    case md2d::SummaryKind::Judged:
        return Reading{.value = entry->Value.Mean, .words = md2d::VerdictText(r.Verdict)};
    case md2d::SummaryKind::Value:
        break;
    }
    return Reading{.value = entry->Value.Mean};
}

// Refresh writes this text and TableText compares cells with it to empty them, so both must use
// the same constant.
const QString NotAvailableText = QStringLiteral("\u2014");  // an em dash

// The words of an average's status, as the core writes them.
QString StatusWords(md2d::EstimateStatus status) {
    return QString::fromUtf8(md2d::StatusText(status));
}

// The order must match the header labels set in the constructor. `Columns` comes last so that it
// equals the number of columns, 4; a new column goes before it.
enum Column { QuantityColumn, ValueColumn, ErrorColumn, UnitColumn, Columns };

// Writes `digits` significant digits, with an exponent where that is shorter: 1234567 with 6
// digits gives 1.23457e+06, and 0.012345 with 2 gives 0.012. QString::number uses a point whatever
// the locale and puts in no group separators, so replacing the point is enough.
QString Number(double x, int digits, char separator) {
    QString text = QString::number(x, 'g', digits);
    if (separator != '.')
        text.replace(QLatin1Char('.'), QLatin1Char(separator));
    return text;
}

// What the box is beside the infinite fluid, or nothing when it is that.
QString BoxNoteText(const md2d::RunSummary& r, char separator) {
    // The empty string returned for an Ok box is what makes Refresh hide the note.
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

// The session is kept by reference and must outlive the window. Its state is already read here, by
// the Refresh near the end, which needs the table's cells and the note's label to exist.
MeasurementsWindow::MeasurementsWindow(const Session& session) : session_(session) {
    SetUpSecondaryWindow(*this, "MeasurementsWindow", QStringLiteral("MEASUREMENTS"));

    // The window's outer size, frame included, tall enough for every row above the notes; it
    // opens beside the main window (at first right of its designed place), and may be made as
    // small as `smallestBounds` to stay beside it, the table then scrolling.
    const QRect outerBounds{863, 118, 400, 512};
    const QSize smallestBounds{320, 360};
    constexpr int rowPixels = 18;

    // Table row i stands for RowKeys[i], and Refresh finds its quantity by that index, so the rows
    // must not be sorted or moved.
    table_ = new QTableWidget(static_cast<int>(std::size(RowKeys)), Columns, this);
    table_->setObjectName(QStringLiteral("Table"));
    table_->setAccessibleName(QStringLiteral("Measurements table"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Quantity"), QStringLiteral("Value"),
                                       QStringLiteral("\u00b1 error"), QStringLiteral("Unit")});
    table_->verticalHeader()->hide();
    // 21 rows of 18 pixels ask for 378 of the 512 pixels of height the window opens with; the
    // header, notes and button share the rest.
    table_->verticalHeader()->setDefaultSectionSize(rowPixels);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    QHeaderView* header = table_->horizontalHeader();
    // The quantity column takes the width the others leave, and those follow their contents as
    // Refresh changes the texts.
    header->setSectionResizeMode(QuantityColumn, QHeaderView::Stretch);
    for (const int column : {ValueColumn, ErrorColumn, UnitColumn})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // Every cell gets an item, even one that stays empty: item() returns null for a cell never
    // set, and Refresh and TableText use its result unchecked.
    for (int row = 0; row < table_->rowCount(); ++row) {
        const md2d::Quantity& quantity = QuantityOfRow(row);
        const QString tip = ToQString(quantity.Description);
        for (int column = 0; column < Columns; ++column) {
            auto* item = new QTableWidgetItem;
            item->setToolTip(tip);
            if (column == ValueColumn || column == ErrorColumn)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item.
            table_->setItem(row, column, item);
        }
        table_->item(row, QuantityColumn)->setText(ToQString(quantity.Label));
        // The verdict's unit (%) goes with the bias in its error column.
        if (quantity.Show != md2d::Shown::Judged)
            table_->item(row, UnitColumn)->setText(ToQString(quantity.ShownUnit));
    }

    pressureNote_ = new QLabel(
        QStringLiteral("The wall-flux pressure is the momentum crossing the walls in 20 steps over "
                       "one step's time: about 20 n T, 20 times the virial pressure. The virial "
                       "pressure is the physical one, of the equations of state."),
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
    // Narrow margins and gaps: every row of the table fits above the notes.
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(table_);
    modelNote_ = new QLabel(this);
    modelNote_->setObjectName(QStringLiteral("ModelNote"));
    modelNote_->setWordWrap(true);
    modelNote_->setStyleSheet(QStringLiteral("color: #a01010"));
    // A hidden widget takes no room in the layout, so the note costs the table height only while
    // there is something to say.
    modelNote_->hide();

    layout->addWidget(modelNote_);
    layout->addWidget(pressureNote_);
    layout->addWidget(explanation_);
    layout->addWidget(copyButton_, 0, Qt::AlignLeft);

    auto* copy = new QAction(QStringLiteral("Copy table"), this);
    copy->setObjectName(QStringLiteral("CopyTable"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only once its action belongs to a widget; added to the window with the
    // window context, it answers wherever in the window the focus is.
    addAction(copy);

    // Ctrl+C on the table copies all of it, not only the cell the table's own copy would take.
    table_->installEventFilter(this);

    new RefreshWhileShown(*this, RefreshMilliseconds, [this](bool) { Refresh(); });
    connect(copyButton_, &QPushButton::clicked, this, &MeasurementsWindow::CopyTable);
    connect(copy, &QAction::triggered, this, &MeasurementsWindow::CopyTable);

    Refresh();
    PlaceWindow(*this,
                {.outer = outerBounds, .beside = session.MainWindow(), .smallest = smallestBounds});
}

// The summary and its entries are taken once, before the loop, so all rows describe the same
// moment of the run.
void MeasurementsWindow::Refresh() {
    const md2d::SimulationState& s = session_.State();
    const md2d::RunSummary summary = md2d::Summarize(s);
    const std::vector<md2d::SummaryEntry> entries = md2d::SummaryEntries(summary);
    const char separator = DecimalSeparatorOf(QLocale::system());
    for (int row = 0; row < table_->rowCount(); ++row) {
        const md2d::Quantity& quantity = QuantityOfRow(row);
        const Reading reading = Read(quantity, summary, entries, s);
        QString value = NotAvailableText;
        QString error;
        // Starting again from the quantity's own tip removes a special tip, such as the drifting
        // one, as soon as its status has passed.
        QString errorTip = table_->item(row, QuantityColumn)->toolTip();
        if (reading.words) {
            // The verdict, and beside it Z's estimated bias in %.
            value = QString::fromUtf8(reading.words);
            // The bias is held back while the verdict is still open, though the verdict's words
            // are shown.
            if (std::isfinite(reading.value) && summary.Verdict != md2d::TimeStepVerdict::NotYet)
                error = Number(quantity.Scale * reading.value, quantity.Digits, separator) +
                        QLatin1Char(' ') + ToQString(quantity.ShownUnit);
            // The bias is a fraction, so 0.0123 reads as 1.2 % in the tip.
            errorTip = QStringLiteral("Collisions found at a mean overlap of %1 core diameters; "
                                      "the energy drifts by %2 of the kinetic energy per unit "
                                      "time; by the measured law Z reads %3 % off.")
                           .arg(Number(summary.CollisionOverlap, 3, separator),
                                Number(summary.EnergyDriftRelative, 3, separator),
                                Number(100.0 * reading.value, 2, separator));
        } else if (std::isfinite(reading.value)) {
            // Counts bypass Number, whose 6 significant digits would turn 1234567 into
            // 1.23457e+06. The cast to an integer is reached only by finite values.
            value = reading.whole ? QString::number(static_cast<qint64>(reading.value))
                                  : Number(reading.value, 6, separator);
        }
        // Other rows keep the error text they have by now: the verdict's bias, or nothing.
        if (reading.averaged) {
            // Without an average there is no error to speak of, whatever the status says.
            if (!std::isfinite(reading.value)) {
                error = NotAvailableText;
            } else {
                // Only an Ok status gives a number, to two significant digits; the others put
                // their words in the error column while the average itself stays in the value
                // column.
                switch (reading.status) {
                case md2d::EstimateStatus::Ok:
                    error = Number(reading.error, 2, separator);
                    break;
                case md2d::EstimateStatus::NotYet:
                    error = StatusWords(reading.status);
                    break;
                case md2d::EstimateStatus::Drifting:
                    error = StatusWords(reading.status);
                    errorTip = QStringLiteral("Drifting at %1 per unit time: the series trends by "
                                              "more than its noise, so its error will not "
                                              "settle.")
                                   .arg(Number(reading.drift, 3, separator));
                    break;
                case md2d::EstimateStatus::NotConserved:
                    error = StatusWords(reading.status);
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

// Each line has all four fields, so an emptied one still leaves its tabs and the columns stay
// aligned. The last line ends in a newline too.
QString MeasurementsWindow::TableText() const {
    QStringList lines;
    QStringList header;
    for (int column = 0; column < Columns; ++column)
        header.append(table_->horizontalHeaderItem(column)->text());
    lines.append(header.join(QLatin1Char('\t')));
    for (int row = 0; row < table_->rowCount(); ++row) {
        QStringList fields;
        for (int column = 0; column < Columns; ++column) {
            // Works on a copy, so emptying the field leaves the cell as it is. The status words
            // compared here are those Refresh writes; a further status with words must be added to
            // the comparison. The verdict's word and its bias with the unit match none of them and
            // are copied as shown.
            QString text = table_->item(row, column)->text();
            // Only numbers go to a spreadsheet's number columns.
            if (column == ErrorColumn &&
                (text == NotAvailableText || text == StatusWords(md2d::EstimateStatus::NotYet) ||
                 text == StatusWords(md2d::EstimateStatus::Drifting) ||
                 text == StatusWords(md2d::EstimateStatus::NotConserved)))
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
    // The type is tested before the cast, which is valid only for a key event.
    if (watched == table_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        CopyTable();
        // Returning true stops the event here, so the table does not go on to put its own cell on
        // the clipboard.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace md2d::ui
