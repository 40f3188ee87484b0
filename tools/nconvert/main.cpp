// nconvert: converts images into PNG files beside them; see UsageText() for the options.
#include "nconvert/Converter.h"
#include "nconvert/Options.h"
#include "state/CommandLine.h"

#include <QtGlobal>

#include <iostream>
#include <string>
#include <variant>
#include <vector>

namespace {

enum ExitCode : int { Ok = 0, ConversionFailed = 1, BadUsage = 2 };

// Qt and its image plugins may print warnings of their own; the tool promises silence
// under -quiet and exactly one line per error, so they are dropped.
void DropQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

int main(int argc, char** argv) {
    if (!velmira::OpenStandardDescriptors()) return 1;
    using namespace velmira::nconvert;
    qInstallMessageHandler(DropQtMessage);

    // As UTF-8, whatever the Windows code page: the snapshot folder may hold any letter.
    std::vector<std::string> args = velmira::Utf8Arguments(argc, argv);
    if (!args.empty()) args.erase(args.begin());
    const ParseResult parsed = ParseOptions(args);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::cerr << "nconvert: " << error->message << " (see nconvert --help)\n";
        return BadUsage;
    }
    const Options& options = std::get<Options>(parsed);
    if (options.help) {
        std::cout << UsageText();
        return Ok;
    }

    // Every file is tried even after a failure, like a batch converter; the exit status
    // reports whether any failed.
    int status = Ok;
    for (const std::string& input : options.inputs) {
        const ConvertResult result = ConvertFile(input, options.convert);
        if (const auto* error = std::get_if<ConvertError>(&result)) {
            std::cerr << "nconvert: " << error->message << '\n';
            status = ConversionFailed;
        } else if (!options.quiet) {
            const auto& done = std::get<Converted>(result);
            std::cout << input << " -> " << done.outputPath
                      << (done.sourceDeleted ? " (source deleted)" : "") << '\n';
        }
    }
    return status;
}
