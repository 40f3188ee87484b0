#pragma once

// The wait pointer over every window of the program while a long piece of work runs on the
// window's thread, so that the program does not look hung.

#include <QGuiApplication>

namespace velmira::ui {

// Shows the wait pointer for its lifetime; guards nest.
class WaitCursor {
  public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace velmira::ui
