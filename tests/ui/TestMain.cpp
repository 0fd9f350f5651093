// The windows' tests run on Qt's offscreen platform unless the caller asked for another one.
// gtest_discover_tests lists the tests without the test's environment, so the platform is set
// here rather than in CTest.
#include "Application.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

QtMessageHandler defaultHandler = nullptr;

void DropOffscreenLimitations(QtMsgType type, const QMessageLogContext& context,
                              const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    defaultHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef MD2D_TEST_LOCALE
    // This executable runs as a user of a decimal-comma locale would.
    qputenv("LC_ALL", MD2D_TEST_LOCALE);
    qputenv("LANG", MD2D_TEST_LOCALE);
#endif
    // The offscreen platform warns that it cannot raise windows or pass on size hints; that is
    // expected here and only buries the results.
    defaultHandler = qInstallMessageHandler(DropOffscreenLimitations);
    QApplication application(argc, argv);
    md2d::ui::ConfigureApplication(application);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
