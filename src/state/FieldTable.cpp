/*
 * Reads the beacon fields described by kFieldSpecs. For every field index, templates build one
 * reader and one extent reader at compile time and store them in constexpr arrays. A runtime index
 * then costs one table lookup and one indirect call, and the inner code has the position, width
 * and divisor as constants. Reading all fields at once expands inline instead, so it needs no
 * pointer table.
 */
#include "state/FieldTable.h"

#include <algorithm>
#include <utility>

namespace velmira {

namespace {

template <std::size_t I>
double ReadField(const std::uint8_t* frame) {
    constexpr FieldSpec f = kFieldSpecs[I];
    auto reading = static_cast<double>(FieldReading<I>(frame));
    // A divisor of 1 skips the division. For example, MCU Temperature with a reading of -123 and
    // divisor 10 gives -12.3.
    if constexpr (f.divisor != 1) reading /= f.divisor;
    return reading;
}

// Expands to one ReadField per field at compile time, so the table costs nothing per beacon.
template <std::size_t... I>
void ReadAllFields(const std::uint8_t* frame, std::array<double, kFieldCount>& values,
                   std::index_sequence<I...>) {
    ((values[I] = ReadField<I>(frame)), ...);
}

template <std::size_t... I>
constexpr std::array<double (*)(const std::uint8_t*), kFieldCount> FieldReaders(
    std::index_sequence<I...>) {
    return {&ReadField<I>...};
}

constexpr auto kFieldReaders = FieldReaders(std::make_index_sequence<kFieldCount>{});

// The readings are compared as integers and scaled once: the divisors are positive, so the
// order is the same.
template <std::size_t I>
FieldExtent ExtentOf(std::span<const std::uint8_t* const> beacons) {
    const std::int64_t first = FieldReading<I>(beacons.front());
    std::int64_t lo = first;
    std::int64_t hi = first;
    std::int64_t v = first;
    // subspan(1) skips the first beacon, which already seeded lo, hi and v. With a single beacon
    // the loop never runs, so first and last are the same value.
    for (const std::uint8_t* beacon : beacons.subspan(1)) {
        v = FieldReading<I>(beacon);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    constexpr double divisor = kFieldSpecs[I].divisor;
    const auto scale = [&](std::int64_t r) {
        auto d = static_cast<double>(r);
        if constexpr (divisor != 1) d /= divisor;
        return d;
    };
    // For example, readings 250, -40 and 300 with divisor 10 give min -4, max 30, first 25 and
    // last 30.
    return {scale(lo), scale(hi), scale(first), scale(v)};
}

template <std::size_t... I>
constexpr std::array<FieldExtent (*)(std::span<const std::uint8_t* const>), kFieldCount>
ExtentReaders(std::index_sequence<I...>) {
    return {&ExtentOf<I>...};
}

constexpr auto kExtentReaders = ExtentReaders(std::make_index_sequence<kFieldCount>{});

}  // namespace

const std::array<FieldSpec, kFieldCount>& FieldTable() {
    return kFieldSpecs;
}

std::string_view FieldName(int i) {
    return i >= 0 && i < kFieldCount ? kFieldSpecs[static_cast<std::size_t>(i)].name : "";
}

std::string_view UnitText(int i) {
    return i >= 0 && i < kFieldCount ? kFieldSpecs[static_cast<std::size_t>(i)].unit : "";
}

double FieldValue(const std::uint8_t* beacon, int field) {
    if (field < 0 || field >= kFieldCount) return 0;
    return kFieldReaders[static_cast<std::size_t>(field)](beacon);
}

void FieldValues(const std::uint8_t* beacon, std::array<double, kFieldCount>& values) {
    ReadAllFields(beacon, values, std::make_index_sequence<kFieldCount>{});
}

FieldExtent FieldExtentOf(std::span<const std::uint8_t* const> beacons, int field) {
    // ExtentOf reads beacons.front(), so an empty span must return here, giving an extent of all
    // zeros.
    if (beacons.empty() || field < 0 || field >= kFieldCount) return {};
    return kExtentReaders[static_cast<std::size_t>(field)](beacons);
}

}  // namespace velmira
