// Qt's offscreen platform for the window tests and benchmarks, unless the caller asked for
// another one, with one screen of a given size: 1280 x 1024, for which the windows' designed
// places were made, unless told otherwise. Call before creating the QApplication.
#pragma once

#include <QDir>
#include <QFile>
#include <QSize>
#include <QString>
#include <QTemporaryFile>
#include <QtGlobal>

namespace md2d::ui::test {

namespace detail {

inline QtMessageHandler defaultHandler = nullptr;

// The offscreen platform warns that it cannot raise windows or pass on size hints; that is
// expected here and only buries the results.
inline void DropOffscreenLimitations(QtMsgType type, const QMessageLogContext& context,
                                     const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    defaultHandler(type, context, message);
}

}  // namespace detail

// The offscreen platform's configuration of one screen of `size` (its whole area available),
// in a file of this process's own that lasts until it exits. A file shared by name between
// test processes started together was, now and then, missing for one of them while another
// replaced it.
inline QString OffscreenScreenConfiguration(QSize size) {
    static QTemporaryFile file(QDir::temp().filePath(QStringLiteral("md2d-offscreen-XXXXXX.json")));
    if (!file.isOpen() && !file.open())
        return {};
    file.resize(0);
    file.write(QStringLiteral("{\"screens\": [{\"name\": \"md2d\", \"x\": 0, \"y\": 0, "
                              "\"width\": %1, \"height\": %2, \"logicalDpi\": 96}]}\n")
                   .arg(size.width())
                   .arg(size.height())
                   .toUtf8());
    file.flush();
    return file.fileName();
}

inline void UseOffscreenPlatform(QSize screen = QSize(1280, 1024)) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const QString configuration = OffscreenScreenConfiguration(screen);
        qputenv("QT_QPA_PLATFORM", configuration.isEmpty() ? QByteArray("offscreen")
                                                           : "offscreen:configfile=" +
                                                                 QFile::encodeName(configuration));
    }
    detail::defaultHandler = qInstallMessageHandler(detail::DropOffscreenLimitations);
}

}  // namespace md2d::ui::test
