#include "app/plots/PlotViolations.h"

#include <algorithm>
#include <limits>

#include "state/TelemetryRecord.h"
#include "state/TimeIndex.h"

namespace velmira {

namespace {

bool IsRed(LimitState s) {
    return s == LimitState::RedLow || s == LimitState::RedHigh;
}

bool IsHigh(LimitState s) {
    return s == LimitState::YellowHigh || s == LimitState::RedHigh;
}

}  // namespace

void ViolationMark::Merge(const ViolationMark& other) {
    if (other.high) {
        highValue = high ? std::max(highValue, other.highValue) : other.highValue;
        highRed = highRed || other.highRed;
        high = true;
    }
    if (other.low) {
        lowValue = low ? std::min(lowValue, other.lowValue) : other.lowValue;
        lowRed = lowRed || other.lowRed;
        low = true;
    }
}

ViolationMark ViolationTrack::MarkOf(const Entry& e) {
    ViolationMark mark;
    if (IsHigh(e.state)) {
        mark.high = true;
        mark.highRed = IsRed(e.state);
        mark.highValue = e.value;
    } else {
        mark.low = true;
        mark.lowRed = IsRed(e.state);
        mark.lowValue = e.value;
    }
    return mark;
}

void ViolationTrack::Add(double t, double value, LimitState state) {
    // Records come mostly in time order; a late one makes the sums from its place again.
    const auto at = std::upper_bound(times_.begin(), times_.end(), t);
    const auto i = static_cast<std::size_t>(at - times_.begin());
    times_.insert(at, t);
    one_.insert(one_.begin() + static_cast<std::ptrdiff_t>(i), Entry{value, state});
    settled_ = std::min(settled_, i);
}

void ViolationTrack::Settle() {
    if (settled_ >= one_.size()) return;
    // The partial block and group at the settled end are made again whole.
    const std::size_t fromBlock = settled_ / kBlock;
    const std::size_t fromGroup = settled_ / kGroup;
    blocks_.resize(fromBlock);
    groups_.resize(fromGroup);
    for (std::size_t i = fromBlock * kBlock; i < one_.size(); ++i) {
        if (i % kBlock == 0) blocks_.emplace_back();
        blocks_.back().Merge(MarkOf(one_[i]));
    }
    for (std::size_t b = fromGroup * (kGroup / kBlock); b < blocks_.size(); ++b) {
        if (b % (kGroup / kBlock) == 0) groups_.emplace_back();
        groups_.back().Merge(blocks_[b]);
    }
    settled_ = one_.size();
}

void ViolationTrack::Clear() {
    *this = ViolationTrack();
}

ViolationMark ViolationTrack::Marks(double from, double to) const {
    const auto begin = static_cast<std::size_t>(
        std::lower_bound(times_.begin(), times_.end(), from) - times_.begin());
    const auto end = static_cast<std::size_t>(std::lower_bound(times_.begin(), times_.end(), to) -
                                              times_.begin());
    return MarksBetween(begin, end);
}

std::vector<ViolationMark> ViolationTrack::ColumnMarks(std::span<const double> edges) const {
    std::vector<ViolationMark> out;
    if (edges.size() < 2) return out;
    out.resize(edges.size() - 1);
    // Neighbouring columns' borders lie close in the times: each is sought from the one
    // before it, which saves the full searches over millions of times a frame would cost.
    std::size_t begin = LowerBoundFrom(0, edges[0]);
    for (std::size_t c = 0; c + 1 < edges.size(); ++c) {
        const std::size_t end = LowerBoundFrom(begin, edges[c + 1]);
        out[c] = MarksBetween(begin, end);
        begin = std::max(begin, end);
    }
    return out;
}

std::size_t ViolationTrack::LowerBoundFrom(std::size_t from, double t) const {
    // Galloping: steps that double until they pass t, then a binary search in the last one.
    const std::size_t n = times_.size();
    if (from >= n || !(times_[from] < t)) return from;
    std::size_t lo = from;  // times_[lo] < t
    std::size_t step = 1;
    while (lo + step < n && times_[lo + step] < t) {
        lo += step;
        step *= 2;
    }
    const std::size_t hi = std::min(lo + step, n);
    return static_cast<std::size_t>(
        std::lower_bound(times_.begin() + static_cast<std::ptrdiff_t>(lo + 1),
                         times_.begin() + static_cast<std::ptrdiff_t>(hi), t) -
        times_.begin());
}

ViolationMark ViolationTrack::MarksBetween(std::size_t begin, std::size_t end) const {
    ViolationMark out;
    end = std::min(end, settled_);
    // Single violations up to a block border, blocks up to a group border, whole groups, then
    // blocks and single violations again.
    std::size_t i = begin;
    for (; i < end && i % kBlock != 0; ++i) out.Merge(MarkOf(one_[i]));
    for (; i % kGroup != 0 && i + kBlock <= end; i += kBlock) out.Merge(blocks_[i / kBlock]);
    for (; i + kGroup <= end; i += kGroup) out.Merge(groups_[i / kGroup]);
    for (; i + kBlock <= end; i += kBlock) out.Merge(blocks_[i / kBlock]);
    for (; i < end; ++i) out.Merge(MarkOf(one_[i]));
    return out;
}

void ViolationScan::Reset(const LimitSet& limits) {
    limits_ = limits;
    runs_.clear();
    for (const FieldLimits& f : limits_.fields) runs_.emplace_back(f.persistence);
    all_.clear();
    for (ViolationTrack& track : tracks_) track.Clear();
    scanned_ = 0;
}

void ViolationScan::Update(const RecordStore& store, const TimeIndex& index) {
    const std::size_t count = store.RecordCount();
    if (count < scanned_) Reset(limits_);
    // Nothing to look at: the usual case without a limits file, on millions of records.
    if (!limits_.Any()) {
        scanned_ = count;
        return;
    }
    std::array<bool, kFieldCount> limited{};
    for (std::size_t f = 0; f < limited.size(); ++f) limited[f] = limits_.fields[f].Any();
    for (std::size_t k = scanned_ + 1; k <= count; ++k) {
        for (std::size_t f = 0; f < limited.size(); ++f) {
            if (!limited[f]) continue;
            const int field = static_cast<int>(f);
            const double value = store.Value(k, field);
            const LimitState state = runs_[f].Next(ClassifyValue(limits_.fields[f], value));
            if (state == LimitState::Good) continue;
            const std::optional<std::size_t> entry = index.EntryOfRecord(k);
            const double t = entry ? index.Time(*entry) : std::numeric_limits<double>::quiet_NaN();
            all_.push_back({t, static_cast<std::uint32_t>(k), static_cast<std::uint8_t>(f), state});
            if (entry) tracks_[f].Add(t, value, state);
        }
    }
    for (ViolationTrack& track : tracks_) track.Settle();
    scanned_ = count;
}

}  // namespace velmira
