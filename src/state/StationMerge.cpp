/*
 * Merges the beacons of several station logs into one stream in time order, folding equal beacons
 * received within a window of seconds into one. Push queues each log's beacons, keyed by the
 * seconds its reader makes of the time text; Drain moves queue fronts, earliest first, through
 * Admit into a pending list, where a timed beacon joins an equal pending one, and emits a pending
 * beacon once nothing still to come can fall within its window. MergeStations drives this over a
 * RecordStore and hands the kept records, their logs and the read-to-kept numbering to KeepMerged.
 */
#include "state/StationMerge.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "state/TelemetryRecord.h"

namespace velmira {

namespace {

// Before any timed beacon of a log: its untimed beacons sort before everything.
constexpr double kBeforeAll = -std::numeric_limits<double>::infinity();
// Held merged beacons beyond which the oldest is given out however near its time: a log
// whose times jump far ahead (a station clock gone wrong) would otherwise hold every beacon
// after the jump. A window of real passes holds a few dozen.
constexpr std::size_t kMaxPending = std::size_t{1} << 16;

// Equal bytes give equal hashes but unequal ones may share one, so every lookup by hash also
// compares the bytes.
std::uint64_t HashOf(const MergeBeacon& b) {
    return std::hash<std::string_view>{}(
        {reinterpret_cast<const char*>(b.bytes.data()), b.bytes.size()});
}

}  // namespace

MergeBeacon MergeBeacon::Of(const std::uint8_t* beacon, std::string_view timeText,
                            std::uint64_t tag) {
    MergeBeacon b;
    // Copies a fixed size from beacon, which must hold that many bytes; a longer time text is cut
    // to kTimeMax. timeTag moves off tag only when Admit gives the beacon an earlier duplicate's
    // time.
    std::memcpy(b.bytes.data(), beacon, b.bytes.size());
    const std::size_t n = std::min(timeText.size(), kTimeMax);
    std::memcpy(b.timeChars.data(), timeText.data(), n);
    b.timeLength = static_cast<std::uint8_t>(n);
    b.tag = tag;
    b.timeTag = tag;
    return b;
}

StationMerge::StationMerge(std::size_t logs, double windowSeconds)
    : window_(std::max(windowSeconds, 0.0)), logs_(logs) {}

void StationMerge::Push(std::size_t log, const MergeBeacon& beacon) {
    Log& l = logs_[log];
    Queued q{beacon, kBeforeAll, false};
    // An untimed beacon takes the key of its log's last timed one, keeping its place in that log;
    // before any timed one it keeps kBeforeAll.
    if (const std::optional<double> t = l.reader(beacon.TimeText())) {
        q.key = *t;
        q.timed = true;
        l.lastKey = *t;
        l.anyTimed = true;
    } else if (l.anyTimed) {
        q.key = l.lastKey;
    }
    l.queue.push_back(q);
}

void StationMerge::EndLog(std::size_t log) {
    logs_[log].ended = true;
}

bool StationMerge::Waiting(std::size_t log) const {
    return logs_[log].queue.empty() && !logs_[log].ended;
}

bool StationMerge::Done() const {
    return pending_.empty() && std::all_of(logs_.begin(), logs_.end(),
                                           [](const Log& l) { return l.ended && l.queue.empty(); });
}

std::optional<double> StationMerge::Frontier() const {
    // The lowest key any log can still deliver; nullopt once every log has ended and emptied,
    // which settles every pending beacon.
    std::optional<double> frontier;
    for (const Log& l : logs_) {
        double next = 0;
        if (!l.queue.empty()) {
            next = l.queue.front().key;
        } else if (!l.ended) {
            // In order, its next beacon is no earlier than its last.
            next = kBeforeAll;
            if (l.anyTimed) next = l.lastKey;
        } else {
            continue;
        }
        if (!frontier || next < *frontier) frontier = next;
    }
    return frontier;
}

void StationMerge::Drain(const Emit& emit) {
    while (true) {
        std::size_t best = logs_.size();
        // Nothing is taken while an open log has an empty queue, since its next beacon could be
        // earlier than any queued one; ties go to the lower log number.
        bool blocked = false;
        for (std::size_t i = 0; i < logs_.size(); ++i) {
            const Log& l = logs_[i];
            if (l.queue.empty()) {
                blocked = blocked || !l.ended;
                continue;
            }
            if (best == logs_.size() || l.queue.front().key < logs_[best].queue.front().key)
                best = i;
        }
        if (blocked || best == logs_.size()) break;
        Queued q = logs_[best].queue.front();
        logs_[best].queue.pop_front();
        Admit(best, q);
    }
    const std::optional<double> frontier = Frontier();
    while (!pending_.empty()) {
        Pending& p = pending_.front();
        // No beacon still to come lies within the window of this one.
        const bool settled = !frontier || p.item.key + window_ < *frontier;
        // Example: with window 2, a pending key 100 settles only once the frontier passes 102.
        if (!settled && pending_.size() <= kMaxPending) break;
        if (p.item.timed) {
            // Only timed beacons were entered in byBytes_, under their sequence number; the entry
            // equal to firstPendingSeq_ is this front one.
            const auto [from, to] = byBytes_.equal_range(HashOf(p.item.beacon));
            for (auto it = from; it != to; ++it) {
                if (it->second == firstPendingSeq_) {
                    byBytes_.erase(it);
                    break;
                }
            }
        }
        emit(p.item.beacon, static_cast<std::uint32_t>(1 + p.moreLogs.size()), p.moreLogs);
        pending_.pop_front();
        ++firstPendingSeq_;
    }
}

std::optional<double> StationMerge::NearestUnmerged() const {
    return nearestUnmerged_;
}

void StationMerge::NoteRecent(std::uint64_t hash, const Queued& item) {
    // A slot is picked by the low hash bits, so kRecentBeacons must be a power of two; each slot
    // remembers only the last beacon that landed there.
    if (recent_.empty()) recent_.resize(kRecentBeacons);
    Recent& slot = recent_[hash & (kRecentBeacons - 1)];
    // An equal beacon farther apart than the window is one Admit will not join; the smallest such
    // gap is kept for UnmergedHint.
    if (slot.used && slot.hash == hash && slot.bytes == item.beacon.bytes) {
        const double apart = std::abs(item.key - slot.key);
        if (apart > window_ && (!nearestUnmerged_ || apart < *nearestUnmerged_))
            nearestUnmerged_ = apart;
    }
    slot.hash = hash;
    slot.key = item.key;
    slot.bytes = item.beacon.bytes;
    slot.used = true;
}

void StationMerge::Admit(std::size_t log, Queued item) {
    const auto logNumber = static_cast<std::uint32_t>(log);
    if (item.timed) {
        const std::uint64_t hash = HashOf(item.beacon);
        NoteRecent(hash, item);
        const auto [from, to] = byBytes_.equal_range(hash);
        // Only the first equal pending beacon within the window takes the duplicate: it is
        // counted, reported with both tags, and the log is added once to moreLogs unless it is the
        // kept beacon's own.
        for (auto it = from; it != to; ++it) {
            Pending& p = pending_[it->second - firstPendingSeq_];
            const double apart =
                item.key > p.item.key ? item.key - p.item.key : p.item.key - item.key;
            if (apart > window_ || p.item.beacon.bytes != item.beacon.bytes) continue;
            ++duplicates_;
            if (onDropped_) onDropped_(item.beacon.tag, p.item.beacon.tag);
            if (p.firstLog != logNumber &&
                std::find(p.moreLogs.begin(), p.moreLogs.end(), logNumber) == p.moreLogs.end())
                p.moreLogs.push_back(logNumber);
            // A reception that came in late but was earlier: the kept beacon takes its time.
            if (item.key < p.item.key) {
                p.item.key = item.key;
                p.item.beacon.timeChars = item.beacon.timeChars;
                p.item.beacon.timeLength = item.beacon.timeLength;
                p.item.beacon.timeTag = item.beacon.timeTag;
            }
            return;
        }
        byBytes_.emplace(hash, firstPendingSeq_ + pending_.size());
    }
    pending_.push_back(Pending{item, logNumber, {}});
}

MergeResult MergeStations(RecordStore& store, std::span<const std::size_t> logEnds,
                          double windowSeconds) {
    StationMerge merge(logEnds.size(), windowSeconds);
    // logEnds holds each log's last 1-based record: {3,7} gives log 0 records 1 to 3 and log 1
    // records 4 to 7, so next starts at {1,4}, and lower_bound below maps tag 3 to log 0 and tag 4
    // to log 1.
    std::vector<std::size_t> next(logEnds.size());  // each log's next record, 1-based
    for (std::size_t i = 0; i < logEnds.size(); ++i) next[i] = (i == 0 ? 0 : logEnds[i - 1]) + 1;
    std::vector<RecordStore::MergedRecord> kept;
    kept.reserve(store.RecordCount());
    std::vector<std::uint32_t> logOf;  // by kept record: the log it was taken from
    logOf.reserve(store.RecordCount());
    std::vector<RecordStore::MoreLog> more;
    const StationMerge::Emit keep = [&](const MergeBeacon& b, std::uint32_t stations,
                                        std::span<const std::uint32_t> moreLogs) {
        kept.push_back({b.tag, b.timeTag, stations});
        // The tag is the record the beacon was read as: its log is the one whose records
        // end at or after it.
        const auto log = std::lower_bound(logEnds.begin(), logEnds.end(), b.tag) - logEnds.begin();
        logOf.push_back(static_cast<std::uint32_t>(log));
        // kept.size() is now the new record's 1-based number, so more stays ordered by record.
        for (const std::uint32_t l : moreLogs) more.push_back({kept.size(), l});
    };
    // The record each dropped beacon went into, by the number it was read as.
    std::vector<std::size_t> into(store.RecordCount() + 1, 0);
    merge.OnDropped([&into](std::uint64_t dropped, std::uint64_t kept) { into[dropped] = kept; });
    while (!merge.Done()) {
        for (std::size_t i = 0; i < logEnds.size(); ++i) {
            if (!merge.Waiting(i)) continue;
            if (next[i] > logEnds[i]) {
                merge.EndLog(i);
                continue;
            }
            const std::size_t k = next[i]++;
            merge.Push(i, MergeBeacon::Of(store.BeaconBytes(k), store.RxTime(k), k));
        }
        merge.Drain(keep);
    }
    std::vector<std::uint32_t> recordOfRead(store.RecordCount(), 0);
    for (std::size_t i = 0; i < kept.size(); ++i)
        recordOfRead[kept[i].record - 1] = static_cast<std::uint32_t>(i + 1);
    // A dropped read points at the beacon that absorbed it; that beacon was kept, so its record is
    // already set by the loop above.
    for (std::size_t k = 1; k < into.size(); ++k)
        if (into[k] != 0) recordOfRead[k - 1] = recordOfRead[into[k] - 1];
    store.KeepMerged(kept, std::move(recordOfRead), logOf, more);
    return {merge.DuplicatesMerged(), merge.NearestUnmerged()};
}

namespace {

// Seconds with up to 3 decimals, without trailing zeros, whatever the locale: "90", "0.5".
std::string SecondsText(double seconds) {
    std::array<char, 64> buffer{};
    const auto [end, failed] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds,
                                             std::chars_format::fixed, 3);
    if (failed != std::errc{}) return "?";
    // Fixed with 3 decimals, then trailing zeros and a bare point are cut: 90 gives "90.000", then
    // "90"; 0.5 gives "0.500", then "0.5".
    std::string text(buffer.data(), end);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

std::string UnmergedHint(const MergeResult& result, double windowSeconds) {
    // A hint only when nothing merged yet some equal beacons were seen farther apart than the
    // window; otherwise empty.
    if (result.duplicates != 0 || !result.nearestUnmerged) return {};
    return "0 duplicates within " + SecondsText(windowSeconds) +
           " s; the nearest equal beacons are " + SecondsText(*result.nearestUnmerged) + " s apart";
}

}  // namespace velmira
