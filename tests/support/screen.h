// The screen as the tests read it: rows and texts as shown (code page 437), through the same
// screen reader the scripts use.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "services/machine.h"

namespace testing_support {

// Row r (1-25) as shown, without trailing blanks.
std::string rowText(const pc::Machine& m, int r);
// `length` characters of row r from column c (1-based), as shown; shorter at the row's end.
std::string textAt(const pc::Machine& m, int r, int c, std::size_t length);
// Whether `text` shows anywhere within one row (of the rows read once, for many looks).
bool shows(const pc::Machine& m, std::string_view text);
bool shows(const std::array<std::string, 25>& rows, std::string_view text);
// The 25 rows, a line each, for a failure message.
std::string screenListing(const pc::Machine& m);

}  // namespace testing_support
