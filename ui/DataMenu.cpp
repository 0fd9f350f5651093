/*
 * Builds the DATA menu in the constructor and turns its choices into calls on the windows, the
 * session and the file dialogs. Saving follows one path: AskSaveName proposes a name in the
 * remembered folder and completes its suffix, the contents are produced once a name is known, and
 * Write stores the bytes, then either remembers the folder or reports the failure through the
 * session. An empty path means cancelled throughout, and ends the command without a message. The
 * example runs are the one part rebuilt later, as their submenu opens.
 */
#include "DataMenu.h"

#include "DistributionsWindow.h"
#include "Experiments.h"
#include "FileIO.h"
#include "LabWindow.h"
#include "MeasurementsWindow.h"
#include "ParticleView.h"
#include "Session.h"
#include "SweptRunsWindow.h"
#include "Tables.h"
#include "Unit2.h"
#include "WindowParts.h"

#include <QAction>
#include <QBuffer>
#include <QChartView>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QSettings>

#include <optional>
#include <string>
#include <string_view>

namespace md2d::ui {

namespace {

// A string_view need not end in a zero byte, so the length goes along with the pointer.
QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Qt's filter form: a label for the user, then in parentheses the pattern that the dialog matches
// names against.
const QString CsvFilter = QStringLiteral("CSV tables (*.csv)");
const QString PngFilter = QStringLiteral("PNG pictures (*.png)");
const QString RunFilter = QStringLiteral("md2d runs (*.md2d)");

}  // namespace

// The session and the windows are held by reference, so they must outlive this object and the menu
// items, whose commands reach them long after the constructor has returned. The order of the calls
// below is the order of the items on the menu, except where an item is taken out and inserted
// again.
DataMenu::DataMenu(QMenuBar& bar, Session& session, Windows windows)
    : session_(session), windows_(windows), dialogs_(FileDialogs::Standard()),
      labFolders_(LabFolders()) {
    DATA1 = bar.addMenu(QStringLiteral("&DATA"));
    DATA1->setObjectName(QStringLiteral("DATA1"));

    // Menu items: object name, text with its mnemonic, shortcut, command. The shortcuts work
    // from every window of the program.
    const auto item = [this](QMenu* menu, const char* name, const QString& text,
                             const QKeySequence& shortcut, auto command) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        // An empty sequence, passed as {}, leaves the item without a shortcut.
        if (!shortcut.isEmpty()) {
            action->setShortcut(shortcut);
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        // With this object as the context, Qt drops the connection when the object is destroyed,
        // so a command never runs on a dead DataMenu.
        connect(action, &QAction::triggered, this, command);
        return action;
    };
    item(DATA1, "MEASUREMENTS1", QStringLiteral("&MEASUREMENTS"),
         QKeySequence(Qt::CTRL | Qt::Key_M), [this] { ShowMeasurements(); });
    item(DATA1, "DISTRIBUTIONS1", QStringLiteral("&DISTRIBUTIONS"),
         QKeySequence(Qt::CTRL | Qt::Key_D), [this] { ShowDistributions(); });
    // Off at start, so that the P-T diagram looks as it always did until asked.
    QAction* physical = DATA1->addAction(QStringLiteral("Show physical p&ressure"));
    physical->setObjectName(QStringLiteral("SHOWPHYSICAL1"));
    physical->setCheckable(true);
    // Set before the signal is connected, so building the menu makes no call to the diagram.
    physical->setChecked(false);
    connect(physical, &QAction::toggled, this, &DataMenu::ShowPhysicalPressure);
    // Off at first, the particle view's 15 px discs; on, each disc is the hard core on the
    // view's scale of the box. Remembered between sessions.
    QAction* toScale = DATA1->addAction(QStringLiteral("Discs to sc&ale"));
    toScale->setObjectName(QStringLiteral("DISCSTOSCALE1"));
    toScale->setCheckable(true);
    // The view is looked up at each toggle rather than kept. Without a ParticleView in the main
    // window the choice is still stored in the settings.
    connect(toScale, &QAction::toggled, this, [this](bool on) {
        if (auto* view = windows_.main.findChild<ParticleView*>())
            view->SetDiscsToScale(on);
        QSettings().setValue(QStringLiteral("view/discsToScale"), on);
    });
    // Must come after the connect: a stored true changes the action, emits toggled and so reaches
    // the view, while a stored false changes nothing and emits nothing. The particle view must
    // therefore already be inside the main window, and the application's names must be set, since
    // QSettings() finds its file by them.
    toScale->setChecked(QSettings().value(QStringLiteral("view/discsToScale"), false).toBool());
    DATA1->addSeparator();
    item(DATA1, "OPENRUN1", QStringLiteral("&Open run..."), QKeySequence(Qt::CTRL | Qt::Key_O),
         [this] { OpenRun(); });
    // The experiments' example runs, as found when the menu opens.
    examples_ = DATA1->addMenu(QStringLiteral("Open e&xample"));
    examples_->setObjectName(QStringLiteral("OPENEXAMPLE1"));
    examples_->setToolTipsVisible(true);
    connect(examples_, &QMenu::aboutToShow, this, &DataMenu::ListExamples);
    item(DATA1, "SAVERUN1", QStringLiteral("&Save run..."), QKeySequence(Qt::CTRL | Qt::Key_S),
         [this] { SaveRun(); });
    DATA1->addSeparator();
    // Every table md2d-batch prints, by the core's list: SAVE<NAME>1, proposing md2d-NAME.csv
    // as the page does, what its rows are in the tooltip.
    QMenu* tables = DATA1->addMenu(QStringLiteral("Save &tables as CSV"));
    tables->setObjectName(QStringLiteral("SAVETABLE1"));
    tables->setToolTipsVisible(true);
    for (const md2d::TableInfo& table : md2d::TableList()) {
        const QString name = ToQString(table.Name);
        const QString title = ToQString(table.Title);
        // A table named "rdf" would give the object name SAVERDF1 and propose md2d-rdf.csv. The
        // temporary Latin-1 bytes last until the end of this statement, long enough for item to
        // copy them. The command captures its texts by value, because it runs after this loop's
        // variables are gone.
        QAction* action = item(tables, ("SAVE" + name.toUpper() + "1").toLatin1().constData(),
                               title + QStringLiteral("..."), {}, [this, table, title, name] {
                                   SaveTable(QStringLiteral("Save ") + title.toLower(),
                                             QStringLiteral("md2d-%1.csv").arg(name), table.Id);
                               });
        action->setToolTip(QString::fromStdString(md2d::RowsText(table.Id)));
    }
    DATA1->addSeparator();
    QMenu* pictures = DATA1->addMenu(QStringLiteral("Save picture as PN&G"));
    pictures->setObjectName(QStringLiteral("SAVEPICTURE1"));
    struct PictureRow {
        const char* name;
        const char* text;
        QWidget* window;
        const char* file;
    };
    const PictureRow pictureRows[] = {
        {"SAVEPICTUREFORM1", "&Main window...", &windows_.main, "md2d-main-window.png"},
        {"SAVEPICTUREFORM2", "&P-T diagram...", &windows_.diagram, "md2d-pt-diagram.png"},
        {"SAVEPICTUREFORM3", "&Read-me...", &windows_.readMe, "md2d-read-me.png"},
        {"SAVEPICTUREFORM4", "M&easurements...", &windows_.measurements, "md2d-measurements.png"},
    };
    for (const PictureRow& row : pictureRows) {
        // Copied out of the row because the array dies with the constructor, while the command
        // needs the pointer and the file name at each later click.
        QWidget* window = row.window;
        const QString file = QString::fromLatin1(row.file);
        item(pictures, row.name, QString::fromLatin1(row.text), {},
             [this, window, file] { SavePicture(*window, file); });
    }
    // The distributions window and each of its charts, with the latest curves even while the
    // window is hidden.
    DistributionsWindow& distributions = windows_.distributions;
    // The local name is itself a reference, so this captures the window and not something in the
    // constructor's frame. The lambda can be copied into each picture command below.
    const auto prepare = [&distributions] { distributions.PrepareForPicture(); };
    item(pictures, "SAVEPICTUREFORM5", QStringLiteral("D&istributions..."), {},
         [this, &distributions, prepare] {
             SavePicture(distributions, QStringLiteral("md2d-distributions.png"), prepare);
         });
    struct ChartRow {
        const char* name;
        const char* text;
        DistributionChart chart;
        const char* file;
    };
    const ChartRow chartRows[] = {
        {"SAVEPICTURESPEEDS1", "&Speed histogram...", DistributionChart::Speeds, "md2d-speeds.png"},
        {"SAVEPICTUREHTHEOREM1", "&H theorem...", DistributionChart::HTheorem, "md2d-htheorem.png"},
        {"SAVEPICTURERDF1", "&g(r)...", DistributionChart::Rdf, "md2d-rdf.png"},
        {"SAVEPICTUREMSD1", "Mean-square &displacement...", DistributionChart::Msd, "md2d-msd.png"},
    };
    for (const ChartRow& row : chartRows) {
        // The picture shows this one view, but prepare works on the whole distributions window.
        // The pointer is taken once, here, so the window must keep the same view for as long as
        // the menu is used.
        QWidget* view = &distributions.ChartView(row.chart);
        const QString file = QString::fromLatin1(row.file);
        item(pictures, row.name, QString::fromLatin1(row.text), {},
             [this, view, file, prepare] { SavePicture(*view, file, prepare); });
    }
    item(DATA1, "COPYTABLE1", QStringLiteral("&Copy measurements table"), {},
         [this] { windows_.measurements.CopyTable(); });

    // ---- The swept runs, measured physically -------------------------------------------------
    // Their window under DISTRIBUTIONS, a picture of its chart alone (without the readout), and
    // the P-T record's table saying what its rows are beside the swept runs' table.
    {
        // The helper can only append, so the action is taken off the end and put back before the
        // pressure item. Removing an action from a menu does not delete it, and its shortcut and
        // connection stay.
        QAction* swept = item(DATA1, "SWEPTRUNS1", QStringLiteral("S&WEPT RUNS"),
                              QKeySequence(Qt::CTRL | Qt::Key_P), [this] { ShowSweptRuns(); });
        DATA1->removeAction(swept);
        DATA1->insertAction(physical, swept);
        // The LAB window under SWEPT RUNS, and its picture.
        QAction* lab = item(DATA1, "LAB1", QStringLiteral("&LAB"),
                            QKeySequence(Qt::CTRL | Qt::Key_L), [this] { ShowLab(); });
        DATA1->removeAction(lab);
        // Inserting before the same item as SWEPT RUNS puts this one after it: MEASUREMENTS,
        // DISTRIBUTIONS, SWEPT RUNS, LAB, then the pressure item.
        DATA1->insertAction(physical, lab);
        LabWindow& labWindow = windows_.lab;
        item(pictures, "SAVEPICTURELAB1", QStringLiteral("&LAB..."), {},
             [this, &labWindow] { SavePicture(labWindow, QStringLiteral("md2d-lab.png")); });
        SweptRunsWindow& sweptRuns = windows_.sweptRuns;
        item(pictures, "SAVEPICTURESWEPTRUNS1", QStringLiteral("S&wept runs chart..."), {},
             [this, &sweptRuns] {
                 // The chart area is fetched at the click, before the preparation runs, so
                 // PrepareForPicture must not replace that widget.
                 SavePicture(sweptRuns.ChartArea(), QStringLiteral("md2d-swept-runs.png"),
                             [&sweptRuns] { sweptRuns.PrepareForPicture(); });
             });
        // The distributions window's total energy and D(t), after its other charts.
        const ChartRow laterRows[] = {
            {"SAVEPICTUREENERGY1", "&Total energy...", DistributionChart::Energy,
             "md2d-energy.png"},
            {"SAVEPICTUREDIFFUSION1", "Sel&f-diffusion D(t)...", DistributionChart::Diffusion,
             "md2d-diffusion.png"},
        };
        // Appended after the LAB and swept runs pictures, since the items keep the order in which
        // they are added.
        for (const ChartRow& row : laterRows) {
            QWidget* view = &distributions.ChartView(row.chart);
            const QString file = QString::fromLatin1(row.file);
            item(pictures, row.name, QString::fromLatin1(row.text), {},
                 [this, view, file, prepare] { SavePicture(*view, file, prepare); });
        }
        // Finds the action by the object name that the table loop gave it, so this must follow
        // that loop. If no table has that name, nothing is changed.
        if (auto* records = tables->findChild<QAction*>(QStringLiteral("SAVERECORDS1"))) {
            records->setText(QStringLiteral("P-T record, all 300 slots..."));
            // The arg call binds to the literal alone, before the texts are joined, so a percent
            // sign in the text from RowsText would not be taken for a place marker.
            records->setToolTip(
                QString::fromStdString(md2d::RowsText(md2d::Table::Records)) +
                QStringLiteral(", as the record holds them: a slot that no swept run has filled "
                               "yet is 0,0. The swept runs alone, with the virial pressure and "
                               "the errors: \u201c%1\u201d.")
                    .arg(ToQString(md2d::InfoOf(md2d::Table::Sweep).Title)));
        }
    }
}

// ---- Commands --------------------------------------------------------------------------------

void DataMenu::ShowMeasurements() { ShowInFront(windows_.measurements); }

void DataMenu::ShowDistributions() { ShowInFront(windows_.distributions); }

void DataMenu::ShowSweptRuns() { ShowInFront(windows_.sweptRuns); }

void DataMenu::ShowPhysicalPressure(bool shown) { windows_.diagram.ShowPhysicalPressure(shown); }

void DataMenu::OpenRun() {
    const QString path = dialogs_.askOpen(&windows_.main, QStringLiteral("Open run"),
                                          RememberedFolder(FileKind::Run), RunFilter);
    // The folder is remembered after the session has accepted the file; a cancelled dialog or a
    // failed opening leaves the earlier folder in place.
    if (!path.isEmpty() && session_.OpenRun(path))
        RememberFolder(FileKind::Run, path);
}

void DataMenu::ShowLab() { ShowInFront(windows_.lab); }

void DataMenu::ListExamples() {
    // Clearing deletes the actions this menu owns, and their connections with them, so no pointer
    // to an example's action may be kept from one opening to the next.
    examples_->clear();
    const QStringList runs = ExampleRuns(labFolders_);
    for (const QString& path : runs) {
        const QFileInfo file(path);
        // Drops the last suffix alone: "cold.start.md2d" is listed as "cold.start". Files of the
        // same name in two folders look alike here, and the tooltip's full path tells them apart.
        QAction* action = examples_->addAction(file.completeBaseName());
        action->setObjectName(QStringLiteral("OPENEXAMPLE_") + file.completeBaseName());
        action->setToolTip(path);
        // The path is captured by value, as the list it comes from is gone when the item is
        // chosen.
        connect(action, &QAction::triggered, this, [this, path] { OpenExample(path); });
    }
    // A disabled line stands in for an empty list, and its tooltip names the folders that were
    // searched.
    if (runs.isEmpty()) {
        QAction* none = examples_->addAction(QStringLiteral("(no example runs found)"));
        none->setObjectName(QStringLiteral("NOEXAMPLES1"));
        none->setEnabled(false);
        none->setToolTip(QStringLiteral("Looked in: ") + labFolders_.join(QStringLiteral(", ")));
    }
}

// Unlike OpenRun this remembers no folder, so opening an example does not move the place where the
// user's own runs are looked for.
void DataMenu::OpenExample(const QString& path) { session_.OpenRun(path); }

void DataMenu::SaveRun() {
    const QString path =
        AskSaveName(FileKind::Run, QStringLiteral("Save run"), QStringLiteral("md2d-run.md2d"),
                    RunFilter, QStringLiteral(".md2d"));
    // The run's text is made after the dialog has closed, so the file holds the state at that
    // moment and not the one when the command was chosen.
    if (!path.isEmpty())
        Write(FileKind::Run, path, QByteArray::fromStdString(session_.RunFileText()));
}

void DataMenu::SavePicture(QWidget& window, const QString& defaultName,
                           const std::function<void()>& beforeGrab) {
    const QString path = AskSaveName(FileKind::Picture, QStringLiteral("Save picture"), defaultName,
                                     PngFilter, QStringLiteral(".png"));
    if (path.isEmpty())
        return;
    // Runs after the name is known and just before the grab, so a cancelled save costs no
    // preparation and the picture shows what was prepared.
    if (beforeGrab)
        beforeGrab();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Renders the widget itself, which also works while it is hidden, and encodes it in memory
    // first. If that fails, the command ends before Write, and a file already at that path is left
    // as it was.
    if (!window.grab().save(&buffer, "PNG")) {
        session_.ReportFault(QString::fromLocal8Bit(md2d::SaveFailureMessage(
            "picture", QFile::encodeName(path).toStdString(), "the picture could not be made")));
        return;
    }
    Write(FileKind::Picture, path, bytes);
}

// ---- Files -----------------------------------------------------------------------------------

QString DataMenu::AskSaveName(FileKind kind, const QString& caption, const QString& defaultName,
                              const QString& filter, const QString& suffix) {
    // With /home/user remembered and md2d-run.md2d as the default, the dialog proposes
    // /home/user/md2d-run.md2d.
    const QString proposed = RememberedFolder(kind) + QLatin1Char('/') + defaultName;
    QString path = dialogs_.askSave(&windows_.main, caption, proposed, filter);
    // Checked before the suffix is added: an empty path would otherwise become ".csv", which the
    // callers would take for a chosen name.
    if (path.isEmpty())
        return {};
    return WithSuffix(path, suffix);
}

namespace {

// What the messages call a file the menu saves, told by the suffix its name was given.
std::string_view WhatIsSaved(const QString& path) {
    // The suffix is compared without regard to case and at the end of the name alone, so RUN.MD2D
    // is a run file and a.csv.png is a picture. The result points at a string literal and stays
    // valid.
    if (path.endsWith(QStringLiteral(".md2d"), Qt::CaseInsensitive))
        return "run file";
    if (path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        return "CSV file";
    if (path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        return "picture";
    return "file";
}

}  // namespace

// The core's atomic write, and its words when it fails, as md2d-batch has them. Only a folder
// that took a file is remembered.
bool DataMenu::Write(FileKind kind, const QString& path, const QByteArray& bytes) {
    const std::string name = QFile::encodeName(path).toStdString();
    // Views the bytes without copying them, so they must live until the write returns. The
    // explicit size keeps the zero bytes that a PNG contains.
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // A value here means failure and holds the reason; an empty optional means the file was
    // written.
    if (const std::optional<std::string> reason = md2d::WriteFileAtomically(name, text)) {
        session_.ReportFault(
            QString::fromLocal8Bit(md2d::SaveFailureMessage(WhatIsSaved(path), name, *reason)));
        return false;
    }
    RememberFolder(kind, path);
    return true;
}

// All tables share FileKind::Table, so saving one sets the folder proposed for the next, whichever
// table that is.
void DataMenu::SaveTable(const QString& caption, const QString& defaultName, md2d::Table table) {
    const QString path =
        AskSaveName(FileKind::Table, caption, defaultName, CsvFilter, QStringLiteral(".csv"));
    if (!path.isEmpty())
        Write(FileKind::Table, path, QByteArray::fromStdString(session_.TableText(table)));
}

}  // namespace md2d::ui
