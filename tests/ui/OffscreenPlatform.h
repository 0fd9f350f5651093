// Qt's offscreen platform for the window tests and benchmarks, unless the caller asked for
// another one, with one screen of a given size: 1280 x 1024, for which the windows' designed
// places were made, unless told otherwise. Call before creating the QApplication.
#pragma once

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSize>
#include <QString>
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
// written once per size where every test process finds it; the same text whichever writes it.
inline QString OffscreenScreenConfiguration(QSize size) {
    const QString path = QDir::temp().filePath(
        QStringLiteral("md2d-offscreen-%1x%2.json").arg(size.width()).arg(size.height()));
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QStringLiteral("{\"screens\": [{\"name\": \"md2d\", \"x\": 0, \"y\": 0, "
                                  "\"width\": %1, \"height\": %2, \"logicalDpi\": 96}]}\n")
                       .arg(size.width())
                       .arg(size.height())
                       .toUtf8());
        file.commit();
    }
    return path;
}

inline void UseOffscreenPlatform(QSize screen = QSize(1280, 1024)) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM",
                "offscreen:configfile=" + QFile::encodeName(OffscreenScreenConfiguration(screen)));
    detail::defaultHandler = qInstallMessageHandler(detail::DropOffscreenLimitations);
}

}  // namespace md2d::ui::test
