// What the Plots window's panes draw: a mark in every pixel column that holds a violation,
// joined fields of two units, the time axis' labels at the picture's edges, and the crosshair
// at the pointer across the panes.

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#if VELMIRA_HAVE_SVG
#include <QSvgGenerator>
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <set>

#include "app/plots/PlotArea.h"
#include "app/plots/PlotGeometry.h"
#include "app/plots/PlotViolations.h"
#include "core/KissBytes.h"
#include "loading/KissReader.h"
#include "state/TelemetryState.h"
#include "state/TimeText.h"

namespace velmira::test {
namespace {

constexpr std::uint64_t kMarch5 = 1709596800000ULL;  // 2024-03-05 00:00:00 UTC, in ms

// Readings of MCU Temperature (tenths, field 0) and Last RX RSSI (field 2) of record i.
struct Readings {
    std::int16_t mcuTenths = 0;
    std::int16_t rssi = 0;
};

// n records, one every spacing seconds from 2024-03-05 00:00:00, with readings(i).
void AddRecords(TelemetryState& state, std::size_t n, std::uint64_t spacingMs,
                const std::function<Readings(std::size_t)>& readings) {
    ReadStats stats;
    Bytes payload(54, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const auto text = UtcSecondText(kMarch5 + i * spacingMs);
        ProcessFrame(state, TimeFrame(std::string(text.data(), text.size())), stats);
        const Readings r = readings(i);
        payload[0] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(r.mcuTenths) >> 8);
        payload[1] = static_cast<std::uint8_t>(r.mcuTenths & 0xFF);
        payload[4] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(r.rssi) >> 8);
        payload[5] = static_cast<std::uint8_t>(r.rssi & 0xFF);
        ProcessFrame(state, velmira::test::Beacon("QX0ZZ", "CQ", payload), stats);
    }
}

QImage Rendered(const PlotArea& area) {
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    area.Render(painter, area.size(), false);
    return image;
}

bool IsMarkRed(QRgb c) {
    return qRed(c) > 170 && qGreen(c) < 110 && qBlue(c) < 110;
}

// A pixel of a band's tint: pale red or yellow on the plot's near-white, which no trace of a
// pane's own colours (blue, green, purple) gives.
bool IsBandTint(QRgb c) {
    return qRed(c) > qGreen(c) + 8 && qRed(c) > qBlue(c) + 8 && qGreen(c) > 150 && qBlue(c) > 150;
}

bool IsInk(QRgb c) {
    return qRed(c) < 170 && qGreen(c) < 170 && qBlue(c) < 170;
}

