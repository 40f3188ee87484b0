#pragma once

#include <string>

namespace velmira::test {

// Returns the 69-character TLE line with its last column set to the checksum of the others
// (digits count their value, '-' counts 1), so a test can change a column and still have a
// line whose only fault is the one it means.
inline std::string WithChecksum(std::string line) {
    int sum = 0;
    for (std::size_t i = 0; i < 68; ++i) {
        if (line[i] >= '0' && line[i] <= '9') sum += line[i] - '0';
        if (line[i] == '-') ++sum;
    }
    line[68] = static_cast<char>('0' + sum % 10);
    return line;
}

}  // namespace velmira::test
