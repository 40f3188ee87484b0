#include "app/plots/PlotViolations.h"

#include <algorithm>
#include <limits>

#include "state/TelemetryRecord.h"
#include "state/TimeIndex.h"

namespace velmira {

void ViolationScan::Reset(const LimitSet& limits, const std::array<bool, kFieldCount>& fields) {
    limits_ = limits;
    fields_ = fields;
    for (std::size_t f = 0; f < fields_.size(); ++f)
        fields_[f] = fields_[f] && limits_.fields[f].Any();
    runs_.clear();
    for (std::size_t f = 0; f < fields_.size(); ++f)
        runs_.emplace_back(limits_.fields[f].persistence);
    all_.clear();
    scanned_ = 0;
}

void ViolationScan::Update(const RecordStore& store, const TimeIndex& index) {
    const std::size_t count = store.RecordCount();
    if (count < scanned_) Reset(limits_, fields_);
    // Nothing to look at: the usual case without a limits file, on millions of records.
    if (std::none_of(fields_.begin(), fields_.end(), [](bool on) { return on; })) {
        scanned_ = count;
        return;
    }
    for (std::size_t k = scanned_ + 1; k <= count; ++k) {
        for (std::size_t f = 0; f < fields_.size(); ++f) {
            if (!fields_[f]) continue;
            const int field = static_cast<int>(f);
            const LimitState state =
                runs_[f].Next(ClassifyValue(limits_.fields[f], store.Value(k, field)));
            if (state == LimitState::Good) continue;
            const std::optional<std::size_t> entry = index.EntryOfRecord(k);
            all_.push_back({entry ? index.Time(*entry) : std::numeric_limits<double>::quiet_NaN(),
                            static_cast<std::uint32_t>(k), static_cast<std::uint8_t>(f), state});
        }
    }
    scanned_ = count;
}

}  // namespace velmira
