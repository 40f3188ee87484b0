#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "ChunkedVector.h"

namespace velmira {

inline constexpr int kFieldCount = 18;

// One decoded beacon. The texts are kept in fixed arrays rather than std::string:
// the path is always 16 characters, more than the small-string buffer holds, and a
// heap allocation per record would dominate the time to load millions of beacons.
// Characters are bytes 0..255, one per frame byte.
struct TelemetryRecord {
    static constexpr std::size_t kPathLength = 16;
    static constexpr std::size_t kRxTimeMax = 19;

    std::array<double, kFieldCount> Values{};
    std::array<char, kPathLength> pathChars{};
    std::array<char, kRxTimeMax> rxTimeChars{};
    std::uint8_t rxTimeLength = 0;

    // The AX.25 address path, destination " -> " source, 16 characters.
    std::string_view Path() const { return {pathChars.data(), pathChars.size()}; }
    // The reception time: at most the first 19 characters of the time text.
    std::string_view RxTime() const { return {rxTimeChars.data(), rxTimeLength}; }
    // Stores at most the first 19 characters of text.
    void SetRxTime(std::string_view text) {
        rxTimeLength =
            static_cast<std::uint8_t>(text.size() < kRxTimeMax ? text.size() : kRxTimeMax);
        for (std::size_t i = 0; i < rxTimeLength; ++i) rxTimeChars[i] = text[i];
    }
};

// The record store. Record numbers seen by users run from 1 to RecordCount();
// the store grows with the data and has no fixed limit.
class RecordStore {
  public:
    // Number of valid records.
    std::size_t RecordCount() const { return records_.size(); }
    // Record k, 1-based; k must lie in 1..RecordCount().
    const TelemetryRecord& Record(std::size_t k) const { return records_[k - 1]; }
    // Appends a record to fill; every field of it is overwritten by the caller.
    TelemetryRecord& Append() { return records_.emplace_back(); }
    // Sets the count to 0; the memory is kept for the next load.
    void Reset() { records_.clear(); }

  private:
    ChunkedVector<TelemetryRecord, 14> records_;
};

}  // namespace velmira
