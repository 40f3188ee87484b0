#pragma once

// The rules by which the record store is handed to the trend chart.

#include <QString>

#include <string_view>

#include "app/chart/ChartMath.h"

namespace velmira::ui {

// The divisions per label and per tick for the category axis, from the number of rows.
using chart::CategoryDivisions;

// Takes a reception time; returns its characters 12 to 19 (counted from 1), the time of day
// of "YYYY-MM-DD HH:MM:SS". Characters the text lacks are missing from the label.
QString RowLabelOf(std::string_view rxTime);
// The same characters as a view into rxTime.
std::string_view RowLabelPart(std::string_view rxTime);

}  // namespace velmira::ui
