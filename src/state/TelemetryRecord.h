#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "state/ChunkedVector.h"
#include "state/FieldTable.h"
#include "state/RawFrameLog.h"
#include "state/TimeIndex.h"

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

// Where a record's reception time lies: its text is at most the first 19 characters of the
// time text in force when the beacon was read, which is nearly always the text of a
// timestamp frame the raw frame log keeps. So a record points there instead of holding a
// copy; texts the log does not hold as they are (binary timestamps, a time text set by
// hand) are kept once in the store's own table.
struct RxTimeRef {
    enum Kind : std::uint8_t { None, InLog, InTable };
    std::uint32_t offset = 0;  // InLog: in the block; InTable: the table entry
    std::uint16_t block = 0;
    std::uint8_t length = 0;  // 0..19
    Kind kind = None;

    friend bool operator==(const RxTimeRef&, const RxTimeRef&) = default;
};

// What the store keeps of a beacon: where its 75 bytes lie in the raw frame log and where
// its reception time lies. The values are read from the bytes when asked for; keeping them
// decoded would take more than twice the memory of the frames themselves, and touching
// fresh memory costs more than decoding.
struct StoredBeacon {
    FramePlace frame;  // kBeaconLength bytes, KISS command byte first
    RxTimeRef rxTime;
};
// Millions are kept: every byte here is megabytes of a large log's load.
static_assert(sizeof(StoredBeacon) == 16);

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
    std::string_view RxTime(std::size_t k) const { return TextOf(beacons_[k - 1].rxTime); }

    // The reception time of the beacons after a timestamp frame whose time text is its own
    // bytes after the command byte (textLength of them), kept at frame in the bound log.
    RxTimeRef TimeInLog(FrameRef frame, std::size_t textLength) {
        const std::size_t length = textLength < kRxTimeMax ? textLength : kRxTimeMax;
        const std::uint32_t block = RawFrameLog::BlockOf(frame);
        if (length == 0) return {};
        if (block > 0xFFFF) {
            // Beyond 256 GiB of frames: a copy, as for texts the log does not hold.
            const auto* text = log_->BytesAt(block, RawFrameLog::OffsetOf(frame) + 1);
            return TimeInTable({reinterpret_cast<const char*>(text), length});
        }
        return {RawFrameLog::OffsetOf(frame) + 1, static_cast<std::uint16_t>(block),
                static_cast<std::uint8_t>(length), RxTimeRef::InLog};
    }
    // The reception time of the first 19 characters of text, copied into the store's table.
    RxTimeRef TimeInTable(std::string_view text) {
        const std::size_t length = text.size() < kRxTimeMax ? text.size() : kRxTimeMax;
        if (length == 0) return {};
        std::array<char, kRxTimeMax>& entry = times_.EmplaceBack();
        std::memcpy(entry.data(), text.data(), length);
        return {static_cast<std::uint32_t>(times_.Size() - 1), 0, static_cast<std::uint8_t>(length),
                RxTimeRef::InTable};
    }
    // The text of a reception time this store made.
    std::string_view TextOf(const RxTimeRef& t) const {
        switch (t.kind) {
            case RxTimeRef::InLog:
                return {reinterpret_cast<const char*>(log_->BytesAt(t.block, t.offset)), t.length};
            case RxTimeRef::InTable:
                return {times_[t.offset].data(), t.length};
            case RxTimeRef::None:
                break;
        }
        // An empty text that still points somewhere: callers may copy from it.
        static constexpr std::string_view kNoTime = "";
        return kNoTime;
    }

    // Appends a record for the 75-byte beacon at frame in the bound log, received at the
    // time rxTime (made by this store).
    void Append(FrameRef frame, RxTimeRef rxTime) {
        StoredBeacon& b = beacons_.EmplaceBack();
        b.frame = RawFrameLog::PlaceOf(frame);
        b.rxTime = rxTime;
        // The index is kept here, as the records come, so that a plot of millions of records
        // finds it ready instead of walking every time text in the log.
        if (rxTime != lastRxTime_) {
            lastRxTime_ = rxTime;
            lastRxSeconds_ = rxTimeReader_(TextOf(rxTime));
        }
        rxIndex_.Add(lastRxSeconds_);
    }
    // Sets the count to 0 and starts the reception time index over; the memory is kept for
    // the next load. The table of reception times is kept whole: the time in force carries
    // over to the next load.
    void Reset() {
        beacons_.Clear();
        rxIndex_.Reset(TimeBase::Reception);
        stations_.clear();
        recordOfRead_.clear();
        logRuns_.clear();
        moreLogRecords_.clear();
        moreLogs_.clear();
        merged_ = false;
        // A time in the log may be taken back with its read, and its place then reused.
        lastRxTime_ = {};
        lastRxSeconds_ = std::nullopt;
    }

    // A record of a merge of several stations' logs: the record (1-based, in the store as
    // it stands) to keep, the record whose reception time it takes, and the number of logs
    // that held its beacon.
    struct MergedRecord {
        std::size_t record = 0;
        std::size_t timeOf = 0;
        std::uint32_t stations = 1;
    };
    // A log other than its own that held a merged record's beacon: the record (1-based, among
    // those kept) and the log (its number in the selection, from 0).
    struct MoreLog {
        std::size_t record = 0;
        std::uint32_t log = 0;
    };
    // Replaces the records by those of kept, in kept's order, each with its station count;
    // every number in kept must lie in 1..RecordCount(). recordOfRead gives, for each record
    // as it stood, the record (1-based, among kept) its beacon became. logOf gives the log
    // each of kept was taken from (empty: all from log 0), moreLogs the other logs that held
    // them, by ascending record (each log once a record). Afterwards Merged() is true until
    // the next Reset().
    void KeepMerged(std::span<const MergedRecord> kept, std::vector<std::uint32_t> recordOfRead,
                    std::span<const std::uint32_t> logOf = {},
                    std::span<const MoreLog> moreLogs = {});
    // True when the records are a merge of stations' logs (KeepMerged since the last Reset).
    bool Merged() const { return merged_; }
    // The number of logs that held record k's beacon: 1 unless merged, and for records
    // appended after the merge.
    std::uint32_t Stations(std::size_t k) const {
        return k >= 1 && k <= stations_.size() ? stations_[k - 1] : 1;
    }
    // Says that the records appended from now on come from log (its number in the selection
    // read, from 0), until the next StartLog: a selection of several logs read one after
    // another. Without it every record is of log 0.
    void StartLog(std::uint32_t log) {
        if (merged_) return;
        const auto first = static_cast<std::uint32_t>(RecordCount() + 1);
        if (!logRuns_.empty() && logRuns_.back().first == first) logRuns_.pop_back();
        if (logRuns_.empty() ? log != 0 : logRuns_.back().log != log)
            logRuns_.push_back({first, log});
    }
    // The log record k was taken from, by its number in the selection (from 0): as StartLog
    // said, or as the merge found; 0 for records appended after a merge.
    std::uint32_t LogOf(std::size_t k) const;
    // The logs other than LogOf(k) that held record k's beacon, each once, in the order the
    // merge met them: empty unless merged from more than one log.
    std::span<const std::uint32_t> MoreLogsOf(std::size_t k) const;
    // Changes whenever the records start over (Reset, a merge); unchanged while records are
    // only appended. A view that follows the records takes the new ones while it stays.
    std::uint64_t DataSetNumber() const { return rxIndex_.Starts(); }

    // The beacons the records were made from, duplicates of a merge included: RecordCount()
    // unless merged.
    std::size_t BeaconsRead() const {
        return merged_ ? recordOfRead_.size() + RecordCount() - stations_.size() : RecordCount();
    }
    // The record that the n-th of BeaconsRead() (1-based) became: n unless merged.
    std::size_t RecordOfRead(std::size_t n) const {
        if (!merged_) return n;
        if (n >= 1 && n <= recordOfRead_.size()) return recordOfRead_[n - 1];
        return stations_.size() + (n - recordOfRead_.size());
    }

    // Makes room in the reception time index for the beacons a log of bytes can hold. A hint
    // only.
    void ReserveFor(std::uint64_t bytes) {
        // A beacon takes its bytes and a frame end in the file.
        rxIndex_.Reserve(static_cast<std::size_t>(bytes / (kBeaconLength + 1)));
    }

    // The records' reception times in time order (TimeBase::Reception), kept up to date as
    // records are appended and started over by Reset(). The reference stays valid as long as
    // the store.
    const TimeIndex& RxTimeIndex() const {
        rxIndex_.Settle();
        return rxIndex_;
    }

    // The kBeaconLength bytes of record k's beacon (KISS command byte first), where the
    // bound log keeps them; k must lie in 1..RecordCount().
    const std::uint8_t* BeaconBytes(std::size_t k) const {
        return log_->FrameBytes(beacons_[k - 1].frame);
    }

  private:
    static constexpr std::size_t kRxTimeMax = TelemetryRecord::kRxTimeMax;

    const RawFrameLog* log_ = nullptr;
    // 64 KiB chunks: a short log (and each of the fuzzer's inputs) takes one small block, and
    // a long one a malloc per 4096 records.
    ChunkedVector<StoredBeacon, 12> beacons_;
    ChunkedVector<std::array<char, kRxTimeMax>, 10> times_;
    // Sorting in late records waits for the first reader, so that a load of logs from several
    // stations sorts once, not once a record.
    mutable TimeIndex rxIndex_;
    // Records share the time of their timestamp frame: each text is read once.
    RxTimeRef lastRxTime_;
    std::optional<double> lastRxSeconds_;
    RxTimeReader rxTimeReader_;
    // The station counts of a merge, by record; empty otherwise.
    std::vector<std::uint32_t> stations_;
    std::vector<std::uint32_t> recordOfRead_;  // by beacon read before the merge
    // The logs of the records, compact: the own log by runs of records from one log (a log
    // read after another is one run; most of a merge's records follow the record before from
    // the same log), and the other logs only for the records merged from more than one,
    // sorted by record.
    struct LogRun {
        std::uint32_t first = 0;  // the run's first record, 1-based
        std::uint32_t log = 0;
    };
    std::vector<LogRun> logRuns_;
    std::vector<std::uint32_t> moreLogRecords_;  // 1-based, ascending, one per other log
    std::vector<std::uint32_t> moreLogs_;        // beside moreLogRecords_
    bool merged_ = false;
};

}  // namespace velmira
