#pragma once

// Where a window of the program opens: a pure function of the screen, the main window and the
// window's sizes, so that every screen and every place of the main window can be tried
// without a display.

#include <QRect>
#include <QSize>

#include <optional>

namespace velmira::ui {

// What a window's place is worked out from. Every rectangle is a frame (the window with its
// title bar and borders) in the desktop's coordinates.
struct PlacementRequest {
    // The available geometry of the screen the window opens on (without panels and docks).
    QRect available;
    // The main window's frame; empty when there is none to keep beside.
    QRect main;
    // The part of the main window that must stay in view (the record counter and scroll bar);
    // empty for none.
    QRect keepClear;
    // The size the window would like, and the smallest it is of use at.
    QSize wanted;
    QSize minimum;
    // Where the window was when last closed, if anywhere.
    std::optional<QRect> remembered;
};

// The frame the window opens at, always wholly inside request.available (when the screen is
// smaller than the window's minimum, the window is cut to the screen: it cannot lie outside).
//
// A remembered frame that lies inside the screen is kept as it is. One that does not (a
// smaller screen, a monitor gone) is shrunk to the screen and moved onto it; if that brings
// it over keepClear it is placed anew at its remembered size.
//
// Else, in this order of preference:
//   1. beside the main window (right, left, below, above), as large as the room allows down to
//      the minimum; of the sides with room, the one giving the largest window;
//   2. over the main window but clear of keepClear, as large as allowed and covering as little
//      of the main window as it can;
//   3. anywhere on the screen, covering as little of keepClear, then of the main window, as it
//      can.
QRect PlaceWindow(const PlacementRequest& request);

}  // namespace velmira::ui
