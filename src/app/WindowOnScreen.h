#pragma once

// The window program's side of window placement: it measures the windows, picks the screen
// and applies what PlaceWindow (WindowPlacement.h) works out.

#include <QMargins>
#include <QRect>

#include <initializer_list>
#include <optional>

class QString;
class QWidget;

namespace velmira::ui {

// The frame around window: its own when the window system has told it (after the first
// showing), else that of like (a decorated window already on screen, may be nullptr), else
// none. Qt learns a frame only once the window manager has put it on.
QMargins FrameMargins(const QWidget& window, const QWidget* like);

// The smallest rectangle holding each of widgets (visible or not), in the desktop's
// coordinates.
QRect OnDesktop(std::initializer_list<const QWidget*> widgets);

// Sizes and moves window, a top-level not shown yet or shown before, to PlaceWindow's frame
// beside main (may be nullptr), clear of keepClear (desktop coordinates), at remembered (a
// frame) if given. The screen is the one holding the remembered frame's centre if it is still
// there, else main's, else the primary screen. The window's present size is the size wanted.
void PlaceTopLevel(QWidget& window, const QWidget* main, const QRect& keepClear,
                   const std::optional<QRect>& remembered);

// Stores window's frame as that of the window named name (see SaveWindowFrame), if the window
// has been on screen and is in its normal state: a maximized or minimized one keeps what it
// had before.
void RememberFrame(const QString& name, const QWidget& window);

}  // namespace velmira::ui
