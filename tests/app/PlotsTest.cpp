// The "Plots" window: panes from the field list, the time axis' zoom and typed range, the
// click that moves the main window, records without time, following new records, and the
// saved picture.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPicture>
#include <QProcess>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/AppFixtures.h"
#include "app/ChartImage.h"
#include "app/DesktopCommands.h"
#include "app/DesktopSettings.h"
#include "app/plots/GeometrySeries.h"
#include "app/plots/PlotArea.h"
#include "app/plots/PlotColumns.h"
#include "app/plots/PlotGeometry.h"
#include "app/plots/PlotsWindow.h"
#include "app/plots/ViolationsPanel.h"
#include "core/KissBytes.h"
#include "loading/KissReader.h"
#include "state/TimeIndex.h"
#include "state/TimeText.h"

namespace velmira::test {
namespace {

class PlotsTest : public WindowTest {
  protected:
    void SetUp() override {
        // Each test starts from the first opening's panes, not from the last test's.
        QFile::remove(ui::SettingsFilePath());
        WindowTest::SetUp();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    PlotsWindow& OpenPlots() {
        QTest::keySequence(form.get(), QKeySequence(Qt::CTRL | Qt::Key_P));
        PlotsWindow* w = form->findChild<DesktopCommands*>()->Plots();
        EXPECT_NE(w, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return *w;
    }

    static std::vector<std::vector<int>> PaneFields(const PlotArea& area) {
        std::vector<std::vector<int>> fields;
        for (const PlotPane& pane : area.Panes()) fields.push_back(pane.fields);
        return fields;
    }

    static void SetChecked(PlotsWindow& w, int field, bool on) {
        w.FieldList()->item(field)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
};

TEST_F(PlotsTest, FieldListAddsAndRemovesPanesAndIsRemembered) {
    PlotsWindow& w = OpenPlots();
    PlotArea& area = *w.Plots();
    EXPECT_EQ(PaneFields(area), (std::vector<std::vector<int>>{{3}}));
    SetChecked(w, 0, true);
    SetChecked(w, 12, true);
    EXPECT_EQ(PaneFields(area), (std::vector<std::vector<int>>{{3}, {0}, {12}}));
    SetChecked(w, 3, false);
    EXPECT_EQ(PaneFields(area), (std::vector<std::vector<int>>{{0}, {12}}));
    // Two fields share a pane; unticking one leaves the other there.
    area.JoinPaneAbove(1);
    area.SetPaneStyle(0, PlotStyle::Bars);
    EXPECT_EQ(PaneFields(area), (std::vector<std::vector<int>>{{0, 12}}));
    EXPECT_EQ(w.FieldList()->item(12)->checkState(), Qt::Checked);
    SetChecked(w, 0, false);
    EXPECT_EQ(PaneFields(area), (std::vector<std::vector<int>>{{12}}));
    SetChecked(w, 1, true);
    area.JoinPaneAbove(1);

    // A new window (a new run) opens with the panes and the style of the last.
    NewForm();
    PlotsWindow& again = OpenPlots();
    EXPECT_EQ(PaneFields(*again.Plots()), (std::vector<std::vector<int>>{{12, 1}}));
    EXPECT_EQ(again.Plots()->Panes()[0].style, PlotStyle::Bars);
    EXPECT_EQ(again.FieldList()->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(again.FieldList()->item(3)->checkState(), Qt::Unchecked);
}

TEST_F(PlotsTest, WheelZoomsAboutThePointerAndARangeCanBeTyped) {
    OpenThroughDialog({WriteLog("pass.kss", CountingBeacons(100))});
    PlotsWindow& w = OpenPlots();
    PlotArea& area = *w.Plots();
    area.resize(800, 400);
    const auto [t0, t1] = area.View();
    const QPoint at(area.PaneRect(0, area.size()).left() + 200,
                    area.PaneRect(0, area.size()).center().y());
    const double pointed = area.TimeAtX(at.x());
    QWheelEvent wheel(at, area.mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&area, &wheel);
    const auto [z0, z1] = area.View();
    EXPECT_NEAR(z1 - z0, (t1 - t0) * 0.8, 1e-6);
    EXPECT_NEAR(area.TimeAtX(at.x()), pointed, 1e-6);
    EXPECT_FALSE(area.ShowsAll());

    QTest::mouseDClick(&area, Qt::LeftButton, {}, at);
    EXPECT_TRUE(area.ShowsAll());

    w.FromBox()->setText("2019-12-18 10:00:10");
    w.ToBox()->setText("2019-12-18 10:00:20");
    QTest::keyClick(w.ToBox(), Qt::Key_Return);
    EXPECT_EQ(area.View(), std::make_pair(*ParseRxTime("2019-12-18 10:00:10"),
                                          *ParseRxTime("2019-12-18 10:00:20")));
    w.FromBox()->setText("yesterday");
    QTest::keyClick(w.FromBox(), Qt::Key_Return);
    EXPECT_TRUE(w.StatusLabel()->text().contains("\"yesterday\" is not a time"));
    EXPECT_EQ(area.View().second, *ParseRxTime("2019-12-18 10:00:20"));
}

TEST_F(PlotsTest, ClickMovesTheMainWindowToTheRecord) {
    OpenThroughDialog({WriteLog("pass.kss", CountingBeacons(30))});
    PlotsWindow& w = OpenPlots();
    PlotArea& area = *w.Plots();
    const QRect pane = area.PaneRect(0, area.size());
    const double t7 = *ParseRxTime("2019-12-18 10:00:07");  // record 7
    const QPoint at(static_cast<int>(std::lround(area.XOfTime(t7))) + 2, pane.center().y());
    EXPECT_TRUE(
        area.HoverText(at).startsWith("#7  2019-12-18 10:00:07 UTC\nLast RX RF Error: -451"))
        << area.HoverText(at).toStdString();
    QTest::mouseClick(&area, Qt::LeftButton, {}, at);
    EXPECT_EQ(ui().HScroll1->value(), 7);
    EXPECT_EQ(ui().Text2->text(), "#7 / 30");
    // A press dragged along pans instead, and chooses nothing.
    const auto before = area.View();
    QTest::mousePress(&area, Qt::LeftButton, {}, at);
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(100, 0)),
                     area.mapToGlobal(QPointF(at + QPoint(100, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&area, &move);
    QTest::mouseRelease(&area, Qt::LeftButton, {}, at + QPoint(100, 0));
    EXPECT_LT(area.View().first, before.first);
    EXPECT_EQ(ui().HScroll1->value(), 7);
}

TEST_F(PlotsTest, RecordsWithoutReceptionTimeAreLeftOutAndCounted) {
    std::vector<FixtureBeacon> beacons = CountingBeacons(4);
    beacons.insert(beacons.begin(), FixtureBeacon{});  // before any timestamp frame
    beacons.insert(beacons.begin(), FixtureBeacon{});
    OpenThroughDialog({WriteLog("pass.kss", beacons)});
    PlotsWindow& w = OpenPlots();
    EXPECT_EQ(w.StatusLabel()->text(), "4 records, 2 without reception time left out");
    // On board time every record has.
    w.TimeBaseBox()->setCurrentIndex(1);
    EXPECT_EQ(w.StatusLabel()->text(), "6 records");
}

TEST_F(PlotsTest, ANewSelectionReplacesTheRecordsPlotted) {
    std::vector<FixtureBeacon> earlier = CountingBeacons(3);
    for (FixtureBeacon& b : earlier) b.rxTime.replace(0, 4, "2020");
    OpenThroughDialog({WriteLog("earlier.kss", earlier)});
    PlotsWindow& w = OpenPlots();
    ASSERT_EQ(w.Plots()->Index().Size(), 3u);
    // More records than before: the new data set must not be taken as the old one grown.
    OpenThroughDialog({WriteLog("later.kss", CountingBeacons(10))});
    const TimeIndex& index = w.Plots()->Index();
    ASSERT_EQ(index.Size(), 10u);
    EXPECT_EQ(index.Time(9), *ParseRxTime("2019-12-18 10:00:10"));
    EXPECT_EQ(index.Record(9), 10u);
}

TEST_F(PlotsTest, LimitsListViolationsThatLeadToTheirRecords) {
    // Field 3 runs -493 .. -290 (7 a record): records 26..30 pass -320, 29 and 30 pass -300;
    // with persistence 2 the first of them does not count yet.
    ASSERT_TRUE(QDir().mkpath(ui::UserConfigFolder()));
    WriteBytes(QDir(ui::UserConfigFolder()).filePath("limits.ini"),
               Text("[Last RX RF Error]\nyellow_high = -320\nred_high = -300\npersistence = 2\n"
                    "colour = red\n"));
    OpenThroughDialog({WriteLog("pass.kss", CountingBeacons(30))});
    PlotsWindow& w = OpenPlots();
    QFile::remove(QDir(ui::UserConfigFolder()).filePath("limits.ini"));
    PlotArea& area = *w.Plots();
    std::vector<std::pair<std::size_t, LimitState>> found;
    for (const PlotViolation& v : area.Violations()) found.emplace_back(v.record, v.state);
    EXPECT_EQ(found, (std::vector<std::pair<std::size_t, LimitState>>{{27, LimitState::YellowHigh},
                                                                      {28, LimitState::YellowHigh},
                                                                      {29, LimitState::RedHigh},
                                                                      {30, LimitState::RedHigh}}));
    EXPECT_EQ(w.StatusLabel()->text(), "30 records, 4 violations, 1 bad lines in the limits files");
    ASSERT_TRUE(w.ViolationsTable()->isVisible());
    const QAbstractItemModel& model = *w.ViolationsTable()->model();
    EXPECT_EQ(model.index(2, 0).data().toString(), "2019-12-18 10:00:29");
    EXPECT_EQ(model.index(2, 1).data().toString(), "Last RX RF Error");
    EXPECT_EQ(model.index(2, 2).data().toString(), "-297");
    EXPECT_EQ(model.index(2, 3).data().toString(), "red_high");
    w.ChooseViolation(2);
    EXPECT_EQ(ui().HScroll1->value(), 29);

    const QPoint at(
        static_cast<int>(std::lround(area.XOfTime(*ParseRxTime("2019-12-18 10:00:26")))),
        area.PaneRect(0, area.size()).center().y());
    EXPECT_TRUE(area.HoverText(at).endsWith("Last RX RF Error: -318 (good)"))
        << area.HoverText(at).toStdString();
}

TEST_F(PlotsTest, ViolationsOfEveryFieldAreListedInViewFilteredAndSavedAsTheCli) {
    // MCU Temperature (k - 30 tenths) passes -1.5 from record 16: 15 red_high, though it is
    // not plotted; Last RX RF Error (k * 7 - 500), plotted, is yellow from 26 and red from 29.
    ASSERT_TRUE(QDir().mkpath(ui::UserConfigFolder()));
    const QString limits = QDir(ui::UserConfigFolder()).filePath("limits.ini");
    WriteBytes(limits, Text("[MCU Temperature]\nred_high = -1.5\n"
                            "[Last RX RF Error]\nyellow_high = -320\nred_high = -300\n"));
    const QString log = WriteLog("pass.kss", CountingBeacons(30));
    OpenThroughDialog({log});
    PlotsWindow& w = OpenPlots();
    EXPECT_EQ(PaneFields(*w.Plots()), (std::vector<std::vector<int>>{{3}}));
    EXPECT_EQ(w.StatusLabel()->text(), "30 records, 20 violations");
    ViolationsPanel& list = *w.Violations();
    EXPECT_EQ(list.Shown(), 20u);

    // The same bytes as the command-line tool's, through its own line writer.
    const QString cliCsv = dir.filePath("cli.csv");
    QProcess cli;
    cli.start(QStringLiteral(VELMIRA_CLI), {"--limits", limits, "--violations", cliCsv, log});
    ASSERT_TRUE(cli.waitForFinished(20000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    dialogs->saveAnswers = {dir.filePath("window.csv")};
    list.SaveViolationsAs();
    EXPECT_EQ(ReadBytes(dir.filePath("window.csv")), ReadBytes(cliCsv));
    EXPECT_EQ(w.StatusLabel()->text(), Native(dir.filePath("window.csv")) + " has been written");

    // Filters: a field, a state, both; then the time range in view.
    struct {
        int field;
        int state;  // index in the state box: 0 all, 2 yellow_high, 4 red_high
        std::size_t shown;
    } cases[] = {{-1, 0, 20}, {0, 0, 15}, {3, 0, 5}, {-1, 2, 3}, {3, 4, 2}, {0, 2, 0}};
    for (const auto& c : cases) {
        list.FieldFilter()->setCurrentIndex(list.FieldFilter()->findData(c.field));
        list.StateFilter()->setCurrentIndex(c.state);
        EXPECT_EQ(list.Shown(), c.shown) << c.field << " " << c.state;
    }
    list.FieldFilter()->setCurrentIndex(0);
    list.StateFilter()->setCurrentIndex(0);
    w.Plots()->SetView(*ParseRxTime("2019-12-18 10:00:20"), *ParseRxTime("2019-12-18 10:00:28"));
    // Records 20..27: MCU Temperature's 8 and Last RX RF Error's 26 and 27.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.Shown() == 10; }, 2000)) << list.Shown();
    EXPECT_EQ(list.Table()->model()->index(0, 0).data().toString(), "2019-12-18 10:00:20");
    w.ChooseViolation(0);
    EXPECT_EQ(ui().HScroll1->value(), 20);
    QFile::remove(limits);
}

TEST_F(PlotsTest, FromAndToShowTheRecordsSpanToTheSecond) {
    OpenThroughDialog({WriteLog("pass.kss", CountingBeacons(30))});
    PlotsWindow& w = OpenPlots();
    ASSERT_TRUE(w.Plots()->ShowsAll());
    EXPECT_EQ(w.FromBox()->text(), "2019-12-18 10:00:01");
    EXPECT_EQ(w.ToBox()->text(), "2019-12-18 10:00:30");
    // A zoom keeps whole seconds while the span is long enough to read them.
    w.Plots()->SetView(*ParseRxTime("2019-12-18 10:00:05") + 0.25,
                       *ParseRxTime("2019-12-18 10:00:25") + 0.25);
    EXPECT_EQ(w.FromBox()->text(), "2019-12-18 10:00:05");
    EXPECT_EQ(w.ToBox()->text(), "2019-12-18 10:00:26");
}

TEST(PlotArea, ViewFollowsNewRecordsOnlyFromTheNewestEdge) {
    TelemetryState state;
    ReadStats stats;
    const auto add = [&](const std::string& time) {
        ProcessFrame(state, TimeFrame(time), stats);
        ProcessFrame(state, velmira::test::Beacon("QX0ZZ", "CQ", Bytes(54, 0)), stats);
    };
    add("2024-03-05 10:00:00");
    add("2024-03-05 10:00:10");
    PlotArea area(state.records);
    const double start = *ParseRxTime("2024-03-05 10:00:00");
    struct {
        double viewEnd;  // seconds after the start
        double expectedEnd;
    } cases[] = {
        {15, 25},  // past the newest record (10 s): moves on by the 10 s the newest grew
        {5, 5},    // an earlier stretch stays
    };
    int second = 10;
    for (const auto& c : cases) {
        area.SetView(start, start + c.viewEnd);
        second += 10;
        add("2024-03-05 10:00:" + std::to_string(second));
        area.Refresh();
        EXPECT_DOUBLE_EQ(area.View().second, start + c.expectedEnd) << c.viewEnd;
    }
    // A new data set shows all records again.
    state.records.Reset();
    add("2024-03-06 10:00:00");
    area.Refresh();
    EXPECT_TRUE(area.ShowsAll());
}

TEST(PlotArea, StampedPointsMatchPointsDrawnAsEllipses) {
    // Values at many fractions of a pixel. A picture takes the dots as stamps; a recording,
    // played back, draws each as an ellipse: the pixels in the plot must not tell them apart.
    TelemetryState state;
    ReadStats stats;
    for (int k = 0; k < 40; ++k) {
        Bytes payload(54, 0);
        payload[27 - 21 + 1] = static_cast<std::uint8_t>((k * 37) % 101);  // field 3
        const auto text = UtcSecondText(1709596800000ULL + static_cast<std::uint64_t>(k) * 1000);
        ProcessFrame(state, TimeFrame(std::string(text.data(), text.size())), stats);
        ProcessFrame(state, velmira::test::Beacon("QX0ZZ", "CQ", payload), stats);
    }
    PlotArea area(state.records);
    area.SetPanes({{{3}, PlotStyle::Points}});
    const QSize size(420, 260);
    QImage stamped(size, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&stamped);
        area.Render(painter, size, false);
    }
    QPicture recording;
    {
        QPainter painter(&recording);
        area.Render(painter, size, false);
    }
    QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::black);
    {
        QPainter painter(&drawn);
        painter.drawPicture(0, 0, recording);
    }
    const QRect plot = area.PaneRect(0, size);
    EXPECT_EQ(stamped.copy(plot), drawn.copy(plot));
}

TEST(PlotColumns, ColumnsHoldTheLeastAndGreatestOfTheirRecords) {
    // A saw of values one second apart: groups of blocks, blocks, block borders and single
    // records all count.
    TelemetryState state;
    ReadStats stats;
    for (int k = 0; k < 9000; ++k) {
        Bytes payload(54, 0);
        payload[27 - 21] = static_cast<std::uint8_t>((k * 37) % 256 >> 1);  // field 3, high byte
        payload[27 - 21 + 1] = static_cast<std::uint8_t>(k % 256);
        const auto text = UtcSecondText(1709596800000ULL + static_cast<std::uint64_t>(k) * 1000);
        ProcessFrame(state, TimeFrame(std::string(text.data(), text.size())), stats);
        ProcessFrame(state, velmira::test::Beacon("QX0ZZ", "CQ", payload), stats);
    }
    // The blocks are made over the first 100 records, then brought up to all of them, as when
    // records arrive while the window is open: the partial block is summed again.
    TimeIndex index;
    const auto timeOf = [](std::size_t k) -> std::optional<double> {
        return 1709596800.0 + static_cast<double>(k - 1);
    };
    index.Extend(100, timeOf);
    FieldExtents extents(index, state.records, 3);
    index.Extend(9000, timeOf);
    extents.Sync();
    // The values read from the records themselves, not through the blocks under test.
    const auto value = [&](std::size_t i) { return state.records.Value(index.Record(i), 3); };
    struct {
        double from, to;  // seconds after the first record
        int columns;
    } cases[] = {
        {-0.5, 6000, 7}, {100.5, 1100.5, 3}, {-10, 6010, 1}, {17.2, 19.9, 5}, {10.5, 8990, 1}};
    for (const auto& c : cases) {
        const std::vector<PlotColumn> columns =
            ReduceToColumns(extents, index, 1709596800 + c.from, 1709596800 + c.to, c.columns);
        std::size_t next = index.LowerBound(1709596800 + c.from);
        for (const PlotColumn& col : columns) {
            EXPECT_EQ(col.first, next) << c.from;  // no record lost or drawn twice
            next = col.last;
            if (col.Empty()) continue;
            double lo = value(col.first);
            double hi = lo;
            for (std::size_t i = col.first; i < col.last; ++i) {
                lo = std::min(lo, value(i));
                hi = std::max(hi, value(i));
            }
            EXPECT_EQ(col.min, lo) << c.from << " at " << col.first;
            EXPECT_EQ(col.max, hi) << c.from << " at " << col.first;
            EXPECT_EQ(col.firstValue, value(col.first)) << c.from << " at " << col.first;
            EXPECT_EQ(col.lastValue, value(col.last - 1)) << c.from << " at " << col.first;
        }
        EXPECT_EQ(next, index.LowerBound(1709596800 + c.to)) << c.from;
    }
}

TEST(PlotColumns, FieldsReadTogetherHoldWhatEachHoldsAlone) {
    // Field 3 is summed over the first records; then field 2 joins it over more, in one pass
    // that must give each the blocks and groups of its own records only.
    TelemetryState state;
    ReadStats stats;
    const auto add = [&](int from, int to) {
        for (int k = from; k < to; ++k) {
            Bytes payload(54, 0);
            payload[25 - 21] = static_cast<std::uint8_t>((k * 13) % 256 >> 1);  // field 2
            payload[25 - 21 + 1] = static_cast<std::uint8_t>(k % 7);
            payload[27 - 21] = static_cast<std::uint8_t>((k * 37) % 256 >> 1);  // field 3
            payload[27 - 21 + 1] = static_cast<std::uint8_t>(k % 256);
            const auto text =
                UtcSecondText(1709596800000ULL + static_cast<std::uint64_t>(k) * 1000);
            ProcessFrame(state, TimeFrame(std::string(text.data(), text.size())), stats);
            ProcessFrame(state, velmira::test::Beacon("QX0ZZ", "CQ", payload), stats);
        }
    };
    add(0, 5000);
    TimeIndex index;
    index.Update(state.records);
    FieldExtents three(index, state.records, 3);
    add(5000, 9100);
    index.Update(state.records);
    FieldExtents two(index, state.records, 2, FieldExtents::Unsynced{});
    FieldExtents* const both[] = {&three, &two};
    FieldExtents::SyncTogether(both);
    const std::pair<std::size_t, std::size_t> ranges[] = {
        {0, 9100}, {100, 4500}, {4990, 5130}, {4096, 8195}, {8190, 9100}};
    for (const FieldExtents* e : both) {
        for (const auto& [first, last] : ranges) {
            double lo = e->Value(first);
            double hi = lo;
            for (std::size_t i = first; i < last; ++i) {
                lo = std::min(lo, e->Value(i));
                hi = std::max(hi, e->Value(i));
            }
            EXPECT_EQ(e->Range(first, last), std::make_pair(lo, hi))
                << "field " << e->Field() << " from " << first;
        }
    }
}

TEST(PlotColumns, RecordsWithoutAValueCountForNothing) {
    // Values of their own, as the geometry's, with stretches of none (NaN): at the start, inside
    // a block, across a block border, over a whole group and past its borders, and at the end.
    constexpr std::size_t kCount = 9000;
    const double none = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> values(kCount);
    for (std::size_t k = 0; k < kCount; ++k)
        values[k] = static_cast<double>((k * 37) % 1000) - 500.0;
    const std::pair<std::size_t, std::size_t> missing[] = {
        {0, 10}, {100, 110}, {180, 200}, {4000, 8300}, {8900, 9000}};
    for (const auto& [from, to] : missing)
        std::fill(values.begin() + static_cast<std::ptrdiff_t>(from),
                  values.begin() + static_cast<std::ptrdiff_t>(to), none);
    const TelemetryState state;  // the values are the extents' own: no record is read
    TimeIndex index;
    const auto timeOf = [](std::size_t k) -> std::optional<double> {
        return 1709596800.0 + static_cast<double>(k - 1);
    };
    // Made over part of the records and brought up to all: the partial block and group again.
    index.Extend(4050, timeOf);
    FieldExtents extents(index, state.records, kElevationField, values, FieldExtents::Unsynced{});
    extents.Sync();
    index.Extend(kCount, timeOf);
    extents.Sync();

    // The reference, record by record: the least and greatest of the values there are.
    const auto value = [&](std::size_t i) { return values[index.Record(i) - 1]; };
    const auto reference = [&](std::size_t first, std::size_t last) {
        std::pair<double, double> r{none, none};
        for (std::size_t i = first; i < last; ++i) {
            if (std::isnan(value(i))) continue;
            if (std::isnan(r.first) || value(i) < r.first) r.first = value(i);
            if (std::isnan(r.second) || value(i) > r.second) r.second = value(i);
        }
        return r;
    };
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    const std::pair<std::size_t, std::size_t> spans[] = {
        {0, 9000},    {0, 10},      {5, 64},      {99, 111},    {150, 260},
        {3990, 8310}, {4096, 8192}, {4100, 8000}, {8250, 8990}, {8900, 9000}};
    for (const auto& [first, last] : spans) {
        const auto [lo, hi] = extents.Range(first, last);
        const auto [rlo, rhi] = reference(first, last);
        EXPECT_TRUE(same(lo, rlo) && same(hi, rhi))
            << first << ".." << last << ": " << lo << ", " << hi << " for " << rlo << ", " << rhi;
    }
    struct {
        double from, to;  // seconds after the first record
        int columns;
    } cases[] = {{-0.5, 9000, 7}, {-0.5, 30, 30},    {95.5, 215.5, 6},
                 {3990, 8310, 5}, {4100.5, 8100, 3}, {8880.5, 9010, 6}};
    for (const auto& c : cases) {
        const std::vector<PlotColumn> columns =
            ReduceToColumns(extents, index, 1709596800 + c.from, 1709596800 + c.to, c.columns);
        std::size_t next = index.LowerBound(1709596800 + c.from);
        for (const PlotColumn& col : columns) {
            EXPECT_EQ(col.first, next) << c.from;
            next = col.last;
            if (col.Empty()) continue;
            const auto [lo, hi] = reference(col.first, col.last);
            EXPECT_EQ(col.valued, !std::isnan(lo)) << c.from << " at " << col.first;
            EXPECT_EQ(col.Drawn(), !std::isnan(lo)) << c.from << " at " << col.first;
            EXPECT_TRUE(same(col.min, lo) && same(col.max, hi))
                << c.from << " at " << col.first << ": " << col.min << ".." << col.max;
            // The edges' own values, NaN where a line must not be joined.
            EXPECT_TRUE(same(col.firstValue, value(col.first))) << c.from << " at " << col.first;
            EXPECT_TRUE(same(col.lastValue, value(col.last - 1))) << c.from << " at " << col.first;
        }
        EXPECT_EQ(next, index.LowerBound(1709596800 + c.to)) << c.from;
    }
}

TEST_F(PlotsTest, SavePlotWritesPngOrSvgWithTitleAndRange) {
    OpenThroughDialog({WriteLog("pass.kss", CountingBeacons(30))});
    PlotsWindow& w = OpenPlots();
    w.FromBox()->setText("2019-12-18 10:00:05");
    w.ToBox()->setText("2019-12-18 10:00:25");
    QTest::keyClick(w.ToBox(), Qt::Key_Return);
    dialogs->saveAnswers = {dir.filePath("plot.svg"), dir.filePath("plot.png"),
                            dir.filePath("missing/plot.png")};
    w.SavePlotAs();
    if (ui::kSvgImages) {
        const std::string svg = ReadBytes(dir.filePath("plot.svg"));
        EXPECT_NE(svg.find("2019-12-18 10:00:05 to 2019-12-18 10:00:25 UTC"), std::string::npos);
        EXPECT_NE(svg.find("Last RX RF Error"), std::string::npos);
    } else {
        // Built without Qt SVG: the dialog offers PNG alone and an .svg name is refused.
        EXPECT_EQ(dialogs->lastSaveFilters, QStringList{"PNG image (*.png)"});
        EXPECT_FALSE(QFile::exists(dir.filePath("plot.svg")));
        dialogs->messages.clear();
    }
    w.SavePlotAs();
    QImage png(dir.filePath("plot.png"));
    EXPECT_EQ(png.width(), w.Plots()->width());
    EXPECT_EQ(png.height(), w.Plots()->height() + plots::kExportTitleHeight);
    EXPECT_EQ(w.StatusLabel()->text(), Native(dir.filePath("plot.png")) + " has been written");
    w.SavePlotAs();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/plot.png")));
}

}  // namespace
}  // namespace velmira::test
