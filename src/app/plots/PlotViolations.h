#pragma once

// The records in violation of the limits, found once and then followed as records arrive:
// persistence runs over records in reading order, as the command-line tool counts them.
// Each field's violations are also kept in time order and summed over blocks, so that a plot
// marks every pixel column that holds one at the cost of a few reads a column. Qt-free.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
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

// What a span of one field's violations shows: the value furthest above the band and the
// worst state above it, and the same below it.
struct ViolationMark {
    double highValue = 0;
    double lowValue = 0;
    bool high = false;
    bool highRed = false;
    bool low = false;
    bool lowRed = false;
    bool Any() const { return high || low; }
    // Takes in the violations that other holds.
    void Merge(const ViolationMark& other);
};

// One field's violations in time order, summed over blocks and groups of blocks.
class ViolationTrack {
  public:
    static constexpr std::size_t kBlock = 64;
    static constexpr std::size_t kGroup = kBlock * 64;

    // Adds a violation at time t (late ones are sorted in).
    void Add(double t, double value, LimitState state);
    // Brings the sums up to the violations added; Marks needs it after Add.
    void Settle();
    void Clear();
    std::size_t Size() const { return times_.size(); }
    // What the violations at times in [from, to) show.
    ViolationMark Marks(double from, double to) const;
    // What each span [edges[c], edges[c + 1]) shows, for ascending edges: the marks of a
    // plot's pixel columns in one walk.
    std::vector<ViolationMark> ColumnMarks(std::span<const double> edges) const;

  private:
    struct Entry {
        double value = 0;
        LimitState state = LimitState::Good;
    };
    static ViolationMark MarkOf(const Entry& e);
    // What the violations at indices [begin, end) show.
    ViolationMark MarksBetween(std::size_t begin, std::size_t end) const;
    // The first index at or after from whose time is not below t.
    std::size_t LowerBoundFrom(std::size_t from, double t) const;

    // Millions of violations: each is kept in a time and an entry, 24 bytes.
    std::vector<double> times_;
    std::vector<Entry> one_;
    std::vector<ViolationMark> blocks_;
    std::vector<ViolationMark> groups_;
    std::size_t settled_ = 0;  // violations whose block and group sums are made
};

class ViolationScan {
  public:
    // Starts over with limits, over every field they set.
    void Reset(const LimitSet& limits);
    // Takes in the records of store beyond those scanned (all again after a new data set),
    // their times from index.
    void Update(const RecordStore& store, const TimeIndex& index);
    // Every violation in record order, field by field within a record.
    const std::vector<PlotViolation>& All() const { return all_; }
    // The violations of field in time order (those of records without a time left out).
    const ViolationTrack& Track(int field) const {
        return tracks_[static_cast<std::size_t>(field)];
    }
    const LimitSet& Limits() const { return limits_; }

  private:
    LimitSet limits_;
    std::vector<PersistenceRun> runs_;
    std::vector<PlotViolation> all_;
    std::array<ViolationTrack, kFieldCount> tracks_;
    std::size_t scanned_ = 0;
};

}  // namespace velmira
