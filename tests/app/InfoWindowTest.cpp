// The Info window: one instance, its contents, and Exit with it open.

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include "app/AppFixtures.h"
#include "app/info/Info.h"

namespace velmira::test {
namespace {

using InfoWindowTest = WindowTest;

// Counts only visible Info windows among QApplication's top-level widgets, so an Info that has
// been hidden, or that has a parent, is not counted.
int OpenInfoWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<Info*>(w) != nullptr && w->isVisible()) ++n;
    return n;
}

// Triggering MnuInfo again must hand back the same Info pointer, not a second window, and closing
// it must clear the form's pointer so the next trigger builds a fresh one.
TEST_F(InfoWindowTest, ChoosingInfoTwiceGivesOneWindow) {
    ui().MnuInfo->trigger();
    Info* first = form->InfoWindow();
    ASSERT_NE(first, nullptr);
    ui().MnuInfo->trigger();
    EXPECT_EQ(form->InfoWindow(), first);
    EXPECT_EQ(OpenInfoWindows(), 1);
    // Closed and chosen again: a new window, loaded afresh.
    first->close();
    EXPECT_EQ(form->InfoWindow(), nullptr);
    ui().MnuInfo->trigger();
    ASSERT_NE(form->InfoWindow(), nullptr);
    EXPECT_EQ(OpenInfoWindows(), 1);
}

TEST_F(InfoWindowTest, EscClosesIt) {
    ui().MnuInfo->trigger();
    Info* info = form->InfoWindow();
    ASSERT_NE(info, nullptr);
    // Escape goes to the Info window itself; the form must stay visible and drop its pointer to
    // the closed window.
    QTest::keyClick(info, Qt::Key_Escape);
    EXPECT_EQ(form->InfoWindow(), nullptr);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(InfoWindowTest, ShowsTitleVersionPictureAndDisclaimer) {
    ui().MnuInfo->trigger();
    const Info* info = form->InfoWindow();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->windowTitle(), QStringLiteral("Info"));
    // The window has a fixed size: equal minimum and maximum sizes keep it at 590 by 321, and the
    // flags below offer neither minimise nor maximise.
    EXPECT_EQ(info->size(), QSize(590, 321));
    EXPECT_EQ(info->minimumSize(), info->maximumSize());
    EXPECT_FALSE(info->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(info->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(info->palette().color(QPalette::Window), QColor(255, 255, 255));
    // Non-modal, so input still reaches the main window, which the test with ClickOption relies
    // on.
    EXPECT_EQ(info->windowModality(), Qt::NonModal);

    EXPECT_EQ(info->Label1()->text(), QStringLiteral("VELMIRA Telemetry Decoder"));
    EXPECT_EQ(info->Label1()->geometry(), QRect(8, 8, 257, 25));
    EXPECT_EQ(info->Frame1()->geometry(), QRect(8, 96, 225, 41));
    EXPECT_TRUE(info->Frame1()->title().isEmpty());
    EXPECT_EQ(info->Label2()->parentWidget(), info->Frame1());
    EXPECT_EQ(info->Label2()->geometry(), QRect(8, 16, 209, 17));
    EXPECT_EQ(info->Label2()->text(), QStringLiteral("Version 0.1    (18 Dec 2019)"));
    EXPECT_EQ(info->Label2()->alignment(), Qt::AlignCenter);
    EXPECT_EQ(info->Image1()->geometry(), QRect(296, 8, 289, 212));
    EXPECT_EQ(info->Image1()->pixmap().size(), QSize(361, 300));
    EXPECT_TRUE(info->Image1()->hasScaledContents());
    EXPECT_EQ(info->Label11()->geometry(), QRect(8, 232, 569, 81));
    const QString disclaimer = info->Label11()->text();
    // The disclaimer must be all upper case, one paragraph with no newline, and between 420 and
    // 540 characters long, left to word wrap within the 569 by 81 label.
    EXPECT_EQ(disclaimer, disclaimer.toUpper());
    EXPECT_FALSE(disclaimer.contains(QLatin1Char('\n')));
    EXPECT_GT(disclaimer.size(), 420);
    EXPECT_LT(disclaimer.size(), 540);
    EXPECT_TRUE(info->Label11()->wordWrap());
    EXPECT_EQ(info->Label11()->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    // The same icon as the main window.
    EXPECT_EQ(info->windowIcon().pixmap(32).toImage(), form->windowIcon().pixmap(32).toImage());
}

// The window is white throughout: the version frame, inside and around its border, too.
TEST_F(InfoWindowTest, VersionFrameIsWhiteInside) {
    ui().MnuInfo->trigger();
    Info* info = form->InfoWindow();
    ASSERT_NE(info, nullptr);
    // The RGB32 image is exactly the widget's size, so Frame1's geometry gives pixel positions
    // directly.
    QImage image(info->size(), QImage::Format_RGB32);
    info->render(&image);
    const QRect frame = info->Frame1()->geometry();
    // Left of the version label, and below it above the bottom border.
    for (const QPoint inside :
         {frame.topLeft() + QPoint(4, 20), frame.topLeft() + QPoint(100, 35)}) {
        SCOPED_TRACE(inside.x());
        EXPECT_EQ(QColor(image.pixel(inside)), QColor(255, 255, 255));
    }
}

TEST_F(InfoWindowTest, TheMainWindowStaysUsableWhileInfoIsOpen) {
    ui().MnuInfo->trigger();
    // Field 6 is selected while Info is still open, which shows the main window takes clicks.
    ClickOption(6);
    EXPECT_EQ(form->State().SelectedField, 6);
    EXPECT_NE(form->InfoWindow(), nullptr);
}

TEST_F(InfoWindowTest, ClosingTheMainWindowLeavesInfoOpenButExitClosesAll) {
    ui().MnuInfo->trigger();
    form->close();
    ASSERT_NE(form->InfoWindow(), nullptr);
    // Info is a window of its own, so it alone keeps the program running.
    EXPECT_EQ(form->InfoWindow()->parentWidget(), nullptr);
    // The form is shown again so that Exit starts from an open main window and must close Info as
    // well.
    form->show();
    ui().MenuFileExit->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->InfoWindow(), nullptr);
    EXPECT_EQ(OpenInfoWindows(), 0);
}

}  // namespace
}  // namespace velmira::test
