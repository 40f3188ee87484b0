/*
 * Places top-level windows on a screen and remembers where they stood. PlaceWindow works on outer
 * frames, with the title bar and borders included. PlaceTopLevel therefore grows the window's
 * sizes by its frame margins before asking, and shrinks the answer back before resizing.
 * RememberFrame stores the outer frame under a name through SaveWindowFrame, and only for a window
 * that has been created and is in its normal state.
 */
#include "app/WindowOnScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/DesktopSettings.h"
#include "app/WindowPlacement.h"

namespace velmira::ui {

namespace {

// A frame at 0,0 of 800×630 around an inner area at 8,31 of 784×591 gives margins of 8, 31, 8 and
// 8.
QMargins MarginsOf(const QWidget& w) {
    const QRect frame = w.frameGeometry();
    const QRect inner = w.geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

QSize Grown(QSize size, const QMargins& m) {
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

}  // namespace

QMargins FrameMargins(const QWidget& window, const QWidget* like) {
    const QMargins own = MarginsOf(window);
    // All-zero margins, as on a window that has no frame yet, are replaced by those of like; when
    // like is null they stay zero.
    if (!own.isNull() || like == nullptr) return own;
    return MarginsOf(*like);
}

QRect OnDesktop(std::initializer_list<const QWidget*> widgets) {
    QRect all;
    for (const QWidget* w : widgets) {
        if (w != nullptr) all |= QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    }
    return all;
}

void PlaceTopLevel(QWidget& window, const QWidget* main, const QRect& keepClear,
                   const std::optional<QRect>& remembered) {
    const QWidget* mainWindow = main != nullptr ? main->window() : nullptr;
    // The screen under the remembered frame's centre comes first, then the main window's screen,
    // then the primary one; with no screen at all the window is left as it is.
    QScreen* screen = remembered ? QGuiApplication::screenAt(remembered->center()) : nullptr;
    if (screen == nullptr && mainWindow != nullptr) screen = mainWindow->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;

    const QMargins margins = FrameMargins(window, mainWindow);
    PlacementRequest request;
    request.available = screen->availableGeometry();
    request.main = mainWindow != nullptr ? mainWindow->frameGeometry() : QRect();
    request.keepClear = keepClear;
    request.wanted = Grown(window.size(), margins);
    request.minimum = Grown(window.minimumSizeHint().expandedTo(window.minimumSize()), margins);
    request.remembered = remembered;
    const QRect frame = PlaceWindow(request);
    const QSize inner = frame.size().shrunkBy(margins);
    // A screen smaller than the window's layout allows: the window is cut to the screen, its
    // content squeezed, rather than reaching beyond it.
    const QSize least = window.minimumSizeHint();
    // The minimum is lowered only as far as needed, because resize cannot make the window smaller
    // than its minimum size.
    if (least.width() > inner.width() || least.height() > inner.height())
        window.setMinimumSize(least.boundedTo(inner));
    window.resize(inner);
    // A top-level's position is its frame's.
    window.move(frame.topLeft());
}

void RememberFrame(const QString& name, const QWidget& window) {
    // Never shown: its frame is no place it was ever seen at.
    if (!window.testAttribute(Qt::WA_WState_Created)) return;
    if (window.windowState() != Qt::WindowNoState) return;
    SaveWindowFrame(name, window.frameGeometry());
}

}  // namespace velmira::ui
