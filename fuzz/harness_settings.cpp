#include <string>
#include <string_view>

#include "export/Exports.h"
#include "fuzz/Check.h"
#include "fuzz/Harnesses.h"

namespace velmira::fuzz {

namespace {

// No value read from a line can hold a line break, so this default is told apart from
// every value, including one that spells out a default path.
const std::string kDefault = "\n(default)";

// A path read from the text is a blank-trimmed piece of one of its lines.
void CheckValue(std::string_view text, const std::string& value) {
    if (value == kDefault) return;
    FUZZ_CHECK(text.find(value) != std::string_view::npos);
    FUZZ_CHECK(value.find_first_of("\r\n") == std::string::npos);
    FUZZ_CHECK(value.empty() || (value.front() != ' ' && value.back() != ' '));
}

}  // namespace

int FuzzSettings(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string value = ImagePathFromSettings(text, kDefault);
    CheckValue(text, value);

    // A line added before the text counts only when the text sets no path itself ...
    const std::string before = ImagePathFromSettings("IMAGE_PATH=first\n" + text, kDefault);
    FUZZ_CHECK(before == (value == kDefault ? "first" : value));
    // ... and one added after it always wins, whatever line end the text stops in.
    const std::string after = ImagePathFromSettings(text + "\n Image_Path =  last ", kDefault);
    FUZZ_CHECK(after == "last");
    return 0;
}

}  // namespace velmira::fuzz
