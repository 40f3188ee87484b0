#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "fuzz/Check.h"
#include "fuzz/Harnesses.h"
#include "nconvert/Options.h"

namespace velmira::fuzz {

namespace {

using nconvert::Options;
using nconvert::ParseResult;
using nconvert::UsageError;

// Parsed options describe the arguments they came from.
void CheckOptions(const std::vector<std::string>& args, const Options& options) {
    if (options.help) return;
    FUZZ_CHECK(!options.inputs.empty() && options.inputs.size() <= args.size());
    // The inputs are the tail of the arguments, from the first that is not an option.
    FUZZ_CHECK(std::equal(options.inputs.begin(), options.inputs.end(),
                          args.end() - static_cast<std::ptrdiff_t>(options.inputs.size())));
    FUZZ_CHECK(options.inputs.front().empty() || options.inputs.front().front() != '-');
    if (options.convert.maxColours)
        FUZZ_CHECK(*options.convert.maxColours >= nconvert::kMinColours &&
                   *options.convert.maxColours <= nconvert::kMaxColours);

    // Once inputs have begun, anything appended is one more input.
    std::vector<std::string> longer = args;
    longer.push_back("-quiet");
    const ParseResult more = nconvert::ParseOptions(longer);
    const auto* moreOptions = std::get_if<Options>(&more);
    FUZZ_CHECK(moreOptions != nullptr && moreOptions->inputs.back() == "-quiet" &&
               moreOptions->inputs.size() == options.inputs.size() + 1);
}

// UsageError has no equality of its own; a parse is compared by its alternative and content.
bool SameResult(const ParseResult& a, const ParseResult& b) {
    if (a.index() != b.index()) return false;
    if (const auto* options = std::get_if<Options>(&a)) return *options == std::get<Options>(b);
    return std::get<UsageError>(a).message == std::get<UsageError>(b).message;
}

}  // namespace

int FuzzNconvertOptions(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    if (size > 0) {
        args.emplace_back();
        for (std::size_t i = 0; i < size; ++i) {
            if (data[i] == 0)
                args.emplace_back();
            else
                args.back() += static_cast<char>(data[i]);
        }
    }

    const ParseResult result = nconvert::ParseOptions(args);
    FUZZ_CHECK(SameResult(nconvert::ParseOptions(args), result));
    if (const auto* options = std::get_if<Options>(&result)) {
        CheckOptions(args, *options);
    } else {
        const std::string& message = std::get<UsageError>(result).message;
        FUZZ_CHECK(!message.empty() && message.back() != '\n');
    }
    return 0;
}

}  // namespace velmira::fuzz
