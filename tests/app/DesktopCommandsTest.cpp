// The desktop conveniences of the main window: shortcuts, keyboard stepping through the
// records, reading the last selection again, the recent selections and the user's conf.ini.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include "app/AppFixtures.h"
#include "app/DesktopCommands.h"
#include "app/DesktopSettings.h"

namespace velmira::test {
namespace {

Bytes BytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

class DesktopCommandsTest : public WindowTest {
  protected:
    void SetUp() override {
        // Settings left by an earlier test of this process would show in the new window.
        QDir(ui::UserConfigFolder()).removeRecursively();
        WindowTest::SetUp();
        ActivateForm();
    }

    void ActivateForm() {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    DesktopCommands& Desktop() const { return *form->findChild<DesktopCommands*>(); }

    QStringList RecentTexts() const {
        QStringList texts;
        for (const QAction* a : Desktop().RecentMenu()->actions()) texts << a->text();
        return texts;
    }
};

TEST_F(DesktopCommandsTest, ShortcutsRunTheirCommands) {
    const QString log = WriteLog("pass1.kss", CountingBeacons(3));
    OpenThroughDialog({log});
    struct Case {
        QKeySequence keys;
        const char* written;  // the export file the command writes, or nullptr
    };
    const Case cases[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_E), "pass1.csv"},
        {QKeySequence(Qt::CTRL | Qt::Key_T), "pass1.tlm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.toString().toStdString());
        QTest::keySequence(form.get(), c.keys);
        const QString path = dir.filePath(QLatin1String(c.written));
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(ui().Text4->text(), Native(path) + " has been written");
    }
    // Each writes its own file alone: the report's key leaves no CSV behind when none was.
    QFile::remove(dir.filePath("pass1.csv"));
    QTest::keySequence(form.get(), QKeySequence(Qt::CTRL | Qt::Key_T));
    EXPECT_FALSE(QFile::exists(dir.filePath("pass1.csv")));

    QTest::keySequence(form.get(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(dialogs->openCalls, 2);
}

TEST_F(DesktopCommandsTest, ExportKeysReportFailuresAsTheMenuDoes) {
    const QString log = WriteLog("pass1.kss", CountingBeacons(2));
    OpenThroughDialog({log});
    // A folder in the export's place makes the rename fail.
    ASSERT_TRUE(QDir(dir.path()).mkpath("pass1.csv"));
    QTest::keySequence(form.get(), QKeySequence(Qt::CTRL | Qt::Key_E));
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].icon, ui::UserDialogs::Icon::Critical);
    EXPECT_EQ(ui().Text4->text(), dialogs->messages[0].text);
}

TEST_F(DesktopCommandsTest, CtrlQEndsTheProgram) {
    QTest::keySequence(form.get(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_FALSE(form->isVisible());
}

TEST_F(DesktopCommandsTest, F5ReadsTheLastSelectionAgainWithoutTheDialog) {
    const QString log = WriteLog("pass1.kss", CountingBeacons(3));
    OpenThroughDialog({log});
    WriteLog("pass1.kss", CountingBeacons(7));  // the station has written more since
    QTest::keyClick(form.get(), Qt::Key_F5);
    EXPECT_EQ(dialogs->openCalls, 1);
    EXPECT_EQ(form->State().records.RecordCount(), 7u);
    EXPECT_EQ(ui().Text2->text(), "#1 / 7");
}

TEST_F(DesktopCommandsTest, NavigationKeysStepThroughTheRecords) {
    OpenThroughDialog({WriteLog("pass1.kss", CountingBeacons(25))});
    struct Case {
        Qt::Key key;
        int from;
        int to;
    };
    const Case cases[] = {
        {Qt::Key_Right, 5, 6},         {Qt::Key_Left, 5, 4},
        {Qt::Key_Left, 1, 1},          {Qt::Key_Right, 25, 25},
        {Qt::Key_PageDown, 5, 15},     {Qt::Key_PageDown, 20, 25},
        {Qt::Key_PageUp, 15, 5},       {Qt::Key_PageUp, 3, 1},
        {Qt::Key_Home, 17, 1},         {Qt::Key_End, 3, 25},
    };
    // The option buttons would take the arrows to change the charted field.
    QRadioButton* option = ui().Option1[3];
    option->setFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString() + " from " +
                     std::to_string(c.from));
        ui().HScroll1->setValue(c.from);
        QTest::keyClick(option, c.key);
        EXPECT_EQ(ui().HScroll1->value(), c.to);
        EXPECT_EQ(ui().Text2->text(), QStringLiteral("#%1 / 25").arg(c.to));
        EXPECT_EQ(form->State().SelectedField, 3);
    }
}

TEST_F(DesktopCommandsTest, NavigationKeysStayWithATextBox) {
    OpenThroughDialog({WriteLog("pass1.kss", CountingBeacons(25))});
    ui().HScroll1->setValue(5);
    QLineEdit* box = ui().Text1[4];
    box->setFocus();
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_End, Qt::Key_PageDown}) {
        QTest::keyClick(box, key);
        EXPECT_EQ(ui().HScroll1->value(), 5);
    }
}

