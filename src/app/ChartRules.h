#pragma once

// The rules by which the record store is handed to the trend chart.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/chart/ChartMath.h"
#include "state/TelemetryRecord.h"

namespace velmira::ui {

// The divisions per label and per tick for the category axis, from the number of rows.
using chart::CategoryDivisions;

// Takes a reception time; returns its characters 12 to 19 (counted from 1), the time of day
// of "YYYY-MM-DD HH:MM:SS". Characters the text lacks are missing from the label.
QString RowLabelOf(std::string_view rxTime);
// The same characters as a view into rxTime.
std::string_view RowLabelPart(std::string_view rxTime);

// The row labels of one chart draw. They are read from the record store while it holds the
// drawn records; Freeze() copies them, 8 characters a row at most, before the store is
// reset, so that the chart keeps its labels until it is drawn again.
class ChartLabels {
  public:
    // Labels of rows 1..rows, read from store, which must outlive this object or be frozen
    // first.
    ChartLabels(const RecordStore& store, std::size_t rows);
    // Copies the labels out of the store and stops reading it; frozen labels stay frozen.
    void Freeze();
    // The label of row r (1-based); empty outside the rows.
    QString Get(int r) const;

  private:
    static constexpr std::size_t kWidth = 8;
    const RecordStore* store_;  // nullptr once frozen
    std::size_t rows_;
    std::vector<char> chars_;
    std::vector<std::uint8_t> lengths_;
};

}  // namespace velmira::ui
