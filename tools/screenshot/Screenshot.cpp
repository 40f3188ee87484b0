// Loads the first sample log into the window and saves pictures of it, of the Info window,
// and of the window exploring (a zoomed chart beside the "Raw Frames" window) into the build
// folder, for looking at them without a display.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>

#include "app/DesktopCommands.h"
#include "app/form1/Form1.h"
#include "app/info/Info.h"
#include "app/chart/TrendChart.h"
#include "app/rawframes/RawFramesWindow.h"
#include "state/CommandLine.h"

namespace {

int Fail(const char* what, const QString& path) {
    std::fprintf(stderr, "velmira_app_screenshot: %s %s\n", what, qPrintable(path));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (!velmira::OpenStandardDescriptors()) return 1;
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
    form.InfoWindow()->close();

    // Exploring: one value zoomed to a stretch of the pass, its record on show, and the raw
    // frames found around that time, as an operator would lay the two windows side by side.
    const velmira::Form1Controls& c = form.Controls();
    c.Check1->click();  // a line shows the trend of a stretch better than bars
    c.HScroll1->setValue(52);
    c.MSChart1->SetView(36, 40);
    auto* desktop = form.findChild<velmira::DesktopCommands*>();
    if (desktop == nullptr) return Fail("no desktop commands for", sample);
    desktop->ShowRawFrames();
    velmira::RawFramesWindow* frames = desktop->RawFrames();
    frames->resize(640, form.height());
    if (!QTest::qWaitForWindowExposed(frames)) return Fail("Raw Frames not shown for", sample);
    // The record's time finds its timestamp frame first, then the beacon itself.
    frames->SearchBox()->setText(c.MSChart1->RowLabel(52));
    frames->FindNext();
    frames->FindNext();
    QApplication::processEvents();
    const QPixmap mainPicture = form.grab();
    const QPixmap framesPicture = frames->grab();
    constexpr int kGap = 12;
    QPixmap explore(mainPicture.width() + kGap + framesPicture.width(),
                    std::max(mainPicture.height(), framesPicture.height()));
    explore.fill(QColor(0x5a, 0x67, 0x73));
    {
        QPainter painter(&explore);
        painter.drawPixmap(0, 0, mainPicture);
        painter.drawPixmap(mainPicture.width() + kGap, 0, framesPicture);
    }
    const QString explorePath = QStringLiteral(VELMIRA_SCREENSHOT_DIR "/explore.png");
    if (!explore.save(explorePath, "PNG")) return Fail("cannot save", explorePath);
    std::printf("%s\n%s\n%s\n", qPrintable(path), qPrintable(infoPath), qPrintable(explorePath));
    return 0;
}
