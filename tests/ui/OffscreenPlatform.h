// Qt's offscreen platform for the window tests and benchmarks, unless the caller asked for
// another one. Call before creating the QApplication.
#pragma once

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

inline void UseOffscreenPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    detail::defaultHandler = qInstallMessageHandler(detail::DropOffscreenLimitations);
}

}  // namespace md2d::ui::test
