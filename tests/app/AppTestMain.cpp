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
    if (configHome.isValid()) {
        qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
        qputenv("VELMIRA_CONFIG_HOME", configHome.path().toLocal8Bit());
    }
#if defined(_WIN32) && defined(VELMIRA_TEST_FONT_DIR)
    // Offscreen Qt on Windows reads its fonts from one folder, not the system's. The pixel
    // and width assertions hold for the fonts the Linux runs have (DejaVu), so the runs
    // under wine are given those.
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR"))
        qputenv("QT_QPA_FONTDIR", VELMIRA_TEST_FONT_DIR);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
