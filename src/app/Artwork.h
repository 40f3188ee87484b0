#pragma once

// The program's own pictures: the window icon, the launcher's drawing, and the Info picture,
// drawn in code.

#include <QIcon>
#include <QPixmap>

namespace velmira::ui {

// The window icon of both windows: the launcher's icon (org.velmira.Decoder.svg), in sizes
// 16 to 128 px; empty in a build without Qt SVG, where the system's own icon stands in.
QIcon ProgramIcon();

// The Info picture, 361 x 300 px: a satellite above the Earth's limb sending to the ground.
QPixmap SatellitePicture();

}  // namespace velmira::ui
