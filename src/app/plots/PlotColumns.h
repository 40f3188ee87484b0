#pragma once

// What a plot draws of one field, reduced to pixel columns: for each column the records
// whose time falls in it and the least, greatest, first and last of their values. Sums over
// blocks of records make a column of millions of records cost a few reads, so that a frame
// costs the same at any zoom. Qt-free.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "state/TimeIndex.h"

namespace velmira {

class RecordStore;

// One pixel column: the entries [first, last) of the time index and their values. Entries
// without a value (NaN, which only values kept apart from the beacons have) count for none of
// min and max; firstValue and lastValue are those of the first and last entry, NaN when it has
// none, so that a line is not joined across entries without a value.
struct PlotColumn {
    std::size_t first = 0;
    std::size_t last = 0;
    double min = 0;  // NaN, as max, when no entry has a value
    double max = 0;
    double firstValue = 0;
    double lastValue = 0;
    bool valued = true;  // false when the column's entries all lack a value
    // True when the column holds no entry.
    bool Empty() const { return first == last; }
    // True when the column has a value to draw.
    bool Drawn() const { return first != last && valued; }
};

// The least and greatest value of one field over blocks of entries of a time index, and
// over groups of blocks: a column of millions of entries reads a few of each.
class FieldExtents {
  public:
    static constexpr std::size_t kBlock = 64;
    static constexpr std::size_t kGroupBlocks = 64;
    static constexpr std::size_t kGroup = kBlock * kGroupBlocks;

    FieldExtents(const TimeIndex& index, const RecordStore& store, int field);
    // Left empty, for SyncTogether.
    struct Unsynced {};
    FieldExtents(const TimeIndex& index, const RecordStore& store, int field, Unsynced);
    // Extents of values kept apart from the beacons, by record number (record k at k - 1),
    // named field; values must outlive the extents and cover the index's records before each
    // Sync. A NaN value is a record without a value: the blocks, groups and Range pass over
    // it (a block or group of none holds +inf as least, -inf as greatest). Left empty, for
    // SyncTogether.
    FieldExtents(const TimeIndex& index, const RecordStore& store, int field,
                 const std::vector<double>& values, Unsynced);

    // Brings the blocks up to the index: new entries are added, a reordered index is read
    // again.
    void Sync();
    // Sync for extents of several fields over one index and store, in one pass over the
    // records: a beacon's fields lie side by side, so they cost about the reads of one.
    static void SyncTogether(std::span<FieldExtents* const> extents);
    // True when Sync has entries to add or read again.
    bool Behind() const { return version_ != index_.OrderVersion() || covered_ < index_.Size(); }
    int Field() const { return field_; }
    // The value of entry i (i < the index's size when last synced), NaN when it has none. The
    // first and last entries of whole blocks are answered from the blocks, without reading the
    // record.
    double Value(std::size_t i) const;
    // The least and greatest value of entries [first, last), which must not be empty; entries
    // without a value are passed over, and a span of none with a value gives NaN, NaN.
    std::pair<double, double> Range(std::size_t first, std::size_t last) const;
    // The bytes the blocks hold.
    std::size_t MemoryBytes() const;

  private:
    // The value of entry i read from its record.
    double ReadValue(std::size_t i) const;
    void SyncGroups(std::size_t fromBlock);
    // Sync of extents over values_, from block firstBlock to the index's size.
    void SyncValues(std::size_t firstBlock);

    const TimeIndex& index_;
    const RecordStore& store_;
    int field_;
    const std::vector<double>* values_ = nullptr;  // the values when not the beacons'
    std::vector<double> min_;
    std::vector<double> max_;
    // The value of each block's first and last entry: the columns of many records begin and
    // end on block borders, and reading their records costs a cache miss each.
    std::vector<double> firstOf_;
    std::vector<double> lastOf_;
    std::vector<double> groupMin_;
    std::vector<double> groupMax_;
    std::size_t covered_ = 0;  // entries summed, whole blocks and the partial last one
    std::uint64_t version_ = 0;
};

// The entries at the borders of the span [t0, t1) divided into columns equal parts:
// columns + 1 ascending positions, the first at t0 and the last at t1. Columns of many
// records are rounded to block borders. Empty when t1 <= t0 or columns < 1.
std::vector<std::size_t> ColumnBorders(const TimeIndex& index, double t0, double t1, int columns);
// The columns between neighbouring borders (as ColumnBorders gives them), one field.
std::vector<PlotColumn> ReduceToColumns(const FieldExtents& extents,
                                        std::span<const std::size_t> borders);
// The columns of the span [t0, t1) divided into columns equal parts (t1 > t0, columns > 0).
std::vector<PlotColumn> ReduceToColumns(const FieldExtents& extents, const TimeIndex& index,
                                        double t0, double t1, int columns);

}  // namespace velmira
