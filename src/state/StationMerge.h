#pragma once

// The logs of several ground stations that heard the same passes, read as one: their beacons
// in reception-time order, a beacon that several stations (or one, twice) received kept once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "state/FieldTable.h"
#include "state/TimeIndex.h"

namespace velmira {

// The merge window by default: beacons with equal bytes at most this many seconds apart are
// one reception.
inline constexpr double kDefaultMergeWindowSeconds = 60;

// One beacon as the merge holds it: a copy of its bytes and of its time text, so that the
// logs it came from need not be kept.
struct MergeBeacon {
    // "YYYY-MM-DD HH:MM:SS.mmm": the most of a time text the merge keeps.
    static constexpr std::size_t kTimeMax = 23;

    std::array<std::uint8_t, kBeaconLength> bytes{};  // KISS command byte first
    std::array<char, kTimeMax> timeChars{};
    std::uint8_t timeLength = 0;
    // The caller's mark of the beacon (a record number); the merge only carries it.
    std::uint64_t tag = 0;
    // The mark of the beacon whose time this one took: its own, or that of an earlier
    // reception of the same beacon that came in late.
    std::uint64_t timeTag = 0;

    // Takes a beacon's bytes (kBeaconLength), its time text (cut to kTimeMax characters)
    // and a mark; returns the beacon to push.
    static MergeBeacon Of(const std::uint8_t* beacon, std::string_view timeText, std::uint64_t tag);
    std::string_view TimeText() const { return {timeChars.data(), timeLength}; }
};

// A k-way merge of several logs' beacons by reception time, with duplicates kept once.
//
// Each log's beacons are pushed in the log's order; the merge takes the earliest head among
// the logs (ties go to the log with the lower number, so equal times keep the logs' order).
// A timed beacon whose bytes equal those of a beacon taken less than the window before or
// after it is dropped and counted: the one kept gets the earlier time and counts the logs
// that held it (its stations). A beacon without a reception time (none, or a text that is
// no date) sorts where the log's timed beacon before it sorts, and is never merged. A
// beacon out of order in its log is not moved back: it is given out where the merge finds
// it, never dropped for being late.
//
// Memory: the beacons waiting in each log's queue (the caller pushes until Waiting() says
// no more is needed), and the merged beacons of the last window, which are held until no
// beacon still to come can be their duplicate.
class StationMerge {
  public:
    // Called with each merged beacon, in merged order, the number of logs that held it, and
    // those logs other than the one it was taken from (the logs of its duplicates, each once).
    using Emit = std::function<void(const MergeBeacon& beacon, std::uint32_t stations,
                                    std::span<const std::uint32_t> moreLogs)>;

    // Takes the number of logs and the window in seconds (at least 0).
    StationMerge(std::size_t logs, double windowSeconds);

    // Takes log's next beacon, in the log's order; log lies below the number of logs.
    void Push(std::size_t log, const MergeBeacon& beacon);
    // Says that log has no more beacons.
    void EndLog(std::size_t log);
    // True when the merge needs log's next beacon (or its end) before it can go on.
    bool Waiting(std::size_t log) const;
    // True when every log has ended and every beacon has been given out.
    bool Done() const;

    // Called with the mark of each beacon dropped as a duplicate and that of the beacon kept
    // for it.
    using Dropped = std::function<void(std::uint64_t droppedTag, std::uint64_t keptTag)>;
    void OnDropped(Dropped onDropped) { onDropped_ = std::move(onDropped); }

    // Hands every beacon whose place and station count are settled to emit, in merged order.
    void Drain(const Emit& emit);

    // The beacons dropped as duplicates so far.
    std::uint64_t DuplicatesMerged() const { return duplicates_; }
    // The least time in seconds between two timed beacons of equal bytes that lay further
    // apart than the window, and so were not merged (a station clock that is off); nullopt
    // when there were none. Each beacon is compared with the latest one of its bytes among
    // about the last kRecentBeacons merged, so a pair further apart in the merge is missed.
    std::optional<double> NearestUnmerged() const;
    static constexpr std::size_t kRecentBeacons = std::size_t{1} << 14;

  private:
    struct Queued {
        MergeBeacon beacon;
        double key = 0;  // the seconds it sorts by
        bool timed = false;
    };
    struct Pending {
        Queued item;
        std::uint32_t firstLog = 0;
        std::vector<std::uint32_t> moreLogs;  // other logs that held it, each once
    };
    struct Log {
        std::deque<Queued> queue;
        double lastKey = 0;
        bool anyTimed = false;
        bool ended = false;
        RxTimeReader reader;
    };

    // Takes the merged beacon from log: merges it into an equal pending one, or holds it.
    void Admit(std::size_t log, Queued item);
    // The earliest time a beacon still to come may have; nullopt when none will come.
    std::optional<double> Frontier() const;
    // Compares a timed beacon with the latest recent one of equal bytes, then takes its place.
    void NoteRecent(std::uint64_t hash, const Queued& item);

    // The latest timed beacon whose hash falls on a slot: a table of fixed size, so that
    // looking for equal beacons beyond the window costs one slot per beacon and no memory
    // that grows with the logs.
    struct Recent {
        std::uint64_t hash = 0;
        double key = 0;
        std::array<std::uint8_t, kBeaconLength> bytes{};
        bool used = false;
    };

    double window_;
    std::vector<Log> logs_;
    std::deque<Pending> pending_;
    std::uint64_t firstPendingSeq_ = 0;  // the sequence number of pending_.front()
    // Hash of the bytes -> sequence number, for the timed pending beacons.
    std::unordered_multimap<std::uint64_t, std::uint64_t> byBytes_;
    std::uint64_t duplicates_ = 0;
    Dropped onDropped_;
    std::vector<Recent> recent_;  // kRecentBeacons slots once a timed beacon came
    std::optional<double> nearestUnmerged_;
};

// What a merge of a selection did: the duplicates it dropped and
// StationMerge::NearestUnmerged.
struct MergeResult {
    std::uint64_t duplicates = 0;
    std::optional<double> nearestUnmerged;
};

// Takes a merge's result and its window in seconds; returns the words for a merge that
// dropped nothing although equal beacons lay beyond the window, "0 duplicates within 60 s;
// the nearest equal beacons are 90 s apart" (seconds with up to 3 decimals), and "" for any
// other merge, whose usual words stand.
std::string UnmergedHint(const MergeResult& result, double windowSeconds);

// Merges the records of a selection of stations' logs in store, as StationMerge merges
// beacons: logEnds[i] is the record count once log i had been read (ascending, the last one
// RecordCount()). Takes the window in seconds. The records are ordered by their reception
// time (the record's text of at most 19 characters, so equal seconds keep the logs' order)
// and a duplicate is kept once, with the earlier time, its station count
// (RecordStore::Stations) and the logs that held it (RecordStore::LogOf, MoreLogsOf, as
// StationMerge::Emit tells them); RecordStore::RecordOfRead finds the record a beacon read
// became.
// Returns the number of duplicates dropped and the nearest equal beacons not merged. Cannot
// fail.
MergeResult MergeStations(RecordStore& store, std::span<const std::size_t> logEnds,
                          double windowSeconds);

}  // namespace velmira
