// velmira_app_measure LOGFILE: loads the log into the main window on the offscreen
// platform and prints how long the load, a step through the records and a change of the
// charted field take, each including a full repaint of the window. A measuring aid, not a
// test: its figures depend on the machine.

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/form1/Form1.h"
#include "state/CommandLine.h"

namespace {

struct Timing {
    double median = 0;
    double worst = 0;
};

template <typename Step>
Timing Measure(velmira::Form1& form, int repeats, Step&& step) {
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        step(i);
        form.repaint();
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

}  // namespace

int main(int argc, char** argv) {
    if (!velmira::OpenStandardDescriptors()) return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: velmira_app_measure LOGFILE...\n");
        return 2;
    }
    velmira::Form1 form;
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    QStringList files = QCoreApplication::arguments().mid(1);

    QElapsedTimer timer;
    timer.start();
    form.OpenSelection(files);
    form.repaint();
    const double loadMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const auto& c = form.Controls();
    std::printf("records: %zu\nload and first paint: %.1f ms\n", form.State().records.RecordCount(),
                loadMs);

    const Timing step = Measure(
        form, 50, [&](int) { c.HScroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd); });
    std::printf("step to the next record: median %.2f ms, worst %.2f ms\n", step.median,
                step.worst);
    const Timing jump = Measure(form, 20, [&](int i) {
        c.HScroll1->setValue(1 + (i * 7919) % std::max(1, c.HScroll1->maximum()));
    });
    std::printf("jump to another record: median %.2f ms, worst %.2f ms\n", jump.median, jump.worst);
    const Timing field = Measure(form, velmira::kFieldCount, [&](int i) {
        QTest::mouseClick(c.Option1[static_cast<std::size_t>(i)], Qt::LeftButton, {}, QPoint(7, 8));
    });
    std::printf("select another field (chart redrawn): median %.1f ms, worst %.1f ms\n",
                field.median, field.worst);
    const Timing toggle = Measure(
        form, 6, [&](int) { QTest::mouseClick(c.Check1, Qt::LeftButton, {}, QPoint(6, 8)); });
    std::printf("switch bars and line: median %.1f ms, worst %.1f ms\n", toggle.median,
                toggle.worst);
    return 0;
}
