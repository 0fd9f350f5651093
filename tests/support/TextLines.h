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

// The fields of a CSV line: the tables quote nothing and hold no commas in a field.
inline std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, separator);)
        fields.push_back(field);
    if (!line.empty() && line.back() == separator)
        fields.emplace_back();  // getline drops an empty last field
    return fields;
}

}  // namespace md2d::test
