// The DATA menu's files: the CSV tables are md2d-batch's tables of the same run, byte for byte;
// pictures are the windows' own size; a file that cannot be written is reported and the run
// goes on.
#include "Tables.h"
#include "WindowsFixture.h"

#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace md2d::ui::test {
namespace {

class DataFiles : public WindowsTest {
protected:
    DataFiles() {
        QSettings().clear();  // no folder remembered from another test
        forms->Data.SetFileDialogs(dialogs.Dialogs());
        ui1.INTRODUCTION1->trigger();
    }

    QString Path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    // Chooses `item` of the DATA menu and answers its dialog with `path`; the file written.
    QByteArray Save(const char* item, const QString& path) {
        dialogs.answers.append(path);
        Find<QAction>(form1, item)->trigger();
        return FileBytes(path);
    }

    void Ticks(int cycles) {
        for (int c = 0; c < cycles; ++c)
            form1.Timer1Timer();
    }

    QTemporaryDir folder;
    FileDialogAnswers dialogs;
};

// Every table of md2d-batch, from the DATA menu's tables: the same bytes for the same run.
TEST_F(DataFiles, TablesAreMd2dBatchsTablesOfTheSameRun) {
    Initialize("20");
    Ticks(60);
    ErrorBoxWatcher watcher;
    for (const md2d::TableInfo& table : md2d::TableList()) {
        const QString name = QString::fromLatin1(table.Name.data(), table.Name.size());
        SCOPED_TRACE(name.toStdString());
        const QByteArray item = "SAVE" + name.toUpper().toLatin1() + "1";
        const QByteArray saved = Save(item.constData(), folder.filePath(name + ".csv"));
        const QByteArray printed =
            BatchTable({"--particles", "20", "--cycles", "60", "--table", name});
        ASSERT_GE(printed.count('\n'), 1) << "a header";
        EXPECT_EQ(saved, printed);
        EXPECT_TRUE(dialogs.proposed.back().endsWith(QStringLiteral("/md2d-%1.csv").arg(name)))
            << "md2d-NAME.csv, as the page proposes";
    }
    EXPECT_TRUE(watcher.Boxes().empty()) << watcher.Texts().join(' ').toStdString();
}

TEST_F(DataFiles, SweptRecordsAndTheLastRunsMeasurementsMatchMd2dBatch) {
    Initialize("20");
    form1.Button6Click();  // P-V DIAGRAM: the sweep, as md2d-batch --sweep
    Ticks(450);            // records after cycles 201 and 402

    EXPECT_EQ(
        Save("SAVERECORDS1", Path("records.csv")),
        BatchTable({"--particles", "20", "--cycles", "450", "--sweep", "--table", "records"}));
    // The swept runs measured physically, from the same submenu: the two recorded runs with
    // their virial pressures and errors, no row for an unfilled slot.
    const QByteArray sweep = Save("SAVESWEEP1", Path("sweep.csv"));
    EXPECT_EQ(sweep,
              BatchTable({"--particles", "20", "--cycles", "450", "--sweep", "--table", "sweep"}));
    EXPECT_EQ(sweep.count('\n'), 1 + 2);
    EXPECT_TRUE(
        sweep.startsWith("slot,vmax,temperature,temperature_error,pressure,pressure_error"));
    EXPECT_EQ(Find<QAction>(form1, "SAVESWEEP1")->parent(), Find<QMenu>(form1, "SAVETABLE1"));

    // The measurements since the last set-up: cycles 403 to 450 of md2d-batch, counted from
    // the set-up.
    const QList<QByteArray> saved = Save("SAVEMEASUREMENTS1", Path("m.csv")).split('\n');
    const QList<QByteArray> printed =
        BatchTable({"--particles", "20", "--cycles", "450", "--sweep"}).split('\n');
    ASSERT_EQ(saved.size(), 1 + 48 + 1);
    ASSERT_EQ(printed.size(), 1 + 450 + 1);
    EXPECT_EQ(saved.front(), printed.front()) << "the header";
    for (int row = 1; row <= 48; ++row) {
        const QByteArray& s = saved[row];
        const QByteArray& p = printed[402 + row];
        EXPECT_EQ(s.left(s.indexOf(',')), QByteArray::number(row));
        EXPECT_EQ(s.mid(s.indexOf(',')), p.mid(p.indexOf(','))) << "row " << row;
    }
}

// The P-T record's item says that it holds all 300 slots, unfilled ones as 0,0, and where the
// swept runs alone are; the swept runs' item says what its rows are.
TEST_F(DataFiles, TheRecordsItemSaysItHoldsEverySlot) {
    const auto* records = Find<QAction>(form1, "SAVERECORDS1");
    EXPECT_TRUE(records->text().contains(QStringLiteral("300"))) << records->text().toStdString();
    EXPECT_TRUE(records->toolTip().contains(QStringLiteral("0,0")));
    EXPECT_TRUE(records->toolTip().contains(QStringLiteral("Swept runs, measured physically")));
    EXPECT_EQ(Find<QAction>(form1, "SAVESWEEP1")->toolTip(),
              QString::fromStdString(md2d::RowsText(md2d::Table::Sweep)));
}

TEST_F(DataFiles, DialogProposesTheDefaultNameInTheLastFolderAndAddsTheSuffix) {
    Initialize("5");
    Save("SAVEPOSITIONS1", QString());  // cancelled
    ASSERT_EQ(dialogs.proposed.size(), 1);
    EXPECT_TRUE(dialogs.proposed[0].endsWith(QStringLiteral("/md2d-positions.csv")));
    EXPECT_EQ(dialogs.filters[0], QStringLiteral("CSV tables (*.csv)"));
    EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "nothing is written when cancelled";

    // Typed without its suffix: .csv is added.
    Save("SAVEPOSITIONS1", Path("particles"));
    EXPECT_FALSE(FileBytes(Path("particles.csv")).isEmpty());
    EXPECT_FALSE(QFile::exists(Path("particles")));

    // The next table is proposed in the folder of the last.
    Save("SAVEHISTORY1", QString());
    EXPECT_EQ(dialogs.proposed.back(), Path("md2d-history.csv"));
    // Pictures and runs keep folders of their own.
    Save("SAVEPICTUREFORM1", QString());
    EXPECT_NE(dialogs.proposed.back(), Path("md2d-main-window.png"));
    EXPECT_TRUE(dialogs.proposed.back().endsWith(QStringLiteral("/md2d-main-window.png")));
}

TEST_F(DataFiles, PicturesAreTheWindowsAsShown) {
    struct PictureCase {
        const char* item;
        QWidget* window;
    };
    form1.Button6Click();  // the P-T diagram shown
    QCoreApplication::processEvents();
    const PictureCase pictures[] = {
        {"SAVEPICTUREFORM1", &form1},
        {"SAVEPICTUREFORM2", &form2},
        {"SAVEPICTUREFORM3", &form3},  // hidden: drawn all the same
        {"SAVEPICTUREFORM4", &forms->Measurements},
    };
    for (const PictureCase& p : pictures) {
        SCOPED_TRACE(p.item);
        const QString path = Path(p.item) + QStringLiteral(".png");
        Save(p.item, path);
        const QImage picture(path, "PNG");
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), p.window->size() * p.window->devicePixelRatio());
    }
    // The main window's picture shows its particle view where the window has it.
    Initialize("20");
    Save("SAVEPICTUREFORM1", Path("after.png"));
    const QImage after(Path("after.png"), "PNG");
    const QPoint view = ui1.Image1->mapTo(&form1, QPoint(0, 0));
    EXPECT_EQ(after.copy(QRect(view, QSize(300, 300))).convertToFormat(QImage::Format_RGB32),
              Picture().convertToFormat(QImage::Format_RGB32));
}

