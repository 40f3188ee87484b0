// The orbit in the Plots window: the geometry fields offered only with an orbit and a station
// (Doppler only with a frequency), plotted beside the beacon's fields, computed when a pane
// first shows them, with the values of a direct look at each record's time, and no value
// (nothing drawn, "no value" read out) where none can be computed.

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/AppFixtures.h"
#include "app/DesktopCommands.h"
#include "app/DesktopSettings.h"
#include "app/LiveSources.h"
#include "app/orbit/OrbitCommands.h"
#include "app/orbit/PassesModel.h"
#include "app/orbit/PassesWindow.h"
#include "app/plots/PlotArea.h"
#include "app/plots/PlotsWindow.h"
#include "core/KissBytes.h"
#include "loading/KissReader.h"
#include "orbit/Geometry.h"
#include "orbit/Tle.h"
#include "state/TimeAxis.h"
#include "state/TimeIndex.h"

namespace velmira::test {
namespace {

const std::string kTle = VELMIRA_APP_TEST_DATA "/two-sats.tle";
constexpr int kRfError = 6;  // "Last RX RF Error"
constexpr double kMHz = 437.25;

class OrbitPlotsTest : public WindowTest {
  protected:
    void SetUp() override {
        QFile::remove(ui::SettingsFilePath());
        WindowTest::SetUp();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        settings.tlePath = kTle;
        settings.satellite = "VELMIRA";
        settings.station = Station{48.5, 9.25, 420};
        settings.frequencyMHz = kMHz;
    }
    void TearDown() override {
        WindowTest::TearDown();
        QFile::remove(ui::SettingsFilePath());
    }

