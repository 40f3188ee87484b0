// The record view under limits: a value out of band has its box's text in dark orange or
// red and its state in the tooltip; the selected box keeps its light yellow; bad lines of
// limits.ini are said in the status line.

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "app/AppFixtures.h"
#include "app/DesktopSettings.h"

namespace velmira::test {
namespace {

const QColor kBlack(0, 0, 0);
const QColor kDarkOrange(204, 102, 0);
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 192);

constexpr int kMcu = 0;
constexpr int kBackground = 12;

class LimitsViewTest : public WindowTest {
  protected:
    // A new window that reads limits.ini (with text) beside the program, the scratch folder.
    void NewFormWithLimits(const char* text) {
        QFile file(dir.filePath(QStringLiteral("limits.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        form.reset();
        auto fake = std::make_unique<FakeDialogs>();
        dialogs = fake.get();
        form = std::make_unique<Form1>(std::move(fake), ProgramPlace{dir.path(), {}});
        form->SetTextLocale(QLocale::c());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    QColor TextColour(int i) const {
        return ui().Text1[static_cast<std::size_t>(i)]->palette().color(QPalette::Text);
    }
    QString Tip(int i) const { return ui().Text1[static_cast<std::size_t>(i)]->toolTip(); }
};

TEST_F(LimitsViewTest, OutOfBandValuesAreColouredWithTheirStateInTheTooltip) {
    NewFormWithLimits(
        "[MCU Temperature]\n"
        "red_low = -20\n"
        "yellow_low = -10\n"
        "yellow_high = 40\n"
        "red_high = 50\n"
        "[Background RSSI]\n"
        "red_high = -100\n"
        "persistence = 2\n");
    EXPECT_TRUE(ui().Text4->text().isEmpty()) << ui().Text4->text().toStdString();
    std::vector<FixtureBeacon> beacons = CountingBeacons(5);
    const std::int64_t mcuTenths[] = {300, 450, 600, 500, -250};
    const std::int64_t background[] = {-110, -90, -90, -100, -90};
    for (std::size_t k = 0; k < beacons.size(); ++k) {
        beacons[k].readings[kMcu] = mcuTenths[k];
        beacons[k].readings[kBackground] = background[k];
    }
    OpenThroughDialog({WriteLog("a.kss", beacons)});
    ClickOption(kMcu);

    const struct {
        int record;
        QColor mcu;
        const char* mcuTip;
        QColor background;
        const char* backgroundTip;
    } cases[] = {
        {1, kBlack, "", kBlack, ""},
        {2, kDarkOrange, "yellow_high: above 40 C", kBlack, ""},  // a run of 1 of 2
        {3, kRed, "red_high: above 50 C", kRed, "red_high: above -100 dBm"},
        {4, kDarkOrange, "yellow_high: above 40 C", kBlack, ""},  // equal to the bound
        {5, kRed, "red_low: below -20 C", kBlack, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        ui().HScroll1->setValue(c.record);
        EXPECT_EQ(TextColour(kMcu), c.mcu);
        EXPECT_EQ(Tip(kMcu), QString::fromLatin1(c.mcuTip));
        EXPECT_EQ(TextColour(kBackground), c.background);
        EXPECT_EQ(Tip(kBackground), QString::fromLatin1(c.backgroundTip));
        EXPECT_EQ(TextColour(3), kBlack);  // a field without limits
        // The selected box keeps its background whatever its text's colour.
        EXPECT_EQ(BoxColour(kMcu), kYellow);
    }
}

TEST_F(LimitsViewTest, BadLinesAreSaidAndTheUsersFileHasTheLastWord) {
    const QString userFile = ui::UserConfigFolder() + QStringLiteral("/limits.ini");
    ASSERT_TRUE(QDir().mkpath(ui::UserConfigFolder()));
    {
        QFile file(userFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[PA Temperature]\nred_high = 5\n");
    }
    NewFormWithLimits(
        "[MCU Temperature]\nred_high = 5\nred_hihg = 9\n[PA Temperature]\nred_high = 90\n");
    QFile::remove(userFile);
    // The bad line is skipped, the rest of its file counts.
    EXPECT_TRUE(ui().Text4->text().startsWith(
        dir.path() + QStringLiteral("/limits.ini:3: unknown key \"red_hihg\"")))
        << ui().Text4->text().toStdString();
    EXPECT_EQ(form->Limits().fields[kMcu].redHigh, 5);
    EXPECT_EQ(form->Limits().fields[1].redHigh, 5);

    // A file of nothing but bad lines: the first three and the count of the rest.
    NewFormWithLimits("a\nb\nc\nd\ne\n");
    const QStringList said = ui().Text4->text().split(QStringLiteral("; "));
    ASSERT_EQ(said.size(), 4) << ui().Text4->text().toStdString();
    EXPECT_TRUE(
        said[2].endsWith(QStringLiteral("limits.ini:3: text outside a section: a field's "
                                        "limits follow a line [field name]")));
    EXPECT_EQ(said[3], QStringLiteral("2 more"));
    EXPECT_FALSE(form->Limits().Any());
}

}  // namespace
}  // namespace velmira::test
