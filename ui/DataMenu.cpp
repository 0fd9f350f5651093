#include "DataMenu.h"

#include "DistributionsWindow.h"
#include "FileIO.h"
#include "MeasurementsWindow.h"
#include "Session.h"
#include "Tables.h"
#include "Unit2.h"
#include "WindowParts.h"

#include <QAction>
#include <QBuffer>
#include <QChartView>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

#include <optional>
#include <string>
#include <string_view>

namespace md2d::ui {

namespace {

const QString CsvFilter = QStringLiteral("CSV tables (*.csv)");
const QString PngFilter = QStringLiteral("PNG pictures (*.png)");
const QString RunFilter = QStringLiteral("md2d runs (*.md2d)");

// The CSV tables, in the menu's order: the item (objectName, text with its mnemonic), the save
// dialog's caption, the name it proposes and md2d-batch's table written.
struct TableItem {
    const char* name;
    const char* text;
    const char* caption;
    const char* defaultName;
    md2d::Table table;
};
const TableItem TableItems[] = {
    {"SAVEPTTABLE1", "Save &P-T table as CSV...", "Save P-T table", "md2d-pt-table.csv",
     md2d::Table::Records},
    {"SAVEENERGYHISTORY1", "Save &energy history as CSV...", "Save energy history",
     "md2d-energy-history.csv", md2d::Table::History},
    {"SAVEMEASUREMENTS1", "Save meas&urements as CSV...", "Save measurements",
     "md2d-measurements.csv", md2d::Table::Measurements},
    {"SAVEPARTICLES1", "Save p&articles as CSV...", "Save particles", "md2d-particles.csv",
     md2d::Table::Positions},
    {"SAVESPEEDS1", "Save speed h&istogram as CSV...", "Save speed histogram", "md2d-speeds.csv",
     md2d::Table::Speeds},
    {"SAVEHTHEOREM1", "Save &H theorem as CSV...", "Save H theorem", "md2d-htheorem.csv",
     md2d::Table::HTheorem},
    {"SAVERDF1", "Save radia&l distribution g(r) as CSV...", "Save radial distribution",
     "md2d-rdf.csv", md2d::Table::Rdf},
    {"SAVEMSD1", "Save mea&n-square displacement as CSV...", "Save mean-square displacement",
     "md2d-msd.csv", md2d::Table::Msd},
};

}  // namespace

DataMenu::DataMenu(QMenuBar& bar, Session& session, Windows windows)
    : session_(session), windows_(windows), dialogs_(FileDialogs::Standard()) {
    DATA1 = bar.addMenu(QStringLiteral("&DATA"));
    DATA1->setObjectName(QStringLiteral("DATA1"));

    // Menu items: object name, text with its mnemonic, shortcut, command. The shortcuts work
    // from every window of the program.
    const auto item = [this](QMenu* menu, const char* name, const QString& text,
                             const QKeySequence& shortcut, auto command) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        if (!shortcut.isEmpty()) {
            action->setShortcut(shortcut);
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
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
    physical->setChecked(false);
    connect(physical, &QAction::toggled, this, &DataMenu::ShowPhysicalPressure);
    DATA1->addSeparator();
    item(DATA1, "OPENRUN1", QStringLiteral("&Open run..."), QKeySequence(Qt::CTRL | Qt::Key_O),
         [this] { OpenRun(); });
    item(DATA1, "SAVERUN1", QStringLiteral("&Save run..."), QKeySequence(Qt::CTRL | Qt::Key_S),
         [this] { SaveRun(); });
    DATA1->addSeparator();
    for (const TableItem& t : TableItems)
        item(DATA1, t.name, QString::fromLatin1(t.text), {}, [this, &t] {
            SaveTable(QString::fromLatin1(t.caption), QString::fromLatin1(t.defaultName), t.table);
        });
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
        QWidget* window = row.window;
        const QString file = QString::fromLatin1(row.file);
        item(pictures, row.name, QString::fromLatin1(row.text), {},
             [this, window, file] { SavePicture(*window, file); });
    }
    // The distributions window and each of its charts, with the latest curves even while the
    // window is hidden.
    DistributionsWindow& distributions = windows_.distributions;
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
        QWidget* view = &distributions.ChartView(row.chart);
        const QString file = QString::fromLatin1(row.file);
        item(pictures, row.name, QString::fromLatin1(row.text), {},
             [this, view, file, prepare] { SavePicture(*view, file, prepare); });
    }
    item(DATA1, "COPYTABLE1", QStringLiteral("&Copy measurements table"), {},
         [this] { windows_.measurements.CopyTable(); });
}

// ---- Commands --------------------------------------------------------------------------------

void DataMenu::ShowMeasurements() { ShowInFront(windows_.measurements); }

void DataMenu::ShowDistributions() { ShowInFront(windows_.distributions); }

void DataMenu::ShowPhysicalPressure(bool shown) { windows_.diagram.ShowPhysicalPressure(shown); }

void DataMenu::OpenRun() {
    const QString path = dialogs_.askOpen(&windows_.main, QStringLiteral("Open run"),
                                          RememberedFolder(FileKind::Run), RunFilter);
    if (!path.isEmpty() && session_.OpenRun(path))
        RememberFolder(FileKind::Run, path);
}

void DataMenu::SaveRun() {
    const QString path =
        AskSaveName(FileKind::Run, QStringLiteral("Save run"), QStringLiteral("md2d-run.md2d"),
                    RunFilter, QStringLiteral(".md2d"));
    if (!path.isEmpty())
        Write(FileKind::Run, path, QByteArray::fromStdString(session_.RunFileText()));
}

void DataMenu::SavePicture(QWidget& window, const QString& defaultName,
                           const std::function<void()>& beforeGrab) {
    const QString path = AskSaveName(FileKind::Picture, QStringLiteral("Save picture"), defaultName,
                                     PngFilter, QStringLiteral(".png"));
    if (path.isEmpty())
        return;
    if (beforeGrab)
        beforeGrab();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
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
    const QString proposed = RememberedFolder(kind) + QLatin1Char('/') + defaultName;
    QString path = dialogs_.askSave(&windows_.main, caption, proposed, filter);
    if (path.isEmpty())
        return {};
    return WithSuffix(path, suffix);
}

namespace {

// What the messages call a file the menu saves, told by the suffix its name was given.
std::string_view WhatIsSaved(const QString& path) {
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
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (const std::optional<std::string> reason = md2d::WriteFileAtomically(name, text)) {
        session_.ReportFault(
            QString::fromLocal8Bit(md2d::SaveFailureMessage(WhatIsSaved(path), name, *reason)));
        return false;
    }
    RememberFolder(kind, path);
    return true;
}

void DataMenu::SaveTable(const QString& caption, const QString& defaultName, md2d::Table table) {
    const QString path =
        AskSaveName(FileKind::Table, caption, defaultName, CsvFilter, QStringLiteral(".csv"));
    if (!path.isEmpty())
        Write(FileKind::Table, path, QByteArray::fromStdString(session_.TableText(table)));
}

}  // namespace md2d::ui
