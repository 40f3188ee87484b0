#pragma once

#include <optional>
#include <string>

namespace velmira {

// A failure as a value: what was attempted, on which path, and why it failed.
// The core never prints; front ends turn this into a message line or a box.
struct Error {
    std::string path;    // the file or folder concerned; may be empty
    std::string action;  // what was being done, e.g. "cannot open", "cannot write"
    std::string reason;  // the system's or our own explanation

    // Returns one line such as "pass1.kss: cannot open: No such file or directory".
    std::string Message() const {
        std::string line = path;
        for (const std::string* part : {&action, &reason}) {
            if (part->empty()) continue;
            if (!line.empty()) line.append(": ");
            line.append(*part);
        }
        return line;
    }
};

// Empty on success.
using Status = std::optional<Error>;

}  // namespace velmira