TEST_F(DataFiles, AFileThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
    Initialize("20");
    form1.Button7Click();  // RUN
    form1.Timer1Timer();
    QFile blocker(Path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("a regular file");
    blocker.close();

    // A folder that is a regular file, and one that does not exist (a path under a regular
    // file stops even a user whom permissions do not stop); each kind of file by its name.
    struct FailureCase {
        const char* item;
        QString path;
        const char* what;
    };
    const FailureCase failures[] = {
        {"SAVEMEASUREMENTS1", Path("blocker") + QStringLiteral("/x.csv"), "CSV file"},
        {"SAVEMEASUREMENTS1", Path("missing") + QStringLiteral("/x.csv"), "CSV file"},
        {"SAVERUN1", Path("blocker") + QStringLiteral("/x.md2d"), "run file"},
        {"SAVEPICTUREFORM1", Path("missing") + QStringLiteral("/x.png"), "picture"},
    };
    for (const FailureCase& f : failures) {
        const QString& path = f.path;
        SCOPED_TRACE(path.toStdString());
        const std::int32_t steps = state->StepCount;
        const md2d::ParticleArray positions = state->PosX;
        ErrorBoxWatcher watcher;
        Save(f.item, path);

        ASSERT_EQ(watcher.Boxes().size(), 1u);
        const QString text = watcher.Boxes().front().text;
        // In the form md2d-batch has for a run file it cannot save.
        const QString prefix =
            QString::fromLatin1(f.what) + QStringLiteral(" '") + path + "': cannot save it: ";
        EXPECT_TRUE(text.startsWith(prefix)) << text.toStdString();
        EXPECT_GT(text.size(), prefix.size() + 1) << "with the reason";
        EXPECT_TRUE(text.endsWith(QLatin1Char('.')));
        EXPECT_EQ(watcher.Boxes().front().icon, QMessageBox::Critical);

        EXPECT_TRUE(ui1.Timer1->isActive()) << "the run goes on";
        EXPECT_EQ(state->StepCount, steps);
        EXPECT_EQ(state->PosX, positions);
        EXPECT_EQ(FileBytes(Path("blocker")), QByteArray("a regular file"));
        form1.Timer1Timer();
        EXPECT_EQ(state->StepCount, steps + 20);
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("blocker")})
        << "no temporary file is left";
}

