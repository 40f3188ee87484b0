#pragma once

// The plots' time axis over the records: each record's time as a number, kept in time order
// so that the records of a stretch of time are found by binary search, and the breaks that
// part the line where the records lie far apart (between two passes).

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "state/LargeBlock.h"

namespace velmira {

class RecordStore;

// Seconds since 1970-01-01 00:00:00 UTC of a reception time text: "YYYY-MM-DD", optionally
// followed by a blank or "T" and "HH:MM", ":SS" and a fraction ".f..." (the forms timestamp
// frames bring; a record keeps at most 19 characters of them). Anything may follow a complete
// form (a zone, a station's note). Returns nullopt for a text of no such form or a date or
// time that does not exist (month 13, 25:00).
std::optional<double> ParseRxTime(std::string_view text);

// ParseRxTime for a run of texts in reading order: a station's texts of one minute differ
// only in their seconds, so a text of the minute before is read from its seconds on.
class RxTimeReader {
  public:
    // Takes a reception time text; returns what ParseRxTime returns for it.
    std::optional<double> operator()(std::string_view text);

  private:
    static constexpr std::size_t kMinutePrefix = 17;  // "YYYY-MM-DD HH:MM:"
    std::array<char, kMinutePrefix> minute_{};
    double minuteStart_ = 0;
    bool minuteKnown_ = false;
};

// Which clock the time axis shows.
enum class TimeBase : std::uint8_t {
    Reception,  // the record's reception time text, UTC
    OnBoard,    // field 11 ("last Pkt Timestamp") / 2, seconds since 1970
};

// The records' times in ascending order (records of equal time in record order), with the
// record each belongs to. Records without a time are left out and counted. Memory: 8 bytes
// a record while every record has a time and the times come in record order (a station's
// log), 12 bytes a record otherwise.
class TimeIndex {
  public:
    // Starts over on base: no records covered.
    void Reset(TimeBase base);
    // Takes in the records of store beyond those covered so far, reading their times on the
    // index's base, and keeps the order. A store with fewer records than covered (a new data
    // set) starts over.
    void Update(const RecordStore& store);
    // Takes in records Covered()+1 .. count, the time of record k being timeOf(k) (nullopt
    // leaves it out), and keeps the order.
    void Extend(std::size_t count, const std::function<std::optional<double>(std::size_t)>& timeOf);
    // Takes in record Covered()+1 with time t (nullopt leaves it out), as records are read.
    // A time earlier than one held is sorted in by the next Settle(); until then the order
    // of entries is that of arrival.
    void Add(std::optional<double> t) {
        if (inRecordOrder_ && t && (times_.empty() || *t >= times_.back())) {
            times_.push_back(*t);
            ++covered_;
            return;
        }
        AddOutOfOrder(t);
    }
    // Makes room for more entries than held, so that Add does not move them.
    void Reserve(std::size_t more);
    // Puts the entries Add took in out of order into time order; nothing when none.
    void Settle() {
        if (unsettledFrom_ == 0) return;
        const std::size_t from = unsettledFrom_;
        unsettledFrom_ = 0;
        RestoreOrder(from);
    }

    TimeBase Base() const { return base_; }
    // Number of records taken in, with or without a time.
    std::size_t Covered() const { return covered_; }
    // Number of records taken in without a time.
    std::size_t LeftOut() const { return covered_ - times_.size(); }
    // Number of entries (records with a time).
    std::size_t Size() const { return times_.size(); }
    bool Empty() const { return times_.empty(); }
    // Time of entry i (0 .. Size()-1), ascending in i.
    double Time(std::size_t i) const { return times_[i]; }
    // Record number (1-based) of entry i.
    std::size_t Record(std::size_t i) const { return inRecordOrder_ ? i + 1 : records_[i]; }
    // The first entry whose time is >= t (Size() when none).
    std::size_t LowerBound(double t) const;
    // The first entry whose time is > t (Size() when none).
    std::size_t UpperBound(double t) const;
    // The entry of record k, or nullopt when k has no time or is not covered.
    std::optional<std::size_t> EntryOfRecord(std::size_t k) const;
    // The bytes the index holds.
    std::size_t MemoryBytes() const;
    // Changes whenever entries already held move or go (a new start, a late record sorted
    // in); unchanged while entries are only added at the end. Caches over entry positions
    // hold while it stays.
    std::uint64_t OrderVersion() const { return orderVersion_; }
    // Changes whenever the index starts over (Reset, or Update on a new data set).
    std::uint64_t Starts() const { return starts_; }

    // The median of the positive spacings between neighbouring entries of [first, last):
    // records stamped with the same time do not make every spacing a gap. Above a few
    // thousand entries it is taken over spacings spread evenly through the range. 0 when
    // there is no positive spacing.
    double MedianSpacing(std::size_t first, std::size_t last) const;

  private:
    // Extend with any callable: the store's millions of records call it inline.
    template <typename TimeOf>
    void ExtendWith(std::size_t count, TimeOf&& timeOf);
    void RestoreOrder(std::size_t firstNew);
    // Gives every entry its record number, for an order that is no longer the records'.
    void KeepRecordNumbers();
    void AddOutOfOrder(std::optional<double> t);

    // Grows with the records as they are read: whole blocks, not a page fault a page.
    std::vector<double, LargeBlockAllocator<double>> times_;
    // Empty while inRecordOrder_: entry i is then record i + 1.
    std::vector<std::uint32_t> records_;
    bool inRecordOrder_ = true;
    std::size_t covered_ = 0;
    std::uint64_t orderVersion_ = 0;
    std::uint64_t starts_ = 0;
    // The first entry Add took in before an earlier one; 0 while all are in order.
    std::size_t unsettledFrom_ = 0;
    TimeBase base_ = TimeBase::Reception;
};

// The default factor k of the gap rule: the line breaks where two neighbouring records lie
// more than k times the median spacing apart.
inline constexpr double kDefaultGapFactor = 5;

// True when the line is broken between neighbouring times a <= b, median being the median
// spacing in view and k the gap factor.
inline bool IsGap(double a, double b, double median, double k) {
    return median > 0 && b - a > k * median;
}

// The entries i of [first, last - 1) after which the line breaks: entry i + 1 lies more than
// k times the median spacing of [first, last) after entry i.
std::vector<std::size_t> GapBreaks(const TimeIndex& index, std::size_t first, std::size_t last,
                                   double k);

}  // namespace velmira