TEST(PlotMarks, EveryColumnThatHoldsAViolationIsMarkedWhateverTheirNumber) {
    // Every record of MCU Temperature is red_high. A handful of records or more than any cap
    // of marks: each column with a record must show a red ring.
    for (const std::size_t n : {std::size_t{100}, std::size_t{30000}}) {
        TelemetryState state;
        AddRecords(state, n, 10'000, [](std::size_t) { return Readings{500, -90}; });
        PlotArea area(state.records);
        area.resize(900, 300);
        area.SetPanes({{{0}, PlotStyle::Line}});
        LimitSet limits;
        limits.fields[0].redHigh = 40;
        area.SetLimits(limits);
        ASSERT_EQ(area.Violations().size(), n);
        const QImage image = Rendered(area);
        const QRect plot = area.PaneRect(0, area.size());
        std::set<int> columns;
        for (std::size_t i = 0; i < area.Index().Size(); ++i)
            columns.insert(static_cast<int>(std::floor(area.XOfTime(area.Index().Time(i)))));
        std::vector<int> unmarked;
        for (const int x : columns) {
            bool red = false;
            for (int y = plot.top(); y <= plot.bottom() && !red; ++y)
                red = IsMarkRed(image.pixel(x, y));
            if (!red) unmarked.push_back(x);
        }
        EXPECT_TRUE(unmarked.empty())
            << n << " records: " << unmarked.size() << " of " << columns.size()
            << " columns unmarked, first at x " << unmarked.front();
    }
}

TEST(PlotMarks, ATrackMarksASpanAsItsViolationsOneByOne) {
    // Violations at random times, some late (sorted in), over group borders: the sums must
    // give what the violations give one by one, for spans of every size.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> time(0, 50000);
    std::uniform_int_distribution<int> state(1, 4);
    std::exponential_distribution<double> edgeStep(1.0 / 40);
    struct Entry {
        double t;
        double value;
        LimitState state;
    };
    std::vector<Entry> entries;
    ViolationTrack track;
    for (int i = 0; i < 12000; ++i) {
        const Entry e{i % 97 == 0 ? time(random) : 4.0 * i, time(random) - 25000,
                      static_cast<LimitState>(state(random))};
        entries.push_back(e);
        track.Add(e.t, e.value, e.state);
        if (i % 1000 == 0) track.Settle();
    }
    track.Settle();
    for (int q = 0; q < 300; ++q) {
        double from = time(random);
        double to = q % 3 == 0 ? from + 20 : time(random);
        if (to < from) std::swap(from, to);
        ViolationMark expected;
        for (const Entry& e : entries) {
            if (!(e.t >= from && e.t < to)) continue;
            const bool high = e.state == LimitState::YellowHigh || e.state == LimitState::RedHigh;
            const bool red = e.state == LimitState::RedLow || e.state == LimitState::RedHigh;
            ViolationMark one;
            (high ? one.high : one.low) = true;
            (high ? one.highRed : one.lowRed) = red;
            (high ? one.highValue : one.lowValue) = e.value;
            expected.Merge(one);
        }
        const ViolationMark got = track.Marks(from, to);
        ASSERT_EQ(got.high, expected.high) << from << " " << to;
        ASSERT_EQ(got.low, expected.low);
        EXPECT_EQ(got.highRed, expected.highRed);
        EXPECT_EQ(got.lowRed, expected.lowRed);
        EXPECT_EQ(got.high ? got.highValue : 0, expected.high ? expected.highValue : 0);
        EXPECT_EQ(got.low ? got.lowValue : 0, expected.low ? expected.lowValue : 0);
    }
    // A plot's columns are walked in one pass: edges close and far apart, repeated, before
    // the first violation and past the last, must give what each span gives alone.
    std::vector<double> edges{-10, -10};
    for (double t = 0; t < 52000;) {
        edges.push_back(t);
        t += edgeStep(random);
        if (edges.size() % 50 == 0) edges.push_back(t);
    }
    const std::vector<ViolationMark> columns = track.ColumnMarks(edges);
    ASSERT_EQ(columns.size(), edges.size() - 1);
    for (std::size_t c = 0; c + 1 < edges.size(); ++c) {
        const ViolationMark one = track.Marks(edges[c], edges[c + 1]);
        ASSERT_EQ(columns[c].high, one.high) << c;
        ASSERT_EQ(columns[c].low, one.low) << c;
        EXPECT_EQ(columns[c].highRed, one.highRed);
        EXPECT_EQ(columns[c].lowRed, one.lowRed);
        EXPECT_EQ(columns[c].high ? columns[c].highValue : 0, one.high ? one.highValue : 0);
        EXPECT_EQ(columns[c].low ? columns[c].lowValue : 0, one.low ? one.lowValue : 0);
    }
}

TEST(PlotPanes, JoinedFieldsKeepTheirOwnUnitsAxesAndBands) {
    TelemetryState state;
    AddRecords(state, 60, 10'000, [](std::size_t i) {
        return Readings{static_cast<std::int16_t>(250 + i), static_cast<std::int16_t>(-100)};
    });
    PlotArea area(state.records);
    area.resize(900, 300);
    LimitSet limits;
    // Bands across the values, and no violation (whose rings would tint the pane too).
    limits.fields[0].yellowHigh = 28;
    limits.fields[0].redHigh = 30;
    limits.fields[0].persistence = 1000;
    area.SetLimits(limits);
    const auto tinted = [&] {
        const QImage image = Rendered(area);
        const QRect plot = area.PaneRect(0, area.size());
        int count = 0;
        for (int y = plot.top(); y <= plot.bottom(); ++y)
            for (int x = plot.left(); x <= plot.right(); ++x)
                count += IsBandTint(image.pixel(x, y));
        return count;
    };
    area.SetPanes({{{0}, PlotStyle::Line}, {{2}, PlotStyle::Line}});
    EXPECT_GT(tinted(), 1000) << "a pane of MCU Temperature alone shows its bands";
    const int oneAxisRight = area.PaneRect(0, area.size()).right();

    area.JoinPaneAbove(1);
    ASSERT_EQ(area.Panes().size(), 1u);
    EXPECT_EQ(PaneUnits(area.Panes()[0]), (std::vector<QString>{"C", "dBm"}));
    // Another field's band would seem to hold the RSSI's values.
    EXPECT_EQ(tinted(), 0);
    // The second unit has an axis of its own, on the right.
    EXPECT_EQ(area.PaneRect(0, area.size()).right(),
              oneAxisRight - (plots::kRightAxisMargin - plots::kRightMargin));
#if VELMIRA_HAVE_SVG
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(area.size());
    {
        QPainter painter(&svg);
        area.Render(painter, area.size(), true);
    }
    EXPECT_TRUE(bytes.contains("[C]")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("[dBm]"));
#endif

    // A third unit (Last RX RF Error has none) is refused, with the reason.
    area.AddField(3);
    EXPECT_NE(area.JoinRefusal(1).indexOf("(C, dBm, no unit)"), -1)
        << area.JoinRefusal(1).toStdString();
    area.JoinPaneAbove(1);
    EXPECT_EQ(area.Panes().size(), 2u);
    // Panes remembered from before are cut the same way.
    area.SetPanes({{{0, 2, 3, 1}, PlotStyle::Points}});
    ASSERT_EQ(area.Panes().size(), 2u);
    EXPECT_EQ(area.Panes()[0].fields, (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(area.Panes()[1].fields, std::vector<int>{3});
}

TEST(PlotAxis, LabelsStayClearOfTheClockAndInsideThePicture) {
    TelemetryState state;
    AddRecords(state, 200, 600'000, [](std::size_t) { return Readings{}; });
    PlotArea area(state.records);
    area.resize(800, 300);
    area.SetPanes({{{0}, PlotStyle::Line}});
    const QRect panes = area.Area(area.rect());
    const int top = panes.bottom() + 3;
    const int bottom =
        std::min(area.height() - 1, top + 2 * QFontMetrics(area.font()).height() + 8);
    const auto inkIn = [&](const QImage& image, int x0, int x1) {
        int ink = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = x0; x <= x1; ++x) ink += IsInk(image.pixel(x, y));
        return ink;
    };
    const double midnight = static_cast<double>(kMarch5) / 1000 + 86400;
    // The view starts on a labelled tick (with its date): its text keeps right of "UTC".
    area.SetView(midnight, midnight + 6 * 3600);
    QImage image = Rendered(area);
    EXPECT_EQ(inkIn(image, panes.left() - 5, panes.left() - 1), 0);
    EXPECT_GT(inkIn(image, panes.left(), panes.left() + 20), 0);
    // The view ends on a tick of a new day: its date is whole, inside the picture.
    area.SetView(midnight - 6 * 3600, midnight);
    image = Rendered(area);
    EXPECT_EQ(inkIn(image, area.width() - 3, area.width() - 1), 0);
    EXPECT_GT(inkIn(image, panes.right() - 30, panes.right()), 0);
}

TEST(PlotCrosshair, ThePointerShowsItsTimeAndValuesInEveryPane) {
    TelemetryState state;
    AddRecords(state, 40, 10'000, [](std::size_t i) {
        return Readings{static_cast<std::int16_t>(200 + i), static_cast<std::int16_t>(-90)};
    });
    PlotArea area(state.records);
    area.resize(800, 400);
    area.SetPanes({{{0}, PlotStyle::Line}, {{2}, PlotStyle::Line}});
    const QImage before = area.grab().toImage();
    const QRect first = area.PaneRect(0, area.size());
    const QPoint at(static_cast<int>(std::lround(area.XOfTime(area.Index().Time(20)))),
                    first.center().y());
    QMouseEvent move(QEvent::MouseMove, QPointF(at), area.mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&area, &move);
    const QImage after = area.grab().toImage();
    for (int pane = 0; pane < 2; ++pane) {
        const QRect plot = area.PaneRect(pane, area.size());
        int line = 0;
        for (int y = plot.top(); y <= plot.bottom(); ++y)
            line += before.pixel(at.x(), y) != after.pixel(at.x(), y);
        EXPECT_GT(line, plot.height() / 3) << "pane " << pane << ": no crosshair";
        // The pane's value is read out beside the line, near the pointer.
        int box = 0;
        for (int y = plot.top(); y < plot.top() + 20; ++y)
            for (int x = at.x() + 4; x < at.x() + 80; ++x)
                box += before.pixel(x, y) != after.pixel(x, y);
        EXPECT_GT(box, 100) << "pane " << pane << ": no read-out";
    }
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&area, &leave);
    EXPECT_EQ(area.grab().toImage(), before);
}

}  // namespace
}  // namespace velmira::test
