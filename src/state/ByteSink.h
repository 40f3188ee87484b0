#pragma once

#include <string>
#include <string_view>

namespace velmira {

// Where generated text goes: a file, standard output or a string in tests.
// Write may be called with small pieces; implementations buffer as they see fit.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    // Appends bytes. Failures are remembered by the sink and reported when it is closed.
    virtual void Write(std::string_view bytes) = 0;
};

// Collects everything in memory; for tests and small outputs.
class StringSink final : public ByteSink {
  public:
    void Write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

}  // namespace velmira