// A file dialog that starts in a kernel file system can hang for ever on a device such as the
// kernel log: such folders, and folders that are gone or cannot be written, are never offered.
TEST_F(DataFiles, OnlyAPlainWritableFolderIsUsable) {
    QFile regular(Path("regular"));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc"), Path("to-proc")));
    struct FolderCase {
        QString folder;
        bool usable;
    };
    const FolderCase cases[] = {
        {folder.path(), true},
        {QDir::homePath(), true},
        {QStringLiteral("/proc"), false},
        {QStringLiteral("/proc/self"), false},
        {QStringLiteral("/sys"), false},
        {QStringLiteral("/sys/kernel"), false},
        {QStringLiteral("/dev"), false},
        {QStringLiteral("/dev/shm"), false},  // writable, and still under /dev
        {Path("to-proc"), false},             // a link into /proc
        {Path("missing"), false},
        {Path("regular"), false},
        {QStringLiteral("relative/folder"), false},
        {QString(), false},
    };
    for (const FolderCase& c : cases)
        EXPECT_EQ(UsableFolder(c.folder), c.usable) << c.folder.toStdString();
}

TEST_F(DataFiles, AFolderIsRememberedOnlyAfterASaveOrOpenThatSucceeded) {
    Initialize("20");
    // A failed save, into a folder that is missing or a kernel file system, is forgotten.
    ErrorBoxWatcher watcher;
    Save("SAVEMEASUREMENTS1", Path("missing") + QStringLiteral("/x.csv"));
    Save("SAVERUN1", QStringLiteral("/proc/x.md2d"));
    EXPECT_EQ(watcher.Boxes().size(), 2u);
    EXPECT_EQ(RememberedFolder(FileKind::Table), QDir::homePath());
    EXPECT_EQ(RememberedFolder(FileKind::Run), QDir::homePath());

    // A save that succeeded is remembered, for its own kind of file.
    Save("SAVEMEASUREMENTS1", Path("x.csv"));
    EXPECT_EQ(RememberedFolder(FileKind::Table), folder.path());
    Save("SAVERUN1", Path("run.md2d"));
    EXPECT_EQ(RememberedFolder(FileKind::Run), folder.path());

    // A usable folder where the save itself fails (its name is taken by a folder) is not.
    QTemporaryDir other;
    ASSERT_TRUE(QDir(other.path()).mkdir(QStringLiteral("taken.csv")));
    Save("SAVEMEASUREMENTS1", other.filePath(QStringLiteral("taken.csv")));
    EXPECT_EQ(watcher.Boxes().size(), 3u);
    EXPECT_EQ(RememberedFolder(FileKind::Table), folder.path());

    // An open that failed leaves the folder as it was; one that succeeded remembers its own.
    const QString bad = other.filePath(QStringLiteral("bad.md2d"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a run");
    file.close();
    dialogs.answers.append(bad);
    Find<QAction>(form1, "OPENRUN1")->trigger();
    EXPECT_EQ(watcher.Boxes().size(), 4u);
    EXPECT_EQ(RememberedFolder(FileKind::Run), folder.path());
    ASSERT_TRUE(QFile::copy(Path("run.md2d"), other.filePath(QStringLiteral("good.md2d"))));
    dialogs.answers.append(other.filePath(QStringLiteral("good.md2d")));
    Find<QAction>(form1, "OPENRUN1")->trigger();
    EXPECT_EQ(watcher.Boxes().size(), 4u);
    EXPECT_EQ(RememberedFolder(FileKind::Run), other.path());
}

TEST_F(DataFiles, ARememberedFolderThatIsNoLongerUsableFallsBackToHome) {
    const QString gone = Path("gone");
    ASSERT_TRUE(QDir().mkdir(gone));
    for (const QString& remembered : {QStringLiteral("/proc"), QStringLiteral("/dev"), gone}) {
        SCOPED_TRACE(remembered.toStdString());
        QSettings().setValue(QStringLiteral("folders/runs"), remembered);
        QDir(gone).removeRecursively();
        Find<QAction>(form1, "OPENRUN1")->trigger();  // cancelled
        EXPECT_EQ(dialogs.proposed.back(), QDir::homePath());
    }
}

}  // namespace
}  // namespace md2d::ui::test
