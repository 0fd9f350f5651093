/*
 * Supplies the standard file dialogs and keeps one remembered folder per kind of file in
 * QSettings. Folders pass through UsableFolder both when stored and when read back, because a
 * folder can vanish or become read-only between two runs of the program. The default QSettings
 * object relies on the organisation and application names having been set first.
 */
#include "DataFiles.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace md2d::ui {

namespace {

// These keys are stored in the user's settings: renaming one makes the program forget that kind's
// folder.
QString SettingsKey(FileKind kind) {
    switch (kind) {
    case FileKind::Table:
        return QStringLiteral("folders/tables");
    case FileKind::Picture:
        return QStringLiteral("folders/pictures");
    case FileKind::Run:
        return QStringLiteral("folders/runs");
    }
    return QStringLiteral("folders/other");
}

}  // namespace

FileDialogs FileDialogs::Standard() {
    return {
        .askSave =
            [](QWidget* parent, const QString& caption, const QString& proposedPath,
               const QString& filter) {
                return QFileDialog::getSaveFileName(parent, caption, proposedPath, filter);
            },
        .askOpen =
            [](QWidget* parent, const QString& caption, const QString& folder,
               const QString& filter) {
                return QFileDialog::getOpenFileName(parent, caption, folder, filter);
            },
    };
}

bool UsableFolder(const QString& folder) {
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    if (!info.isAbsolute() || !info.isDir() || !info.isWritable())
        return false;
    // Where the folder really is, links followed.
    const QString real = info.canonicalFilePath();
    // The slash keeps the match to whole names: /proc and /proc/1 are refused, /process is not.
    // Comparing the resolved path also catches a link that leads into one of these trees.
    for (const QLatin1String kernel :
         {QLatin1String("/proc"), QLatin1String("/sys"), QLatin1String("/dev")})
        if (real == kernel || real.startsWith(kernel + QLatin1Char('/')))
            return false;
    // canonicalFilePath is empty when the path no longer resolves.
    return !real.isEmpty();
}

QString RememberedFolder(FileKind kind) {
    const QString folder = QSettings().value(SettingsKey(kind)).toString();
    // A setting that was never stored reads as an empty text, which is not usable, so the first
    // run starts in the home folder.
    return UsableFolder(folder) ? folder : QDir::homePath();
}

void RememberFolder(FileKind kind, const QString& filePath) {
    const QString folder = QFileInfo(filePath).absolutePath();
    if (UsableFolder(folder))
        QSettings().setValue(SettingsKey(kind), folder);
}

// With ".csv", "a.CSV" stays as it is and "a.txt" becomes "a.txt.csv"; another suffix is not
// replaced.
QString WithSuffix(const QString& path, const QString& suffix) {
    if (path.endsWith(suffix, Qt::CaseInsensitive))
        return path;
    return path + suffix;
}

}  // namespace md2d::ui
