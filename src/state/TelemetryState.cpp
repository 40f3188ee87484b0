#include "TelemetryState.h"

#include <utility>

namespace velmira {

TelemetryState::TelemetryState(TelemetryState&& other) noexcept
    : CurrentFile(std::move(other.CurrentFile)),
      TimeText(std::move(other.TimeText)),
      frameBytes(other.frameBytes),
      rawLog(std::move(other.rawLog)),
      records(std::move(other.records)),
      SelectedField(other.SelectedField),
      ImagePath(std::move(other.ImagePath)) {
    records.Rebind(rawLog);
}

TelemetryState& TelemetryState::operator=(TelemetryState&& other) noexcept {
    CurrentFile = std::move(other.CurrentFile);
    TimeText = std::move(other.TimeText);
    frameBytes = other.frameBytes;
    rawLog = std::move(other.rawLog);
    records = std::move(other.records);
    records.Rebind(rawLog);
    SelectedField = other.SelectedField;
    ImagePath = std::move(other.ImagePath);
    return *this;
}

}  // namespace velmira
