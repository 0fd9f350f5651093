// The windows' tests run on Qt's offscreen platform unless the caller asked for another one.
// gtest_discover_tests lists the tests without the test's environment, so the platform is set
// here rather than in CTest.
#include "Application.h"
#include "OffscreenPlatform.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
#ifdef MD2D_TEST_SCREEN_WIDTH
    // This executable runs on a screen of another size.
    md2d::ui::test::UseOffscreenPlatform(QSize(MD2D_TEST_SCREEN_WIDTH, MD2D_TEST_SCREEN_HEIGHT));
#else
    md2d::ui::test::UseOffscreenPlatform();
#endif
#ifdef MD2D_TEST_LOCALE
    // This executable runs as a user of a decimal-comma locale would.
    qputenv("LC_ALL", MD2D_TEST_LOCALE);
    qputenv("LANG", MD2D_TEST_LOCALE);
#endif
    QApplication application(argc, argv);
    md2d::ui::ConfigureApplication(application);
    // What the windows remember (the folders of saved files) stays with this run of the tests.
    const QTemporaryDir settings;
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, settings.path());
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
