// Test main of every Qt test executable: one QApplication for all tests, on the offscreen
// platform unless the environment names another. Test discovery runs the executables at
// build time, outside the test environment, where the default platform plugin would abort
// without a display.

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window keeps settings in the user's configuration folder: each test process gets a
    // folder of its own, so that tests neither read the user's settings nor race each other.
    const QTemporaryDir configHome;
    if (configHome.isValid()) qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
