#include "UiStyle.h"

#include <QFontDatabase>
#include <QStringList>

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

}  // namespace velmira::ui
