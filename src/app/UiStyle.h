#pragma once

// Colours and fonts of the two windows. Colours are given in the &H00BBGGRR form of the
// window layouts (lowest byte red) so that each value can be checked against the layout.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QProxyStyle>

class QGroupBox;

#include <cstdint>

namespace velmira::ui {

// Takes a colour written 0x00BBGGRR; returns it as a QColor.
constexpr QColor BgrColor(std::uint32_t bbggrr) {
    return QColor(static_cast<int>(bbggrr & 0xFFu), static_cast<int>((bbggrr >> 8) & 0xFFu),
                  static_cast<int>((bbggrr >> 16) & 0xFFu));
}

inline constexpr std::uint32_t kFaceGrey = 0x00F0F0F0;     // window, frames, labels
inline constexpr std::uint32_t kCaptionGrey = 0x00808080;  // frame captions, status line
inline constexpr std::uint32_t kPathBlue = 0x00C00000;     // address path label
inline constexpr std::uint32_t kHighlight = 0x00C0FFFF;    // value box of the selected field
inline constexpr std::uint32_t kWhite = 0x00FFFFFF;        // the other value boxes
inline constexpr std::uint32_t kMenuText = 0x00000000;     // record counter text
// System colour 15, button face, as Windows sets it by default: the background of the
// frames that take the system's colour rather than a colour of their own.
inline constexpr std::uint32_t kButtonFace = 0x00F0F0F0;
// The two lines of a frame's etched border: the dark outer one and the light inner one.
inline constexpr std::uint32_t kEdgeShadow = 0x00A0A0A0;
inline constexpr std::uint32_t kEdgeLight = 0x00FFFFFF;

// Takes a widget, a colour role and a colour written 0x00BBGGRR; gives the widget's
// palette that colour for the role.
void SetColour(QWidget* w, QPalette::ColorRole role, std::uint32_t bbggrr);

// The window's sans-serif font at pointSize: MS Sans Serif where installed, otherwise the
// closest sans-serif of similar width that the system has.
QFont SansFont(double pointSize, bool bold = false);

// Arial at pointSize, or a sans-serif substitute of similar width.
QFont ArialFont(double pointSize);

// The application's style with a narrow gap between a check box's or option button's
// indicator and its caption, as the layout's small boxes were drawn for: the check box
// "B" is 25 px wide, and the longest field names fill their option buttons.
class CompactIndicatorStyle final : public QProxyStyle {
  public:
    // Takes the size in px of the gap.
    explicit CompactIndicatorStyle(int gap) : gap_(gap) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

  private:
    int gap_;
};

// Group boxes drawn as the layout's frames were: the border's top line runs through the
// middle of the caption's height, the caption sits on that line and interrupts it, and a
// frame without a caption keeps its border where a caption would put it, so that frames
// side by side line up whatever their captions. Fusion instead puts the caption above the
// border and tints the inside; here the inside is left to the frame's own background.
// Controls inside a frame are placed by the frame's top-left corner and do not move.
class FrameStyle final : public QProxyStyle {
  public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                         SubControl subControl, const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
};

// Takes a frame, a style to draw it with (not owned) and a colour 0x00BBGGRR; gives the
// frame that style and fills all of it with the colour, caption row included.
void StyleFrame(QGroupBox* frame, QStyle* style, std::uint32_t background);

}  // namespace velmira::ui
