#pragma once

// The program's own pictures, drawn in code: the window icon and the Info picture.

#include <QIcon>
#include <QPixmap>

namespace velmira::ui {

// The window icon of both windows: a satellite on a dark disc, in sizes 16 to 64 px.
QIcon ProgramIcon();

// The Info picture, 361 x 300 px: a satellite above the Earth's limb sending to the ground.
QPixmap SatellitePicture();

}  // namespace velmira::ui
