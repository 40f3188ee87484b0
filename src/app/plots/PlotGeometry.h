#pragma once

// Where the Plots window draws: the panes stacked inside the value axis labels on the left
// and the time axis below, each pane's plot under its title line.

#include <QRect>

#include <algorithm>

namespace velmira::plots {

inline constexpr int kLeftMargin = 72;  // value axis labels
inline constexpr int kRightMargin = 16;
inline constexpr int kRightAxisMargin = 56;  // room for a second value axis' labels
inline constexpr int kTopMargin = 4;
inline constexpr int kTimeAxisHeight = 40;  // time labels and the date under them
inline constexpr int kTitleHeight = 20;     // a pane's legend above its plot
inline constexpr int kPaneGap = 8;
inline constexpr int kExportTitleHeight = 30;

// The band of the picture the panes share: inside the margins, above the time axis.
inline QRect PanesArea(QRect picture, int rightMargin = kRightMargin) {
    return QRect(QPoint(picture.left() + kLeftMargin, picture.top() + kTopMargin),
                 QPoint(picture.right() - rightMargin, picture.bottom() - kTimeAxisHeight));
}

// The plot of pane i of count in area: an equal share, less its title line and a gap.
inline QRect PaneRectIn(int i, int count, QRect area) {
    if (count <= 0) return {};
    const int share = area.height() / count;
    const int top = area.top() + i * share + kTitleHeight;
    const int bottom = area.top() + (i + 1) * share - kPaneGap;
    return QRect(QPoint(area.left(), top), QPoint(area.right(), std::max(top + 1, bottom)));
}

}  // namespace velmira::plots
