#include "app/UiStyle.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QPainter>
#include <QStringList>
#include <QStyleOptionGroupBox>
#include <QWidget>

#include <algorithm>
#include <initializer_list>

namespace velmira::ui {

namespace {

// The first of the candidates that is installed, or "" when none is. The candidates are
// ordered by how closely their widths match the original font: the layout's boxes are
// sized for it, and a wider substitute would cut texts off.
QString FirstInstalled(std::initializer_list<const char*> candidates) {
    const QStringList installed = QFontDatabase::families();
    for (const char* name : candidates) {
        const QString family = QString::fromLatin1(name);
        if (installed.contains(family, Qt::CaseInsensitive)) return family;
    }
    return {};
}

QFont MakeFont(const QString& family, QFont::StyleHint hint, double pointSize, bool bold) {
    QFont font;
    if (!family.isEmpty()) font.setFamily(family);
    font.setStyleHint(hint);
    font.setPointSizeF(pointSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(false);
    return font;
}

}  // namespace

void SetColour(QWidget* w, QPalette::ColorRole role, std::uint32_t bbggrr) {
    QPalette p = w->palette();
    p.setColor(role, BgrColor(bbggrr));
    w->setPalette(p);
}

QFont SansFont(double pointSize, bool bold) {
    static const QString family =
        FirstInstalled({"MS Sans Serif", "Microsoft Sans Serif", "Tahoma", "Liberation Sans",
                        "Arimo", "Arial", "Helvetica", "Nimbus Sans", "DejaVu Sans Condensed"});
    return MakeFont(family, QFont::SansSerif, pointSize, bold);
}

QFont ArialFont(double pointSize) {
    static const QString family = FirstInstalled(
        {"Arial", "Liberation Sans", "Arimo", "Helvetica", "Nimbus Sans", "DejaVu Sans Condensed"});
    return MakeFont(family, QFont::SansSerif, pointSize, false);
}

int CompactIndicatorStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                       const QWidget* widget) const {
    if (metric == PM_CheckBoxLabelSpacing || metric == PM_RadioButtonLabelSpacing) return gap_;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

namespace {

// The caption's distance from the frame's left edge, and the gap kept clear of the border
// on either side of it.
constexpr int kCaptionIndent = 6;
constexpr int kCaptionPadding = 2;

// Where the border's top line lies below the frame's top edge: half a caption's height.
int BorderTop(const QStyleOption& option) {
    return option.fontMetrics.height() / 2;
}

}  // namespace

QRect FrameStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                 SubControl subControl, const QWidget* widget) const {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || box == nullptr) {
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    }
    const QRect frame = box->rect.adjusted(0, BorderTop(*box), 0, 0);
    switch (subControl) {
        case SC_GroupBoxFrame:
            return frame;
        case SC_GroupBoxLabel: {
            if (box->text.isEmpty()) return {};
            const int room = box->rect.width() - 2 * kCaptionIndent;
            const int width =
                std::min(box->fontMetrics.horizontalAdvance(box->text) + 2 * kCaptionPadding, room);
            return {box->rect.left() + kCaptionIndent, box->rect.top(), std::max(width, 0),
                    box->fontMetrics.height()};
        }
        case SC_GroupBoxContents:
            return QRect(box->rect.left(), box->rect.top() + box->fontMetrics.height(),
                         box->rect.width(), box->rect.height() - box->fontMetrics.height())
                .adjusted(2, 0, -2, -2);
        default:
            return {};  // never checkable
    }
}

void FrameStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                    QPainter* painter, const QWidget* widget) const {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || box == nullptr) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QRect frame = subControlRect(control, box, SC_GroupBoxFrame, widget);
    const QRect label = subControlRect(control, box, SC_GroupBoxLabel, widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    if (label.isValid())
        painter->setClipRegion(QRegion(box->rect).subtracted(label), Qt::IntersectClip);
    // An etched edge: the light line one pixel inside and below the dark one, so that the
    // dark line is outermost at the top and left, the light one at the bottom and right.
    const QRect lines(frame.topLeft(), frame.size() - QSize(2, 2));
    painter->setPen(BgrColor(kEdgeLight));
    painter->drawRect(lines.translated(1, 1));
    painter->setPen(BgrColor(kEdgeShadow));
    painter->drawRect(lines);
    painter->restore();
    if (label.isValid()) {
        proxy()->drawItemText(painter, label, Qt::AlignCenter | Qt::TextHideMnemonic, box->palette,
                              true, box->text, QPalette::WindowText);
    }
}

void StyleFrame(QGroupBox* frame, QStyle* style, std::uint32_t background) {
    frame->setStyle(style);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, BgrColor(background));
    frame->setPalette(palette);
    frame->setAutoFillBackground(true);
}

}  // namespace velmira::ui
