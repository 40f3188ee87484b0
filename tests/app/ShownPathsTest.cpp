// Paths in the window's texts are written as the platform writes them for a person
// ("Z:\home\op\passes\Pass3.kss" on Windows): in the status line, message boxes, dialog
// captions, the Recent Selections menu, the limits and orbit warnings and the Plots window.
// Qt and the core keep "/" on every platform, which is Linux's own separator: the cases bite
// in the runs under wine.

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <functional>

#include "app/AppFixtures.h"
#include "app/DesktopCommands.h"
#include "app/DesktopSettings.h"
#include "app/LiveSources.h"
#include "app/ProblemsWarning.h"
#include "app/plots/PlotsWindow.h"
#include "app/plots/ViolationsPanel.h"

namespace velmira::test {
namespace {

// Turns literal text into file contents, one byte per character, for the ini files the cases
// write.
Bytes BytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

// Each case starts from a fresh window and an emptied scratch folder. It does one action that
// names a path and returns the shown text with that path as Qt writes it, so the loop can compare
// it with the native form.
class ShownPathsTest : public WindowTest {
  protected:
    // A text the window shows, and the path it names.
    struct Shown {
        QString text;
        QString path;
    };

    void SetUp() override {
        // Recent selections or Plots' settings of an earlier test would show here.
        QDir(ui::UserConfigFolder()).removeRecursively();
        WindowTest::SetUp();
        // The program folder sits inside the scratch folder, so the loop must create it again
        // after each wipe, before Restart reads conf.ini and limits.ini from it.
        programFolder = dir.filePath("program");
        ASSERT_TRUE(QDir().mkpath(programFolder));
    }

