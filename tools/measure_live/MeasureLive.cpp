// velmira_app_measure_live [REPEATS]: on the offscreen platform, follows a scratch log with
// the main window and appends one beacon at a time, then connects the window to a KISS server
// in this process that sends one beacon at a time; prints how long each beacon takes to show
// in the window's record counter (median and worst). The beacons are sent at random moments,
// so that the follower's poll interval is sampled evenly. A measuring aid, not a test: its
// figures depend on the machine.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/form1/Form1.h"
#include "app/LiveSources.h"
#include "state/CommandLine.h"
#include "state/FieldTable.h"

namespace {

// A frame of the beacon's length becomes a record, whatever it holds; no byte needs escaping.
QByteArray KissBeacon() {
    QByteArray frame(static_cast<qsizetype>(velmira::kBeaconLength), '\x11');
    frame[0] = '\0';
    return QByteArray(1, '\xC0') + frame + QByteArray(1, '\xC0');
}

// Sends a beacon with send after a random pause, then waits until the counter shows it.
// Returns the milliseconds from the send to the counter, or -1 after 5 s.
double TimeOne(velmira::Form1& form, const std::function<void()>& send) {
    QTest::qWait(static_cast<int>(QRandomGenerator::global()->bounded(150)));
    const int before = form.Controls().HScroll1->maximum();
    QElapsedTimer timer;
    timer.start();
    send();
    while (form.Controls().HScroll1->maximum() == before) {
        if (timer.elapsed() > 5000) return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void Print(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%s: %zu beacons, median %.1f ms, worst %.1f ms\n", what, ms.size(),
                ms[ms.size() / 2], ms.back());
}

}  // namespace

int main(int argc, char** argv) {
    if (!velmira::OpenStandardDescriptors()) return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    const QTemporaryDir dir;
    velmira::Form1 form;
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    const QByteArray beacon = KissBeacon();

    const QString path = dir.filePath(QStringLiteral("live.kss"));
    QFile log(path);
    if (!log.open(QIODevice::WriteOnly)) return 1;
    log.write(beacon);
    log.flush();
    form.Live()->Follow(path);
    std::vector<double> fileMs;
    for (int i = 0; i < repeats; ++i) {
        fileMs.push_back(TimeOne(form, [&] {
            log.write(beacon);
            log.flush();
        }));
    }
    form.Live()->Stop();
    Print("followed file", fileMs);

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) return 1;
    form.Live()->Connect(QStringLiteral("127.0.0.1"), server.serverPort());
    if (!QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 5000)) return 1;
    QTcpSocket* peer = server.nextPendingConnection();
    std::vector<double> tcpMs;
    for (int i = 0; i < repeats; ++i) {
        tcpMs.push_back(TimeOne(form, [&] {
            peer->write(beacon);
            peer->flush();
        }));
    }
    form.Live()->Stop();
    Print("KISS server", tcpMs);
    return 0;
}
