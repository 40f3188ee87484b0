#pragma once

// Values a run adds after each beacon's own, worked out from its reception time (the
// satellite's geometry, for one): the CSV's last columns, and the same values under the same
// names in JSON Lines and the line protocol. Without them every export is as it always was.

#include <cstddef>
#include <span>
#include <string_view>

namespace velmira {

// One added value: its name (the CSV's column head and the other exports' key) and the
// number of decimals it is written with.
struct ExtraColumn {
    std::string_view name;
    int decimals = 0;
};

class BeaconExtras {
  public:
    virtual ~BeaconExtras() = default;
    // Returns the added values' columns, in order (at most kMaxExtraColumns); the same for
    // the whole run.
    virtual std::span<const ExtraColumn> Columns() const = 0;
    // Takes a reception time in seconds since 1970-01-01 00:00 UTC; writes one value per
    // column to values and returns true, or returns false when there are none at that time.
    // Each value written is finite and within +-kMaxExtraValue.
    virtual bool At(double unixSeconds, std::span<double> values) = 0;
};

// The most columns a run may add.
inline constexpr std::size_t kMaxExtraColumns = 16;
// The largest magnitude of an added value; a larger one is no value.
inline constexpr double kMaxExtraValue = 1e12;
// The most characters an added value's text takes, its decimal separator aside.
inline constexpr std::size_t kMaxExtraTextSize = 24;

// Takes a value (finite, within +-kMaxExtraValue), its decimals (0 to 6) and a decimal
// separator; writes it at out in fixed notation, rounded half away from zero, without a sign
// when it rounds to 0 ("0.000", never "-0.000"), and returns the end.
char* WriteFixed(char* out, double value, int decimals, std::string_view separator);

}  // namespace velmira
