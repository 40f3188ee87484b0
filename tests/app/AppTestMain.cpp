// Test main of every Qt test executable: one QApplication for all tests, on the offscreen
// platform unless the environment names another. Test discovery runs the executables at
// build time, outside the test environment, where the default platform plugin would abort
// without a display.

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
