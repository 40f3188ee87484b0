// Where the program's windows open (ui::PlaceWindow): on every screen size and with the main
// window at each edge, wholly on the screen, beside the main window when there is room, and
// never over its record counter and scroll bar while another place will do; a remembered
// frame kept, or clamped when the screen has changed.

#include <QRect>
#include <QSize>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/WindowPlacement.h"

QT_BEGIN_NAMESPACE
// Found by argument-dependent lookup, QRect being Qt's.
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}
QT_END_NAMESPACE

namespace velmira::test {
namespace {

using ui::PlacementRequest;
using ui::PlaceWindow;

// The main window's frame as the window program has it under a window manager (client area,
// menu bar, title bar and borders), and its counter and scroll bar in that frame.
constexpr QSize kMainFrame(691, 545);
constexpr QRect kCounterInMain(450, 511, 235, 26);

// The frames the Plots and Raw Frames windows ask for, and the least each is of use at.
struct Wanted {
    const char* window;
    QSize wanted;
    QSize minimum;
};
constexpr Wanted kWindows[] = {
    {"Plots", QSize(1004, 666), QSize(840, 400)},
    {"Raw Frames", QSize(1204, 546), QSize(640, 240)},
};

// The main window's frame on available, placed as named.
QRect MainAt(const std::string& where, const QRect& available) {
    QRect main(QPoint(), kMainFrame);
    main.moveCenter(available.center());
    if (where == "left") main.moveLeft(available.left());
    if (where == "right") main.moveRight(available.right());
    if (where == "top") main.moveTop(available.top());
    if (where == "bottom") main.moveBottom(available.bottom());
    return main;
}

PlacementRequest Request(const QRect& available, const QRect& main, const Wanted& w) {
    PlacementRequest r;
    r.available = available;
    r.main = main;
    r.keepClear = kCounterInMain.translated(main.topLeft());
    r.wanted = w.wanted;
    r.minimum = w.minimum;
    return r;
}

// Whether a frame of at least size fits on some side of main inside available.
bool RoomBeside(const QRect& main, QSize size, const QRect& available) {
    return available.right() - main.right() >= size.width() ||
           main.left() - available.left() >= size.width() ||
           available.bottom() - main.bottom() >= size.height() ||
           main.top() - available.top() >= size.height();
}

TEST(WindowPlacement, EveryScreenAndMainWindowPlaceGivesAFrameOnTheScreenClearOfTheCounter) {
    // The screens the issue was seen on and the common ones round them; the second has a
    // panel at its top, and the last stands right of another monitor.
    const QRect screens[] = {
        QRect(0, 0, 1024, 768),  QRect(0, 28, 1600, 972),    QRect(0, 0, 1920, 1080),
        QRect(0, 0, 3840, 2160), QRect(1920, 0, 1280, 1024),
    };
    for (const QRect& available : screens) {
        for (const char* where : {"centre", "left", "right", "top", "bottom"}) {
            const QRect main = MainAt(where, available);
            for (const Wanted& w : kWindows) {
                SCOPED_TRACE(testing::Message()
                             << w.window << " on " << available.width() << "x" << available.height()
                             << ", main window at " << where);
                const PlacementRequest r = Request(available, main, w);
                const QRect frame = PlaceWindow(r);
                EXPECT_TRUE(available.contains(frame)) << testing::PrintToString(frame);
                EXPECT_FALSE(frame.intersects(r.keepClear)) << testing::PrintToString(frame);
                EXPECT_GE(frame.width(), w.minimum.width());
                EXPECT_GE(frame.height(), w.minimum.height());
                EXPECT_LE(frame.width(), w.wanted.width());
                EXPECT_LE(frame.height(), w.wanted.height());
                if (RoomBeside(main, w.minimum, available)) {
                    EXPECT_FALSE(frame.intersects(main)) << testing::PrintToString(frame);
                }
            }
        }
    }
}

TEST(WindowPlacement, BesideTheMainWindowAtFullSizeWhereThereIsRoomElseShrunkOrOverlapping) {
    const QRect hd(0, 0, 1920, 1080);
    const QRect uhd(0, 0, 3840, 2160);
    const QRect laptop(0, 0, 1600, 1000);
    const Wanted& plots = kWindows[0];
    const Wanted& raw = kWindows[1];
    const Wanted narrowRaw{"Raw Frames", raw.wanted, QSize(600, 240)};
    struct Case {
        const char* what;
        QRect available;
        const char* where;
        const Wanted& window;
        QRect expected;
    };
    const QRect hdLeft = MainAt("left", hd);
    const QRect hdRight = MainAt("right", hd);
    const QRect hdCentre = MainAt("centre", hd);
    const QRect uhdCentre = MainAt("centre", uhd);
    const QRect laptopCentre = MainAt("centre", laptop);
    const Case cases[] = {
        {"room on the right: beside it, tops in line", hd, "left", plots,
         QRect(QPoint(hdLeft.right() + 1, hdLeft.top()), plots.wanted)},
        {"at the right edge: on its left", hd, "right", plots,
         QRect(QPoint(hdRight.left() - plots.wanted.width(), hdRight.top()), plots.wanted)},
        {"a large screen: right of it", uhd, "centre", raw,
         QRect(QPoint(uhdCentre.right() + 1, uhdCentre.top()), raw.wanted)},
        // 615 px on either side of the centred main window, less than Raw Frames' least
        // width; 268 px below it, enough: there, as tall as the room.
        {"centred on 1920: below it, lowered", hd, "centre", raw,
         QRect(QPoint(hdCentre.left(), hdCentre.bottom() + 1),
               QSize(raw.wanted.width(), hd.bottom() - hdCentre.bottom()))},
        {"centred on 1920, a narrower Raw Frames: narrowed beside it", hd, "centre", narrowRaw,
         QRect(QPoint(hdCentre.right() + 1, hdCentre.top()),
               QSize(hd.right() - hdCentre.right(), raw.wanted.height()))},
        // 454 px on either side, less than Plots' least width: it goes over the main window's
        // upper part, full size, covering as little of it as it can.
        {"centred on 1600 x 1000: over the main window, at full size", laptop, "centre", plots,
         QRect(QPoint(laptop.right() + 1 - plots.wanted.width(), 0), plots.wanted)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect main = MainAt(c.where, c.available);
        const QRect frame = PlaceWindow(Request(c.available, main, c.window));
        EXPECT_EQ(frame, c.expected);
    }
    // The last case covers the main window, but not its counter.
    EXPECT_FALSE(PlaceWindow(Request(laptop, laptopCentre, plots))
                     .intersects(kCounterInMain.translated(laptopCentre.topLeft())));
}

TEST(WindowPlacement, ARememberedFrameIsKeptOnItsScreenElseClampedToIt) {
    const QRect available(0, 0, 1600, 1000);
    const QRect main = MainAt("left", available);
    const QRect keepClear = kCounterInMain.translated(main.topLeft());
    struct Case {
        const char* what;
        QRect remembered;
        QRect expected;
    };
    const Case cases[] = {
        {"on the screen: kept, even over the main window", QRect(100, 50, 900, 500),
         QRect(100, 50, 900, 500)},
        {"a monitor gone on the right: moved onto the screen", QRect(2400, 200, 900, 500),
         QRect(700, 200, 900, 500)},
        {"a monitor gone above: moved down", QRect(700, -1080, 900, 400), QRect(700, 0, 900, 400)},
        {"from a wider screen: narrowed to this one", QRect(-200, -100, 2560, 600),
         QRect(0, 0, 1600, 600)},
        {"smaller than the window's least: grown to it", QRect(900, 100, 300, 100),
         QRect(760, 100, 840, 400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlacementRequest r = Request(available, main, kWindows[0]);
        r.remembered = c.remembered;
        EXPECT_EQ(PlaceWindow(r), c.expected);
    }
    // Clamped from a screen that is gone onto the counter: placed anew at its size, beside.
    PlacementRequest r = Request(available, main, kWindows[0]);
    r.remembered = QRect(-900, keepClear.top() - 100, 880, 400);
    const QRect frame = PlaceWindow(r);
    EXPECT_EQ(frame, QRect(QPoint(main.right() + 1, main.top()), QSize(880, 400)));
    EXPECT_FALSE(frame.intersects(keepClear));
}

TEST(WindowPlacement, ASmallScreenCutsTheWindowToIt) {
    // Less than the window's least size: the screen wins; nothing reaches past it.
    const QRect available(0, 0, 800, 600);
    PlacementRequest r = Request(available, MainAt("centre", available), kWindows[0]);
    r.minimum = QSize(900, 700);
    EXPECT_TRUE(available.contains(PlaceWindow(r)));
    r.keepClear = QRect();
    r.main = QRect();
    EXPECT_EQ(PlaceWindow(r), available);
}

// Beside the main window where the screen has room, else where it covers least of it (the
// cases of the Raw Frames window's first placement, which knew no counter).
TEST(WindowPlacement, BesideTheMainWindowWhereTheScreenHasRoomElseCoveringLeast) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(900, 520);
    struct Case {
        const char* where;
        QRect main;
        QPoint expected;
    };
    const Case cases[] = {
        {"at the left edge: right of it", QRect(0, 100, 700, 520), QPoint(700, 100)},
        {"in the middle: right of it", QRect(300, 200, 700, 520), QPoint(1000, 200)},
        // No side has room: the bottom-right corner reaches over the main window's least.
        {"a little right of the middle: moved onto the screen, covering least",
         QRect(400, 200, 700, 520), QPoint(1020, 560)},
        {"at the right edge: left of it", QRect(1220, 300, 700, 520), QPoint(320, 300)},
        {"low on the screen: moved up onto it", QRect(0, 900, 700, 520), QPoint(700, 560)},
        // No room on either side: under the main window's lower part, which covers least.
        {"wide: below it", QRect(300, 0, 1300, 520), QPoint(300, 520)},
        {"filling the screen: where it covers least", QRect(100, 50, 1720, 980), QPoint(1020, 560)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        PlacementRequest r;
        r.available = screen;
        r.main = c.main;
        r.wanted = size;
        r.minimum = size;
        const QRect place = PlaceWindow(r);
        EXPECT_EQ(place.size(), size);
        EXPECT_EQ(place.topLeft(), c.expected);
        EXPECT_TRUE(screen.contains(place));
    }
}

}  // namespace
}  // namespace velmira::test
