#include "DataFiles.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace md2d::ui {

namespace {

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

QString RememberedFolder(FileKind kind) {
    const QString folder = QSettings().value(SettingsKey(kind)).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return QDir::homePath();
}

void RememberFolder(FileKind kind, const QString& filePath) {
    QSettings().setValue(SettingsKey(kind), QFileInfo(filePath).absolutePath());
}

QString WithSuffix(const QString& path, const QString& suffix) {
    if (path.endsWith(suffix, Qt::CaseInsensitive))
        return path;
    return path + suffix;
}

}  // namespace md2d::ui
