#pragma once

// Distances shared by the layout and the painting of TrendChart: the layout reserves the
// room that painting then draws into, so both must use the same values.

namespace velmira::chart {

inline constexpr int kTickLength = 4;  // px an axis tick reaches out of the plot
inline constexpr int kPad = 4;         // px between ticks, texts and the widget's edges

}  // namespace velmira::chart
