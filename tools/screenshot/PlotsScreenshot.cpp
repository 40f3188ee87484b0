// Loads a log into the window, opens the "Plots" window with temperature, RSSI and RF error
// panes and a few limits set, and saves its picture as plots.png into the build folder, for
// docs/plots.png. The log is VELMIRA_SCREENSHOT_LOG (three passes of gen_kiss make a good one).

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include "app/DesktopCommands.h"
#include "app/DesktopSettings.h"
#include "app/form1/Form1.h"
#include "app/plots/PlotArea.h"
#include "app/plots/PlotsWindow.h"

namespace {

int Fail(const char* what, const QString& path) {
    std::fprintf(stderr, "velmira_plots_screenshot: %s %s\n", what, qPrintable(path));
    return 1;
}

constexpr char kLimits[] =
    "[MCU Temperature]\n"
    "yellow_high = 25\n"
    "red_high = 30\n"
    "[Last RX RSSI]\n"
    "red_low = -112\n"
    "yellow_low = -108\n"
    "[Last RX RF Error]\n"
    "red_low = -250\n"
    "yellow_low = -200\n"
    "yellow_high = 200\n"
    "red_high = 250\n"
    "persistence = 2\n";

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and limits of a folder of its own, not the user's.
    const QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QString log = qEnvironmentVariable("VELMIRA_SCREENSHOT_LOG");
    if (!QFileInfo::exists(log)) return Fail("no log at", log);
    QDir().mkpath(velmira::ui::UserConfigFolder());
    QFile limits(QDir(velmira::ui::UserConfigFolder()).filePath("limits.ini"));
    if (!limits.open(QIODevice::WriteOnly) || limits.write(kLimits) < 0)
        return Fail("cannot write", limits.fileName());
    limits.close();

    velmira::Form1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return Fail("window not shown for", log);
    form.OpenSelection({log});
    if (form.State().records.RecordCount() == 0) return Fail("no records read from", log);
    auto* desktop = form.findChild<velmira::DesktopCommands*>();
    desktop->ShowPlots();
    velmira::PlotsWindow* plots = desktop->Plots();
    plots->resize(1180, 760);
    velmira::PlotArea& area = *plots->Plots();
    area.SetPanes({{{0, 1}, velmira::PlotStyle::Line},
                   {{2, 12}, velmira::PlotStyle::Line},
                   {{3}, velmira::PlotStyle::Points},
                   {{13}, velmira::PlotStyle::Bars}});
    if (!QTest::qWaitForWindowExposed(plots)) return Fail("Plots not shown for", log);
    QApplication::processEvents();
    // The pointer resting on a record of the second pass, as an operator would.
    const auto [t0, t1] = area.View();
    const QPoint at(static_cast<int>(area.XOfTime(t0 + (t1 - t0) * 0.52)),
                    area.PaneRect(0, area.size()).center().y());
    QTest::mouseMove(&area, at);
    QApplication::processEvents();
    const QString path = QStringLiteral(VELMIRA_SCREENSHOT_DIR "/plots.png");
    if (!plots->grab().save(path, "PNG")) return Fail("cannot save", path);
    std::printf("%s\n", qPrintable(path));
    return 0;
}
