#include "app/plots/PlotColumns.h"

#include <algorithm>

#include "state/TelemetryRecord.h"

namespace velmira {

namespace {

// Columns holding this many blocks on average are snapped to block borders.
constexpr std::size_t kSnapBlocks = 8;

}  // namespace

FieldExtents::FieldExtents(const TimeIndex& index, const RecordStore& store, int field)
    : index_(index), store_(store), field_(field), version_(index.OrderVersion()) {
    Sync();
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
    return store_.Value(index_.Record(i), field_);
}

void FieldExtents::Sync() {
    if (version_ != index_.OrderVersion()) {
        version_ = index_.OrderVersion();
        covered_ = 0;
        min_.clear();
        max_.clear();
        firstOf_.clear();
        lastOf_.clear();
        groupMin_.clear();
        groupMax_.clear();
    }
    const std::size_t size = index_.Size();
    if (covered_ >= size) return;
    // The partial last block is summed again with the entries that complete it.
    std::size_t block = covered_ / kBlock;
    const std::size_t blocks = (size + kBlock - 1) / kBlock;
    for (std::vector<double>* v : {&min_, &max_, &firstOf_, &lastOf_}) {
        v->resize(block);
        v->reserve(blocks);
    }
    for (std::size_t start = block * kBlock; start < size; start += kBlock, ++block) {
        const std::size_t end = std::min(start + kBlock, size);
        const double first = ReadValue(start);
        double lo = first;
        double hi = lo;
        double v = first;
        for (std::size_t i = start + 1; i < end; ++i) {
            v = ReadValue(i);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        min_.push_back(lo);
        max_.push_back(hi);
        firstOf_.push_back(first);
        lastOf_.push_back(v);
    }
    // The partial last group is taken again from its blocks, as the partial last block.
    std::size_t group = (covered_ / kBlock) / kGroupBlocks;
    groupMin_.resize(group);
    groupMax_.resize(group);
    for (std::size_t first = group * kGroupBlocks; first < min_.size(); first += kGroupBlocks) {
        const std::size_t end = std::min(first + kGroupBlocks, min_.size());
        groupMin_.push_back(*std::min_element(min_.begin() + static_cast<std::ptrdiff_t>(first),
                                              min_.begin() + static_cast<std::ptrdiff_t>(end)));
        groupMax_.push_back(*std::max_element(max_.begin() + static_cast<std::ptrdiff_t>(first),
                                              max_.begin() + static_cast<std::ptrdiff_t>(end)));
    }
    covered_ = size;
}

std::pair<double, double> FieldExtents::Range(std::size_t first, std::size_t last) const {
    double lo = Value(first);
    double hi = lo;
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
