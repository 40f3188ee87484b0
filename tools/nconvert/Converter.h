// Image conversion of the nconvert tool: palette building, colour reduction and writing
// the PNG beside its source.
#pragma once

#include "nconvert/Options.h"

#include <QImage>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace velmira::nconvert {

// Takes an input path; returns the path of its PNG: the file name's extension (from the
// file name's last ".") replaced by ".png", or ".png" appended when the name has no ".".
// Dots in folder names are never cut at. Pure; does not touch the file system.
std::string OutputPathFor(std::string_view inputPath);

// Takes a non-null image and 2..256; returns a Format_Indexed8 image with at most
// maxColours colour-table entries, built from the image's own colours: exactly them when
// there are few enough, otherwise a median-cut palette with nearest-colour mapping.
// If transparent is set, every pixel of that RGB colour maps to one entry holding that
// colour with alpha 0, and no other pixel maps to it. Returns a null image only when
// the image is null or maxColours is out of range.
QImage ReduceColours(const QImage& image, int maxColours, std::optional<Rgb> transparent);

// Takes a non-null image; returns the image to be written under the settings: reduced by
// ReduceColours when maxColours is set, otherwise the full-colour image with the
// transparent colour (if any) made fully transparent. Ignores deleteSource.
QImage ConvertImage(const QImage& image, const ConvertSettings& settings);

struct Converted {
    std::string outputPath;
    bool sourceDeleted = false;
};

struct ConvertError {
    std::string message;  // one line naming the file, no trailing newline
};

using ConvertResult = std::variant<Converted, ConvertError>;

// Takes the path of an image file in any format Qt reads; writes its PNG to
// OutputPathFor(inputPath) through a temporary file that is renamed over any existing
// file, then deletes the source if settings.deleteSource (unless the output replaced the
// source itself). Fails, leaving the source and any earlier PNG untouched, when the input
// is missing, not a file, truncated or not decodable, or the PNG cannot be written; fails
// after writing if the source cannot be deleted.
ConvertResult ConvertFile(const std::string& inputPath, const ConvertSettings& settings);

}  // namespace velmira::nconvert
