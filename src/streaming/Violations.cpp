/*
 * Streams the limit checks one beacon at a time. Each field that has limits is classified, passed
 * through that field's persistence run, and every state other than Good is counted per field and
 * state. When there is a sink, the violation is also appended as a CSV line to a buffer. The
 * header is put in that buffer at construction, so the first Flush writes it. The buffer goes to
 * the sink once it reaches 64 KiB, and Flush must be called at the end.
 */
#include "streaming/Violations.h"

#include <utility>

#include "decoding/Beacon.h"
#include "export/Exports.h"

namespace velmira {

namespace {

// Large writes for the sink, in a buffer that stays in the cache.
constexpr std::size_t kFlushAt = std::size_t{1} << 16;

template <std::size_t... I>
std::array<PersistenceRun, kFieldCount> Runs(const LimitSet& limits,
                                             std::index_sequence<I...> /*fields*/) {
    return {PersistenceRun(limits.fields[I].persistence)...};
}

}  // namespace

void AppendViolationLine(std::string& out, std::string_view rxTime, std::uint64_t record,
                         std::string_view fieldName, double value, LimitState state,
                         std::string_view decimalSeparator) {
    out.append(rxTime).append(";").append(std::to_string(record)).append(";");
    out.append(fieldName).append(";");
    AppendNumberText(out, value, decimalSeparator);
    out.append(";").append(LimitStateName(state)).append("\r\n");
}

ViolationsWriter::ViolationsWriter(const LimitSet& limits, ByteSink* sink,
                                   std::string_view decimalSeparator)
    : limits_(limits),
      sink_(sink),
      separator_(decimalSeparator),
      names_(DefaultFieldNames()),
      runs_(Runs(limits, std::make_index_sequence<kFieldCount>{})) {
    // Without a sink nothing is buffered, not even the header, so a counting-only writer keeps
    // text_ empty.
    if (sink_ != nullptr) text_ = kViolationsHeader;
}

void ViolationsWriter::OnBeacon(std::uint64_t record, std::string_view rxTime,
                                const std::uint8_t* beacon) {
    std::array<double, kFieldCount> values{};
    FieldValues(beacon, values);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const FieldLimits& f = limits_.fields[i];
        // A field with no limit set never feeds its run, so its run stays as it was built.
        if (!f.Any()) continue;
        // The run is fed every classified value, Good ones included, and returns the state after
        // persistence; only that returned state is counted or written.
        const LimitState state = runs_[i].Next(ClassifyValue(f, values[i]));
        if (state == LimitState::Good) continue;
        ++counts_[i][static_cast<std::size_t>(state)];
        // Counting goes on without a sink, so Count works for both uses.
        if (sink_ == nullptr) continue;
        AppendViolationLine(text_, rxTime, record, names_[i], values[i], state, separator_);
    }
    // The size is checked only after all of a beacon's fields, so one beacon's lines always reach
    // the sink in the same write.
    if (text_.size() >= kFlushAt) Flush();
}

void ViolationsWriter::Flush() {
    // The buffer is cleared even without a sink or with nothing in it.
    if (sink_ != nullptr && !text_.empty()) sink_->Write(text_);
    text_.clear();
}

std::uint64_t ViolationsWriter::Count(int field, LimitState s) const {
    // Good is never counted because OnBeacon skips it, and out-of-range fields read nothing rather
    // than past the array.
    if (field < 0 || field >= kFieldCount || s == LimitState::Good) return 0;
    return counts_[static_cast<std::size_t>(field)][static_cast<std::size_t>(s)];
}

}  // namespace velmira
