#include "app/Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#if VELMIRA_HAVE_SVG
#include <QSvgRenderer>
#endif

#include <cstdint>

namespace velmira::ui {

namespace {

const QColor kPanelBlue(30, 70, 160);
const QColor kPanelLine(140, 170, 230);
const QColor kFoilGold(214, 170, 60);
const QColor kFoilDark(150, 105, 30);

// Draws a satellite centred at the origin, 100 units wide: a foil-wrapped body, two solar
// wings with cell lines and an antenna. Callers scale and rotate the painter.
void DrawSatellite(QPainter& p, bool detailed) {
    p.save();
    // Wing struts.
    p.setPen(QPen(QColor(190, 190, 200), 2.5));
    p.drawLine(QPointF(-30, 0), QPointF(-16, 0));
    p.drawLine(QPointF(16, 0), QPointF(30, 0));

    // Solar wings.
    for (const double side : {-1.0, 1.0}) {
        const QRectF wing = side < 0 ? QRectF(-50, -13, 21, 26) : QRectF(29, -13, 21, 26);
        p.setPen(QPen(kPanelLine, detailed ? 1.0 : 1.5));
        p.setBrush(kPanelBlue);
        p.drawRect(wing);
        if (detailed) {
            for (int k = 1; k < 3; ++k) {
                const double x = wing.left() + wing.width() * k / 3.0;
                p.drawLine(QPointF(x, wing.top()), QPointF(x, wing.bottom()));
            }
            for (int k = 1; k < 4; ++k) {
                const double y = wing.top() + wing.height() * k / 4.0;
                p.drawLine(QPointF(wing.left(), y), QPointF(wing.right(), y));
            }
        }
    }

    // Body with a shaded foil face.
    QLinearGradient foil(-16, -16, 16, 16);
    foil.setColorAt(0.0, kFoilGold.lighter(130));
    foil.setColorAt(0.55, kFoilGold);
    foil.setColorAt(1.0, kFoilDark);
    p.setPen(QPen(kFoilDark.darker(130), 1.5));
    p.setBrush(foil);
    p.drawRoundedRect(QRectF(-16, -16, 32, 32), 3, 3);
    if (detailed) {
        p.setPen(QPen(kFoilDark, 0.8));
        p.drawLine(QPointF(-16, -4), QPointF(16, -4));
        p.drawLine(QPointF(-4, -16), QPointF(-4, 16));
    }

    // Antenna and its dish, facing down towards the ground station.
    p.setPen(QPen(QColor(200, 200, 210), 2.0));
    p.drawLine(QPointF(0, 16), QPointF(0, 24));
    p.setBrush(QColor(235, 235, 240));
    p.setPen(QPen(QColor(120, 120, 130), 1.0));
    QPainterPath dish;
    dish.moveTo(-11, 24);
    dish.quadTo(0, 33, 11, 24);
    dish.closeSubpath();
    p.drawPath(dish);
    p.restore();
}

// A fixed pseudo-random sequence, so that the stars stand in the same places every time.
std::uint32_t NextRandom(std::uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

#if VELMIRA_HAVE_SVG
// The launcher's icon, compiled in (packaging/CMakeLists.txt), so that the window shows the
// same picture as the desktop's menu and task switcher.
QPixmap IconPixmap(QSvgRenderer& drawing, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawing.render(&p);
    return pixmap;
}
#endif

}  // namespace

QIcon ProgramIcon() {
    QIcon icon;
#if VELMIRA_HAVE_SVG
    QSvgRenderer drawing(QStringLiteral(":/icons/org.velmira.Decoder.svg"));
    for (const int size : {16, 24, 32, 48, 64, 128}) icon.addPixmap(IconPixmap(drawing, size));
#endif
    return icon;
}

QPixmap SatellitePicture() {
    constexpr int kWidth = 361;
    constexpr int kHeight = 300;
    QPixmap pixmap(kWidth, kHeight);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient space(0, 0, 0, kHeight);
    space.setColorAt(0.0, QColor(4, 6, 22));
    space.setColorAt(1.0, QColor(16, 24, 60));
    p.fillRect(pixmap.rect(), space);

    std::uint32_t seed = 2019;
    p.setPen(Qt::NoPen);
    for (int k = 0; k < 90; ++k) {
        const double x = NextRandom(seed) % kWidth;
        const double y = NextRandom(seed) % 200;
        const double r = 0.4 + (NextRandom(seed) % 10) / 10.0;
        p.setBrush(QColor(255, 255, 255, 120 + static_cast<int>(NextRandom(seed) % 136)));
        p.drawEllipse(QPointF(x, y), r, r);
    }

    // The Earth's limb: a large disc below the picture, with a thin glowing atmosphere.
    const QPointF earthCentre(180, 900);
    constexpr double kEarthRadius = 690;
    QRadialGradient glow(earthCentre, kEarthRadius + 18);
    glow.setColorAt((kEarthRadius - 2) / (kEarthRadius + 18), QColor(110, 170, 255, 200));
    glow.setColorAt(1.0, QColor(110, 170, 255, 0));
    p.setBrush(glow);
    p.drawEllipse(earthCentre, kEarthRadius + 18, kEarthRadius + 18);
    QRadialGradient earth(QPointF(120, 260), 420);
    earth.setColorAt(0.0, QColor(60, 130, 200));
    earth.setColorAt(0.6, QColor(25, 80, 150));
    earth.setColorAt(1.0, QColor(10, 35, 80));
    p.setBrush(earth);
    p.drawEllipse(earthCentre, kEarthRadius, kEarthRadius);
    // Two land masses, kept inside the disc by clipping.
    QPainterPath disc;
    disc.addEllipse(earthCentre, kEarthRadius, kEarthRadius);
    p.setClipPath(disc);
    p.setBrush(QColor(70, 120, 70));
    p.drawEllipse(QRectF(40, 245, 120, 40));
    p.drawEllipse(QRectF(230, 262, 90, 30));
    p.setClipping(false);

    // Radio waves from the satellite down to the ground.
    p.setBrush(Qt::NoBrush);
    for (int k = 0; k < 3; ++k) {
        p.setPen(QPen(QColor(255, 230, 140, 200 - 50 * k), 2.0));
        const double r = 22 + 14 * k;
        p.drawArc(QRectF(200 - r, 160 - r, 2 * r, 2 * r), -60 * 16, -60 * 16);
    }

    p.translate(180, 110);
    p.rotate(-12);
    p.scale(1.9, 1.9);
    DrawSatellite(p, true);
    return pixmap;
}

}  // namespace velmira::ui
