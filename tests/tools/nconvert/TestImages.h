// Small images made in the tests, shaped like what the converter is given.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>

#include <vector>

namespace velmira::nconvert::testing {

inline constexpr QRgb kBackground = 0xFFF0F0F0;  // the window's (240,240,240)

// Vertical stripes, one per colour, each a few pixels wide.
inline QImage Stripes(const std::vector<QRgb>& colours, int stripeWidth = 3, int height = 4) {
    QImage image(int(colours.size()) * stripeWidth, height, QImage::Format_ARGB32);
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < height; ++y)
            image.setPixel(x, y, colours[std::size_t(x / stripeWidth)]);
    }
    return image;
}

// Like a window capture: the background, black "text", a chart with a colour gradient of
// thousands of colours, and colours one step away from the background, which must not
// become transparent.
inline QImage CaptureLike(int width = 687, int height = 494) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kBackground);
    for (int y = height / 4; y < height * 3 / 4; ++y) {
        for (int x = width / 4; x < width * 3 / 4; ++x) {
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x + y) % 256));
        }
    }
    for (int x = 10; x < 200; ++x) image.setPixel(x, 10, qRgb(0, 0, 0));
    image.setPixel(5, 5, qRgb(240, 240, 241));
    image.setPixel(6, 5, qRgb(239, 240, 240));
    return image;
}

}  // namespace velmira::nconvert::testing
