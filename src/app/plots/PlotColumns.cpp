#include "app/plots/PlotColumns.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "state/Prefetch.h"
#include "state/TelemetryRecord.h"

namespace velmira {

namespace {

// Columns holding this many blocks on average are snapped to block borders.
constexpr std::size_t kSnapBlocks = 8;

// Records read ahead of the one whose values are taken.
constexpr std::size_t kReadAhead = 16;

// The bounds of a span without a value, which std::min(lo, v) and std::max(hi, v) keep for
// any v: a block of records without a value holds them, and ranges start from them.
constexpr double kNoneLow = std::numeric_limits<double>::infinity();
constexpr double kNoneHigh = -std::numeric_limits<double>::infinity();

}  // namespace

FieldExtents::FieldExtents(const TimeIndex& index, const RecordStore& store, int field)
    : FieldExtents(index, store, field, Unsynced{}) {
    Sync();
}

FieldExtents::FieldExtents(const TimeIndex& index, const RecordStore& store, int field, Unsynced)
    : index_(index), store_(store), field_(field), version_(index.OrderVersion()) {}

FieldExtents::FieldExtents(const TimeIndex& index, const RecordStore& store, int field,
                           const std::vector<double>& values, Unsynced)
    : FieldExtents(index, store, field, Unsynced{}) {
    values_ = &values;
}

double FieldExtents::Value(std::size_t i) const {
    const std::size_t block = i / kBlock;
    if (i < covered_ && block < firstOf_.size()) {
        if (i % kBlock == 0) return firstOf_[block];
        // The partial last block's last value is not at a block border: never taken here.
        if ((i + 1) % kBlock == 0) return lastOf_[block];
    }
    return ReadValue(i);
}

double FieldExtents::ReadValue(std::size_t i) const {
    if (values_ != nullptr) return (*values_)[index_.Record(i) - 1];
    return store_.Value(index_.Record(i), field_);
}

void FieldExtents::Sync() {
    FieldExtents* const self = this;
    SyncTogether(std::span(&self, 1));
}

void FieldExtents::SyncTogether(std::span<FieldExtents* const> extents) {
    if (extents.empty()) return;
    const TimeIndex& index = extents.front()->index_;
    const RecordStore& store = extents.front()->store_;
    const std::size_t size = index.Size();
    // The partial last block is summed again with the entries that complete it.
    std::size_t firstBlock = size;
    std::vector<FieldExtents*> behind;
    for (FieldExtents* e : extents) {
        if (e->version_ != index.OrderVersion()) {
            e->version_ = index.OrderVersion();
            e->covered_ = 0;
            e->min_.clear();
            e->max_.clear();
            e->firstOf_.clear();
            e->lastOf_.clear();
            e->groupMin_.clear();
            e->groupMax_.clear();
        }
        if (e->covered_ >= size) continue;
        const std::size_t block = e->covered_ / kBlock;
        for (std::vector<double>* v : {&e->min_, &e->max_, &e->firstOf_, &e->lastOf_}) {
            v->resize(block);
            v->reserve((size + kBlock - 1) / kBlock);
        }
        if (e->values_ != nullptr) {
            // Values of their own are no beacon reads to share.
            e->SyncValues(block);
            continue;
        }
        firstBlock = std::min(firstBlock, block);
        behind.push_back(e);
    }
    if (behind.empty()) return;
    std::array<const std::uint8_t*, kBlock> beacons{};
    for (std::size_t block = firstBlock; block * kBlock < size; ++block) {
        const std::size_t start = block * kBlock;
        const std::size_t n = std::min(kBlock, size - start);
        // The block's beacons are found first, then each field is read from them while they
        // are in the cache.
        for (std::size_t i = 0; i < n; ++i) {
            // The beacons lie apart in the raw frame log, with other frames between them:
            // asking for one some way ahead hides the wait for memory.
            if (start + i + kReadAhead < size)
                Prefetch(store.BeaconBytes(index.Record(start + i + kReadAhead)));
            beacons[i] = store.BeaconBytes(index.Record(start + i));
        }
        for (FieldExtents* e : behind) {
            // Extents further on than this block have its sums already.
            if (e->min_.size() != block) continue;
            const FieldExtent x = FieldExtentOf(std::span(beacons.data(), n), e->field_);
            e->min_.push_back(x.min);
            e->max_.push_back(x.max);
            e->firstOf_.push_back(x.first);
            e->lastOf_.push_back(x.last);
        }
    }
    for (FieldExtents* e : behind) {
        e->SyncGroups(e->covered_ / kBlock);
        e->covered_ = size;
    }
}

void FieldExtents::SyncValues(std::size_t firstBlock) {
    const std::size_t size = index_.Size();
    for (std::size_t block = firstBlock; block * kBlock < size; ++block) {
        const std::size_t start = block * kBlock;
        const std::size_t n = std::min(kBlock, size - start);
        // A record without a value is NaN, which fails the comparisons of std::min(lo, v) and
        // std::max(hi, v): it is passed over, at the cost of a plain comparison.
        double lo = kNoneLow;
        double hi = kNoneHigh;
        for (std::size_t i = start; i < start + n; ++i) {
            const double v = ReadValue(i);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        min_.push_back(lo);
        max_.push_back(hi);
        firstOf_.push_back(ReadValue(start));
        lastOf_.push_back(ReadValue(start + n - 1));
    }
    SyncGroups(covered_ / kBlock);
    covered_ = size;
}

void FieldExtents::SyncGroups(std::size_t fromBlock) {
    // The partial last group is taken again from its blocks, as the partial last block.
    std::size_t group = fromBlock / kGroupBlocks;
    groupMin_.resize(group);
    groupMax_.resize(group);
    for (std::size_t first = group * kGroupBlocks; first < min_.size(); first += kGroupBlocks) {
        const std::size_t end = std::min(first + kGroupBlocks, min_.size());
        groupMin_.push_back(*std::min_element(min_.begin() + static_cast<std::ptrdiff_t>(first),
                                              min_.begin() + static_cast<std::ptrdiff_t>(end)));
        groupMax_.push_back(*std::max_element(max_.begin() + static_cast<std::ptrdiff_t>(first),
                                              max_.begin() + static_cast<std::ptrdiff_t>(end)));
    }
}

std::pair<double, double> FieldExtents::Range(std::size_t first, std::size_t last) const {
    double lo = Value(first);
    double hi = lo;
    // Values of their own may lack some (NaN): a first without one starts an empty range.
    // NaN fails every comparison below, so the others are passed over as well, and blocks of
    // none hold the empty range's bounds. The beacons' path pays a test a column.
    if (std::isnan(lo)) {
        lo = kNoneLow;
        hi = kNoneHigh;
    }
    const auto take = [&](double a, double b) {
        lo = std::min(lo, a);
        hi = std::max(hi, b);
    };
    // Single entries up to a block border, whole blocks up to a group border, whole groups,
    // then blocks and single entries again. A span from a block border (as the columns of
    // many records are) starts with that block, first taken twice: it then reads no single
    // entry but first.
    std::size_t i = first % kBlock == 0 ? first : first + 1;
    for (; i < last && i % kBlock != 0; ++i) take(Value(i), Value(i));
    for (; i % kGroup != 0 && i + kBlock <= last && i + kBlock <= covered_; i += kBlock)
        take(min_[i / kBlock], max_[i / kBlock]);
    for (; i % kGroup == 0 && i + kGroup <= last && i + kGroup <= covered_; i += kGroup)
        take(groupMin_[i / kGroup], groupMax_[i / kGroup]);
    for (; i + kBlock <= last && i + kBlock <= covered_; i += kBlock)
        take(min_[i / kBlock], max_[i / kBlock]);
    for (; i < last; ++i) take(Value(i), Value(i));
    if (lo > hi) {
        const double none = std::numeric_limits<double>::quiet_NaN();
        return {none, none};
    }
    return {lo, hi};
}

std::size_t FieldExtents::MemoryBytes() const {
    return (min_.capacity() + max_.capacity() + firstOf_.capacity() + lastOf_.capacity() +
            groupMin_.capacity() + groupMax_.capacity()) *
           sizeof(double);
}

std::vector<std::size_t> ColumnBorders(const TimeIndex& index, double t0, double t1, int columns) {
    if (columns <= 0 || !(t1 > t0)) return {};
    const auto count = static_cast<std::size_t>(columns);
    std::vector<std::size_t> borders(count + 1);
    const double width = (t1 - t0) / columns;
    borders[0] = index.LowerBound(t0);
    borders[count] = index.LowerBound(t1);
    const std::size_t end = borders[count];
    // Columns of many blocks end at a block border: a few records are drawn one pixel over,
    // far less than a pixel's worth, and no column reads single records.
    const std::size_t block = FieldExtents::kBlock;
    const bool snap = end - borders[0] > kSnapBlocks * block * count;
    for (std::size_t c = 1; c < count; ++c) {
        std::size_t at = index.LowerBound(t0 + width * static_cast<double>(c));
        if (snap) at = (at + block / 2) / block * block;
        borders[c] = std::clamp(at, borders[c - 1], end);
    }
    return borders;
}

std::vector<PlotColumn> ReduceToColumns(const FieldExtents& extents,
                                        std::span<const std::size_t> borders) {
    std::vector<PlotColumn> out(borders.empty() ? 0 : borders.size() - 1);
    for (std::size_t c = 0; c < out.size(); ++c) {
        PlotColumn& column = out[c];
        column.first = borders[c];
        column.last = borders[c + 1];
        if (column.Empty()) continue;
        const auto [lo, hi] = extents.Range(column.first, column.last);
        column.min = lo;
        column.max = hi;
        column.valued = !std::isnan(lo);
        column.firstValue = extents.Value(column.first);
        column.lastValue = extents.Value(column.last - 1);
    }
    return out;
}

std::vector<PlotColumn> ReduceToColumns(const FieldExtents& extents, const TimeIndex& index,
                                        double t0, double t1, int columns) {
    std::vector<PlotColumn> out = ReduceToColumns(extents, ColumnBorders(index, t0, t1, columns));
    out.resize(static_cast<std::size_t>(std::max(columns, 0)));
    return out;
}

}  // namespace velmira
