// How a program's run ended, as the rigs' tests check it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/lines.h"

namespace testing_support {

// Whether a run stopped on an error the program does not trap: it ended with status 1 and
// `notices` holds the one notice, which starts with `noticeStart` ("File not found in line ").
// For any rig's Ending with an Exit kind and a status.
template <class Ending>
::testing::AssertionResult stoppedOnError(const Ending& ending, const std::vector<std::string>& notices,
                                          std::string_view noticeStart) {
    if (ending.kind != Ending::Exit || ending.status != 1)
        return ::testing::AssertionFailure() << "ended as kind " << ending.kind << " with status " << ending.status;
    if (notices.size() != 1) return ::testing::AssertionFailure() << notices.size() << " notices:\n" << joined(notices);
    if (!notices[0].starts_with(noticeStart)) return ::testing::AssertionFailure() << "the notice: " << notices[0];
    return ::testing::AssertionSuccess();
}

}  // namespace testing_support