    PlotsWindow& OpenPlots() {
        QTest::keySequence(form.get(), QKeySequence(Qt::CTRL | Qt::Key_P));
        PlotsWindow* w = form->findChild<DesktopCommands*>()->Plots();
        EXPECT_NE(w, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return *w;
    }

    // The middle of the first pass above 20° after the element sets' epoch, to the second.
    double PassMiddle() const {
        const SatelliteOrbit& orbit = *form->Orbits().Orbit();
        const double from = orbit.Sets().front().EpochUnixSeconds();
        double best = from;
        double bestElevation = -90;
        for (double t = from; t < from + 86400; t += 10) {
            LookAngles look;
            if (orbit.LookAt(*settings.station, t, look) != Sgp4Error::None) continue;
            if (look.elevationDeg > bestElevation) {
                bestElevation = look.elevationDeg;
                best = t;
            }
            if (bestElevation > 20 && look.elevationDeg < 0) break;
        }
        return std::round(best);
    }

    // Beacons every 10 s over ±3 minutes about t (all above the horizon about a pass's
    // middle), field k's readings k.
    static std::vector<FixtureBeacon> PassBeacons(double t, int first = 1) {
        std::vector<FixtureBeacon> beacons;
        for (int i = -18; i <= 18; ++i) {
            FixtureBeacon b;
            b.rxTime = UtcText(t + 10 * i);
            b.readings.fill(first + i + 18);
            beacons.push_back(b);
        }
        return beacons;
    }

    PassesWindow& OpenPasses() {
        form->Orbits().ShowPasses();
        PassesWindow* w = form->Orbits().Passes();
        EXPECT_NE(w, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return *w;
    }

    // The window's rows as CSV lines, "!" after those shaded as heard below the horizon.
    static std::vector<std::string> ShownRows(const PassesWindow& w) {
        const QAbstractItemModel& m = *w.Table()->model();
        std::vector<std::string> rows;
        for (int r = 0; r < m.rowCount(); ++r) {
            std::string row;
            for (int c = 0; c < m.columnCount(); ++c) {
                row += m.data(m.index(r, c), Qt::DisplayRole).toString().toStdString();
                row += c + 1 < m.columnCount() ? ";" : "\r\n";
            }
            if (m.data(m.index(r, 0), Qt::BackgroundRole).isValid()) row += "!";
            rows.push_back(row);
        }
        return rows;
    }

    // The rows of every record grouped from the first, as PassesOfRecords groups them.
    std::vector<std::string> RegroupedRows() const {
        const bool withOrbit = form->Orbits().Orbit() && form->Orbits().Settings().station;
        std::vector<std::string> rows;
        for (const HeardPass& pass : PassesOfRecords(*form)) {
            std::string row;
            AppendHeardPassLine(row, pass, ".", withOrbit);
            if (withOrbit && pass.belowHorizon > 0) row += "!";
            rows.push_back(row);
        }
        return rows;
    }

    static bool Listed(const PlotsWindow& w, int field) {
        return !w.FieldList()->item(field)->isHidden();
    }

    OrbitSettings settings;
};

TEST_F(OrbitPlotsTest, GeometryFieldsAreOfferedOnlyWithAnOrbitAndAStation) {
    PlotsWindow& w = OpenPlots();
    PlotArea& area = *w.Plots();
    ASSERT_EQ(w.FieldList()->count(), kPlotFieldCount);
    for (int f = kFieldCount; f < kPlotFieldCount; ++f) EXPECT_FALSE(Listed(w, f)) << f;
    area.AddField(kElevationField);
    EXPECT_FALSE(area.HasField(kElevationField));

    OrbitSettings noFrequency = settings;
    noFrequency.frequencyMHz.reset();
    form->Orbits().Apply(noFrequency);
    EXPECT_EQ(w.FieldList()->item(kRangeRateField)->text(), QStringLiteral("Range Rate [km/s]"));
    for (int f = kFieldCount; f < kPlotFieldCount; ++f)
        EXPECT_EQ(Listed(w, f), f != kDopplerField) << f;

    form->Orbits().Apply(settings);
    EXPECT_TRUE(Listed(w, kDopplerField));
    w.FieldList()->item(kDopplerField)->setCheckState(Qt::Checked);
    EXPECT_TRUE(area.HasField(kDopplerField));

    // A new run reads the orbit again and plots the remembered geometry pane.
    NewForm();
    PlotsWindow& again = OpenPlots();
    EXPECT_TRUE(again.Plots()->HasField(kDopplerField));
    EXPECT_EQ(again.FieldList()->item(kDopplerField)->checkState(), Qt::Checked);

    // Without a station there is nothing to look from: the fields leave the list and panes.
    OrbitSettings noStation = settings;
    noStation.station.reset();
    form->Orbits().Apply(noStation);
    EXPECT_FALSE(Listed(again, kElevationField));
    EXPECT_FALSE(again.Plots()->HasField(kDopplerField));
}

TEST_F(OrbitPlotsTest, GeometryIsComputedWhenShownAndEqualsADirectLook) {
    form->Orbits().Apply(settings);
    ASSERT_NE(form->Orbits().Orbit(), nullptr);
    const double middle = PassMiddle();
    OpenThroughDialog({WriteLog("pass.kss", PassBeacons(middle))});
    PlotsWindow& w = OpenPlots();
    PlotArea& area = *w.Plots();
    area.resize(800, 400);
    for (int f = kFieldCount; f < kPlotFieldCount; ++f) EXPECT_EQ(area.KeptGeometry(f), nullptr);

    // RF error and Doppler in one pane, Elevation with RSSI in another.
    area.SetPanes({{{kRfError, kDopplerField}, PlotStyle::Line},
                   {{5, kElevationField}, PlotStyle::Points},
                   {{kAzimuthField, kRangeField, kRangeRateField}, PlotStyle::Line}});
    // A third unit (km/s after deg and km) gets a pane of its own.
    ASSERT_EQ(area.Panes().size(), 4u);
    EXPECT_EQ(area.Panes()[3].fields, (std::vector<int>{kRangeRateField}));
    EXPECT_EQ(area.Panes()[0].fields, (std::vector<int>{kRfError, kDopplerField}));
    (void)area.grab();
    ASSERT_NE(area.KeptGeometry(kDopplerField), nullptr);

    // Held here: a new Apply reads the file into a new orbit.
    const std::shared_ptr<const SatelliteOrbit> held = form->Orbits().Orbit();
    const SatelliteOrbit& orbit = *held;
    const RecordStore& store = form->State().records;
    ASSERT_EQ(store.RecordCount(), 37u);
    for (const std::size_t k : {std::size_t{1}, std::size_t{19}, std::size_t{37}}) {
        const double t = *ParseRxTime(store.RxTime(k));
        LookAngles look;
        ASSERT_EQ(orbit.LookAt(*settings.station, t, look), Sgp4Error::None);
        EXPECT_NEAR(area.PlotValue(k, kElevationField), look.elevationDeg, 1e-3) << k;
        EXPECT_NEAR(area.PlotValue(k, kAzimuthField), look.azimuthDeg, 1e-3) << k;
        EXPECT_NEAR(area.PlotValue(k, kRangeField), look.rangeKm, 1e-3) << k;
        EXPECT_NEAR(area.PlotValue(k, kRangeRateField), look.rangeRateKmS, 1e-4) << k;
        EXPECT_NEAR(area.PlotValue(k, kDopplerField), DopplerShiftHz(kMHz * 1e6, look.rangeRateKmS),
                    1)
            << k;
    }
    // Above the horizon in the middle of the pass, and the hover names the field with its unit.
    EXPECT_GT(area.PlotValue(19, kElevationField), 20);
    const QRect plot = area.PaneRect(1, area.size());
    const QPoint at(static_cast<int>(std::lround(area.XOfTime(middle))), plot.center().y());
    EXPECT_TRUE(area.HoverText(at).contains(QStringLiteral("\nElevation: ")))
        << area.HoverText(at).toStdString();
    EXPECT_TRUE(area.HoverText(at).contains(QStringLiteral(" deg")))
        << area.HoverText(at).toStdString();

    // Other settings: the values kept are dropped, and made again when shown.
    OrbitSettings other = settings;
    other.station = Station{-33.9, 18.4, 0};
    form->Orbits().Apply(other);
    EXPECT_EQ(area.KeptGeometry(kDopplerField), nullptr);
    EXPECT_EQ(area.Panes()[0].fields, (std::vector<int>{kRfError, kDopplerField}));
    LookAngles look;
    ASSERT_EQ(orbit.LookAt(*other.station, *ParseRxTime(store.RxTime(19)), look), Sgp4Error::None);
    EXPECT_NEAR(area.PlotValue(19, kElevationField), look.elevationDeg, 1e-3);
}

TEST_F(OrbitPlotsTest, RecordsWithoutGeometryReadAsNoValueAndDrawNothing) {
    form->Orbits().Apply(settings);
    ASSERT_NE(form->Orbits().Orbit(), nullptr);
    // The pass, one beacon a second on the on-board clock from 1000 s; the same with two beacons
    // heard before any timestamp frame, so without a reception time and so without geometry,
    // whose on-board times fall inside the pass and after it.
    constexpr int kOnBoardClock = 11;  // "last Pkt Timestamp": twice the on-board seconds
    std::vector<FixtureBeacon> pass = PassBeacons(PassMiddle());
    for (std::size_t i = 0; i < pass.size(); ++i)
        pass[i].readings[kOnBoardClock] = 2 * (1000 + static_cast<std::int64_t>(i));
    std::vector<FixtureBeacon> gaps = pass;
    FixtureBeacon inside;
    FixtureBeacon after;
    inside.readings[kOnBoardClock] = 2 * 1018 + 1;
    after.readings[kOnBoardClock] = 2 * 1040;
    gaps.insert(gaps.begin(), {inside, after});

    // The log without reception times first: a load keeps the time text of the one before.
    OpenThroughDialog({WriteLog("gaps.kss", gaps)});
    PlotsWindow& w = OpenPlots();
    PlotArea& area = *w.Plots();
    area.resize(800, 300);
    w.TimeBaseBox()->setCurrentIndex(1);
    ASSERT_EQ(area.Base(), TimeBase::OnBoard);
    ASSERT_EQ(area.Index().Size(), gaps.size());
    area.SetPanes({{{kRangeField}, PlotStyle::Line}});
    area.SetView(995, 1045);
    const QImage image = area.grab().toImage();

    EXPECT_TRUE(std::isnan(area.PlotValue(1, kRangeField)));
    EXPECT_TRUE(std::isnan(area.PlotValue(2, kRangeField)));
    EXPECT_GT(area.PlotValue(3, kRangeField), 100);
    // The read-outs say so, where a record with a value gives its number and unit.
    const QRect plot = area.PaneRect(0, area.size());
    const auto x = [&](double t) { return static_cast<int>(std::lround(area.XOfTime(t))); };
    for (const double t : {1018.5, 1040.0}) {
        const QString hover = area.HoverText(QPoint(x(t), plot.center().y()));
        EXPECT_TRUE(hover.endsWith(QStringLiteral("\nRange: no value"))) << hover.toStdString();
        area.SetCrosshair(x(t));
        EXPECT_EQ(area.CrosshairReadOut(0), QStringList{QStringLiteral("no value")}) << t;
    }
    area.SetCrosshair(x(1010));
    ASSERT_EQ(area.CrosshairReadOut(0).size(), 1);
    EXPECT_TRUE(area.CrosshairReadOut(0).front().endsWith(QStringLiteral(" km")));
    area.SetCrosshair(std::nullopt);
    const auto coloured = [&](const QImage& picture, int column) {
        for (int y = plot.top() + 1; y < plot.bottom(); ++y) {
            const QColor c = picture.pixelColor(column, y);
            if (std::abs(c.red() - c.blue()) > 30) return true;
        }
        return false;
    };
    // In view only a record without a value: an empty pane (on an axis of its own, not NaN).
    area.SetView(1038, 1045);
    const QImage alone = area.grab().toImage();
    for (int column = plot.left(); column <= plot.right(); ++column)
        EXPECT_FALSE(coloured(alone, column)) << column;
    area.SetView(995, 1045);

    // The pass alone, on the same axes (a new data set, on the on-board clock still).
    OpenThroughDialog({WriteLog("pass.kss", pass)});
    ASSERT_EQ(area.Index().Size(), pass.size());
    area.SetView(995, 1045);
    const QImage whole = area.grab().toImage();

    // Nothing is drawn for them, no line crosses them, and the axis is that of the values
    // there are: the picture is the pass's alone, but for the line the one inside breaks.
    for (int column = x(1018.5) - 3; column <= x(1018.5) + 3; ++column) {
        EXPECT_TRUE(coloured(whole, column)) << column;
        EXPECT_FALSE(coloured(image, column)) << column;
    }
    int differing = 0;
    for (int column = 0; column < image.width(); ++column) {
        // The line's smoothed ends reach a pixel either side of its records.
        if (column >= x(1018) - 1 && column <= x(1019) + 1) continue;
        for (int y = 0; y < image.height(); ++y)
            differing += image.pixel(column, y) != whole.pixel(column, y);
    }
    EXPECT_EQ(differing, 0);
}

TEST(GeometrySeries, RecordsTheModelFailsAtOrWithoutATimeHaveNoValue) {
    // A rocket body of the published verification set that decayed within the hour after its
    // epoch (2005-11-29 00:28:59 UTC): the model fails at its later times.
    constexpr std::string_view kTle =
        "1 28872U 05037B   05333.02012661  .25992681  00000-0  24476-3 0  1534\n"
        "2 28872  96.4736 157.9986 0303955 244.0492 110.6523 16.46015938 10708\n";
    const TleFile file = ParseTle(kTle, "decay.tle");
    Status status;
    std::vector<ElementSet> sets = SetsOfSatellite(file, "", "decay.tle", status);
    ASSERT_FALSE(status) << status->Message();
    const PlotOrbit orbit{std::make_shared<const SatelliteOrbit>(std::move(sets)),
                          Station{48.5, 9.25, 420}, kMHz};
    TelemetryState state;
    ReadStats stats;
    // A timestamp frame of each text and a beacon after it; only the beacon for an empty text,
    // which at the start of the log leaves it without a reception time.
    const auto add = [&](std::initializer_list<std::string_view> times) {
        for (const std::string_view t : times) {
            if (!t.empty()) ProcessFrame(state, TimeFrame(t), stats);
            ProcessFrame(state, Beacon("QX0ZZ", "CQ", Bytes(kPayloadLength, 0)), stats);
        }
    };
    const auto failsAt = [&](std::string_view t) {
        LookAngles look;
        return orbit.orbit->LookAt(orbit.station, *ParseRxTime(t), look) != Sgp4Error::None;
    };
    ASSERT_FALSE(failsAt("2005-11-29 00:40:00"));
    ASSERT_TRUE(failsAt("2005-11-29 01:25:00"));
    ASSERT_TRUE(failsAt("2005-11-29 01:26:00"));

    // All at once (from the store's index), then the records added since (from their texts).
    GeometrySeries series(orbit, kDopplerField);
    add({"", "2005-11-29 00:40:00", "2005-11-29 01:25:00"});
    series.Sync(state.records);
    // A timestamp frame of a day November does not have: no usable reception time either.
    ASSERT_FALSE(ParseRxTime("2005-11-31 00:00:00"));
    add({"2005-11-29 00:41:00", "2005-11-29 01:26:00", "2005-11-31 00:00:00"});
    series.Sync(state.records);
    ASSERT_EQ(series.Values().size(), 6u);
    for (const std::size_t k : {1, 3, 5, 6}) EXPECT_TRUE(std::isnan(series.Value(k))) << k;
    for (const std::size_t k : {2, 4}) EXPECT_FALSE(std::isnan(series.Value(k))) << k;
}

TEST_F(OrbitPlotsTest, PassesListsEachPassMarksBelowHorizonAndAClickShowsIt) {
    form->Orbits().Apply(settings);
    const std::shared_ptr<const SatelliteOrbit> orbit = form->Orbits().Orbit();
    ASSERT_NE(orbit, nullptr);
    const double middle = PassMiddle();
    // Three beacons hours later, while the satellite is well below the horizon: a station
    // clock that is wrong.
    double below = middle + 7200;
    LookAngles look;
    while (orbit->LookAt(*settings.station, below, look) == Sgp4Error::None &&
           look.elevationDeg > -20)
        below += 60;
    std::vector<FixtureBeacon> beacons = PassBeacons(middle);
    for (int i = 0; i < 3; ++i) {
        FixtureBeacon b;
        b.rxTime = UtcText(below + 20 * i);
        beacons.push_back(b);
    }
    OpenThroughDialog({WriteLog("passes.kss", beacons)});
    form->Orbits().ShowPasses();
    PassesWindow* w = form->Orbits().Passes();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QTableView& table = *w->Table();
    const QAbstractItemModel& rows = *table.model();
    ASSERT_EQ(rows.rowCount(), 2);
    ASSERT_EQ(rows.columnCount(), 8);
    EXPECT_EQ(rows.headerData(6, Qt::Horizontal).toString(), QStringLiteral("max_elevation_deg"));
    const auto item = [&](int r, int c, int role) { return rows.data(rows.index(r, c), role); };
    const auto cell = [&](int r, int c) {
        return item(r, c, Qt::DisplayRole).toString().toStdString();
    };
    EXPECT_EQ(cell(0, 0), "1");
    EXPECT_EQ(cell(0, 1), UtcText(middle - 180));
    EXPECT_EQ(cell(0, 2), UtcText(middle + 180));
    EXPECT_EQ(cell(0, 3), "360");
    EXPECT_EQ(cell(0, 4), "37");
    EXPECT_EQ(cell(0, 5), "1");
    double highest = -90;
    for (int i = -18; i <= 18; ++i) {
        ASSERT_EQ(orbit->LookAt(*settings.station, middle + 10 * i, look), Sgp4Error::None);
        highest = std::max(highest, look.elevationDeg);
    }
    EXPECT_NEAR(std::stod(cell(0, 6)), highest, 2e-3);
    EXPECT_EQ(cell(0, 7), "0");
    EXPECT_EQ(cell(1, 4), "3");
    EXPECT_EQ(cell(1, 7), "3");
    // The pass heard below the horizon is marked, the other not.
    EXPECT_NE(item(1, 7, Qt::BackgroundRole), item(0, 7, Qt::BackgroundRole));
    EXPECT_TRUE(
        item(1, 0, Qt::ToolTipRole).toString().contains(QStringLiteral("below the horizon")));
    EXPECT_TRUE(w->StatusLabel()->text().contains(QStringLiteral("3 records heard below")));

    // A click shows the pass in Plots and moves the main window to its first record.
    const QRect rect = table.visualRect(rows.index(1, 1));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, rect.center());
    PlotsWindow* plots = form->findChild<DesktopCommands*>()->Plots();
    ASSERT_NE(plots, nullptr);
    EXPECT_EQ(plots->Plots()->View(), std::make_pair(below - 5, below + 45));
    EXPECT_EQ(ui().HScroll1->value(), 38);

    // Without an orbit the elevations are not known: their cells are empty.
    OrbitSettings none = settings;
    none.tlePath.clear();
    form->Orbits().Apply(none);
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(cell(1, 6), "");
    EXPECT_EQ(cell(1, 7), "");
}

// A live source on a long log: each read groups only its new records into the rows, which
// equal a grouping of every record from the first, keep the row chosen and where the list was
// scrolled; a new data set is grouped anew.
TEST_F(OrbitPlotsTest, PassesFollowALiveSourceReadByRead) {
    form->Orbits().Apply(settings);
    ASSERT_NE(form->Orbits().Orbit(), nullptr);
    // Seventy passes 700 s apart, from one about the pass's middle on (most of them heard
    // below the horizon), every other one of two beacons 10 s apart.
    const double middle = PassMiddle();
    std::vector<FixtureBeacon> beacons;
    for (int i = 0; i < 70; ++i) {
        for (int j = 0; j < (i % 2 == 0 ? 2 : 1); ++j) {
            FixtureBeacon b;
            b.rxTime = UtcText(middle - 300 + 700 * i + 10 * j);
            b.readings.fill(i);
            beacons.push_back(b);
        }
    }
    ASSERT_EQ(beacons.size(), 105u);
    const auto streamOf = [&](std::size_t n) {
        return KissStream(FramesOf({beacons.begin(), beacons.begin() + static_cast<long>(n)}));
    };
    const Bytes all = streamOf(beacons.size());
    const QString path = dir.filePath("live.kss");
    // Reads that end between the two beacons of a pass, after one, and at the end.
    const std::size_t reads[] = {4, 5, 40, 105};
    WriteBytes(path, streamOf(reads[0]));
    dialogs->answers.push_back(QStringList{path});
    form->Live()->FollowAction()->trigger();
    ASSERT_EQ(form->State().records.RecordCount(), reads[0]);

    PassesWindow& w = OpenPasses();
    w.resize(820, 360);
    QTableView& table = *w.Table();
    EXPECT_EQ(ShownRows(w), RegroupedRows());
    std::size_t read = reads[0];
    int chosen = -1;
    int scrolled = -1;
    for (const std::size_t upTo : std::span(reads).subspan(1)) {
        SCOPED_TRACE(upTo);
        // A read adds rows after those shown and changes at most the last one shown.
        const int shown = table.model()->rowCount();
        QSignalSpy resets(table.model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(table.model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(table.model(), &QAbstractItemModel::dataChanged);
        const Bytes before = streamOf(read);
        const Bytes now = streamOf(upTo);
        ASSERT_TRUE(std::equal(before.begin(), before.end(), all.begin()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(reinterpret_cast<const char*>(now.data()) + before.size(),
                   static_cast<qint64>(now.size() - before.size()));
        file.close();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return form->State().records.RecordCount() == upTo; }, 5000));
        read = upTo;
        w.Fill();
        const std::vector<std::string> rows = ShownRows(w);
        EXPECT_EQ(rows, RegroupedRows());
        EXPECT_EQ(resets.count(), 0);
        EXPECT_FALSE(inserted.isEmpty() && changed.isEmpty()) << "the rows shown follow";
        for (const QList<QVariant>& rowsAdded : inserted) EXPECT_GE(rowsAdded.at(1).toInt(), shown);
        for (const QList<QVariant>& cells : changed)
            EXPECT_GE(cells.at(0).toModelIndex().row(), shown - 1);
        if (chosen >= 0) {
            EXPECT_TRUE(table.selectionModel()->isRowSelected(chosen, {})) << "the row chosen";
            EXPECT_EQ(table.selectionModel()->selectedRows().size(), 1);
            EXPECT_EQ(table.verticalScrollBar()->value(), scrolled) << "where the list was";
        }
        if (rows.size() > 20 && chosen < 0) {
            chosen = 7;
            w.ChoosePass(chosen);
            table.verticalScrollBar()->setValue(table.verticalScrollBar()->maximum() / 2);
            scrolled = table.verticalScrollBar()->value();
            ASSERT_GT(scrolled, 0);
        }
    }
    ASSERT_GE(chosen, 0);
    EXPECT_EQ(table.model()->rowCount(), 70);
    EXPECT_TRUE(w.StatusLabel()->text().startsWith(QStringLiteral("70 passes")))
        << w.StatusLabel()->text().toStdString();

    // Another log read (following stops): a new data set, grouped from its first record.
    OpenThroughDialog({WriteLog("pass.kss", PassBeacons(middle))});
    w.Fill();
    EXPECT_EQ(ShownRows(w), RegroupedRows());
    EXPECT_EQ(table.model()->rowCount(), 1);
    EXPECT_FALSE(table.selectionModel()->hasSelection());
    // Other settings group every record again.
    OrbitSettings shortGap = settings;
    shortGap.passGapSeconds = 5;
    form->Orbits().Apply(shortGap);
    EXPECT_EQ(table.model()->rowCount(), 37) << "beacons 10 s apart, a gap of 5 s";
    EXPECT_EQ(ShownRows(w), RegroupedRows());
}

// A pass counts the logs its beacons came from, as velmira-cli --passes counts them: merged,
// the logs that held any of its beacons (beacon 1 was heard by A and B, 4 by C alone; A heard
// 2 an hour later, alone); read one after another, the logs its records were read from.
TEST_F(OrbitPlotsTest, PassesCountTheirStationsAsTheCommandLineTool) {
    const auto beacon = [](const char* time, int n) {
        FixtureBeacon b;
        b.rxTime = time;
        b.readings[4] = n;  // TX Packets
        return b;
    };
    const QStringList logs = {
        WriteLog("a.kss", {beacon("2019-12-18 12:00:01", 1), beacon("2019-12-18 13:00:00", 2)}),
        WriteLog("b.kss", {beacon("2019-12-18 12:00:03", 1)}),
        WriteLog("c.kss", {beacon("2019-12-18 12:00:20", 4)}),
    };
    const std::string header = std::string(kHeardPassesHeader) + "\r\n";
    const struct {
        bool merge;
        std::string passes;
    } cases[] = {
        {true, header + "1;2019-12-18 12:00:01;2019-12-18 12:00:20;19;2;3;;\r\n" +
                   "2;2019-12-18 13:00:00;2019-12-18 13:00:00;0;1;1;;\r\n"},
        // B's time jumps back an hour after A's last: a pass of B and C.
        {false, header + "1;2019-12-18 12:00:01;2019-12-18 12:00:01;0;1;1;;\r\n" +
                    "2;2019-12-18 13:00:00;2019-12-18 13:00:00;0;1;1;;\r\n" +
                    "3;2019-12-18 12:00:03;2019-12-18 12:00:20;17;2;2;;\r\n"},
    };
    QAction* merge = form->findChild<DesktopCommands*>()->MergeStationsAction();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.merge);
        merge->setChecked(c.merge);
        OpenThroughDialog(logs);
        merge->setChecked(false);
        ASSERT_EQ(form->State().records.Merged(), c.merge);

        const QString passes = dir.filePath("passes.csv");
        QStringList args{QStringLiteral("--passes"), passes, QStringLiteral("--csv"),
                         dir.filePath("records.csv")};
        if (c.merge) args.prepend(QStringLiteral("--merge"));
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        cli.setProcessEnvironment(env);
        cli.start(QStringLiteral(VELMIRA_CLI), args + logs);
        ASSERT_TRUE(cli.waitForFinished());
        ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        ASSERT_EQ(ReadBytes(passes), c.passes);

        PassesWindow& w = OpenPasses();
        w.Fill();
        std::string shown = header;
        for (const std::string& row : ShownRows(w)) shown += row;
        EXPECT_EQ(shown, c.passes);
    }
}

}  // namespace
}  // namespace velmira::test