TEST_F(DesktopCommandsTest, RecentSelectionsAreNewestFirstAndAtMostFive) {
    std::vector<QString> logs;
    for (int i = 1; i <= 6; ++i)
        logs.push_back(WriteLog(QStringLiteral("pass%1.kss").arg(i), CountingBeacons(1)));
    EXPECT_FALSE(Desktop().RecentMenu()->isEnabled());

    OpenThroughDialog({logs[0], logs[1]});
    EXPECT_EQ(RecentTexts(), QStringList({"&1 pass1.kss (+1 more)"}));
    for (int i = 2; i < 6; ++i) OpenThroughDialog({logs[static_cast<std::size_t>(i)]});
    // Reading one again moves it to the front instead of listing it twice.
    OpenThroughDialog({logs[3]});
    EXPECT_EQ(RecentTexts(), QStringList({"&1 pass4.kss", "&2 pass6.kss", "&3 pass5.kss",
                                          "&4 pass3.kss", "&5 pass1.kss (+1 more)"}));

    // Kept for the next start, and an entry reads its selection as the Open command would.
    NewForm();
    EXPECT_EQ(RecentTexts().size(), 5);
    Desktop().RecentMenu()->actions().at(4)->trigger();
    EXPECT_EQ(form->List3(),
              (std::vector<std::string>{logs[0].toStdString(), logs[1].toStdString()}));
    EXPECT_EQ(form->State().records.RecordCount(), 2u);
    EXPECT_EQ(RecentTexts().front(), "&1 pass1.kss (+1 more)");
}

// A selection is offered again only when something of it was read: a first file that cannot
// be opened (an option mistaken for a file, say) stops the load before anything is read.
TEST_F(DesktopCommandsTest, OnlySelectionsThatWereReadAreRemembered) {
    struct Case {
        const char* what;
        QStringList names;  // in the scratch folder; "missing..." and "-..." do not exist
        bool remembered;
    };
    const Case cases[] = {
        {"one missing file", {"missing.kss"}, false},
        {"missing before a log", {"a-log.kss", "missing.kss"}, true},
        {"missing, read first", {"b-log.kss", "--help"}, false},
        {"only logs", {"c-log.kss"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewForm();
        QStringList paths;
        for (const QString& name : c.names) {
            paths << (name.startsWith("missing") || name.startsWith("-")
                          ? dir.filePath(name)
                          : WriteLog(name, CountingBeacons(1)));
        }
        const std::size_t before = ui::LoadRecentSelections().size();
        form->OpenSelection(paths);
        const std::vector<QStringList> stored = ui::LoadRecentSelections();
        EXPECT_EQ(stored.size(), before + (c.remembered ? 1 : 0));
        if (c.remembered) {
            ASSERT_FALSE(stored.empty());
            EXPECT_EQ(stored.front().size(), paths.size());
            EXPECT_EQ(RecentTexts().front().section(' ', 1, 1), c.names.front());
        }
    }
}

TEST_F(DesktopCommandsTest, UserConfIniOverridesTheOneBesideTheProgram) {
    struct Case {
        const char* what;
        const char* programConf;  // nullptr: no file
        const char* userConf;
        QString expected;  // the snapshot folder
    };
    const QString program = dir.filePath("prog");
    ASSERT_TRUE(QDir().mkpath(program));
    const Case cases[] = {
        {"user's key wins", "IMAGE_PATH = a/\n", "IMAGE_PATH = b/\n", "b/"},
        {"user's file without the key", "IMAGE_PATH = a/\n", "# nothing\n", "a/"},
        {"user's file alone", nullptr, "image_path = c/\n", "c/"},
        {"neither", nullptr, nullptr, program + "/"},
    };
    ASSERT_TRUE(QDir().mkpath(ui::UserConfigFolder()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(program + "/conf.ini");
        QFile::remove(ui::UserConfigFolder() + "/conf.ini");
        if (c.programConf != nullptr) WriteBytes(program + "/conf.ini", BytesOf(c.programConf));
        if (c.userConf != nullptr) WriteBytes(ui::UserConfigFolder() + "/conf.ini", BytesOf(c.userConf));
        form.reset();
        form = std::make_unique<Form1>(
            std::make_unique<FakeDialogs>(),
            ProgramPlace{program, [](const QString&) { return QString(); }});
        EXPECT_EQ(QString::fromStdString(form->State().ImagePath), c.expected);
    }
}

}  // namespace
}  // namespace velmira::test
