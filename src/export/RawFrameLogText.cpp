/*
 * Turns the raw frame log into lines of time text and hex bytes and writes them to a byte sink in
 * chunks of about 64 KiB.
 */
#include "export/RawFrameLogText.h"

namespace velmira {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

void AppendRawFrameLine(std::string& out, std::string_view timeText,
                        std::span<const std::uint8_t> frame) {
    out.append(timeText);
    out.append(" | ");
    const std::size_t at = out.size();
    // One resize, then writing through a pointer, fills two digits per byte; byte 0x3A gives '3'
    // (0x3A >> 4) then 'A' (0x3A & 0x0F).
    out.resize(at + frame.size() * 2);
    char* p = out.data() + at;
    for (const std::uint8_t b : frame) {
        *p++ = kHexDigits[b >> 4];
        *p++ = kHexDigits[b & 0x0F];
    }
    out.append("\r\n");
}

void WriteRawFrameLog(const RawFrameLog& log, ByteSink& sink) {
    std::string buffer;
    // Grown as lines come rather than reserved, so that a short log takes no large buffer.
    constexpr std::size_t kFlushAt = std::size_t{1} << 16;
    log.ForEachLine([&](std::string_view timeText, std::span<const std::uint8_t> frame) {
        AppendRawFrameLine(buffer, timeText, frame);
        // The buffer is flushed only after a whole line, so a chunk can pass 64 KiB by up to one
        // line.
        if (buffer.size() >= kFlushAt) {
            sink.Write(buffer);
            buffer.clear();
        }
    });
    if (!buffer.empty()) sink.Write(buffer);
}

}  // namespace velmira
