// "File" → "Station and Orbit…": the dialog lists a TLE file's satellites and its problems,
// refuses a bad value by name, and what it accepts is remembered; conf.ini's keys set the same
// settings, and a bad value there or a TLE file that cannot be used is said, with no orbit, and
// kept in view by a warning until settings that work are accepted.

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "app/AppFixtures.h"
#include "app/DesktopSettings.h"
#include "app/ProblemsWarning.h"
#include "app/orbit/OrbitCommands.h"
#include "app/orbit/StationOrbitDialog.h"

namespace velmira::test {
namespace {

const QString kTle = QStringLiteral(VELMIRA_APP_TEST_DATA "/two-sats.tle");

class StationOrbitTest : public WindowTest {
  protected:
    void SetUp() override {
        QFile::remove(ui::SettingsFilePath());
        QFile::remove(UserConf());
        QFile::remove(UserLimits());
        WindowTest::SetUp();
    }
    void TearDown() override {
        WindowTest::TearDown();
        QFile::remove(UserConf());
        QFile::remove(UserLimits());
        QFile::remove(ui::SettingsFilePath());
    }
    static QString UserConf() { return ui::UserConfigFolder() + QStringLiteral("/conf.ini"); }
    static QString UserLimits() { return ui::UserConfigFolder() + QStringLiteral("/limits.ini"); }
    static void WriteUserConf(const std::string& text) { WriteUserFile(UserConf(), text); }
    static void WriteUserFile(const QString& path, const std::string& text) {
        QDir().mkpath(ui::UserConfigFolder());
        WriteBytes(path, Bytes(text.begin(), text.end()));
    }

