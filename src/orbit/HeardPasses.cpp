/*
 * Groups a stream of records into heard passes, one open pass at a time, and writes them as CSV
 * rows. Add places each record. A timed record either starts a pass through StartPass or stretches
 * the open pass's earliest or latest time; StartPass first moves the open pass into passes_
 * through CloseOpenPass. CountLog then counts the record's log once per pass. Start and end texts
 * are kept in fixed buffers and copied into the pass only when it closes or Current copies it.
 * MatchPredictedPasses later pairs each pass with the predicted pass that overlaps it most.
 */
#include "orbit/HeardPasses.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

namespace velmira {

namespace {

// value with decimals fixed digits after the point; trailing zeros (and a bare point) dropped
// when trim is set. The point becomes decimalSeparator.
std::string DecimalText(double value, int decimals, bool trim, std::string_view decimalSeparator) {
    std::array<char, 64> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::fixed, decimals);
    // A value whose fixed text does not fit in 64 characters yields an empty text rather than a
    // cut-off number.
    if (ec != std::errc()) return {};
    std::string text(buffer.data(), end);
    const std::size_t point = text.find('.');
    // With decimals 0 there is no point, so the text needs neither trimming nor a separator.
    if (point == std::string::npos) return text;
    // Trimming runs only once a point is known to be there, so 100.000 trims to 100 and not to 1.
    // For example, 1.500 becomes 1.5 and takes the separator, while 2.000 becomes 2 and returns
    // without one.
    if (trim) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') {
            text.pop_back();
            return text;
        }
    }
    text.replace(point, 1, decimalSeparator);
    return text;
}

}  // namespace

void HeardPassGrouper::Text::Assign(std::string_view text) {
    // A longer text is cut to its first kTextMax characters; the length fits a uint8_t since
    // kTextMax is 23.
    length = static_cast<std::uint8_t>(std::min(text.size(), kTextMax));
    std::copy_n(text.data(), length, chars.data());
}

void HeardPassGrouper::StartPass(double t, std::uint64_t record, std::string_view timeText) {
    // Closing first makes closed_ count the old pass, so the new pass's number follows it.
    CloseOpenPass();
    HeardPass& p = open_.emplace();
    p.number = closed_ + 1;
    p.firstRecord = record;
    p.endRecord = record;
    p.startUnix = p.endUnix = t;
    p.startRecord = p.endTimeRecord = record;
    startText_.Assign(timeText);
    endText_.Assign(timeText);
}

void HeardPassGrouper::CloseOpenPass() {
    if (!open_) return;
    open_->startText = startText_.String();
    open_->endText = endText_.String();
    passes_.push_back(std::move(*open_));
    open_.reset();
    ++closed_;
}

void HeardPassGrouper::CountLog(std::size_t log) {
    if (log >= logSeenInPass_.size()) logSeenInPass_.resize(log + 1, 0);
    // Entries start at 0 and pass numbers at 1, so a log never seen is counted. A log seen in an
    // earlier pass holds that pass's smaller number. Callers must have an open pass.
    if (logSeenInPass_[log] == open_->number) return;
    logSeenInPass_[log] = open_->number;
    ++open_->stations;
}

void HeardPassGrouper::Add(std::optional<double> unixSeconds, std::size_t log,
                           std::optional<double> elevationDeg, std::string_view timeText) {
    // Every record takes an index, unplaced ones too, so indexes stay positions in the stream.
    const std::uint64_t record = records_++;
    if (unixSeconds) {
        const double t = *unixSeconds;
        // The gap is measured from the previous timed record, not from the pass's end. With a 600
        // s gap and a record at 1000, a record at 1700 starts a pass, while one at 500 joins and
        // becomes the earliest time.
        if (!open_ || std::abs(t - lastTime_) > options_.gapSeconds) {
            StartPass(t, record, timeText);
        } else if (t < open_->startUnix) {
            open_->startUnix = t;
            open_->startRecord = record;
            startText_.Assign(timeText);
        } else if (t >= open_->endUnix) {
            // The latest of equal times is the end, as the last record heard.
            open_->endUnix = t;
            open_->endTimeRecord = record;
            endText_.Assign(timeText);
        }
        // This follows every timed record, even one before the pass's start, so a clock that steps
        // back is judged from where it stepped to.
        lastTime_ = t;
    } else if (!open_) {
        // Untimed records before any pass are only counted; after one, they fall through and join
        // it.
        ++unplaced_;
        return;
    }
    HeardPass& p = *open_;
    // The end moves to one past this record, whatever its time.
    p.endRecord = record + 1;
    ++p.beacons;
    CountLog(log);
    // A record without an elevation changes neither the maximum nor the below-horizon count.
    if (!elevationDeg) return;
    if (!p.maxElevationDeg || *elevationDeg > *p.maxElevationDeg) p.maxElevationDeg = elevationDeg;
    if (BelowHorizon(*elevationDeg)) {
        ++p.belowHorizon;
        if (options_.keepBelowHorizonRecords) p.belowHorizonRecords.push_back(record);
    }
}

