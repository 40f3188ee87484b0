/*
 * Reads and rebuilds the store's records by their 1-based number k. Record and Value read a stored
 * beacon's bytes. KeepMerged replaces the beacons with the merged list from MergeStations and
 * rebuilds the reception index, the station counts, the runs of source logs and the sorted list of
 * further logs, which LogOf and MoreLogsOf then search.
 */
#include "state/TelemetryRecord.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace velmira {

namespace {

// Halves an address byte to the nearest integer, a half going to the even neighbour.
char AddressChar(std::uint8_t entry) {
    // Example: 131 halves to 65.5, and 65 being odd it becomes 66; 133 halves to 66.5 and stays
    // 66.
    unsigned v = entry / 2u;
    if ((entry & 1u) != 0 && (v & 1u) != 0) ++v;  // x.5 rounds to the even neighbour
    return static_cast<char>(v);
}

}  // namespace

TelemetryRecord RecordStore::Record(std::size_t k) const {
    const StoredBeacon& b = beacons_[k - 1];
    const std::uint8_t* frame = BeaconBytes(k);
    TelemetryRecord r;
    for (std::size_t i = 0; i < 6; ++i) r.pathChars[i] = AddressChar(frame[1 + i]);
    r.pathChars[6] = ' ';
    r.pathChars[7] = '-';
    r.pathChars[8] = '>';
    r.pathChars[9] = ' ';
    for (std::size_t i = 0; i < 6; ++i) r.pathChars[10 + i] = AddressChar(frame[8 + i]);
    const std::string_view rxTime = TextOf(b.rxTime);
    std::copy(rxTime.begin(), rxTime.end(), r.rxTimeChars.begin());
    r.rxTimeLength = static_cast<std::uint8_t>(rxTime.size());
    FieldValues(frame, r.Values);
    return r;
}

void RecordStore::KeepMerged(std::span<const MergedRecord> kept,
                             std::vector<std::uint32_t> recordOfRead,
                             std::span<const std::uint32_t> logOf,
                             std::span<const MoreLog> moreLogs) {
    // The kept beacons are copied out first because m.record and m.timeOf both index the old
    // beacons_, which is cleared below; a record keeps its own bytes but takes the reception time
    // of the beacon named by timeOf.
    std::vector<StoredBeacon> order;
    order.reserve(kept.size());
    for (const MergedRecord& m : kept) {
        StoredBeacon b = beacons_[m.record - 1];
        b.rxTime = beacons_[m.timeOf - 1].rxTime;
        order.push_back(b);
    }
    beacons_.Clear();
    rxIndex_.Reset(TimeBase::Reception);
    stations_.clear();
    stations_.reserve(kept.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        beacons_.EmplaceBack() = order[i];
        // The index as Append keeps it.
        if (order[i].rxTime != lastRxTime_) {
            // Only a changed time text is parsed again; a run of equal texts reuses
            // lastRxSeconds_.
            lastRxTime_ = order[i].rxTime;
            lastRxSeconds_ = rxTimeReader_(TextOf(order[i].rxTime));
        }
        rxIndex_.Add(lastRxSeconds_);
        stations_.push_back(kept[i].stations);
    }
    recordOfRead_ = std::move(recordOfRead);
    logRuns_.clear();
    // One run per stretch of consecutive records from one log, holding the stretch's first 1-based
    // record: logOf {0,0,1,1,0} gives runs (1,0), (3,1), (5,0).
    for (std::size_t i = 0; i < logOf.size() && i < kept.size(); ++i) {
        if (logRuns_.empty() || logRuns_.back().log != logOf[i])
            logRuns_.push_back({static_cast<std::uint32_t>(i + 1), logOf[i]});
    }
    logRuns_.shrink_to_fit();
    moreLogRecords_.clear();
    moreLogs_.clear();
    moreLogRecords_.reserve(moreLogs.size());
    moreLogs_.reserve(moreLogs.size());
    for (const MoreLog& m : moreLogs) {
        // Entries naming no kept record are dropped; MoreLogsOf's equal_range needs the records
        // ascending.
        if (m.record < 1 || m.record > kept.size()) continue;
        moreLogRecords_.push_back(static_cast<std::uint32_t>(m.record));
        moreLogs_.push_back(m.log);
    }
    merged_ = true;
}

std::uint32_t RecordStore::LogOf(std::size_t k) const {
    if (k < 1 || k > RecordCount() || (merged_ && k > stations_.size())) return 0;
    // The first run starting after k is found and the run before it holds k: with the runs above,
    // k = 4 stops at (5,0) and answers log 1.
    const auto after =
        std::upper_bound(logRuns_.begin(), logRuns_.end(), k,
                         [](std::size_t record, const LogRun& run) { return record < run.first; });
    return after == logRuns_.begin() ? 0 : std::prev(after)->log;
}

std::span<const std::uint32_t> RecordStore::MoreLogsOf(std::size_t k) const {
    // Most records were held by one log: their count says so without a search.
    if (Stations(k) <= 1) return {};
    // moreLogRecords_ and moreLogs_ are parallel, so the range of matching records is also the
    // range of their logs.
    const auto [from, to] = std::equal_range(moreLogRecords_.begin(), moreLogRecords_.end(),
                                             static_cast<std::uint32_t>(k));
    const auto at = static_cast<std::size_t>(from - moreLogRecords_.begin());
    return {moreLogs_.data() + at, static_cast<std::size_t>(to - from)};
}

double RecordStore::Value(std::size_t k, int field) const {
    return FieldValue(BeaconBytes(k), field);
}

}  // namespace velmira
