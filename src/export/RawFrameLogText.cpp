#include "export/RawFrameLogText.h"

#include <string>
#include <string_view>

namespace velmira {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

void WriteRawFrameLog(const RawFrameLog& log, ByteSink& sink) {
    std::string buffer;
    constexpr std::size_t kFlushAt = std::size_t{1} << 16;
    buffer.reserve(kFlushAt * 2);
    log.ForEachLine([&](std::string_view timeText, std::span<const std::uint8_t> frame) {
        buffer.append(timeText);
        buffer.append(" | ");
        const std::size_t at = buffer.size();
        buffer.resize(at + frame.size() * 2);
        char* out = buffer.data() + at;
        for (const std::uint8_t b : frame) {
            *out++ = kHexDigits[b >> 4];
            *out++ = kHexDigits[b & 0x0F];
        }
        buffer.append("\r\n");
        if (buffer.size() >= kFlushAt) {
            sink.Write(buffer);
            buffer.clear();
        }
    });
    if (!buffer.empty()) sink.Write(buffer);
}

}  // namespace velmira
