// The DATA menu, after READ ME on the main window's menu bar: the measurements, distributions and
// swept runs' windows, the physical P-T overlay, run files, the tables as CSV, pictures of the
// windows and of the distributions' charts, and the measurements table for spreadsheets.
//
// Files are named through FileDialogs (tests answer them), each kind in the folder it was last
// saved in, and written atomically. A file that cannot be written or read is reported in the
// error box with its name and the reason; the run goes on.
#pragma once

#include "DataFiles.h"
#include "Tables.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace md2d::ui {

class DistributionsWindow;
class LabWindow;
class Session;
class SweptRunsWindow;
class TForm2;
class MeasurementsWindow;

class DataMenu : public QObject {
    Q_OBJECT

public:
    struct Windows {
        QWidget& main;
        TForm2& diagram;
        QWidget& readMe;
        MeasurementsWindow& measurements;
        DistributionsWindow& distributions;
        SweptRunsWindow& sweptRuns;
        LabWindow& lab;
    };

    DataMenu(QMenuBar& bar, Session& session, Windows windows);

    void SetFileDialogs(FileDialogs dialogs) { dialogs_ = std::move(dialogs); }

    // Commands, as the menu's items give them.
    void ShowMeasurements();
    void ShowDistributions();
    void ShowSweptRuns();
    void ShowLab();
    void ShowPhysicalPressure(bool shown);
    void OpenRun();
    // Opens one of the experiments' example run files, as Open run opens a file.
    void OpenExample(const QString& path);
    // The folders the example runs are looked for in (LabFolders(); tests give their own).
    void SetLabFolders(QStringList folders) { labFolders_ = std::move(folders); }
    // Fills the Open example submenu with the example runs found now.
    void ListExamples();
    void SaveRun();
    // Saves a picture of `window` (a whole window or a part of one); `beforeGrab`, when given,
    // readies it once the name is known.
    void SavePicture(QWidget& window, const QString& defaultName,
                     const std::function<void()>& beforeGrab = {});

private:
    // Asks for a file name of `kind` (empty: cancelled) with `suffix` added when missing.
    QString AskSaveName(FileKind kind, const QString& caption, const QString& defaultName,
                        const QString& filter, const QString& suffix);
    // Writes and reports; returns whether the file was written, and then remembers its folder
    // for `kind`.
    bool Write(FileKind kind, const QString& path, const QByteArray& bytes);
    // Saves one of the CSV tables (the menu's table of them names each). The table's text is
    // taken once the name is known: the run goes on while the dialog is open.
    void SaveTable(const QString& caption, const QString& defaultName, md2d::Table table);

    Session& session_;
    Windows windows_;
    FileDialogs dialogs_;
    QStringList labFolders_;
    QMenu* DATA1;
    QMenu* examples_;
};

}  // namespace md2d::ui
