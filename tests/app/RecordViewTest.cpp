// The record view: highlight and caption of a selection, the counter and the scroll bar,
// value texts with units, and the on-board time.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

#include "app/AppFixtures.h"
#include "app/LocaleText.h"
#include "decoding/Beacon.h"
#include "decoding/ByteReaders.h"

namespace velmira::test {
namespace {

using RecordViewTest = WindowTest;

// The test tells two box colours apart. A selected field's box must be kYellow and every other box
// kWhite, so one comparison catches both a missing highlight and a stray one.
const QColor kWhite(255, 255, 255);
const QColor kYellow(255, 255, 192);

// The fields are visited out of order, and back to 5 after 17, so each click must clear the
// previous highlight. Scanning all kFieldCount boxes proves that exactly one box is yellow.
TEST_F(RecordViewTest, ASelectionHighlightsExactlyItsBoxAndNamesTheChart) {
    OpenThroughDialog({WriteLog("a.kss", CountingBeacons(3))});
    for (const int i : {0, 3, 11, 17, 5}) {
        SCOPED_TRACE(i);
        ClickOption(i);
        for (int k = 0; k < kFieldCount; ++k)
            EXPECT_EQ(BoxColour(k), k == i ? kYellow : kWhite) << k;
        // The chart frame's caption copies the chosen option button's text, so a renamed option
        // renames the chart too.
        EXPECT_EQ(ui().Frame1->title(), ui().Option1[static_cast<std::size_t>(i)]->text());
        EXPECT_EQ(form->State().SelectedField, i);
    }
}

// The bar's maximum equals the record count, and its value is the 1-based record number shown in
// the counter.
TEST_F(RecordViewTest, TheCounterAndTheViewFollowTheScrollBar) {
    const std::vector<FixtureBeacon> beacons = CountingBeacons(120);
    OpenThroughDialog({WriteLog("a.kss", beacons)});
    QScrollBar* bar = ui().HScroll1;
    EXPECT_EQ(ui().Text2->text(), QStringLiteral("#1 / 120"));
    EXPECT_EQ(bar->maximum(), 120);
    EXPECT_TRUE(bar->isEnabled());
    // The bar starts at record 1, so four single steps land on value 5, which is the fifth beacon,
    // beacons[4].
    for (int step = 0; step < 4; ++step) bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar->value(), 5);
    EXPECT_EQ(ui().Text2->text(), QStringLiteral("#5 / 120"));
    EXPECT_EQ(ui().Label6->text().toStdString(), beacons[4].rxTime);
    EXPECT_EQ(ui().Text1[3]->text(), QStringLiteral("-465"));  // 5 * 7 - 500
    EXPECT_EQ(ui().Text1[0]->text(), QStringLiteral("-2.5 C"));
    // Jumping to the maximum shows record 120, whose receive time comes from the last fixture
    // beacon, beacons[119].
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(ui().Text2->text(), QStringLiteral("#120 / 120"));
    EXPECT_EQ(ui().Label6->text().toStdString(), beacons[119].rxTime);
}

TEST_F(RecordViewTest, OneRecordCountsAsOneOfOne) {
    OpenThroughDialog({WriteLog("a.kss", CountingBeacons(1))});
    EXPECT_EQ(ui().Text2->text(), QStringLiteral("#1 / 1"));
}

// The bar stood at 8 of 10. Loading only 4 records must clamp it to the new maximum 4 and show
// that last record, not keep a position past the end.
TEST_F(RecordViewTest, ALoadOfFewerRecordsLowersTheScrollBar) {
    OpenThroughDialog({WriteLog("a.kss", CountingBeacons(10))});
    ui().HScroll1->setValue(8);
    OpenThroughDialog({WriteLog("b.kss", CountingBeacons(4))});
    EXPECT_EQ(ui().HScroll1->value(), 4);
    EXPECT_EQ(ui().Text2->text(), QStringLiteral("#4 / 4"));
    EXPECT_EQ(ui().Label6->text().toStdString(), CountingBeacons(4)[3].rxTime);
}

// A load without beacons leaves the counter and receive-time texts as they were. The scroll bar
// drops to value 1 of maximum 1 and is disabled, so it cannot step through an empty store.
TEST_F(RecordViewTest, WithNoRecordsTheViewAndTheCounterKeepTheirTexts) {
    OpenThroughDialog({WriteLog("a.kss", CountingBeacons(3))});
    ui().HScroll1->setValue(2);
    const QString counter = ui().Text2->text();
    const QString rx = ui().Label6->text();
    ASSERT_EQ(counter, QStringLiteral("#2 / 3"));
    // A log without beacons: the store is empty afterwards.
    OpenThroughDialog({WriteLog("empty.kss", {})});
    ASSERT_EQ(form->State().records.RecordCount(), 0u);
    // The change handler is called directly, because with the bar disabled no user action can
    // reach it. It must still leave the "#2 / 3" counter alone.
    form->HScroll1_Change();
    EXPECT_EQ(ui().Text2->text(), counter);
    EXPECT_EQ(ui().HScroll1->value(), 1);
    EXPECT_EQ(ui().HScroll1->maximum(), 1);
    EXPECT_FALSE(ui().HScroll1->isEnabled());
    // The refresh after the file selected field 3, which shows the empty store's zeros.
    EXPECT_EQ(ui().Text1[3]->text(), QStringLiteral("0"));
}

TEST_F(RecordViewTest, ValuesCarryTheirUnitsAndFieldElevenGivesTheOnBoardTime) {
    FixtureBeacon b;
    b.rxTime = "2019-12-18 12:34:56";
    b.readings.fill(7);
    b.readings[0] = -35;   // -3.5 C
    b.readings[1] = 235;   // 23.5 C
    b.readings[2] = -110;  // dBm
    b.readings[12] = -95;  // dBm
    b.readings[11] = 3000;
    const QString log = WriteLog("a.kss", {b});
    struct Case {
        QLocale locale;
        std::vector<std::pair<int, QString>> boxes;
        QString date;  // 1970-01-01 in the locale's short form, the year in four digits
    };
    // Each locale changes the decimal separator and the short date. The German case checks the
    // decimal comma; the United States case checks the month-first date.
    const Case cases[] = {
        {QLocale::c(),
         {{0, "-3.5 C"}, {1, "23.5 C"}, {2, "-110 dBm"}, {12, "-95 dBm"}, {11, "3000"}, {3, "7"}},
         "1 Jan 1970"},
        {QLocale(QLocale::German, QLocale::Germany),
         {{0, "-3,5 C"}, {1, "23,5 C"}, {11, "3000"}},
         "01.01.1970"},
        {QLocale(QLocale::English, QLocale::UnitedStates), {{0, "-3.5 C"}}, "1/1/1970"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // The locale is set before the load, so the texts are formatted with it when the record is
        // shown.
        form->SetTextLocale(c.locale);
        OpenThroughDialog({log});
        for (const auto& [i, text] : c.boxes)
            EXPECT_EQ(ui().Text1[static_cast<std::size_t>(i)]->text(), text) << i;
        // 3000 / 2 = 1500 seconds: 1970-01-01 00:25:00. The 12-hour form keeps its AM, after
        // a narrow no-break space in newer locale data.
        QString obc = ui().Label4->text();
        obc.replace(QChar(0x202F), QLatin1Char(' '));
        // Two forms are accepted: a 12-hour clock reading 12:25:00 followed by its AM marker, or
        // exactly 00:25:00 in a 24-hour locale.
        EXPECT_TRUE(obc.startsWith(QStringLiteral("OBC Time: ") + c.date + " 12:25:00") ||
                    obc == QStringLiteral("OBC Time: ") + c.date + " 00:25:00")
            << obc.toStdString();
        // The address line and the receive time do not depend on the locale, so they are checked
        // the same way in every case.
        EXPECT_EQ(ui().Label1->text(), QStringLiteral("QX0ZZ  -> CQ    "));
        EXPECT_EQ(ui().Label6->text(), QStringLiteral("2019-12-18 12:34:56"));
    }
}

// No file is loaded here, so the option click refreshes the view from a fresh store. Every box
// shows "0" plus its unit text, and the address, receive time and counter stay empty.
TEST_F(RecordViewTest, ASelectionBeforeAnyLoadShowsAFreshStore) {
    ClickOption(4);
    for (int i = 0; i < kFieldCount; ++i) {
        std::string expected = "0";
        expected += UnitText(i);
        EXPECT_EQ(ui().Text1[static_cast<std::size_t>(i)]->text().toStdString(), expected) << i;
    }
    EXPECT_TRUE(ui().Label1->text().isEmpty());
    EXPECT_TRUE(ui().Label6->text().isEmpty());
    // Midnight exactly: the date alone.
    EXPECT_EQ(ui().Label4->text(), QStringLiteral("OBC Time: 1 Jan 1970"));
    EXPECT_TRUE(ui().Text2->text().isEmpty());
}

// The readers' range message reaches the user as an information box with the program's
// title, while the window is there, and nowhere after.
TEST_F(RecordViewTest, TheReadersRangeMessageIsShownInABox) {
    const std::array<std::uint8_t, 4> bytes{1, 2, 3, 4};
    std::int32_t end = 2;
    // A start of 3 after the end of 2 gives -1 and raises the single range message checked below.
    EXPECT_EQ(AssembleLE(ByteArrayRef{bytes, 1}, 3, end, 0), -1);
    // From 1 to the end of 2, the bytes 1 and 2 combine low byte first into 0x0201.
    EXPECT_EQ(AssembleLE(ByteArrayRef{bytes, 1}, 1, end, 0), 0x0201);  // no message
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].title, QStringLiteral("VELMIRA Telemetry Decoder"));
    EXPECT_EQ(dialogs->messages[0].text,
              QStringLiteral("Start record can not be greater then End record...!"));
    EXPECT_EQ(dialogs->messages[0].icon, ui::UserDialogs::Icon::Information);

    // With the window destroyed, the same out-of-range call still returns -1 but has no box to
    // show its message in.
    form.reset();
    EXPECT_EQ(AssembleLE(ByteArrayRef{bytes, 1}, 3, end, 0), -1);  // no window to tell
}

}  // namespace
}  // namespace velmira::test