    // A new window whose program folder, where conf.ini and limits.ini are read, is
    // programFolder; no snapshot converter is found.
    void Restart() {
        // The old window goes first, so two windows never watch the same folders at once.
        form.reset();
        // The form takes ownership of the fake dialogs. dialogs keeps a plain pointer to them,
        // which stays usable only while this form lives.
        auto fake = std::make_unique<FakeDialogs>();
        dialogs = fake.get();
        form = std::make_unique<Form1>(std::move(fake), ProgramPlace{programFolder, {}});
        // The C locale keeps the shown numbers and dates the same on every test machine.
        form->SetTextLocale(QLocale::c());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    QString Status() const { return ui().Text4->text(); }
    DesktopCommands& Desktop() const { return *form->findChild<DesktopCommands*>(); }
    // The last message box's text; empty when none was shown.
    QString LastMessage() const {
        // back() is the latest box, so a case sees the message its own action produced.
        return dialogs->messages.empty() ? QString() : dialogs->messages.back().text;
    }
    // A log in a folder of its own under the scratch folder, loaded through Open.
    QString LoadLog(const QString& name = QStringLiteral("passes/Pass3.kss")) {
        // Creates the log's subfolder, "passes" for the default name, so at least one separator
        // stands between the scratch folder and the file name.
        EXPECT_TRUE(QDir(dir.path()).mkpath(QFileInfo(name).path()));
        const QString log = WriteLog(name, CountingBeacons(3));
        OpenThroughDialog({log});
        return log;
    }
    PlotsWindow& OpenPlots() {
        Desktop().ShowPlots();
        return *Desktop().Plots();
    }

    QString programFolder;
};

TEST_F(ShownPathsTest, PathsInTheWindowsTextsHaveThePlatformsSeparators) {
    // Written with "/" as Qt keeps it; the window must show it with the platform's separator.
    const QString limitsFile = programFolder + QStringLiteral("/limits.ini");
    const struct Case {
        const char* what;
        std::function<Shown()> show;
    } cases[] = {
        {"status line after loading",
         [&] {
             const QString log = LoadLog();
             return Shown{Status(), log};
         }},
        {"status line after a failed load",
         [&] {
             const QString missing = dir.filePath("passes/missing.kss");
             OpenThroughDialog({missing});
             return Shown{Status(), missing};
         }},
        {"status line naming a file without frames",
         [&] {
             const QString empty = dir.filePath("a-fends.kss");
             // Ten KISS frame delimiters with nothing between them give a file without frames.
             // Loading it together with b.kss makes the status line name the empty one.
             WriteBytes(empty, Bytes(10, 0xC0));
             OpenThroughDialog({empty, WriteLog("b.kss", CountingBeacons(1))});
             return Shown{Status(), empty};
         }},
        {"export message",
         [&] {
             LoadLog();
             ui().WriteCSVFile->trigger();
             // The CSV is expected beside the log, named after it.
             return Shown{Status(), dir.filePath("passes/Pass3.csv")};
         }},
        {"export failure box",
         [&] {
             LoadLog();
             const QString tlm = dir.filePath("passes/Pass3.tlm");
             // A folder standing where Pass3.tlm would be written makes the export fail, so the
             // failure box names that path.
             EXPECT_TRUE(QDir().mkpath(tlm));
             ui().WriteTLMFile->trigger();
             return Shown{LastMessage(), tlm};
         }},
        {"save dialog title for a log folder gone since the load",
         [&] {
             LoadLog(QStringLiteral("gone/Pass3.kss"));
             // Removing the log's folder after the load makes the save dialog fall back to another
             // folder. Its caption must still name the gone one.
             EXPECT_TRUE(QDir(dir.filePath("gone")).removeRecursively());
             ui().WriteCSVFile->trigger();  // cancelled
             return Shown{dialogs->lastSaveCaption, dir.filePath("gone")};
         }},
        {"status line after that save is cancelled",
         [&] {
             LoadLog(QStringLiteral("gone/Pass3.kss"));
             EXPECT_TRUE(QDir(dir.filePath("gone")).removeRecursively());
             ui().WriteCSVFile->trigger();  // cancelled
             return Shown{Status(), dir.filePath("gone/Pass3.csv")};
         }},
        {"snapshot message",
         [&] {
             LoadLog();
             EXPECT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("snaps")));
             // The core keeps the snapshot folder as a std::string with a trailing "/".
             form->State().ImagePath = dir.filePath("snaps").toStdString() + "/";
             ui().Command1->click();
             return Shown{Status(), dir.filePath("snaps/Pass3.bmp")};
         }},
        {"chart saved",
         [&] {
             LoadLog();
             const QString png = dir.filePath("passes/chart.png");
             // The queued answer is consumed by the next save dialog, the one the action opens.
             dialogs->saveAnswers.push_back(png);
             Desktop().SaveChartAction()->trigger();
             return Shown{Status(), png};
         }},
        {"Recent Selections entry",
         [&] {
             const QString log = LoadLog();
             // Stored and read again as Qt keeps paths: only the text shown changes.
             const std::vector<QStringList> stored = ui::LoadRecentSelections();
             EXPECT_EQ(stored.empty() ? QStringList() : stored.front(), QStringList{log});
             const QList<QAction*> entries = Desktop().RecentMenu()->actions();
             // With an empty menu, an empty text fails the contains check below instead of
             // indexing past the end.
             if (entries.isEmpty()) return Shown{QString(), log};
             EXPECT_EQ(entries[0]->data().toStringList(), QStringList{log});
             return Shown{entries[0]->toolTip(), log};
         }},
        {"limits problems in the status line",
         [&] {
             // An unknown section heading is a limits problem. Only the new window of Restart
             // reads the file.
             WriteBytes(limitsFile, BytesOf("[No Such Field]\n"));
             Restart();
             return Shown{Status(), limitsFile};
         }},
        {"limits problems list",
         [&] {
             WriteBytes(limitsFile, BytesOf("[No Such Field]\n"));
             Restart();
             form->LimitsWarningButton()->ShowList();
             return Shown{form->LimitsWarningButton()->List()->Text(), limitsFile};
         }},
        {"limits files named over the list",
         [&] {
             WriteBytes(limitsFile, BytesOf("[No Such Field]\n"));
             Restart();
             form->LimitsWarningButton()->ShowList();
             const QLabel* head = form->LimitsWarningButton()->List()->findChild<QLabel*>();
             // A missing label yields an empty text, so the check fails instead of crashing.
             return Shown{head != nullptr ? head->text() : QString(), limitsFile};
         }},
        {"orbit problems list",
         [&] {
             const QString tle = dir.filePath("passes/none.tle");
             // The TLE file named here does not exist, which makes an orbit problem naming its
             // path.
             WriteBytes(programFolder + QStringLiteral("/conf.ini"),
                        BytesOf("TLE=" + tle.toStdString() + "\nFREQUENCY=437,525\n"));
             Restart();
             form->OrbitWarningButton()->ShowList();
             return Shown{form->OrbitWarningButton()->List()->Text(), tle};
         }},
        {"conf.ini problem",
         [&] {
             const QString conf = programFolder + QStringLiteral("/conf.ini");
             // An unusable SOURCE value makes a conf.ini problem that the status line reports with
             // the file's path.
             WriteBytes(conf, BytesOf("SOURCE=NO SUCH CALL\n"));
             Restart();
             return Shown{Status(), conf};
         }},
        {"Plots' save message",
         [&] {
             LoadLog();
             const QString png = dir.filePath("passes/plot.png");
             dialogs->saveAnswers.push_back(png);
             PlotsWindow& plots = OpenPlots();
             plots.SavePlotAs();
             return Shown{plots.StatusLabel()->text(), png};
         }},
        {"Plots' save failure box",
         [&] {
             LoadLog();
             // The folder "missing" is never created, so saving the plot fails and a box names the
             // path.
             const QString png = dir.filePath("passes/missing/plot.png");
             dialogs->saveAnswers.push_back(png);
             OpenPlots().SavePlotAs();
             return Shown{LastMessage(), png};
         }},
        {"violations saved",
         [&] {
             LoadLog();
             const QString csv = dir.filePath("passes/violations.csv");
             dialogs->saveAnswers.push_back(csv);
             PlotsWindow& plots = OpenPlots();
             plots.Violations()->SaveViolationsAs();
             return Shown{plots.StatusLabel()->text(), csv};
         }},
        {"recording",
         [&] {
             const QString log = LoadLog();
             // The first queued answer picks the log for Follow. Record's save dialog then takes
             // the recording path queued below.
             dialogs->answers.push_back(QStringList{log});
             form->Live()->FollowAction()->trigger();
             const QString recording = dir.filePath("passes/recorded.kss");
             dialogs->saveAnswers.push_back(recording);
             form->Live()->RecordAction()->trigger();
             return Shown{Status(), recording};
         }},
        {"following stopped",
         [&] {
             const QString log = LoadLog();
             dialogs->answers.push_back(QStringList{log});
             form->Live()->FollowAction()->trigger();
             // A second trigger of Follow stops the following, and the status line names the log
             // that was followed.
             form->Live()->FollowAction()->trigger();
             return Shown{Status(), log};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A window watches its folders, which Windows then cannot remove.
        form.reset();
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(programFolder));
        // Clearing the settings folder between cases keeps one case's recent selection out of the
        // next case's menu.
        QDir(ui::UserConfigFolder()).removeRecursively();
        Restart();
        const Shown shown = c.show();
        // On Windows, QDir::toNativeSeparators turns each "/" into "\"; elsewhere the path is
        // unchanged.
        const QString native = QDir::toNativeSeparators(shown.path);
        EXPECT_TRUE(shown.text.contains(native))
            << shown.text.toStdString() << "\nshould name " << native.toStdString();
        // The other separator no more, in the path or around it.
        if (native != shown.path) {
            // This check only runs when the native form differs, so only on Windows. There, any
            // "/" in the whole text fails.
            EXPECT_FALSE(shown.text.contains(u'/')) << shown.text.toStdString();
        }
    }
}

}  // namespace
}  // namespace velmira::test
