/*
 * Reads the machine's screen as 25 rows of text and answers questions about them, turning 1-based
 * rows and columns into 0-based indexes.
 */
#include "support/screen.h"

#include <algorithm>

#include "host/common/screen_reader.h"

namespace testing_support {

std::string rowText(const pc::Machine& m, int r) {
    std::string text = host::screenText(m)[static_cast<std::size_t>(r - 1)];
    // On a blank row npos + 1 wraps to 0, so the whole text goes.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string textAt(const pc::Machine& m, int r, int c, std::size_t length) {
    const std::string text = host::screenText(m)[static_cast<std::size_t>(r - 1)];
    const auto from = static_cast<std::size_t>(c - 1);
    // substr() throws when it starts past the end, hence the check.
    return from < text.size() ? text.substr(from, length) : std::string();
}

bool shows(const pc::Machine& m, std::string_view text) { return shows(host::screenText(m), text); }

bool shows(const std::array<std::string, 25>& rows, std::string_view text) {
    // Text that runs over two rows is not found.
    return std::any_of(rows.begin(), rows.end(),
                       [&](const std::string& row) { return row.find(text) != std::string::npos; });
}

std::string screenListing(const pc::Machine& m) {
    std::string out;
    for (const std::string& row : host::screenText(m)) out += row + "\n";
    return out;
}

}  // namespace testing_support