void HeardPassGrouper::AlsoHeardBy(std::size_t log) {
    // Without an open pass the last record was unplaced, so no pass counts the log.
    if (open_) CountLog(log);
}

std::vector<HeardPass> HeardPassGrouper::Finish() {
    CloseOpenPass();
    std::vector<HeardPass> passes = std::move(passes_);
    passes_.clear();
    // Numbering restarts at 1, so the log marks must go too, or a log marked in an old pass with
    // the same number would not be counted.
    logSeenInPass_.clear();
    records_ = 0;
    unplaced_ = 0;
    closed_ = 0;
    return passes;
}

std::vector<HeardPass> HeardPassGrouper::TakeClosed() {
    // closed_ and the open pass stay, so later passes keep numbering after the ones taken.
    std::vector<HeardPass> passes = std::move(passes_);
    passes_.clear();
    return passes;
}

std::optional<HeardPass> HeardPassGrouper::Current() const {
    if (!open_) return std::nullopt;
    HeardPass p = *open_;
    p.startText = startText_.String();
    p.endText = endText_.String();
    return p;
}

std::array<std::string, 8> HeardPassCells(const HeardPass& pass, std::string_view decimalSeparator,
                                          bool withOrbit) {
    // Cells 6 and 7 start empty. The duration keeps up to 3 decimals without trailing zeros:
    // 12.500 s gives 12.5 and 30.000 gives 30.
    std::array<std::string, 8> cells{
        std::to_string(pass.number),
        pass.startText,
        pass.endText,
        DecimalText(pass.DurationSeconds(), 3, true, decimalSeparator),
        std::to_string(pass.beacons),
        std::to_string(pass.stations),
    };
    if (!withOrbit) return cells;
    if (pass.maxElevationDeg)
        cells[6] = DecimalText(*pass.maxElevationDeg, 3, false, decimalSeparator);
    cells[7] = std::to_string(pass.belowHorizon);
    return cells;
}

void AppendHeardPassLine(std::string& out, const HeardPass& pass, std::string_view decimalSeparator,
                         bool withOrbit) {
    const std::array<std::string, 8> cells = HeardPassCells(pass, decimalSeparator, withOrbit);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) out.push_back(';');
        out.append(cells[i]);
    }
    out.append("\r\n");
}

Sgp4Error MatchPredictedPasses(std::span<HeardPass> passes, const SatelliteOrbit& orbit,
                               const Station& station) {
    Sgp4Error first = Sgp4Error::None;
    for (HeardPass& heard : passes) {
        // A prediction left from an earlier call is dropped first, so a pass that nothing overlaps
        // ends with none.
        heard.predicted.reset();
        const Sgp4& model = orbit.ModelAt(0.5 * (heard.startUnix + heard.endUnix));
        Sgp4Error error = Sgp4Error::None;
        const std::vector<PredictedPass> predicted =
            PredictPasses(model, station, heard.startUnix, heard.endUnix, 0, error);
        if (error != Sgp4Error::None && first == Sgp4Error::None) first = error;
        // A pass of one record has no span: the predicted pass around its time overlaps it by
        // nothing, and is still the one that holds it.
        double best = -1;
        // Only a strictly larger overlap replaces the choice, so of equal overlaps the first
        // predicted pass stays. A predicted pass ending before the heard start has a negative
        // overlap and is skipped.
        for (const PredictedPass& p : predicted) {
            const double overlap =
                std::min(heard.endUnix, p.losUnix) - std::max(heard.startUnix, p.aosUnix);
            if (overlap < 0 || overlap <= best) continue;
            best = overlap;
            heard.predicted = p;
        }
        // After a failure the pass keeps no prediction, even one found before it; only the first
        // failure over all passes is returned.
        if (error != Sgp4Error::None) heard.predicted.reset();
    }
    return first;
}

}  // namespace velmira
