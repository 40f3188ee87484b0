// Loads the first sample log into the window and saves pictures of it and of the Info
// window into the build folder, for looking at them without a display.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QTest>

#include <cstdio>

#include "app/Form1.h"
#include "app/Info.h"

namespace {

int Fail(const char* what, const QString& path) {
    std::fprintf(stderr, "velmira_app_screenshot: %s %s\n", what, qPrintable(path));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // VELMIRA_SCREENSHOT_LOG names another log to load, so that the picture for the README
    // can show a path that says nothing about the machine it was taken on.
    const QString sample = qEnvironmentVariableIsEmpty("VELMIRA_SCREENSHOT_LOG")
                               ? QStringLiteral(VELMIRA_SOURCE_DIR "/samples/pass1.kss")
                               : qEnvironmentVariable("VELMIRA_SCREENSHOT_LOG");
    if (!QFileInfo::exists(sample)) return Fail("no sample log at", sample);
    velmira::Form1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return Fail("window not shown for", sample);
    form.OpenSelection({sample});
    if (form.State().records.RecordCount() == 0) return Fail("no records read from", sample);
    const QPixmap picture = form.grab();
    if (picture.size() != form.size()) return Fail("picture size differs from", sample);
    const QString path = QStringLiteral(VELMIRA_SCREENSHOT_DIR "/screenshot.png");
    if (!picture.save(path, "PNG")) return Fail("cannot save", path);

    form.MnuInfo();
    if (form.InfoWindow() == nullptr) return Fail("no Info window for", sample);
    const QString infoPath = QStringLiteral(VELMIRA_SCREENSHOT_DIR "/info.png");
    if (!form.InfoWindow()->grab().save(infoPath, "PNG")) return Fail("cannot save", infoPath);
    std::printf("%s\n%s\n", qPrintable(path), qPrintable(infoPath));
    return 0;
}
