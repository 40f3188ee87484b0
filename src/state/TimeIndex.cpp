#include "state/TimeIndex.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "state/Prefetch.h"
#include "state/TelemetryRecord.h"
#include "state/TimeAxis.h"

namespace velmira {

namespace {

// The number of n digits at text[at], or -1 when one of them is not a digit.
int Digits(std::string_view text, std::size_t at, std::size_t n) {
    if (at + n > text.size()) return -1;
    int value = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// On-board time is counted in half seconds.
constexpr int kOnBoardTimeField = 11;

// Spacings looked at for the median: enough for a steady estimate, few enough for a frame.
constexpr std::size_t kMedianSamples = 4096;

// Records read ahead of the one whose time is taken.
constexpr std::size_t kReadAhead = 16;

}  // namespace

std::optional<double> ParseRxTime(std::string_view text) {
    const int year = Digits(text, 0, 4);
    const int month = Digits(text, 5, 2);
    const int day = Digits(text, 8, 2);
    if (year < 0 || month < 1 || day < 1 || text[4] != '-' || text[7] != '-') return std::nullopt;
    if (month > 12 || day > DaysInMonth(year, month)) return std::nullopt;
    double seconds = static_cast<double>(DaysFromCivil(year, month, day)) * kSecondsPerDay;
    if (text.size() < 16 || (text[10] != ' ' && text[10] != 'T')) return seconds;
    const int hour = Digits(text, 11, 2);
    const int minute = Digits(text, 14, 2);
    // A date followed by something that is not a time of day: the day's start.
    if (hour < 0 || minute < 0 || text[13] != ':') return seconds;
    if (hour > 23 || minute > 59) return std::nullopt;
    seconds += hour * 3600.0 + minute * 60.0;
    if (text.size() < 19 || text[16] != ':') return seconds;
    const int second = Digits(text, 17, 2);
    if (second < 0) return seconds;
    if (second > 60) return std::nullopt;  // 60: a leap second, as a station may write it
    seconds += second;
    if (text.size() > 20 && text[19] == '.') {
        // Whole digits first, one division at the end: .250 is exactly a quarter.
        double digits = 0;
        double scale = 1;
        for (std::size_t i = 20; i < text.size() && i < 29 && text[i] >= '0' && text[i] <= '9';
             ++i) {
            digits = digits * 10 + (text[i] - '0');
            scale *= 10;
        }
        seconds += digits / scale;
    }
    return seconds;
}

std::optional<double> RxTimeReader::operator()(std::string_view text) {
    if (minuteKnown_ && text.size() == kMinutePrefix + 2 &&
        std::memcmp(text.data(), minute_.data(), kMinutePrefix) == 0) {
        const int second = Digits(text, kMinutePrefix, 2);
        if (second >= 0 && second <= 60) return minuteStart_ + second;
    }
    const std::optional<double> seconds = ParseRxTime(text);
    minuteKnown_ = seconds && text.size() == kMinutePrefix + 2 && text[16] == ':' &&
                   Digits(text, kMinutePrefix, 2) >= 0;
    if (minuteKnown_) {
        std::memcpy(minute_.data(), text.data(), kMinutePrefix);
        minuteStart_ = *seconds - Digits(text, kMinutePrefix, 2);
    }
    return seconds;
}

void TimeIndex::Reset(TimeBase base) {
    base_ = base;
    covered_ = 0;
    unsettledFrom_ = 0;
    ++starts_;
    ++orderVersion_;
    times_.clear();
    records_.clear();
    inRecordOrder_ = true;
}

void TimeIndex::KeepRecordNumbers() {
    if (!inRecordOrder_) return;
    inRecordOrder_ = false;
    records_.resize(times_.size());
    for (std::size_t i = 0; i < records_.size(); ++i)
        records_[i] = static_cast<std::uint32_t>(i + 1);
}

template <typename TimeOf>
void TimeIndex::ExtendWith(std::size_t count, TimeOf&& timeOf) {
    if (count <= covered_) return;
    Settle();
    const std::size_t firstNew = times_.size();
    const std::size_t wanted = firstNew + (count - covered_);
    // A first build reserves exactly; live growth doubles, as vectors do.
    if (wanted > times_.capacity() && firstNew == 0) times_.reserve(wanted);
    std::size_t k = covered_ + 1;
    // A station's log: every record has a time, no earlier than the one before, so entry i
    // is record i + 1 and no record numbers need keeping.
    for (; inRecordOrder_ && k <= count; ++k) {
        const std::optional<double> t = timeOf(k);
        if (t && (times_.empty() || *t >= times_.back())) {
            times_.push_back(*t);
            continue;
        }
        KeepRecordNumbers();
        if (records_.capacity() < times_.capacity()) records_.reserve(times_.capacity());
        break;
    }
    for (; k <= count; ++k) {
        const std::optional<double> t = timeOf(k);
        if (!t) continue;
        times_.push_back(*t);
        records_.push_back(static_cast<std::uint32_t>(k));
    }
    covered_ = count;
    RestoreOrder(firstNew);
}

void TimeIndex::Update(const RecordStore& store) {
    const std::size_t count = store.RecordCount();
    if (count < covered_) Reset(base_);
    if (count == covered_) return;
    if (base_ == TimeBase::OnBoard) {
        ExtendWith(count, [&store](std::size_t k) -> std::optional<double> {
            return store.Value(k, kOnBoardTimeField) / 2;
        });
        return;
    }
    // Beacons after one timestamp frame share its text, and a station's texts of one minute
    // differ only in their seconds: each text is read once, most of them from the seconds on.
    const char* lastText = nullptr;
    std::size_t lastLength = 0;
    std::optional<double> lastTime;
    RxTimeReader reader;
    ExtendWith(count, [&](std::size_t k) -> std::optional<double> {
        // The texts lie far apart in the raw frame log, each behind a beacon: asking for the
        // text of a record some way ahead hides the wait for memory.
        if (k + kReadAhead <= count) Prefetch(store.RxTime(k + kReadAhead).data());
        const std::string_view text = store.RxTime(k);
        if (text.data() == lastText && text.size() == lastLength) return lastTime;
        lastText = text.data();
        lastLength = text.size();
        return lastTime = reader(text);
    });
}

void TimeIndex::Extend(std::size_t count,
                       const std::function<std::optional<double>(std::size_t)>& timeOf) {
    ExtendWith(count, timeOf);
}

void TimeIndex::Reserve(std::size_t more) {
    if (more > times_.max_size() - times_.size()) return;
    const std::size_t wanted = times_.size() + more;
    if (wanted <= times_.capacity()) return;
    // Still doubling at least: many small logs read one after another copy as few times.
    times_.reserve(std::max(wanted, times_.capacity() * 2));
}

void TimeIndex::AddOutOfOrder(std::optional<double> t) {
    const std::size_t k = ++covered_;
    if (inRecordOrder_) {
        KeepRecordNumbers();
        if (records_.capacity() < times_.capacity()) records_.reserve(times_.capacity());
    }
    if (!t) return;
    if (unsettledFrom_ == 0 && !times_.empty() && *t < times_.back())
        unsettledFrom_ = times_.size();
    times_.push_back(*t);
    records_.push_back(static_cast<std::uint32_t>(k));
}

void TimeIndex::RestoreOrder(std::size_t firstNew) {
    const auto begin =
        times_.begin() + static_cast<std::ptrdiff_t>(firstNew == 0 ? 0 : firstNew - 1);
    if (std::is_sorted(begin, times_.end())) return;
    // Logs of several stations, or a clock set back: rare, so a sort of the whole is fine.
    ++orderVersion_;
    KeepRecordNumbers();
    std::vector<std::pair<double, std::uint32_t>> entries(times_.size());
    for (std::size_t i = 0; i < times_.size(); ++i) entries[i] = {times_[i], records_[i]};
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < entries.size(); ++i) {
        times_[i] = entries[i].first;
        records_[i] = entries[i].second;
    }
}

std::size_t TimeIndex::LowerBound(double t) const {
    return static_cast<std::size_t>(std::lower_bound(times_.begin(), times_.end(), t) -
                                    times_.begin());
}

std::size_t TimeIndex::UpperBound(double t) const {
    return static_cast<std::size_t>(std::upper_bound(times_.begin(), times_.end(), t) -
                                    times_.begin());
}

std::optional<std::size_t> TimeIndex::EntryOfRecord(std::size_t k) const {
    if (inRecordOrder_) {
        if (k >= 1 && k <= times_.size()) return k - 1;
        return std::nullopt;
    }
    // Nearly always in record order: look where the record would be first.
    const auto target = static_cast<std::uint32_t>(k);
    const auto at = std::lower_bound(records_.begin(), records_.end(), target);
    if (at != records_.end() && *at == target)
        return static_cast<std::size_t>(at - records_.begin());
    const auto found = std::find(records_.begin(), records_.end(), target);
    if (found == records_.end()) return std::nullopt;
    return static_cast<std::size_t>(found - records_.begin());
}

std::size_t TimeIndex::MemoryBytes() const {
    return times_.capacity() * sizeof(double) + records_.capacity() * sizeof(std::uint32_t);
}

double TimeIndex::MedianSpacing(std::size_t first, std::size_t last) const {
    last = std::min(last, times_.size());
    if (last < first + 2) return 0;
    const std::size_t spacings = last - first - 1;
    const std::size_t step = spacings <= kMedianSamples ? 1 : spacings / kMedianSamples;
    std::vector<double> positive;
    positive.reserve(std::min(spacings, kMedianSamples + 1));
    for (std::size_t i = first; i + 1 < last; i += step) {
        const double d = times_[i + 1] - times_[i];
        if (d > 0) positive.push_back(d);
    }
    if (positive.empty()) return 0;
    const auto middle = positive.begin() + static_cast<std::ptrdiff_t>(positive.size() / 2);
    std::nth_element(positive.begin(), middle, positive.end());
    return *middle;
}

std::vector<std::size_t> GapBreaks(const TimeIndex& index, std::size_t first, std::size_t last,
                                   double k) {
    std::vector<std::size_t> breaks;
    last = std::min(last, index.Size());
    const double median = index.MedianSpacing(first, last);
    for (std::size_t i = first; i + 1 < last; ++i) {
        if (IsGap(index.Time(i), index.Time(i + 1), median, k)) breaks.push_back(i);
    }
    return breaks;
}

}  // namespace velmira
