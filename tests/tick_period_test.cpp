// The game's tick period at each challenge level, as the cost table makes it: the figures
// src/services/timing.h states (and the design and performance notes point to) hold for the
// shipped game data.
#include <gtest/gtest.h>

#include "services/machine.h"
#include "services/timing.h"
#include "support/game_alone.h"

namespace {

// The mean emulated period of the first `passes` plain passes of the tick loop (closer together
// than a prompt, a crash sequence or a level set-up allows) of a game at `challengeLevel`.
double meanTickPeriodMs(int challengeLevel, int passes) {
    constexpr pc::Micros kPlainTickUs = 150'000;
    testing_support::GameAlone game(challengeLevel);
    pc::Machine& m = game.machine();
    pc::Micros last = -1, sum = 0;
    int counted = 0;
    const pc::Attachment timing = m.onProgramTick([&] {
        const pc::Micros now = m.now();
        if (last >= 0 && now - last < kPlainTickUs) {
            sum += now - last;
            if (++counted == passes) throw pc::PowerOff{0};
        }
        last = now;
    });
    game.run();
    EXPECT_EQ(counted, passes) << "challenge level " << challengeLevel << ": the game ended first";
    return counted == 0 ? 0 : static_cast<double>(sum) / counted / 1000.0;
}

TEST(TickPeriod, EachChallengeLevelTicksAtThePeriodTheCostTableStates) {
    for (int level = 1; level <= 3; ++level) {
        EXPECT_NEAR(meanTickPeriodMs(level, 400), pc::kGameTickPeriodMs[level - 1], 0.5) << "challenge level " << level;
    }
}

}  // namespace
