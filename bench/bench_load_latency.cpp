// bench_load_latency LOGFILE...: loads the logs into the main window (offscreen unless
// QT_QPA_PLATFORM says otherwise) the way the command line does, through the Open
// command's reading, while a 10 ms timer notes how late each of its ticks comes. Prints the
// load's time, the records and the largest lateness: the longest the window kept an event
// waiting during the load. Run it as a whole process on a gen_kiss log; the figure depends
// on the machine and on whether the log is in the page cache.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "app/form1/Form1.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList files = QCoreApplication::arguments().mid(1);
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: bench_load_latency LOGFILE...\n");
        return 2;
    }
    velmira::Form1 form;
    form.show();

    constexpr qint64 kTickNs = 10'000'000;
    QElapsedTimer clock;
    qint64 lastTick = -1;
    qint64 worstLateNs = 0;  // during the read
    qint64 endLateNs = 0;    // at the load's end: the view's refresh after the file
    int ticks = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // A tick held up by the refresh after the file comes once the load has ended.
        if (lastTick >= 0) {
            qint64& worst = form.IsLoading() ? worstLateNs : endLateNs;
            worst = std::max(worst, now - lastTick - kTickNs);
        }
        lastTick = now;
        ++ticks;
    });

    double loadMs = 0;
    // A queued call, as a menu command arrives.
    QMetaObject::invokeMethod(
        &form,
        [&] {
            clock.start();
            ticker.start();
            form.OpenSelection(files);
            loadMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            // One more tick, so that the wait at the load's end counts too.
            QTimer::singleShot(0, &form, [&] {
                endLateNs = std::max(endLateNs, clock.nsecsElapsed() - lastTick - kTickNs);
                QCoreApplication::quit();
            });
        },
        Qt::QueuedConnection);
    QApplication::exec();

    std::printf(
        "records: %zu\nload: %.1f ms\nticks: %d\nlargest lateness: %.1f ms\n"
        "  during the read: %.1f ms\n  at the end, the refresh after the file: %.1f ms\n",
        form.State().records.RecordCount(), loadMs, ticks,
        static_cast<double>(std::max(worstLateNs, endLateNs)) / 1e6,
        static_cast<double>(worstLateNs) / 1e6, static_cast<double>(endLateNs) / 1e6);
    return 0;
}
