#include "live/FrameRecorder.h"

#include <cerrno>
#include <cstring>

#include "loading/KissFramer.h"
#include "state/FsPath.h"

namespace velmira {

namespace {

void AppendWire(std::vector<std::uint8_t>& wire, std::span<const std::uint8_t> frame) {
    wire.push_back(kFend);
    for (const std::uint8_t b : frame) {
        if (b == kFend) {
            wire.push_back(kFesc);
            wire.push_back(kTfend);
        } else if (b == kFesc) {
            wire.push_back(kFesc);
            wire.push_back(kTfesc);
        } else {
            wire.push_back(b);
        }
    }
    wire.push_back(kFend);
}

}  // namespace

std::vector<std::uint8_t> KissWireFrame(std::span<const std::uint8_t> frame) {
    std::vector<std::uint8_t> wire;
    AppendWire(wire, frame);
    return wire;
}

std::unique_ptr<FrameRecorder> FrameRecorder::Open(const std::string& path, Status& error) {
    FilePtr file(OpenFile(path, "ab"));
    if (!file) {
        error = Error{path, "cannot open", std::strerror(errno)};
        return nullptr;
    }
    return std::make_unique<FrameRecorder>(path, std::move(file));
}

Status FrameRecorder::Write(std::span<const std::uint8_t> frame) {
    wire_.clear();
    AppendWire(wire_, frame);
    if (std::fwrite(wire_.data(), 1, wire_.size(), file_.get()) != wire_.size() ||
        std::fflush(file_.get()) != 0)
        return Error{path_, "cannot write", std::strerror(errno)};
    return std::nullopt;
}

Status FrameRecorder::WriteTimeText(std::string_view text) {
    std::vector<std::uint8_t> frame(1 + text.size(), 0x00);
    std::memcpy(frame.data() + 1, text.data(), text.size());
    return Write(frame);
}

}  // namespace velmira
