// Lists of texts (notices, problems, messages) as one text, for a failure message.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// Each text followed by a line break.
inline std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace testing_support
