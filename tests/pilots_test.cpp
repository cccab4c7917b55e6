// The pilots still play the real game, and the first levels of the shipped level table stay
// winnable: a small seeded sample of what scripts/balance.sh measures in full.
#include <gtest/gtest.h>

#include <string>

#include "pilots/pilot_run.h"

namespace {

using namespace pilots;

GameData shippedGameData() {
    GameData data;
    EXPECT_TRUE(readGameData(std::filesystem::path(PRISM_PLAY_DIR) / "GAME1.GME", data));
    return data;
}

RunSpec specFor(const std::string& pilot, int challenge, int attempt) {
    RunSpec spec;
    EXPECT_TRUE(profileNamed(pilot, spec.pilot));
    spec.challengeLevel = challenge;
    spec.clock = clockOfAttempt(7, attempt);
    spec.pilotSeed = 1000 + static_cast<std::uint64_t>(attempt);
    spec.spriteFolder = PRISM_PLAY_DIR;
    return spec;
}

TEST(Pilots, FirstLevelsStayWinnable) {
    const GameData data = shippedGameData();
    ASSERT_EQ(data.levels.size(), 25u);
    struct Case {
        const char* pilot;
        int challenge;
        int level;
        int attempts;
        int atLeastCleared;
    };
    // The expert clears the first levels of both ends of the challenge range every time; the
    // beginner the first level at challenge level 1 most of the time.
    const Case cases[] = {
        {"expert", 1, 1, 3, 3},  {"expert", 1, 3, 3, 3},   {"expert", 3, 2, 3, 3},
        {"skilled", 1, 2, 3, 2}, {"beginner", 1, 1, 4, 3},
    };
    for (const Case& c : cases) {
        int cleared = 0;
        for (int n = 0; n < c.attempts; ++n) {
            const LevelResult r = playLevel(specFor(c.pilot, c.challenge, n), data, c.level);
            EXPECT_FALSE(r.timedOut);
            EXPECT_GE(r.livesLost, 0);
            EXPECT_LE(r.livesLost, 3) << "a fresh game has three lives";
            if (r.cleared) {
                ++cleared;
                EXPECT_GT(r.seconds, 0);
                EXPECT_GT(r.score, 0) << "every missile destroyed scores";
            } else {
                EXPECT_EQ(r.livesLost, 3) << "an attempt that does not clear ends with the last life";
            }
        }
        EXPECT_GE(cleared, c.atLeastCleared) << c.pilot << " at challenge " << c.challenge << " on level " << c.level;
    }
}

TEST(Pilots, WholeGameRunsLevelAfterLevel) {
    // The expert's whole game from skill level 0: levels in order from 1, each cleared but the
    // last one played, and a game over (or the finale) at the end.
    const GameResult r = playGame(specFor("expert", 3, 0), shippedGameData());
    EXPECT_FALSE(r.timedOut);
    ASSERT_FALSE(r.levels.empty());
    EXPECT_GE(r.levels.size(), 3u) << "the expert gets past the first levels";
    int lost = 0;
    for (std::size_t i = 0; i < r.levels.size(); ++i) {
        EXPECT_EQ(r.levels[i].level, static_cast<int>(i) + 1);
        if (i + 1 < r.levels.size()) {
            EXPECT_TRUE(r.levels[i].cleared) << "level " << r.levels[i].level;
        }
        lost += r.levels[i].livesLost;
    }
    if (!r.champion) {
        EXPECT_FALSE(r.levels.back().cleared);
        // One life to start with, one more at every rank's first level.
        const int promotions = (static_cast<int>(r.levels.size()) + 4) / 5;
        EXPECT_LE(lost, 1 + promotions + 1);
    }
}

}  // namespace