    ui::StationOrbitDialog& OpenDialog() {
        QAction* entry = nullptr;
        for (QAction* a : ui().MnuFile->actions())
            if (a->text() == QStringLiteral("Station and Orbit…")) entry = a;
        EXPECT_NE(entry, nullptr);
        if (entry != nullptr) entry->trigger();
        ui::StationOrbitDialog* d = form->Orbits().Dialog();
        EXPECT_NE(d, nullptr);
        return *d;
    }
};

TEST_F(StationOrbitTest, ListsTheFilesSatellitesAndItsBadLines) {
    ui::StationOrbitDialog& d = OpenDialog();
    dialogs->answers.push_back(QStringList{kTle});
    QTest::mouseClick(d.BrowseButton(), Qt::LeftButton);
    EXPECT_EQ(d.TleBox()->text(), kTle);
    ASSERT_EQ(d.Satellite()->count(), 2);
    EXPECT_EQ(d.Satellite()->itemText(0), QStringLiteral("VELMIRA (99901)"));
    EXPECT_EQ(d.Satellite()->itemText(1), QStringLiteral("OTHER SAT (99902)"));
    // The set with a bad checksum is named with its file and line, and not listed.
    EXPECT_TRUE(d.FileProblems()->text().startsWith(Native(kTle) + QStringLiteral(":8:")))
        << d.FileProblems()->text().toStdString();

    // Another file: the list follows it, and a missing one says so.
    d.TleBox()->setText(dir.filePath(QStringLiteral("none.tle")));
    d.ReadTleFile();
    EXPECT_EQ(d.Satellite()->count(), 0);
    EXPECT_TRUE(
        d.FileProblems()->text().contains(Native(dir.filePath(QStringLiteral("none.tle")))));
}

TEST_F(StationOrbitTest, RefusesABadValueByNameAndRemembersWhatItAccepts) {
    ui::StationOrbitDialog& d = OpenDialog();
    d.TleBox()->setText(kTle);
    d.ReadTleFile();
    d.Satellite()->setCurrentIndex(1);
    d.Latitude()->setText(QStringLiteral("48.5"));
    d.Longitude()->setText(QStringLiteral("9.25"));
    d.Height()->setText(QStringLiteral("420"));
    d.Mask()->setText(QStringLiteral("5"));
    struct Case {
        QLineEdit* box;
        QString text;
        QString named;
    };
    const Case cases[] = {
        {d.Latitude(), QStringLiteral("91"), QStringLiteral("Station")},
        {d.Longitude(), QStringLiteral("east"), QStringLiteral("Station")},
        {d.Frequency(), QStringLiteral("-3"), QStringLiteral("Frequency")},
        {d.Mask(), QStringLiteral("90"), QStringLiteral("Elevation mask")},
    };
    for (const Case& c : cases) {
        const QString good = c.box->text();
        c.box->setText(c.text);
        d.accept();
        EXPECT_TRUE(d.isVisible()) << c.text.toStdString();
        EXPECT_TRUE(d.Problem()->text().startsWith(c.named)) << d.Problem()->text().toStdString();
        c.box->setText(good);
    }
    d.Frequency()->setText(QStringLiteral("437.25"));
    d.accept();
    EXPECT_FALSE(d.isVisible());
    const OrbitSettings& s = form->Orbits().Settings();
    EXPECT_EQ(s.satellite, "99902");
    ASSERT_TRUE(s.station.has_value());
    EXPECT_DOUBLE_EQ(s.station->latitudeDeg, 48.5);
    EXPECT_DOUBLE_EQ(s.station->heightM, 420);
    EXPECT_EQ(s.frequencyMHz, 437.25);
    EXPECT_EQ(s.elevationMaskDeg, 5);
    ASSERT_NE(form->Orbits().Orbit(), nullptr);
    EXPECT_EQ(form->Orbits().Orbit()->Sets().front().catalogNumber, 99902);

    // A new window starts from what was accepted, and the dialog shows it.
    NewForm();
    EXPECT_EQ(form->Orbits().Settings().satellite, "99902");
    ASSERT_NE(form->Orbits().Orbit(), nullptr);
    ui::StationOrbitDialog& again = OpenDialog();
    EXPECT_EQ(again.Latitude()->text(), QStringLiteral("48.5"));
    EXPECT_EQ(again.Frequency()->text(), QStringLiteral("437.25"));
    EXPECT_EQ(again.Satellite()->currentText(), QStringLiteral("OTHER SAT (99902)"));
}

TEST_F(StationOrbitTest, ConfIniSetsTheOrbitAndItsBadValuesAreSaid) {
    WriteUserConf("TLE=" + kTle.toStdString() +
                  "\nSATELLITE=velmira\nSTATION=48.5,9.25,420\nFREQUENCY=fast\n");
    NewForm();
    const OrbitSettings& s = form->Orbits().Settings();
    EXPECT_EQ(s.satellite, "velmira");
    ASSERT_TRUE(s.station.has_value());
    EXPECT_FALSE(s.frequencyMHz.has_value());
    ASSERT_NE(form->Orbits().Orbit(), nullptr);
    EXPECT_EQ(form->Orbits().Orbit()->Sets().front().catalogNumber, 99901);
    EXPECT_TRUE(ui().Text4->text().contains(QStringLiteral("FREQUENCY=fast")))
        << ui().Text4->text().toStdString();

    // A file without the satellite: said with the file's name, and no orbit.
    WriteUserConf("TLE=" + kTle.toStdString() + "\nSATELLITE=12345\n");
    NewForm();
    EXPECT_EQ(form->Orbits().Orbit(), nullptr);
    EXPECT_TRUE(ui().Text4->text().contains(Native(kTle))) << ui().Text4->text().toStdString();
}

// A bad conf.ini value and a TLE file that is not there, with limits.ini bad too: once a log's
// path has taken the status line, the orbit warning still shows after the limits one, both
// whole on the status row, and lists both problems; settings that work take it away, and
// settings that fail bring it back.
TEST_F(StationOrbitTest, OrbitProblemsStayInViewUntilSettingsThatWorkAreAccepted) {
    const QString missing = dir.filePath(QStringLiteral("none.tle"));
    WriteUserConf("TLE=" + missing.toStdString() +
                  "\nSATELLITE=velmira\nSTATION=48.5,9.25\nFREQUENCY=437,525\n");
    WriteUserFile(UserLimits(), "[No Such Field]\n");
    NewForm();
    OpenThroughDialog({WriteLog(QStringLiteral("a.kss"), CountingBeacons(2))});
    EXPECT_TRUE(ui().Text4->text().contains(QStringLiteral("a.kss")));
    ui::ProblemsWarning* warning = form->OrbitWarningButton();
    ui::ProblemsWarning* limits = form->LimitsWarningButton();
    ASSERT_NE(warning, nullptr);
    ASSERT_TRUE(limits->isVisible());
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->text(), QStringLiteral("Orbit: 2 problems"));
    for (const ui::ProblemsWarning* w : {limits, warning}) {
        EXPECT_EQ(w->geometry().top(), ui().Command1->geometry().top());
        EXPECT_GE(w->width(), w->sizeHint().width()) << w->text().toStdString();
    }
    EXPECT_LT(limits->geometry().right(), warning->geometry().left());
    EXPECT_LT(warning->geometry().right(), ui().Text4->geometry().left());
    EXPECT_LT(ui().Text4->geometry().right(), ui().Text2->geometry().left());

    QTest::mouseClick(warning, Qt::LeftButton);
    ASSERT_NE(warning->List(), nullptr);
    const QStringList listed = warning->List()->Text().split(QLatin1Char('\n'));
    ASSERT_EQ(listed.size(), 2) << warning->List()->Text().toStdString();
    EXPECT_TRUE(listed[0].startsWith(Native(UserConf()) + QStringLiteral(": FREQUENCY=437,525: ")))
        << listed[0].toStdString();
    EXPECT_TRUE(listed[1].startsWith(Native(missing) + QStringLiteral(": ")))
        << listed[1].toStdString();

    // The status line takes the room the warning leaves.
    const int statusLeft = ui().Text4->geometry().left();
    OrbitSettings settings = form->Orbits().Settings();
    settings.tlePath = kTle.toStdString();
    settings.frequencyMHz = 437.525;
    form->Orbits().Apply(settings);
    ASSERT_NE(form->Orbits().Orbit(), nullptr);
    EXPECT_FALSE(warning->isVisible());
    EXPECT_TRUE(warning->List()->Text().isEmpty());
    EXPECT_LT(limits->geometry().right(), ui().Text4->geometry().left());
    EXPECT_LT(ui().Text4->geometry().left(), statusLeft);

    settings.tlePath = missing.toStdString();
    form->Orbits().Apply(settings);
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->text(), QStringLiteral("Orbit: 1 problem"));
    EXPECT_LT(warning->geometry().right(), ui().Text4->geometry().left());
}

}  // namespace
}  // namespace velmira::test
