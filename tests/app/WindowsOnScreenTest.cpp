// The real windows on the offscreen platform: Plots, Raw Frames and Info open wholly on the
// screen, frame included, and clear of the main window's record counter and scroll bar,
// wherever the main window stands; Plots, Raw Frames and the main window come back where they
// were, clamped to the screen when it has changed. ctest runs these on the default offscreen
// screen and again on each of tests/app/screens/*.json.

#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRect>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "app/AppFixtures.h"
#include "app/DesktopCommands.h"
#include "app/DesktopSettings.h"
#include "app/info/Info.h"
#include "app/orbit/OrbitCommands.h"
#include "app/orbit/PassesWindow.h"
#include "app/plots/PlotsWindow.h"
#include "app/rawframes/RawFramesWindow.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}
QT_END_NAMESPACE

namespace velmira::test {
namespace {

class WindowsOnScreen : public WindowTest {
  protected:
    void SetUp() override {
        // Nothing remembered from another test.
        QFile::remove(ui::SettingsFilePath());
        WindowTest::SetUp();
        Activate();
    }

    // The shortcuts reach the active window only.
    void Activate() {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void Fresh() {
        NewForm();
        Activate();
    }

    QRect Available() const { return form->screen()->availableGeometry(); }

    // Whether frame lies wholly on one screen's available area.
    static bool OnOneScreen(const QRect& frame) {
        for (const QScreen* screen : QGuiApplication::screens()) {
            if (screen->availableGeometry().contains(frame)) return true;
        }
        return false;
    }

    // The top-left corner that puts w's frame as near to the screen's corner plus offset as
    // lies wholly on the screen.
    QPoint NearTopLeft(const QWidget& w, QPoint offset) const {
        const QRect available = Available();
        const QSize room = available.size() - w.frameGeometry().size();
        return available.topLeft() +
               QPoint(std::min(offset.x(), room.width()), std::min(offset.y(), room.height()));
    }

    // The record counter and the scroll bar, on the desktop.
    QRect Counter() const {
        const QRect text2(ui().Text2->mapToGlobal(QPoint()), ui().Text2->size());
        const QRect scroll(ui().HScroll1->mapToGlobal(QPoint()), ui().HScroll1->size());
        return text2 | scroll;
    }

    // Moves the main window's frame to where ("centre", "left", "right", "top", "bottom") on
    // its screen.
    void MoveMain(const std::string& where) {
        const QRect available = Available();
        QRect frame = form->frameGeometry();
        frame.moveCenter(available.center());
        if (where == "left") frame.moveLeft(available.left());
        if (where == "right") frame.moveRight(available.right());
        if (where == "top") frame.moveTop(available.top());
        if (where == "bottom") frame.moveBottom(available.bottom());
        MoveFrame(*form, frame.topLeft());
    }

    static void MoveFrame(QWidget& w, QPoint to) {
        w.move(to);
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry().topLeft() == to; }, 2000));
    }

    // Opens a window as its menu entry does.
    template <class W>
    W& Open(void (DesktopCommands::*show)(), W* (DesktopCommands::*which)() const) {
        auto* commands = form->findChild<DesktopCommands*>();
        (commands->*show)();
        W* w = (commands->*which)();
        if (w == nullptr) throw std::runtime_error("no window");
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return *w;
    }
    PlotsWindow& OpenPlots() { return Open(&DesktopCommands::ShowPlots, &DesktopCommands::Plots); }
    RawFramesWindow& OpenRawFrames() {
        return Open(&DesktopCommands::ShowRawFrames, &DesktopCommands::RawFrames);
    }
    PassesWindow& OpenPasses() {
        form->Orbits().ShowPasses();
        PassesWindow* w = form->Orbits().Passes();
        if (w == nullptr) throw std::runtime_error("no window");
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return *w;
    }

    // Starts again with a new main window, as the next run of the program does, keeping the
    // settings file.
    void Restart() {
        form->close();
        Fresh();
    }
};

