#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "state/ChunkedVector.h"
#include "state/FieldTable.h"
#include "state/RawFrameLog.h"

namespace velmira {

// One decoded beacon, as handed out by the store. The texts are kept in fixed arrays:
// the path is always 16 characters, more than the small-string buffer holds.
// Characters are bytes 0..255, one per frame byte.
struct TelemetryRecord {
    static constexpr std::size_t kPathLength = 16;
    static constexpr std::size_t kRxTimeMax = 19;

    std::array<double, kFieldCount> Values{};
    std::array<char, kPathLength> pathChars{};
    std::array<char, kRxTimeMax> rxTimeChars{};
    std::uint8_t rxTimeLength = 0;

    // The AX.25 address path, destination " -> " source, 16 characters. On a temporary
    // record the text is returned as a copy, so that it cannot dangle.
    std::string_view Path() const& { return {pathChars.data(), pathChars.size()}; }
    std::string Path() const&& { return std::string(pathChars.data(), pathChars.size()); }
    // The reception time: at most the first 19 characters of the time text.
    std::string_view RxTime() const& { return {rxTimeChars.data(), rxTimeLength}; }
    std::string RxTime() const&& { return std::string(rxTimeChars.data(), rxTimeLength); }
};

// What the store keeps of a beacon: where its 75 bytes lie in the raw frame log and its
// reception time. The values are read from the bytes when asked for; keeping them decoded
// would take more than twice the memory of the frames themselves, and touching fresh memory
// costs more than decoding.
struct StoredBeacon {
    FramePlace frame;  // kBeaconLength bytes, KISS command byte first
    std::array<char, TelemetryRecord::kRxTimeMax> rxTime{};
    std::uint8_t rxTimeLength = 0;
};
// Millions are kept: every byte here is megabytes of a large log's load.
static_assert(sizeof(StoredBeacon) == 28);

// The record store. Record numbers seen by users run from 1 to RecordCount();
// the store grows with the data and has no fixed limit. Its records are frames of one raw
// frame log, the one it is bound to.
class RecordStore {
  public:
    // An empty store bound to no log: it can count, but not hold, records.
    RecordStore() = default;
    // An empty store whose records are frames of log.
    explicit RecordStore(const RawFrameLog& log) : log_(&log) {}

    // Binds the store to log, which must hold the frames of its records: the same frames,
    // after the log has been moved.
    void Rebind(const RawFrameLog& log) { log_ = &log; }

    // Number of valid records.
    std::size_t RecordCount() const { return beacons_.Size(); }

    // Record k, 1-based; k must lie in 1..RecordCount(). Decoded on each call.
    TelemetryRecord Record(std::size_t k) const;
    // Value of field 0..17 of record k, without decoding the other fields; 0 for another
    // field.
    double Value(std::size_t k, int field) const;
    // Reception time of record k.
    std::string_view RxTime(std::size_t k) const {
        const StoredBeacon& b = beacons_[k - 1];
        return {b.rxTime.data(), b.rxTimeLength};
    }

    // Appends a record for the 75-byte beacon at frame in the bound log, received at the
    // first 19 characters of timeText.
    void Append(FrameRef frame, std::string_view timeText) {
        StoredBeacon& b = beacons_.EmplaceBack();
        b.frame = RawFrameLog::PlaceOf(frame);
        if (timeText.size() >= b.rxTime.size()) {
            // The usual "YYYY-MM-DD HH:MM:SS" or longer: a copy of a size known here.
            std::memcpy(b.rxTime.data(), timeText.data(), b.rxTime.size());
            b.rxTimeLength = static_cast<std::uint8_t>(b.rxTime.size());
        } else {
            if (!timeText.empty()) std::memcpy(b.rxTime.data(), timeText.data(), timeText.size());
            b.rxTimeLength = static_cast<std::uint8_t>(timeText.size());
        }
    }
    // Sets the count to 0; the memory is kept for the next load.
    void Reset() { beacons_.Clear(); }

    // The kBeaconLength bytes of record k's beacon (KISS command byte first), where the
    // bound log keeps them; k must lie in 1..RecordCount().
    const std::uint8_t* BeaconBytes(std::size_t k) const {
        return log_->FrameBytes(beacons_[k - 1].frame);
    }

  private:
    const RawFrameLog* log_ = nullptr;
    ChunkedVector<StoredBeacon, 14> beacons_;
};

}  // namespace velmira
