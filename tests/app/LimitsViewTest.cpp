// The record view under limits: a value out of band has its box's text in dark orange or
// red and its state in the tooltip; the selected box keeps its light yellow; bad lines of
// limits.ini are said in the status line, and a warning that lists them stays while the file
// is bad; an edited file is read again, in the main window and in Plots.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "app/AppFixtures.h"
#include "app/DesktopCommands.h"
#include "app/DesktopSettings.h"
#include "app/ProblemsWarning.h"
#include "app/plots/PlotArea.h"
#include "app/plots/PlotsWindow.h"

namespace velmira::test {
namespace {

const QColor kBlack(0, 0, 0);
const QColor kDarkOrange(204, 102, 0);
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 192);

constexpr int kMcu = 0;
// The longest a test waits for the window to see a file change; it sees one well within.
constexpr int kWaitMs = 10000;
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
    // Replaces limits.ini beside the program with text as editors save: a new file renamed
    // over the old one.
    void SaveLimitsByRename(const char* text) {
        const QString path = dir.filePath(QStringLiteral("limits.ini"));
        QFile file(path + QStringLiteral(".new"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        QFile::remove(path);
        ASSERT_TRUE(file.rename(path));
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
    EXPECT_TRUE(ui().Text4->text().startsWith(Native(dir.filePath("limits.ini")) +
                                              QStringLiteral(":3: unknown key \"red_hihg\"")))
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

// Seven bad lines, one of them a bound written with its unit: the status line says them at
// start-up, from their start; once a log's path has taken the status line, the warning beside
// it still shows, and a click lists every problem with its file and line.
TEST_F(LimitsViewTest, BadLinesStayInViewAndAreListedWhole) {
    NewFormWithLimits(
        "colour = red\n"
        "[MCU Temperature]\n"
        "red_high = 30 C\n"
        "yellow_high = 20\n"
        "[Board Temperature]\n"
        "red_high = 5\n"
        "[PA Temperature]\n"
        "red_hihg = 50\n"
        "red_low = -20\n"
        "yellow_low = -30\n"
        "persistence = 0\n"
        "[Background RSSI\n");
    ui::ProblemsWarning* warning = form->LimitsWarningButton();
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->text(), QStringLiteral("limits.ini: 7 problems"));
    EXPECT_EQ(ui().Text4->cursorPosition(), 0);
    EXPECT_TRUE(
        ui().Text4->text().startsWith(Native(dir.filePath(QStringLiteral("limits.ini"))) + ":1: "));

    const QString log = WriteLog("days.kss", CountingBeacons(3));
    OpenThroughDialog({log});
    EXPECT_TRUE(ui().Text4->text().contains(QStringLiteral("days.kss")))
        << ui().Text4->text().toStdString();
    EXPECT_TRUE(warning->isVisible());
    // Side by side on the status row, neither over the other.
    EXPECT_LT(warning->geometry().right(), ui().Text4->geometry().left());
    EXPECT_EQ(warning->geometry().top(), ui().Command1->geometry().top());
    EXPECT_LT(ui().Text4->geometry().right(), ui().Text2->geometry().left());

    QTest::mouseClick(warning, Qt::LeftButton);
    ui::ProblemsDialog* list = warning->List();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    const QString file = Native(dir.filePath(QStringLiteral("limits.ini")));
    const QStringList expected{
        file + ":1: text outside a section: a field's limits follow a line [field name]",
        file + ":3: bad number \"30 C\" for red_high",
        file + ":5: unknown field \"Board Temperature\"",
        file +
            ":8: unknown key \"red_hihg\" (red_low, yellow_low, yellow_high, red_high, "
            "persistence)",
        file +
            ":10: yellow_low out of order: the bounds go red_low <= yellow_low <= "
            "yellow_high <= red_high",
        file + ":11: persistence \"0\" is not a whole number of at least 1",
        file + ":12: a section header ends with ']'",
    };
    EXPECT_EQ(list->Text().split(QLatin1Char('\n')), expected);
    // What the good lines set still counts.
    EXPECT_EQ(form->Limits().fields[kMcu].yellowHigh, 20);
    EXPECT_FALSE(form->Limits().fields[kMcu].redHigh.has_value());
}

// limits.ini saved anew while the window runs is read again: the record's colours, the Plots
// window's limits and violations, the warning and its open list follow; a removed file and
// one made again are still followed.
TEST_F(LimitsViewTest, AnEditedFileIsReadAgainWithoutARestart) {
    NewFormWithLimits("[MCU Temperature]\nred_high = 30 C\n");
    std::vector<FixtureBeacon> beacons = CountingBeacons(4);
    for (FixtureBeacon& b : beacons) b.readings[kMcu] = 450;
    OpenThroughDialog({WriteLog("hot.kss", beacons)});
    ui().HScroll1->setValue(2);
    QTest::keySequence(form.get(), QKeySequence(Qt::CTRL | Qt::Key_P));
    PlotsWindow* plots = form->findChild<DesktopCommands*>()->Plots();
    ASSERT_NE(plots, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(plots));
    plots->Plots()->AddField(kMcu);
    ui::ProblemsWarning* warning = form->LimitsWarningButton();
    ASSERT_TRUE(warning->isVisible());
    ASSERT_NE(plots->LimitsWarningButton(), nullptr);
    EXPECT_TRUE(plots->LimitsWarningButton()->isVisible());
    EXPECT_TRUE(plots->StatusLabel()->text().endsWith("1 bad lines in the limits files"));
    EXPECT_EQ(TextColour(kMcu), kBlack);
    EXPECT_TRUE(plots->Plots()->Violations().empty());
    warning->ShowList();
    ASSERT_NE(warning->List(), nullptr);

    SaveLimitsByRename("[MCU Temperature]\nred_high = 30\n");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form->Limits().fields[kMcu].redHigh == 30; }, kWaitMs));
    EXPECT_FALSE(warning->isVisible());
    EXPECT_FALSE(plots->LimitsWarningButton()->isVisible());
    EXPECT_EQ(TextColour(kMcu), kRed);
    EXPECT_EQ(Tip(kMcu), QStringLiteral("red_high: above 30 C"));
    EXPECT_EQ(ui().Text4->text(), QStringLiteral("limits.ini read again"));
    EXPECT_EQ(plots->Plots()->Limits().fields[kMcu].redHigh, 30);
    EXPECT_EQ(plots->Plots()->Violations().size(), 4u);
    EXPECT_TRUE(plots->ViolationsTable()->isVisible());
    ASSERT_NE(warning->List(), nullptr);
    EXPECT_TRUE(warning->List()->Text().isEmpty());

    // Removed: no limits; made again with a bad line: the warning is back.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("limits.ini"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Limits().Any(); }, kWaitMs));
    EXPECT_EQ(TextColour(kMcu), kBlack);
    EXPECT_TRUE(plots->Plots()->Violations().empty());
    SaveLimitsByRename("[MCU Temperature]\nred_high = 40\nyellow_high = 50\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return warning->isVisible(); }, kWaitMs));
    EXPECT_EQ(form->Limits().fields[kMcu].redHigh, 40);
    EXPECT_TRUE(plots->LimitsWarningButton()->isVisible());
    EXPECT_TRUE(
        warning->List()->Text().endsWith(QStringLiteral(":3: yellow_high out of order: "
                                                        "the bounds go red_low <= "
                                                        "yellow_low <= yellow_high <= "
                                                        "red_high")))
        << warning->List()->Text().toStdString();
    EXPECT_EQ(TextColour(kMcu), kRed);
}

}  // namespace
}  // namespace velmira::test
