// The game's play routines on their own: the path scan, the bike step, the trail ring, the wall
// routine and the pod's lifetime.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "game/base/wall_timer.h"
#include "game/play/bike.h"
#include "game/play/energy.h"
#include "game/play/missile.h"
#include "game/program.h"
#include "services/machine.h"

namespace {

using game::Int;

struct PlayFixture : ::testing::Test {
    pc::Machine m;
    game::Game g{m};
    PlayFixture() {
        m.display.setScreenMode(1, 0);
        // Sprites that draw nothing keep the screen clean for the scans below.
        for (pc::ImageArray* sprite : {&g.sprites.mslx, &g.sprites.msl2, &g.sprites.hbik1, &g.sprites.vbik1}) {
            sprite->setWord(0, 12);
            sprite->setWord(1, 6);
        }
    }
};

// A scan from (startX, startY) by countX columns and countY rows toward the box of a bike at
// (targetX, targetY), horizontal when boxFlag is -1 on the way in; over a clean screen, or one with
// a barrier line down column 23 (rows 90 to 110). Where it stops and what it found.
struct ScanCase {
    const char* name;
    bool barrier;
    game::ScanPathArgs in;
    Int endX, endY, boxFlag, blockFlag;
};

std::ostream& operator<<(std::ostream& out, const ScanCase& c) { return out << c.name; }

class ScanPathTest : public PlayFixture, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanPathTest, StopsWhereItFindsABarrierOrTheBike) {
    const ScanCase& c = GetParam();
    if (c.barrier) m.graphics.drawLine(23, 90, 23, 110, 3);
    game::ScanPathArgs a = c.in;
    game::ScanPath(g, a);
    EXPECT_EQ(a.startX, c.endX);
    EXPECT_EQ(a.startY, c.endY);
    EXPECT_EQ(a.boxFlag, c.boxFlag);
    EXPECT_EQ(a.blockFlag, c.blockFlag);
}

INSTANTIATE_TEST_SUITE_P(
    Scans, ScanPathTest,
    ::testing::Values(
        // Toward a bike moving right at (119, 49): counts 4 and 3, columns lead with run 1, so
        // three diagonal steps and one sideways step.
        ScanCase{"WalksColumnsFirstWithOneRowStepPerRun",
                 false,
                 {.startX = 20, .startY = 100, .countX = 4, .countY = 3, .targetX = 119, .targetY = 49, .boxFlag = -1},
                 24,
                 97,
                 0,
                 0},
        // The block at x = 21 covers columns 21..23.
        ScanCase{"StopsAtTheFirstBlockHoldingBarrierColour",
                 true,
                 {.startX = 10, .startY = 100, .countX = 15, .countY = 0, .targetX = 40, .targetY = 100},
                 21,
                 100,
                 0,
                 -1},
        // A vertical bike keeps only columns targetX + 3 .. + 5 of its box: the block 41..43
        // reaches column 43.
        ScanCase{"EntersTheNarrowedTargetBox",
                 false,
                 {.startX = 30, .startY = 50, .countX = 20, .countY = 0, .targetX = 40, .targetY = 50, .boxFlag = 0},
                 41,
                 50,
                 -1,
                 0},
        // Start beyond the target on both axes: both counts are taken negative.
        ScanCase{"WithoutAHitReportsTheCountsTowardTheTarget",
                 false,
                 {.startX = 200, .startY = 150, .countX = 2, .countY = 5, .targetX = 20, .targetY = 20},
                 198,
                 145,
                 0,
                 0}),
    [](const ::testing::TestParamInfo<ScanCase>& testCase) { return std::string(testCase.param.name); });

using BikeTest = PlayFixture;