TEST_F(WindowsOnScreen, PlotsRawFramesAndPassesOpenOnTheScreenClearOfTheCounter) {
    for (const char* where : {"centre", "left", "right", "top", "bottom"}) {
        SCOPED_TRACE(where);
        // Gone first: the windows remember their frames as they go.
        form.reset();
        QFile::remove(ui::SettingsFilePath());
        Fresh();
        MoveMain(where);
        const QRect available = Available();
        EXPECT_TRUE(available.contains(form->frameGeometry()));
        QWidget* windows[] = {&OpenPlots(), &OpenRawFrames(), &OpenPasses()};
        for (QWidget* w : windows) {
            SCOPED_TRACE(w->windowTitle().toStdString());
            const QRect frame = w->frameGeometry();
            EXPECT_TRUE(available.contains(frame))
                << testing::PrintToString(frame) << " on " << testing::PrintToString(available);
            // On the offscreen platform's own 800 x 800 screen some windows find no room
            // off the counter; the common screens, from 1024 x 768 up, all have some.
            if (available.width() >= 1024 && available.height() >= 768) {
                EXPECT_FALSE(frame.intersects(Counter())) << testing::PrintToString(frame);
            }
            EXPECT_NE(frame.size(), w->geometry().size()) << "the frame counts";
        }
    }
}

TEST_F(WindowsOnScreen, WindowsOpenWhereTheyWereLastClosed) {
    PlotsWindow& plots = OpenPlots();
    RawFramesWindow& raw = OpenRawFrames();
    // Somewhere of the user's own, over the main window.
    const QPoint plotsAt = NearTopLeft(plots, QPoint(3, 5));
    const QPoint rawAt = NearTopLeft(raw, QPoint(7, 11));
    MoveFrame(plots, plotsAt);
    MoveFrame(raw, rawAt);
    const QRect plotsFrame = plots.frameGeometry();
    const QRect rawFrame = raw.frameGeometry();
    plots.close();
    raw.close();
    MoveMain("centre");
    const QRect mainFrame = form->frameGeometry();
    Restart();

    EXPECT_EQ(form->frameGeometry(), mainFrame);
    EXPECT_EQ(OpenPlots().frameGeometry(), plotsFrame);
    EXPECT_EQ(OpenRawFrames().frameGeometry(), rawFrame);
}

TEST_F(WindowsOnScreen, ARememberedPlaceOffTheScreenIsClampedOntoIt) {
    // A monitor right of the desktop, below it or above it, gone since.
    const QRect desktop = form->screen()->virtualGeometry();
    const QPoint gone[] = {desktop.topRight() + QPoint(400, 100),
                           desktop.bottomLeft() + QPoint(50, 300),
                           desktop.topLeft() - QPoint(0, 3000)};
    for (const QPoint& at : gone) {
        SCOPED_TRACE(testing::PrintToString(QRect(at, QSize(1, 1))));
        const QSize mainSize = form->frameGeometry().size();
        form.reset();
        QFile::remove(ui::SettingsFilePath());
        ui::SaveWindowFrame(QStringLiteral("Form1"), QRect(at, mainSize));
        ui::SaveWindowFrame(QStringLiteral("Plots"), QRect(at, QSize(900, 500)));
        ui::SaveWindowFrame(QStringLiteral("RawFrames"), QRect(at, QSize(700, 300)));
        Fresh();
        EXPECT_TRUE(OnOneScreen(form->frameGeometry()))
            << testing::PrintToString(form->frameGeometry());
        for (const QWidget* w :
             {static_cast<QWidget*>(&OpenPlots()), static_cast<QWidget*>(&OpenRawFrames())}) {
            SCOPED_TRACE(w->windowTitle().toStdString());
            EXPECT_TRUE(OnOneScreen(w->frameGeometry()))
                << testing::PrintToString(w->frameGeometry());
        }
    }
}

TEST_F(WindowsOnScreen, ARememberedPlaceOnAnotherScreenStaysThere) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2) GTEST_SKIP() << "one screen (see tests/app/screens/two-screens.json)";
    const QRect other = screens[1]->availableGeometry();
    const QRect was(other.topLeft() + QPoint(40, 30), QSize(1100, 600));
    form.reset();
    ui::SaveWindowFrame(QStringLiteral("Plots"), was);
    Fresh();
    EXPECT_EQ(OpenPlots().frameGeometry(), was);
}

TEST_F(WindowsOnScreen, InfoOpensOverTheMainWindowAndOnTheScreen) {
    const QRect available = Available();
    // Dragged a third off the screen's corner (onto the next screen, where there is one).
    const QRect mainFrame = form->frameGeometry();
    MoveFrame(*form,
              available.bottomRight() - QPoint(mainFrame.width() / 3, mainFrame.height() / 3));
    ui().MnuInfo->trigger();
    Info* info = form->InfoWindow();
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(info));
    EXPECT_TRUE(OnOneScreen(info->frameGeometry()))
        << testing::PrintToString(info->frameGeometry());
    EXPECT_TRUE(info->frameGeometry().intersects(form->frameGeometry()));
    info->close();
}

}  // namespace
}  // namespace velmira::test
