// The real file dialogs as the commands configure them: the open dialog's captions and what each
// filter lists, the save dialog's extension for a bare name.

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QInputDialog>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/AppFixtures.h"
#include "app/UserDialogs.h"

namespace velmira::test {
namespace {

const QStringList kFilters{"Log Files (*.kss)", "Text Files (*.txt)", "All Files (*.*)",
                           "JSON Files (*.json)"};

// Whether the dialog lists name, enabled, in its folder under the active filter: a file
// that the filter hides is no row of its folder, or a disabled one.
bool Lists(QFileDialog& dialog, const QString& name) {
    const auto* model = dialog.findChild<QFileSystemModel*>();
    if (model == nullptr) return false;
    const QModelIndex folder = model->index(dialog.directory().absolutePath());
    for (int r = 0; r < model->rowCount(folder); ++r) {
        const QModelIndex index = model->index(r, 0, folder);
        if (model->fileName(index) == name) return (model->flags(index) & Qt::ItemIsEnabled) != 0;
    }
    return false;
}

TEST(OpenDialog, KeepsTheCaptionsAndAllFilesListsNamesWithoutADot) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"pass1.kss", "notes.txt", "README", "frames.json"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const std::unique_ptr<QFileDialog> dialog = ui::MakeOpenDialog(nullptr, kFilters);
    dialog->setDirectory(dir.path());
    dialog->show();

    if (auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        QStringList captions;
        for (int i = 0; i < combo->count(); ++i) captions << combo->itemText(i);
        EXPECT_EQ(captions, kFilters);
    }
    struct Case {
        int filter;
        bool kss, txt, readme, json;
    };
    const Case cases[] = {{0, true, false, false, false},
                          {1, false, true, false, false},
                          {2, true, true, true, true},
                          {3, false, false, false, true}};
#ifdef Q_OS_WIN
    // Windows' own dialog, which the program asks for there, matches "*.*" to every name; Qt's
    // widget dialog, all that offscreen Qt can show here, cannot stand in for it there.
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->nameFilters(), kFilters);
    constexpr bool kNativeAllFiles = true;
#else
    constexpr bool kNativeAllFiles = false;
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(kFilters[c.filter].toStdString());
        if (kNativeAllFiles && kFilters[c.filter].endsWith("(*.*)")) continue;
        dialog->selectNameFilter(dialog->nameFilters()[c.filter]);
        // The dialog's model reads the folder in the background.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return Lists(*dialog, "pass1.kss") == c.kss && Lists(*dialog, "notes.txt") == c.txt &&
                   Lists(*dialog, "README") == c.readme && Lists(*dialog, "frames.json") == c.json;
        }));
    }
}

TEST(SaveDialog, ABareNameGetsTheExtensionOfTheFilterInUse) {
    const QStringList filters{"PNG image (*.png)", "SVG drawing (*.svg)"};
    const std::unique_ptr<QFileDialog> dialog =
        ui::MakeSaveDialog(nullptr, QStringLiteral("Save Chart As"), filters);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->windowTitle(), "Save Chart As");
    EXPECT_EQ(dialog->nameFilters(), filters);
    EXPECT_EQ(dialog->defaultSuffix(), "png");
    const struct {
        const char* filter;
        const char* suffix;
    } cases[] = {
        {"SVG drawing (*.svg)", "svg"},
        {"PNG image (*.png)", "png"},
        {"Pictures (*.jpeg *.jpg)", "jpeg"},
        {"All Files (*)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        emit dialog->filterSelected(QLatin1String(c.filter));
        EXPECT_EQ(dialog->defaultSuffix(), QLatin1String(c.suffix));
    }
}

TEST(TextDialog, IsWideEnoughForItsTitle) {
    const QString title = QStringLiteral("Connect to KISS Server");
    const std::unique_ptr<QInputDialog> dialog =
        ui::MakeTextDialog(nullptr, title, QStringLiteral("Server (host:port):"), "localhost:8001");
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    EXPECT_EQ(dialog->windowTitle(), title);
    EXPECT_EQ(dialog->labelText(), QStringLiteral("Server (host:port):"));
    EXPECT_EQ(dialog->textValue(), QStringLiteral("localhost:8001"));
    // Beside the title, the title bar holds the window's icon and its buttons.
    const int titleWidth =
        QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title);
    EXPECT_GE(dialog->width(), titleWidth + 120);
}

}  // namespace
}  // namespace velmira::test