TEST_F(BikeTest, HorizontalStepIsOnePointThreeTimesSpeedRoundedDownPlusOne) {
    const int expected[] = {2, 3, 4, 6, 7, 8, 10, 11, 12, 14, 15, 16, 17, 19, 20, 21};
    for (int s = 1; s <= 16; ++s) {
        g.params.bikeSpeed = static_cast<Int>(s);
        g.bike.heading = game::kRight;
        game::BikeStep(g);
        EXPECT_EQ(g.bike.stepX, expected[s - 1]) << "speed " << s;
        g.bike.heading = game::kLeft;
        game::BikeStep(g);
        EXPECT_EQ(g.bike.stepX, -expected[s - 1]) << "speed " << s;
        g.bike.heading = game::kUp;
        game::BikeStep(g);
        EXPECT_EQ(g.bike.stepY, -s);
        EXPECT_EQ(g.bike.bikeHorizontal, game::kFalse);
    }
}

TEST_F(BikeTest, BoostDoublesTheSpeed) {
    g.params.bikeSpeed = 3;
    g.bike.heading = game::kRight;
    game::BikeStep(g);
    EXPECT_EQ(g.bike.stepX, 4);
    g.energy.boostAmount = 3;
    game::BikeStep(g);
    EXPECT_EQ(g.bike.stepX, 8);
}

TEST_F(BikeTest, CompositeMonitorKeepsTheColumnParity) {
    g.state.rgbMonitor = game::kFalse;
    g.state.xParity = 1;
    g.bike.bikeX = 100;
    g.bike.heading = game::kRight;
    g.params.bikeSpeed = 3;  // step 4 would land on an even column
    game::BikeStep(g);
    EXPECT_EQ(g.bike.stepX, 5);
    g.params.bikeSpeed = 2;  // step 3 lands on 103
    game::BikeStep(g);
    EXPECT_EQ(g.bike.stepX, 3);
    g.params.bikeSpeed = 3;
    g.bike.heading = game::kLeft;  // 100 - 4 = 96 is even: one more to the left
    game::BikeStep(g);
    EXPECT_EQ(g.bike.stepX, -5);
}

TEST_F(BikeTest, WallTestFollowsTheClosingWalls) {
    struct Case {
        Int x, y, wallTop;
        bool crash;
    } cases[] = {
        {100, 19, 20, true}, {100, 20, 20, false}, {310, 100, 4, true},  {309, 100, 4, false},
        {3, 100, 4, true},   {4, 100, 4, false},   {100, 172, 4, false}, {100, 173, 4, true},
    };
    for (const Case& c : cases) {
        g.bike.bikeX = c.x;
        g.bike.bikeY = c.y;
        g.arena.wallTop = c.wallTop;
        EXPECT_EQ(game::WallTest(g), c.crash) << c.x << "," << c.y << " top " << c.wallTop;
    }
}

TEST_F(BikeTest, MoveClampsPastTheEdgesToTheLastCrashingPosition) {
    g.bike.bikeX = 309;
    g.bike.stepX = 4;
    game::BikeMove(g);
    EXPECT_EQ(g.bike.bikeX, 310);
    EXPECT_TRUE(game::WallTest(g));
}

TEST_F(BikeTest, TrailRingKeepsTrailLengthSegments) {
    g.params.trailLength = 5;
    g.bike.heading = game::kRight;
    g.params.bikeSpeed = 1;  // two pixels a step
    auto tick = [&] {
        game::BikeStep(g);
        if (g.trail.trailWrapped) game::TrailErase(g);
        g.bike.newTrailX = static_cast<Int>(g.bike.trailX + g.bike.stepX);
        g.bike.newTrailY = static_cast<Int>(g.bike.trailY + g.bike.stepY);
        game::TrailDraw(g);
        game::TrailAdvance(g);
    };
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_TRUE(g.trail.trailWrapped);
    EXPECT_EQ(m.graphics.pixel(160, 102), 2);  // the first segment is still there
    tick();
    EXPECT_EQ(m.graphics.pixel(160, 102), 0);  // erased by the sixth tick
    EXPECT_EQ(m.graphics.pixel(163, 102), 2);  // the second segment is kept
    EXPECT_EQ(m.graphics.pixel(171, 102), 2);  // and the newest drawn
}

using WallTimerTest = PlayFixture;

