#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/Check.h"
#include "fuzz/Harnesses.h"
#include "loading/KissReader.h"

namespace velmira::fuzz {

namespace {

// 0-9, a-f, A-F.
bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// An independent reading of the contract through strtoull: the digit run after an optional
// prefix, 0 when it is empty or exceeds 32 bits, 32-bit wrap-around above 0x7FFFFFFF.
std::int32_t ReferenceHexToLong(std::string_view text) {
    if (text.size() >= 2 && ((text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) ||
                             (text[0] == '&' && (text[1] == 'h' || text[1] == 'H'))))
        text.remove_prefix(2);
    std::size_t digits = 0;
    while (digits < text.size() && IsHexDigit(text[digits])) ++digits;
    if (digits == 0) return 0;
    const std::string run(text.substr(0, digits));
    errno = 0;
    const unsigned long long value = std::strtoull(run.c_str(), nullptr, 16);
    if (errno == ERANGE || value > 0xFFFFFFFFull) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

int FuzzHex(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(HexToLong(text) == ReferenceHexToLong(text));

    for (std::size_t i = 0; i < size && i < 16; ++i) {
        const std::string hex = ByteToHex(data[i]);
        FUZZ_CHECK(hex.size() == 2 && HexToLong(hex) == data[i]);
    }

    // Every 32-bit value written in hex, with each accepted prefix, reads back as itself.
    std::uint32_t value = 0;
    if (size > 0) std::memcpy(&value, data, size < sizeof value ? size : sizeof value);
    char written[16];
    std::snprintf(written, sizeof written, "%X", static_cast<unsigned>(value));
    const auto expected = static_cast<std::int32_t>(value);
    for (const char* prefix : {"", "0x", "0X", "&h", "&H"}) {
        const std::string withPrefix = prefix + std::string(written);
        FUZZ_CHECK(HexToLong(withPrefix) == expected);
        FUZZ_CHECK(HexToLong(withPrefix + "g" + std::string(text)) == expected);
    }
    return 0;
}

}  // namespace velmira::fuzz
