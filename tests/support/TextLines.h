// A text's lines, for tests that read what a program or a writer printed.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace md2d::test {

// The lines of `text`, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace md2d::test
