// Run files from the windows: a saved run opens as it was saved (the discs, the eight fields,
// the energy chart, the P-T diagram) and goes on bit for bit; a file that cannot be opened is
// reported and the run stays as it was; md2d-batch opens what the windows save.
#include "WindowsFixture.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

namespace md2d::ui::test {
namespace {

// What a run file must bring back of the simulation.
auto RunOf(const md2d::SimulationState& s) {
    return std::tuple(s.PosX, s.PosY, s.VelX, s.VelY, s.AccX, s.AccY, s.ParticleCount, s.Density,
                      s.BoxLength, s.VMax, s.TimeStep, s.PotentialEnergy, s.KineticEnergy,
                      s.WallFluxX, s.WallFluxY, s.TemperatureSum, s.PressureSum, s.MeasureCount,
                      s.StepCount, s.ChartStepCount, s.EnergyHistory, s.PTTemperature, s.PTPressure,
                      s.PTIndex, s.SweepActive, s.GeneratorSeed, s.Physics.Run.Cycles,
                      s.Physics.Run.Warmup);
}

class RunFiles : public WindowsTest {
protected:
    RunFiles() {
        QSettings().clear();
        forms->Data.SetFileDialogs(dialogs.Dialogs());
        ui1.INTRODUCTION1->trigger();
    }

    QString Path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    void Choose(const char* item, const QString& answer) {
        dialogs.answers.append(answer);
        Find<QAction>(form1, item)->trigger();
    }
    void Ticks(int cycles) {
        for (int c = 0; c < cycles; ++c)
            form1.Timer1Timer();
    }
    QStringList Texts() const {
        QStringList texts;
        for (QLineEdit* field : {ui1.Edit1, ui1.Edit2, ui1.Edit3, ui1.Edit4, ui1.Edit5, ui1.Edit6,
                                 ui1.Edit7, ui1.Edit8})
            texts.append(field->text());
        return texts;
    }

    QTemporaryDir folder;
    FileDialogAnswers dialogs;
};

TEST_F(RunFiles, SavedRunOpensAsItWasAndGoesOnBitForBit) {
    Initialize("30");
    form1.Button6Click();  // the sweep
    Ticks(30);
    state->MeasureCount = 200;
    Ticks(30);  // a record, and the energy chart filled in the 26th cycle
    ASSERT_EQ(state->PTIndex, 2);
    ASSERT_EQ(ui1.Series1->count(), 300);
    ui1.Edit5->setText(QStringLiteral("typed"));  // the fields are saved as they show

    ErrorBoxWatcher watcher;
    Choose("SAVERUN1", Path("run"));  // .md2d is added
    ASSERT_TRUE(QFile::exists(Path("run.md2d")));
    EXPECT_EQ(dialogs.filters.back(), QStringLiteral("md2d runs (*.md2d)"));
    const auto saved = RunOf(*state);
    const QStringList texts = Texts();
    const QList<QPointF> chart = ui1.Series1->points();
    const QImage view = Picture();

    Ticks(10);
    const md2d::ParticleArray goneOn = state->PosX;

    // Another run, going: opening stops it and brings the saved run back.
    Initialize("7", "0.25");
    form1.Button7Click();  // RUN
    Ticks(30);
    Choose("OPENRUN1", Path("run.md2d"));

    EXPECT_TRUE(watcher.Boxes().empty()) << watcher.Texts().join(' ').toStdString();
    EXPECT_FALSE(ui1.Timer1->isActive());
    EXPECT_EQ(ui1.Button7->text(), QStringLiteral("RUN"));
    EXPECT_TRUE(ui1.Button7->isEnabled());
    EXPECT_TRUE(RunOf(*state) == saved) << "the simulation as saved";
    EXPECT_EQ(Texts(), texts);
    EXPECT_EQ(ui1.Series1->points(), chart);
    EXPECT_EQ(Picture(), view);
    // The P-T diagram shows the opened record at once.
    const QList<QPointF> record = ui2.Series1->points();
    ASSERT_EQ(record.size(), 300);
    EXPECT_TRUE(record.contains(QPointF(state->PTTemperature[1], state->PTPressure[1])));
    // The open dialog started in the folder the run was saved in.
    EXPECT_EQ(dialogs.proposed.back(), folder.path());

    Ticks(10);
    EXPECT_EQ(state->PosX, goneOn) << "the opened run goes on as the saved one did";
}

TEST_F(RunFiles, AFileThatCannotBeOpenedIsReportedAndTheRunStaysAsItWas) {
    Initialize("20");
    form1.Button7Click();  // RUN
    Ticks(3);
    QFile bad(Path("bad.md2d"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("{\"format\": {\"name\": \"md2d run\", \"version\": \"1.0\"}");  // cut short
    bad.close();

    for (const char* name : {"bad.md2d", "missing.md2d"}) {
        SCOPED_TRACE(name);
        const auto before = RunOf(*state);
        const QStringList texts = Texts();
        ErrorBoxWatcher watcher;
        Choose("OPENRUN1", Path(name));

        ASSERT_EQ(watcher.Boxes().size(), 1u);
        EXPECT_TRUE(watcher.Boxes().front().text.contains(QString::fromLatin1(name)))
            << watcher.Boxes().front().text.toStdString();
        EXPECT_EQ(watcher.Boxes().front().icon, QMessageBox::Critical);
        EXPECT_TRUE(RunOf(*state) == before);
        EXPECT_EQ(Texts(), texts);
        EXPECT_TRUE(ui1.Timer1->isActive()) << "the run goes on";
    }
}

TEST_F(RunFiles, Md2dBatchGoesOnFromWhatTheWindowsSaved) {
    Initialize("25");
    Ticks(12);
    Choose("SAVERUN1", Path("w.md2d"));
    Ticks(8);
    Choose("SAVEPOSITIONS1", Path("particles.csv"));

    EXPECT_EQ(FileBytes(Path("particles.csv")),
              BatchTable({"--load", Path("w.md2d"), "--cycles", "8", "--table", "positions"}));
}

TEST_F(RunFiles, ARunNamedOnTheCommandLineOpensOnceTheProgramRuns) {
    Initialize("25");
    Ticks(5);
    Choose("SAVERUN1", Path("start.md2d"));
    const auto saved = RunOf(*state);

    // A fresh program, started with the file.
    auto fresh = std::make_unique<md2d::SimulationState>();
    Forms program(*fresh);
    program.Main.show();
    program.OpenRunAtStart(Path("start.md2d"));
    EXPECT_EQ(fresh->ParticleCount, 0) << "opened once the event loop runs";
    QCoreApplication::processEvents();
    EXPECT_TRUE(RunOf(*fresh) == saved);
    EXPECT_TRUE(MainControls(program.Main).Button7->isEnabled());
}

}  // namespace
}  // namespace md2d::ui::test
