// Loads the first sample log into the window and saves pictures of it and of the Info
// window into the build folder, for looking at them without a display.

#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include "Form1.h"
#include "Info.h"

namespace velmira {
namespace {

// VELMIRA_SCREENSHOT_LOG names another log to load, so that the picture for the README
// can show a path that says nothing about the machine it was taken on.
TEST(ScreenshotTest, WindowWithTheFirstSampleLoaded) {
    const QString sample = qEnvironmentVariableIsEmpty("VELMIRA_SCREENSHOT_LOG")
                               ? QStringLiteral(VELMIRA_SOURCE_DIR "/samples/pass1.kss")
                               : qEnvironmentVariable("VELMIRA_SCREENSHOT_LOG");
    if (!QFileInfo::exists(sample)) GTEST_SKIP() << "no sample log at " << sample.toStdString();
    Form1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.OpenSelection({sample});
    ASSERT_GT(form.State().records.RecordCount(), 0u);
    const QPixmap picture = form.grab();
    EXPECT_EQ(picture.size(), form.size());
    const QString path = QStringLiteral(VELMIRA_SCREENSHOT_DIR "/screenshot.png");
    ASSERT_TRUE(picture.save(path, "PNG")) << path.toStdString();

    form.MnuInfo();
    ASSERT_NE(form.InfoWindow(), nullptr);
    const QString infoPath = QStringLiteral(VELMIRA_SCREENSHOT_DIR "/info.png");
    ASSERT_TRUE(form.InfoWindow()->grab().save(infoPath, "PNG")) << infoPath.toStdString();
}

}  // namespace
}  // namespace velmira
