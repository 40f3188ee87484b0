/*
 * Keeps one satellite's element sets in epoch order, each paired at the same index with the model
 * built from it, and for any time picks the set whose epoch is nearest. LookAt and ModelAt both go
 * through IndexAt, so they always agree on the chosen set. LoadSatelliteOrbit reads a TLE file,
 * keeps its findings, selects the satellite's sets and builds the orbit from them.
 */
#include "orbit/SatelliteOrbit.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "state/FsPath.h"

namespace velmira {

SatelliteOrbit::SatelliteOrbit(std::vector<ElementSet> sets) : sets_(std::move(sets)) {
    // stable_sort keeps sets with equal epochs in their input order, so IndexAt's lower_bound
    // lands on the first of them as given.
    std::stable_sort(sets_.begin(), sets_.end(), [](const ElementSet& a, const ElementSet& b) {
        return a.epochDays < b.epochDays;
    });
    models_.reserve(sets_.size());
    // The models are built only after sorting, so models_[i] always belongs to sets_[i].
    for (const ElementSet& s : sets_) models_.emplace_back(s);
}

std::size_t SatelliteOrbit::IndexAt(double unixSeconds) const {
    // The first set at or after the time, or the one before it if that is nearer.
    const auto after =
        std::lower_bound(sets_.begin(), sets_.end(), unixSeconds,
                         [](const ElementSet& s, double t) { return s.EpochUnixSeconds() < t; });
    // Needs at least one set. After the last epoch the last set is taken; before the first, after
    // is begin and stays. Example: epochs at 0 s and 100 s and a time of 50 s: after is the 100 s
    // set, and 50 - 0 <= 100 - 50 holds, so the tie goes to the earlier set.
    auto best = after == sets_.end() ? std::prev(after) : after;
    if (after != sets_.begin() && after != sets_.end() &&
        unixSeconds - std::prev(after)->EpochUnixSeconds() <=
            after->EpochUnixSeconds() - unixSeconds) {
        best = std::prev(after);
    }
    return static_cast<std::size_t>(best - sets_.begin());
}

Sgp4Error SatelliteOrbit::LookAt(const Station& station, double unixSeconds,
                                 LookAngles& out) const {
    return velmira::LookAt(ModelAt(unixSeconds), station, unixSeconds, out);
}

Status LoadSatelliteOrbit(const std::string& tlePath, std::string_view satellite,
                          std::optional<SatelliteOrbit>& out, std::vector<TleFinding>& findings) {
    // Reset first so that every failing return below leaves out empty.
    out.reset();
    TleFile file;
    // A Status that tests true is a failure. A read failure returns before findings are touched;
    // once the file is read, its findings are appended even if choosing the sets then fails.
    if (Status s = LoadTleFile(ToFsPath(tlePath), file)) return s;
    findings.insert(findings.end(), file.findings.begin(), file.findings.end());
    Status status;
    std::vector<ElementSet> sets = SetsOfSatellite(file, satellite, tlePath, status);
    if (status) return status;
    out.emplace(std::move(sets));
    // An empty Status reports success.
    return std::nullopt;
}

}  // namespace velmira