TEST_F(WallTimerTest, ClosesOneRowEachWayPerPeriodOfClockTicks) {
    struct Case {
        Int rate;
        int period;
    } cases[] = {{6, 3}, {4, 4}, {18, 1}, {19, 0}, {0, 0}};
    for (const Case& c : cases) {
        pc::Machine machine;
        game::Game game{machine};
        machine.display.setScreenMode(1, 0);
        game.params.wallRate = c.rate;
        game::WallTimerInstall(game, &game.params.wallRate, &game.arena.wallTop, &game.arena.wallBottom,
                               &game.pod.podPresent);
        game::WallTimerEnable(game);
        const std::int64_t start = machine.clockTicks();
        machine.charge(pc::clockTickTimeUs(start + 12) - machine.now());
        const int expectedRows = c.period == 0 ? 0 : 12 / c.period;
        EXPECT_EQ(game.arena.wallTop, 4 + expectedRows) << "rate " << c.rate;
        EXPECT_EQ(game.arena.wallBottom, 178 - expectedRows) << "rate " << c.rate;
        game::WallTimerRemove(game);
    }
}

TEST_F(WallTimerTest, PaintsCopiesOfRowZeroAndHoldsWhileAPodIsOnScreen) {
    m.graphics.fillBox(0, 0, 319, 3, 1);
    g.params.wallRate = 18;  // a row every clock tick
    game::WallTimerInstall(g, &g.params.wallRate, &g.arena.wallTop, &g.arena.wallBottom, &g.pod.podPresent);
    game::WallTimerEnable(g);
    m.charge(pc::clockTickTimeUs(m.clockTicks() + 1) - m.now());
    EXPECT_EQ(m.graphics.pixel(100, 4), 1);
    EXPECT_EQ(m.graphics.pixel(100, 178), 1);
    EXPECT_EQ(g.arena.wallTop, 5);
    EXPECT_EQ(g.arena.wallBottom, 177);

    g.pod.podPresent = game::kTrue;
    m.charge(pc::clockTickTimeUs(m.clockTicks() + 3) - m.now());
    EXPECT_EQ(g.arena.wallTop, 5);
    g.pod.podPresent = game::kFalse;
    m.charge(pc::clockTickTimeUs(m.clockTicks() + 1) - m.now());
    EXPECT_EQ(g.arena.wallTop, 6);
    EXPECT_EQ(g.arena.wallBottom, 176);

    // Disabled (the wait-for-start prompt), the walls stand still.
    game::WallTimerDisable(g);
    m.charge(pc::clockTickTimeUs(m.clockTicks() + 5) - m.now());
    EXPECT_EQ(g.arena.wallTop, 6);
    game::WallTimerRemove(g);
}

TEST_F(WallTimerTest, WallsPassingEachOtherNeverPaintOutsideTheScreen) {
    g.params.wallRate = 18;
    g.arena.wallTop = 198;
    g.arena.wallBottom = 1;
    game::WallTimerInstall(g, &g.params.wallRate, &g.arena.wallTop, &g.arena.wallBottom, &g.pod.podPresent);
    game::WallTimerEnable(g);
    m.charge(pc::clockTickTimeUs(m.clockTicks() + 5) - m.now());
    EXPECT_EQ(g.arena.wallTop, 203);
    EXPECT_EQ(g.arena.wallBottom, -4);
    game::WallTimerRemove(g);
}

using PodTest = PlayFixture;

TEST_F(PodTest, LifetimeIsOneHundredSixtyOverMissileSpeedRounded) {
    g.sprites.powerPod.setWord(0, 56);
    g.sprites.powerPod.setWord(1, 18);
    struct Case {
        Int speed, ticks;
    } cases[] = {{3, 53}, {6, 27}, {1, 160}, {7, 23}};
    for (const Case& c : cases) {
        g.params.missileSpeed = c.speed;
        game::PlacePod(g);
        EXPECT_EQ(g.pod.podTicks, c.ticks) << "speed " << c.speed;
        EXPECT_GT(g.pod.podY, g.arena.wallTop);
        EXPECT_LE(g.pod.podY, g.arena.wallBottom - 18);
        EXPECT_GT(g.pod.podX, g.arena.wallLeft);
        EXPECT_LE(g.pod.podX, g.arena.wallRight - 29);
        game::RemovePod(g);
    }
}

}  // namespace
