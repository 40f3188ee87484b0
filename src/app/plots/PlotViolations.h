#pragma once

// The records in violation of the limits of the plotted fields, found once and then followed
// as records arrive: persistence runs over records in reading order, as the command-line
// tool counts them. Qt-free.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "limits/Limits.h"
#include "state/FieldTable.h"

namespace velmira {

class RecordStore;
class TimeIndex;

struct PlotViolation {
    double t = 0;              // on the index's clock; NaN for a record left out of it
    std::uint32_t record = 0;  // 1-based
    std::uint8_t field = 0;
    LimitState state = LimitState::Good;
};

class ViolationScan {
  public:
    // Starts over with limits over the fields marked in fields.
    void Reset(const LimitSet& limits, const std::array<bool, kFieldCount>& fields);
    // Takes in the records of store beyond those scanned (all again after a new data set),
    // their times from index.
    void Update(const RecordStore& store, const TimeIndex& index);
    // Every violation in record order, field by field within a record.
    const std::vector<PlotViolation>& All() const { return all_; }
    const LimitSet& Limits() const { return limits_; }

  private:
    LimitSet limits_;
    std::array<bool, kFieldCount> fields_{};
    std::vector<PersistenceRun> runs_;
    std::vector<PlotViolation> all_;
    std::size_t scanned_ = 0;
};

}  // namespace velmira
