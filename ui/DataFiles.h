// Files the windows write and read: the dialogs that ask for their names (replaceable, so that
// tests can answer them) and the folder each kind of file was last saved in or opened from
// (QSettings). They are written atomically with the core's WriteFileAtomically (FileIO.h).
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

namespace md2d::ui {

// Each kind remembers its own folder.
enum class FileKind { Table, Picture, Run };

struct FileDialogs {
    // Asks for the name of a file to write, proposing `proposedPath`; empty when cancelled.
    using AskSave = std::function<QString(QWidget* parent, const QString& caption,
                                          const QString& proposedPath, const QString& filter)>;
    // Asks for an existing file to read, starting in `folder`; empty when cancelled.
    using AskOpen = std::function<QString(QWidget* parent, const QString& caption,
                                          const QString& folder, const QString& filter)>;
    AskSave askSave;
    AskOpen askOpen;

    // QFileDialog's.
    static FileDialogs Standard();
};

// The folder a file of `kind` was last saved in or opened from; the home folder at first, and
// whenever the remembered one is no longer a usable folder.
QString RememberedFolder(FileKind kind);
// Remembers the folder of a file that was saved or opened, if it is a usable folder.
void RememberFolder(FileKind kind, const QString& filePath);

// A folder that file dialogs may start in: an existing, writable directory that is not part of
// the kernel's own file systems (/proc, /sys, /dev), where a dialog that looks at each entry
// can block for ever on a device such as the kernel log.
bool UsableFolder(const QString& folder);

// `path` with `suffix` (".csv") appended unless its name already ends in it.
QString WithSuffix(const QString& path, const QString& suffix);

}  // namespace md2d::ui
