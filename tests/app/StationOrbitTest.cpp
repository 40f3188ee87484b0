// "File" → "Station and Orbit…": the dialog lists a TLE file's satellites and its problems,
// refuses a bad value by name, and what it accepts is remembered; conf.ini's keys set the same
// settings, and a bad value there or a TLE file that cannot be used is said, with no orbit.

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
        WindowTest::SetUp();
    }
    void TearDown() override {
        WindowTest::TearDown();
        QFile::remove(UserConf());
        QFile::remove(ui::SettingsFilePath());
    }
    static QString UserConf() { return ui::UserConfigFolder() + QStringLiteral("/conf.ini"); }
    static void WriteUserConf(const std::string& text) {
        QDir().mkpath(ui::UserConfigFolder());
        WriteBytes(UserConf(), Bytes(text.begin(), text.end()));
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

}  // namespace
}  // namespace velmira::test
