// Whole games of bik1 on the headless host in virtual time, steered by a pilot with perfect eyes
// and answered by a patient player or a script, on data files built so that each event happens
// at a known moment:
// - red_first_level.gme: level 1 has one slow missile, bike speed 3, still walls, a five-segment
//   trail, boosts of six ticks and a pod every twelve ticks;
// - gray_pod_and_wall.gme: level 16 has walls closing every second clock tick and a pod on the
//   eighth pass, with a long trail;
// - black_to_champion.gme: levels 21 to 25 have one slow missile each, still walls, a long
//   barrier and a long trail, so a player who lays one barrier per level reaches the finale.
// - composite_odd_step.gme: red_first_level.gme with bike speed 2, whose step of 3 pixels would
//   change the bike's column parity at every pass but for the composite monitor's odd-column rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/gamerun/game_run_rig.h"
#include "host/common/monitor.h"
#include "host/common/png_writer.h"
#include "support/png_pixels.h"

namespace {

using gamerun::GameRun;
using gamerun::Int;
using gamerun::Snapshot;
using testing_support::SpeakerChange;

// The clocks of the runs, which fix the random seeds: on 17 May 1986 at 09:30:00 the first missile
// of a life starts from the top wall; at 09:30:03 each of the pilot's barriers stops its missile.
constexpr pc::CalendarTime kClock{1986, 5, 17, 9, 30, 3};
constexpr pc::CalendarTime kTopWallClock{1986, 5, 17, 9, 30, 0};
// The end menu throws away keys typed while the table is shown: the choice comes later.
constexpr pc::Micros kMenuPatienceUs = 500'000;

// The divisors the speaker sounded from `fromUs` on, each run of equal ones counted once.
std::vector<std::uint32_t> tonesFrom(const std::vector<SpeakerChange>& changes, pc::Micros fromUs,
                                     pc::Micros toUs = pc::kNever) {
    std::vector<std::uint32_t> tones;
    for (const SpeakerChange& c : changes) {
        if (c.at < fromUs || c.at >= toUs || !c.sounding) continue;
        if (tones.empty() || tones.back() != c.divisor) tones.push_back(c.divisor);
    }
    return tones;
}

std::vector<std::uint32_t> sweep(int from, int to, int step) {
    std::vector<std::uint32_t> tones;
    for (int d = from; step > 0 ? d <= to : d >= to; d += step) tones.push_back(static_cast<std::uint16_t>(d));
    return tones;
}

std::vector<std::uint32_t> joined(std::initializer_list<std::vector<std::uint32_t>> parts) {
    std::vector<std::uint32_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Level 1 of Red (red_first_level.gme) from the clock whose first missile starts from the top wall.
gamerun::RunSetup redFirstLevel(bool soundOn) {
    gamerun::RunSetup setup;
    setup.gameFile = "red_first_level.gme";
    setup.soundOn = soundOn;
    setup.clock = kTopWallClock;
    return setup;
}

// What a prompt showed when the patient player answered it.
struct Prompt {
    Int level = 0;
    std::string message;  // row 12 from column 4
    std::string prompt;   // row 25 from column 16
};

// The patient player: answers every "Hit Key" at once, noting what the screen showed, and picks
// `choice` at the end menu, noting the table shown there.
void answerPrompts(GameRun& run, std::vector<Prompt>& prompts, testing_support::Key choice,
                   std::vector<std::string>* table = nullptr) {
    run.whenShown(25, 16, "Hit Key", [&run, &prompts] {
        prompts.push_back({run.g().state.level, run.textAt(12, 4, 30), run.textAt(25, 16, 7)});
        run.press(testing_support::kEnter);
    });
    run.whenShown(8, 9, "3 - Quit", [&run, choice, table] {
        if (table) *table = run.rows();
        run.afterPress(kMenuPatienceUs, choice);
    });
}

// ---- Level 1 of a Red rider ----------------------------------------------------------------------
// The patient player starts the game; the pilot boosts on the sixth pass and ends the game with F2
// on the sixteenth, before the missile comes near; the end menu's choice 3 quits.
struct RedRun {
    std::unique_ptr<GameRun> run;
    std::vector<Prompt> prompts;
    std::vector<std::string> table;  // the game-over screen with the end menu
    gamerun::Outcome outcome;
};

constexpr int kBoostPass = 6, kGameOverPass = 16;

std::unique_ptr<RedRun> runRedFirstLevel() {
    auto red = std::make_unique<RedRun>();
    const gamerun::RunSetup setup = redFirstLevel(true);
    red->run = std::make_unique<GameRun>(setup);
    GameRun& run = *red->run;
    answerPrompts(run, red->prompts, testing_support::digitKey(3), &red->table);
    run.onTick = [](GameRun& r, const Snapshot& s) {
        if (s.tick == kBoostPass) r.press(testing_support::kF9);
        if (s.tick == kGameOverPass) r.press(testing_support::kF2);
    };
    red->outcome = run.run();
    return red;
}

// ---- The first level on a composite monitor -----------------------------------------------------
// Without the marker file RGB the game takes its composite colours and keeps the bike on odd
// columns, and the monitor left at auto shows the composite picture. The patient player starts;
// the bike rides right, by steps of 3 that the rule makes 4; F2 on the eleventh pass ends the
// game.
TEST(GameRunRedFirstLevel, OnACompositeMonitorTheBikeKeepsItsColoursAsItMoves) {
    gamerun::RunSetup setup;
    setup.gameFile = "composite_odd_step.gme";
    setup.clock = kTopWallClock;
    setup.rgbMonitor = false;
    GameRun run(setup);
    std::vector<Prompt> prompts;
    answerPrompts(run, prompts, testing_support::digitKey(3));
    host::Monitor monitor(host::MonitorChoice::Auto);
    host::RgbImage arena;
    // The monitor's picture around the bike (4 pixels either side, the filters' reach beyond
    // that), and where the bike was; from the fifth pass, when the trail behind the bike is
    // longer than that.
    struct Look {
        int bikeX = 0;
        std::vector<std::uint32_t> pixels;
    };
    std::vector<Look> looks;
    run.onTick = [&](GameRun& r, const Snapshot& s) {
        const host::RgbImage& picture = monitor.picture(host::Console(r.m()));
        if (s.tick >= 5 && s.tick <= 10) {
            Look look{s.bike.bikeX, {}};
            for (int y = s.bike.bikeY - 2; y < s.bike.bikeY + 8; ++y)
                for (int x = 2 * (s.bike.bikeX - 4); x < 2 * (s.bike.bikeX + 10); ++x)
                    look.pixels.push_back(picture.pixels[static_cast<std::size_t>(y * picture.width + x)]);
            looks.push_back(look);
        }
        if (s.tick == 10) arena = picture;
        if (s.tick == 11) r.press(testing_support::kF2);
    };
    run.run();
    ASSERT_EQ(looks.size(), 6u);
    for (std::size_t i = 1; i < looks.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "bike at x " << looks[i].bikeX);
        EXPECT_EQ(looks[i].bikeX % 2, 1) << "the odd-column rule";
        EXPECT_GT(looks[i].bikeX, looks[i - 1].bikeX) << "riding right";
        EXPECT_TRUE(looks[i].pixels == looks[0].pixels) << "the bike looks as it did at x " << looks[0].bikeX;
    }
    // The arena, the status strip and the bike with its trail, as the monitor showed them: the
    // golden picture is the one docs/COMPOSITE.md shows.
    ASSERT_EQ(arena.width, 640);
    const std::string golden = std::string(PRISM_SOURCE_DIR) + "/docs/composite/arena.png";
    const std::string shown = (run.out() / "arena.png").string();
    ASSERT_TRUE(host::writePng(shown, arena));
    if (testing_support::updatingGolden()) {
        std::filesystem::copy_file(shown, golden, std::filesystem::copy_options::overwrite_existing);
    } else {
        const auto want = testing_support::readPng(golden);
        ASSERT_TRUE(want.has_value()) << "no golden picture " << golden << ": run the tests with PRISM_UPDATE_GOLDEN=1";
        EXPECT_TRUE(testing_support::readPng(shown)->rgb == want->rgb) << "the picture differs from " << golden;
    }
}

TEST(GameRunRedFirstLevel, PromotionThenSetUpPromptThenPlay) {
    auto red = runRedFirstLevel();
    ASSERT_EQ(red->prompts.size(), 2u);
    // The promotion check names the rank and waits; then the set-up's own prompt, on a cleared
    // arena.
    EXPECT_EQ(red->prompts[0].message.substr(0, 24), "You are now a Red Rider.");
    EXPECT_EQ(red->prompts[0].prompt, "Hit Key");
    EXPECT_EQ(red->prompts[1].message.find("You are now"), std::string::npos);
    EXPECT_EQ(red->prompts[1].prompt, "Hit Key");
    EXPECT_EQ(red->prompts[1].level, 1);
    ASSERT_FALSE(red->run->ticks().empty());
    const Snapshot& first = red->run->ticks().front();
    EXPECT_EQ(first.state.level, 1);
    EXPECT_EQ(first.state.lives, 2) << "one spare life from the start, one from the promotion";
    EXPECT_EQ(first.energy.energy, 5);
}

TEST(GameRunRedFirstLevel, BikeStepsByTheTableAndDoublesWithBoost) {
    auto red = runRedFirstLevel();
    const auto& t = red->run->ticks();
    ASSERT_EQ(t.size(), static_cast<std::size_t>(kGameOverPass)) << "F2 ends the game in the pass it is pressed";
    EXPECT_EQ(t[0].bike.bikeX, 156);
    // Snapshot i + 1 holds what pass i left. The boost asked for in pass 6 doubles the steps of
    // passes 6 to 11 (six action ticks); speed 3 moves 4 pixels, 6 moves 8.
    for (std::size_t i = 1; i < t.size(); ++i) {
        const int pass = t[i - 1].tick;
        const bool boosted = pass >= kBoostPass && pass < kBoostPass + 6;
        SCOPED_TRACE("pass " + std::to_string(pass));
        EXPECT_EQ(t[i].bike.bikeX - t[i - 1].bike.bikeX, boosted ? 8 : 4);
        EXPECT_EQ(t[i].bike.bikeY, 98);
        EXPECT_EQ(t[i].palette, boosted && pass < kBoostPass + 5 ? 1 : 0)
            << "palette 1 while the boost is on, back to 0 when its countdown ends";
        EXPECT_EQ(t[i].energy.energy, pass >= kBoostPass ? 4 : 5);
    }
}

TEST(GameRunRedFirstLevel, TrailKeepsFiveSegments) {
    // The trail ring of five segments, read from the screen: each pass draws a segment of four
    // pixels along row 102 from the trail end at the bike's position + 4; from the sixth pass on
    // the oldest is erased in colour 0.
    struct Seen {
        int tick;
        std::vector<int> row102;  // columns 160..183
    };
    std::vector<Seen> seen;
    const gamerun::RunSetup setup = redFirstLevel(false);
    GameRun run(setup);
    std::vector<Prompt> prompts;
    answerPrompts(run, prompts, testing_support::digitKey(3));
    run.onTick = [&seen](GameRun& r, const Snapshot& s) {
        Seen now{s.tick, {}};
        for (int x = 160; x < 184; ++x) now.row102.push_back(r.pixel(x, 102));
        seen.push_back(now);
        if (s.tick == 8) r.press(testing_support::kF2);
    };
    run.run();
    ASSERT_EQ(seen.size(), 8u);
    auto colourAt = [&seen](int tick, int x) {
        return seen[static_cast<std::size_t>(tick - 1)].row102[static_cast<std::size_t>(x - 160)];
    };
    // After five passes: segments 160-164 .. 176-180 stand.
    EXPECT_EQ(colourAt(6, 161), 2);
    EXPECT_EQ(colourAt(6, 170), 2);
    // The sixth pass erases 160-164 (its colour-0 line also takes the shared end point 164).
    EXPECT_EQ(colourAt(7, 160), 0);
    EXPECT_EQ(colourAt(7, 163), 0);
    EXPECT_EQ(colourAt(7, 164), 0);
    EXPECT_EQ(colourAt(7, 166), 2);
    // The seventh erases 164-168.
    EXPECT_EQ(colourAt(8, 167), 0);
    EXPECT_EQ(colourAt(8, 170), 2);
    const Snapshot& last = run.ticks().back();
    EXPECT_NE(last.trailWrapped, 0);
    EXPECT_EQ(last.trailErase, 3);
}

TEST(GameRunRedFirstLevel, MissileLeavesItsIconAndHomesOnTheBike) {
    std::vector<int> iconBefore, iconAfter;  // the pixels of the one icon's cell, (159..164, 0..3)
    const gamerun::RunSetup setup = redFirstLevel(false);
    GameRun run(setup);
    std::vector<Prompt> prompts;
    answerPrompts(run, prompts, testing_support::digitKey(3));
    run.onTick = [&](GameRun& r, const Snapshot& s) {
        auto icon = [&r] {
            std::vector<int> px;
            for (int y = 0; y < 4; ++y)
                for (int x = 159; x < 165; ++x) px.push_back(r.pixel(x, y));
            return px;
        };
        if (s.tick == 1) iconBefore = icon();
        if (s.tick == 2) iconAfter = icon();
        if (s.tick == 24) r.press(testing_support::kF2);
    };
    run.run();
    const auto& t = run.ticks();
    ASSERT_EQ(t.size(), 24u);
    EXPECT_EQ(t[0].missile.missileActive, 0);
    EXPECT_NE(t[1].missile.missileActive, 0) << "launched on the first pass of the life";
    EXPECT_TRUE(std::any_of(iconBefore.begin(), iconBefore.end(), [](int c) { return c != 1; }))
        << "the icon stands on the top wall before the launch";
    EXPECT_EQ(iconAfter, std::vector<int>(24, 1)) << "the launch removes it";
    // Launched from the top wall (y = wallTop + 1) and walked one step.
    EXPECT_EQ(t[1].missile.missileY, 6);
    EXPECT_EQ(t[1].missile.missileValue, 50);
    // Each pass it walks one step (speed 1) toward the bike's aim point of that pass.
    for (std::size_t i = 2; i < t.size(); ++i) {
        SCOPED_TRACE("pass " + std::to_string(t[i - 1].tick));
        const auto& was = t[i - 1].missile;
        const auto& now = t[i].missile;
        const int aimX = t[i].bike.bikeX + 1, aimY = t[i].bike.bikeY + 1;
        const int dx = now.missileX - was.missileX, dy = now.missileY - was.missileY;
        EXPECT_EQ(std::max(std::abs(dx), std::abs(dy)), 1);
        if (dx != 0) {
            EXPECT_EQ(dx > 0, aimX > was.missileX);
        }
        if (dy != 0) {
            EXPECT_EQ(dy > 0, aimY > was.missileY);
        }
    }
    EXPECT_GT(t.back().missile.missileY, t[1].missile.missileY + 15) << "it came down toward the bike's row";
}

TEST(GameRunRedFirstLevel, EngineLaunchChirpBoostAndPodSweepOnTheSpeaker) {
    auto red = runRedFirstLevel();
    const auto& t = red->run->ticks();
    ASSERT_EQ(t.size(), static_cast<std::size_t>(kGameOverPass));
    // From the first pass to the end of the run: the launch chirp, the engine at 41536, at 22000
    // in the six boosted passes, the engine again, then the pod placed in pass 12 (podInterval
    // 12) at 8000 and its sweep 7850, 7700, 7550 in passes 13-15; F2 silences pass 16.
    const auto expected = joined({sweep(47536, 53536, 200), {41536, 22000, 41536, 8000, 7850, 7700, 7550}});
    EXPECT_EQ(tonesFrom(red->run->speaker(), t.front().at), expected);
    EXPECT_EQ(sweep(47536, 53536, 200).size(), 31u);
    EXPECT_NE(t[12].pod.podPresent, 0);
    EXPECT_EQ(t[11].pod.podPresent, 0);
    ASSERT_FALSE(red->run->speaker().empty());
    EXPECT_FALSE(red->run->speaker().back().sounding) << "game over leaves the speaker silent";
}

TEST(GameRunRedFirstLevel, PodSweepRunsDownToItsFloorAndStartsAgain) {
    // The pilot shuttles along row 98 between columns 60 and 250, away from the pod (placed in
    // pass 12 at (180, 37) with this clock, for 160 passes) and ahead of the slow missile.
    const gamerun::RunSetup setup = redFirstLevel(true);
    GameRun run(setup);
    std::vector<Prompt> prompts;
    answerPrompts(run, prompts, testing_support::digitKey(3));
    run.onTick = [](GameRun& r, const Snapshot& s) {
        if (s.bike.heading == game::kRight && s.bike.bikeX > 250) r.press(testing_support::kLeft);
        if (s.bike.heading == game::kLeft && s.bike.bikeX < 60) r.press(testing_support::kRight);
        if (s.tick == 60) r.press(testing_support::kF2);
    };
    run.run();
    const auto& t = run.ticks();
    ASSERT_EQ(t.size(), 60u);
    for (std::size_t i = 12; i < t.size(); ++i) ASSERT_NE(t[i].pod.podPresent, 0) << "pass " << i;
    // Placed at 8000, then 150 lower each pass down to 2150; the next step, 2000, starts the
    // sweep again at 8000 (pass 52); pass 59 sounds 6950.
    const auto expected = joined({sweep(47536, 53536, 200), {41536}, sweep(8000, 2150, -150), sweep(8000, 6950, -150)});
    EXPECT_EQ(tonesFrom(run.speaker(), t.front().at), expected);
}

TEST(GameRunRedFirstLevel, PauseSilencesTheEngineAndF3QuitsSilent) {
    // The player answers the two prompts of the start; the pilot pauses in pass 8, resumes a
    // second later and quits with F3 in pass 12.
    const gamerun::RunSetup setup = redFirstLevel(true);
    GameRun run(setup);
    int answered = 0;
    run.whenShown(25, 16, "Hit Key", [&run, &answered] {
        if (++answered <= 2) run.press(testing_support::kEnter);
    });
    pc::Micros pausedAt = 0, resumedAt = 0;
    std::string pausePrompt;
    run.onTick = [&](GameRun& r, const Snapshot& s) {
        if (s.tick == 8) {
            r.press(testing_support::kF1);
            pausedAt = r.m().now();
            r.after(1'000'000, [&] {
                pausePrompt = r.textAt(25, 16, 7);
                resumedAt = r.m().now();
                r.press(testing_support::kEnter);
            });
        }
        if (s.tick == 12) r.press(testing_support::kF3);
    };
    const gamerun::Outcome outcome = run.run();
    EXPECT_EQ(outcome.status, 0) << ::testing::PrintToString(outcome.messages);
    EXPECT_EQ(pausePrompt, "Hit Key");
    const auto& t = run.ticks();
    ASSERT_EQ(t.size(), 12u);
    EXPECT_GT(t[8].at - t[7].at, 1'000'000) << "no pass while paused";
    // Silent from the pause until the key, the engine back at once after it.
    const auto& changes = run.speaker();
    const auto firstAfter = [&changes](pc::Micros at) {
        return std::find_if(changes.begin(), changes.end(), [at](const SpeakerChange& c) { return c.at > at; });
    };
    const auto pauseChange = firstAfter(pausedAt);
    ASSERT_NE(pauseChange, changes.end());
    EXPECT_FALSE(pauseChange->sounding);
    const auto resumeChange = std::next(pauseChange);
    ASSERT_NE(resumeChange, changes.end());
    EXPECT_GT(resumeChange->at, resumedAt);
    EXPECT_TRUE(resumeChange->sounding);
    EXPECT_LT(resumeChange->at - resumedAt, 200'000);
    // F3: silent, 80-column text, the hand-off file gone.
    ASSERT_FALSE(changes.empty());
    EXPECT_FALSE(changes.back().sounding);
    EXPECT_EQ(run.m().adapter.textColumns(), 80);
    EXPECT_FALSE(run.file("CHAIN.DAT").has_value());
}

TEST(GameRunRedFirstLevel, F2EndsTheGameAtOnceAndQuitLeavesPlainText) {
    auto red = runRedFirstLevel();
    GameRun& run = *red->run;
    EXPECT_EQ(red->outcome.status, 0) << ::testing::PrintToString(red->outcome.messages);
    // No pass after the one F2 came in (checked by the tick records); the table of the Red
    // riders of challenge level 1 with the score, and the end menu.
    ASSERT_EQ(red->table.size(), 25u);
    EXPECT_EQ(red->table[0], "Top Ten Red Riders for difficulty 1");
    EXPECT_EQ(red->table[2], " 1 ANNA               0    05-17-1986 *");
    EXPECT_EQ(red->table[24], "             ** Game Over **");
    // The end menu's choice 3: the hand-off file is gone, 80-column text, empty.
    EXPECT_FALSE(run.file("CHAIN.DAT").has_value());
    EXPECT_EQ(run.m().adapter.textColumns(), 80);
    for (const std::string& row : run.rows()) EXPECT_EQ(row, "");
    // The table the game over wrote: the Red table of challenge level 1, with the score 0.
    const auto table = run.file("RED1.SCR");
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(*table, "\"ANNA      \",0,\"05-17-1986\"\r\n\x1A");
}

// ---- A Gray rider: pod, closing walls, crash, pause, quit --------------------------------------
// The script answers the screens; the pilot rides into the first pod, then up into the top wall;
// in the second life the script pauses with F1 for two seconds, then quits with F3. Sound is off.
TEST(GameRunGrayRider, PodHoldsTheWallsCrashReplaysTheLevelPauseAndQuit) {
    gamerun::RunSetup setup;
    setup.gameFile = "gray_pod_and_wall.gme";
    setup.skillLevel = 3;
    setup.clock = kClock;
    setup.script = "gray_pod_and_wall.script";
    setup.audioOut = true;
    setup.stats = true;
    GameRun run(setup);
    gamerun::PodThenWallPilot pilot;
    run.onTick = [&pilot](GameRun& r, const Snapshot& s) { pilot(r, s); };
    const gamerun::Outcome outcome = run.run();
    EXPECT_EQ(outcome.status, 0) << ::testing::PrintToString(outcome.messages);

    const auto& t = run.ticks();
    std::vector<Snapshot> life1, life2;
    for (const Snapshot& s : t) (s.life == 1 ? life1 : life2).push_back(s);
    ASSERT_GT(life1.size(), 20u);
    ASSERT_GT(life2.size(), 5u);
    EXPECT_EQ(life1.front().state.level, 16);
    EXPECT_EQ(life1.front().state.lives, 2);

    // The walls close a row every second clock tick until the pod comes (pass 8).
    ASSERT_EQ(life1[7].pod.podPresent, 0);
    ASSERT_NE(life1[8].pod.podPresent, 0);
    EXPECT_GT(life1[8].arena.wallTop, 4);
    EXPECT_EQ(life1[8].arena.wallTop + life1[8].arena.wallBottom, 182) << "both walls close alike";
    // While the pod is on screen they stand still; picked up, it gives 5 energy and 200 points.
    std::size_t pickedAt = 0;
    for (std::size_t i = 9; i < life1.size() && pickedAt == 0; ++i) {
        if (life1[i].pod.podPresent) {
            EXPECT_EQ(life1[i].arena.wallTop, life1[8].arena.wallTop) << "pass " << life1[i].tick;
        } else {
            pickedAt = i;
        }
    }
    ASSERT_NE(pickedAt, 0u);
    EXPECT_GT(life1[pickedAt].pod.podTicks, 0) << "picked up, not run out";
    EXPECT_EQ(life1[pickedAt].energy.energy, life1[pickedAt - 1].energy.energy + 5);
    EXPECT_EQ(life1[pickedAt].state.score, life1[pickedAt - 1].state.score + 200);
    EXPECT_EQ(life1[pickedAt].state.score, 200);
    // Then they close again, and the bike, steered up, runs into the top one.
    EXPECT_GT(life1[pickedAt].arena.wallTop, life1[8].arena.wallTop) << "the held move is made on the next clock tick";
    const Snapshot& lastOfLife1 = life1.back();
    EXPECT_EQ(lastOfLife1.bike.heading, game::kUp);
    EXPECT_LT(lastOfLife1.bike.bikeY - lastOfLife1.params.bikeSpeed, lastOfLife1.arena.wallTop)
        << "the next step leaves the arena";
    EXPECT_NE(lastOfLife1.missile.missileActive, 0) << "the missile did not get it";

    // The same level again, one life fewer, fresh walls and energy, the score kept; the rank
    // message is not shown again.
    EXPECT_EQ(life2.front().state.level, 16);
    EXPECT_EQ(life2.front().state.lives, 1);
    EXPECT_EQ(life2.front().arena.wallTop, 4);
    EXPECT_EQ(life2.front().energy.energy, 5);
    EXPECT_EQ(life2.front().state.score, 200);
    const std::string secondLife = run.outFile("second_life.txt");
    EXPECT_EQ(secondLife.find("You are now"), std::string::npos) << secondLife;
    EXPECT_NE(secondLife.find("Hit Key"), std::string::npos) << secondLife;

    // The pause: no pass for two seconds, the screen unchanged (the walls still, no pod to hold
    // them), and afterwards the walls move on as before.
    std::size_t pause = 0;
    for (std::size_t i = 1; i < life2.size(); ++i) {
        if (life2[i].at - life2[i - 1].at > 2'000'000) pause = i;
    }
    ASSERT_NE(pause, 0u) << "a two-second gap between two passes";
    EXPECT_EQ(life2[pause].pod.podPresent, 0);
    EXPECT_LE(life2[pause].arena.wallTop - life2[pause - 1].arena.wallTop, 1)
        << "without the pause two seconds would close about 18 rows";
    EXPECT_EQ(run.outFile("paused_a.png"), run.outFile("paused_b.png"));
    EXPECT_FALSE(run.outFile("paused_a.png").empty());
    EXPECT_GT(life2[pause - 1].arena.wallTop, 4) << "the walls were closing before the pause";

    // F3: 80-column text, empty; the hand-off file gone; no table written.
    EXPECT_FALSE(run.file("CHAIN.DAT").has_value());
    EXPECT_FALSE(run.file("GRAY1.SCR").has_value());
    EXPECT_EQ(run.m().adapter.textColumns(), 80);
    for (const std::string& row : run.rows()) EXPECT_EQ(row, "");
    // Sound off: the speaker never sounded, from the entry run to the quit, and the host's
    // recording of the run is one flat line as long as the run.
    EXPECT_EQ(run.speaker(), std::vector<SpeakerChange>{});
    const std::string wav = run.outFile("speaker.wav");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_NEAR(static_cast<double>(wav.size() - 44) / 96000.0, static_cast<double>(run.m().now()) / 1e6, 0.01);
    std::size_t loud = 0;
    for (std::size_t i = 44; i + 1 < wav.size(); i += 2) {
        if (wav[i] != wav[44] || wav[i + 1] != wav[45]) ++loud;
    }
    EXPECT_EQ(loud, 0u);
    // The host's statistics count the passes of the tick loop.
    EXPECT_NE(run.outFile("stats.json").find("\"gameTicks\": " + std::to_string(t.size()) + ","), std::string::npos)
        << run.outFile("stats.json");
}

// ---- A Black rider to the champion's finale ------------------------------------------------------
// Skill level 4 starts at level 21; the pilot destroys each level's one missile with a barrier
// across the arena, so every level is won without a crash, and level 25 leads to the finale.
gamerun::RunSetup blackRider(const pc::CalendarTime& clock) {
    gamerun::RunSetup setup;
    setup.gameFile = "black_to_champion.gme";
    setup.skillLevel = 4;
    setup.soundOn = true;
    setup.clock = clock;
    return setup;
}

TEST(GameRunBlackRider, BarrierWinsEveryLevelThenTheChampionFinaleAndTable) {
    const gamerun::RunSetup setup = blackRider(kClock);
    GameRun run(setup);
    std::vector<Prompt> prompts;
    std::vector<std::string> table;
    answerPrompts(run, prompts, testing_support::digitKey(3), &table);
    std::vector<std::string> finale;
    run.whenShown(5, 12, "Champion of Champions", [&run, &finale] {
        finale = {run.textAt(4, 12, 17), run.textAt(5, 12, 21), run.textAt(9, 8, 10), run.textAt(9, 25, 10)};
    });
    gamerun::BarrierPilot pilot;
    // Per life: the colour-3 pixels along the pilot's line when the missile is stopped, and the
    // status line's score early in the life (the score the level before left).
    std::vector<int> barrierPixels;
    std::vector<std::pair<float, std::string>> statusScores;
    run.onTick = [&](GameRun& r, const Snapshot& s) {
        if (s.lifeTick == 2) statusScores.push_back({s.state.score, r.textAt(25, 5, 9)});
        if (s.missile.missileBlocked != 0 && static_cast<int>(barrierPixels.size()) < s.life && !pilot.lines.empty()) {
            const auto& line = pilot.lines.back();
            int n = 0;
            for (int i = 0; i < 320; ++i) {
                const int x = line.horizontal ? i : line.at, y = line.horizontal ? line.at : i;
                if (y < 183 && r.pixel(x, y) == 3) ++n;
            }
            barrierPixels.push_back(n);
        }
        pilot(r, s);
    };
    const gamerun::Outcome outcome = run.run();
    EXPECT_EQ(outcome.status, 0) << ::testing::PrintToString(outcome.messages);

    ASSERT_FALSE(prompts.empty());
    EXPECT_EQ(prompts[0].message.substr(0, 26), "You are now a Black Rider.");
    EXPECT_EQ(prompts[0].level, 21);

    // Each life is one level, 21 to 25.
    const auto& t = run.ticks();
    ASSERT_FALSE(t.empty());
    ASSERT_EQ(t.back().life, 5);
    ASSERT_EQ(pilot.lines.size(), 5u);
    float scoreBefore = 0;
    for (int life = 1; life <= 5; ++life) {
        SCOPED_TRACE("level " + std::to_string(20 + life));
        std::vector<Snapshot> l;
        for (const Snapshot& s : t) {
            if (s.life == life) l.push_back(s);
        }
        ASSERT_GT(l.size(), 25u);
        EXPECT_EQ(l.front().state.level, 20 + life);
        EXPECT_EQ(l.front().state.lives, 2) << "no life lost";
        EXPECT_EQ(l.front().state.score, scoreBefore);
        // The walk stopped at the barrier: the first blocked snapshot shows the missile where
        // its 3 x 3 block met the colour-3 line laid by the pilot (a row or a column of it).
        const auto firstBlocked =
            std::find_if(l.begin(), l.end(), [](const Snapshot& s) { return s.missile.missileBlocked != 0; });
        ASSERT_NE(firstBlocked, l.end());
        const gamerun::BarrierPilot::Line& line = pilot.lines[static_cast<std::size_t>(life - 1)];
        const int along = line.horizontal ? firstBlocked->missile.missileY : firstBlocked->missile.missileX;
        EXPECT_GE(line.at, along);
        EXPECT_LE(line.at, along + 2);
        ASSERT_GE(barrierPixels.size(), static_cast<std::size_t>(life));
        EXPECT_GT(barrierPixels[static_cast<std::size_t>(life - 1)], 100) << "a long colour-3 line stands on the screen";
        // It explodes for 21 passes (the level's end comes in the last of them), then scores
        // its value, and the won level adds 100 x energy + 100 (and the start bonus, the first
        // time only).
        const auto blockedPasses =
            std::count_if(l.begin(), l.end(), [](const Snapshot& s) { return s.missile.missileBlocked != 0; });
        EXPECT_EQ(blockedPasses, 21);
        EXPECT_EQ(&l.back() - &*firstBlocked, 20) << "the 21st explosion pass ends the level";
        const Snapshot& last = l.back();
        const float won =
            static_cast<float>(last.missile.missileValue + 100 * last.energy.energy + 100) + (life == 1 ? 40000.0f : 0.0f);
        scoreBefore = last.state.score + won;
        EXPECT_EQ(last.missile.missileValue % last.params.missileBaseValue, 0);
        // The explosion's tones: 8000 down to 2000 for each of its three colours (the barrier's
        // own high tone, 500, comes between them while the barrier lasts).
        std::vector<std::uint32_t> tones;
        for (std::uint32_t d : tonesFrom(run.speaker(), firstBlocked->at)) {
            if (d >= 2000 && d <= 8000) tones.push_back(d);
        }
        ASSERT_GE(tones.size(), 21u);
        tones.resize(21);
        // From the explosion's second pass to its end the engine is silent.
        const auto during = tonesFrom(run.speaker(), std::next(firstBlocked)->at, last.at);
        EXPECT_EQ(std::count(during.begin(), during.end(), 41536u), 0);
        const auto colour = sweep(8000, 2000, -1000);
        EXPECT_EQ(tones, joined({colour, colour, colour}));
    }
    // The status line showed each new score; a score of 0 is not printed (the strip stays, read
    // as full blocks).
    ASSERT_EQ(statusScores.size(), 5u);
    for (const auto& [value, shown] : statusScores) {
        EXPECT_EQ(shown, value == 0 ? std::string(9, '\xDB') : gamerun::formatted(static_cast<long>(value), 9));
    }
    // The finale's sounds after the last explosion's last tone: the low tone while the bikes
    // run, the pair of explosions twice (stepped together, so each tone is heard once), then
    // five sweeps.
    {
        std::vector<std::uint32_t> heard;
        for (std::uint32_t d : tonesFrom(run.speaker(), t.back().at)) {
            if (d != 500) heard.push_back(d);
        }
        const auto colour = sweep(8000, 2000, -1000);
        const auto rise = joined({sweep(8000, 3500, -50), sweep(3550, 7850, 100)});
        EXPECT_EQ(heard,
                  joined({{2000, 41536}, colour, colour, colour, colour, colour, colour, rise, rise, rise, rise, rise}));
        EXPECT_EQ(rise.size(), 135u);
    }
    // Level 25 won: the finale, then the champions' table of challenge level 1.
    const std::string score = gamerun::formatted(static_cast<long>(scoreBefore), 10);
    EXPECT_EQ(finale, (std::vector<std::string>{"    You are now a", "Champion of Champions", "ANNA      ", score}));
    ASSERT_EQ(table.size(), 25u);
    EXPECT_EQ(table[0], "Top Ten Champion Riders for difficulty 1");
    EXPECT_EQ(table[2], " 1 ANNA       " + gamerun::formatted(static_cast<long>(scoreBefore), 9) + "    05-17-1986 *");
    EXPECT_EQ(table[24].substr(13), "** Game Over **");
    const auto saved = run.file("CHAMPIO1.SCR");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(*saved, "\"ANNA      \"," + std::to_string(static_cast<long>(scoreBefore)) + ",\"05-17-1986\"\r\n\x1A");
    EXPECT_FALSE(run.file("BLACK1.SCR").has_value());
}

TEST(GameRunBlackRider, TheLastMissileReachingTheBikeCostsALifeAndPaysOnlyTheStartBonus) {
    // With this clock the first missile starts on the top wall right above the pilot's column:
    // it reaches the bike before the barrier is laid.
    const gamerun::RunSetup setup = blackRider(kTopWallClock);
    GameRun run(setup);
    std::vector<Prompt> prompts;
    answerPrompts(run, prompts, testing_support::digitKey(3));
    gamerun::BarrierPilot pilot;
    run.onTick = [&pilot](GameRun& r, const Snapshot& s) {
        if (s.life == 2) {
            r.press(testing_support::kF2);
            return;
        }
        pilot(r, s);
    };
    run.run();
    const auto& t = run.ticks();
    ASSERT_GE(t.size(), 2u);
    const Snapshot& lastOfLevel21 = t[t.size() - 2];
    const Snapshot& firstOfLevel22 = t.back();
    ASSERT_EQ(lastOfLevel21.life, 1);
    ASSERT_EQ(firstOfLevel22.life, 2);
    EXPECT_EQ(lastOfLevel21.missile.missileBlocked, 0) << "not stopped by the barrier";
    EXPECT_GT(lastOfLevel21.energy.energy, 0);
    // The crash costs the promotion's spare life; the level's quota is gone, so the next level
    // follows, with the start bonus but no 100 x energy + 100.
    EXPECT_EQ(firstOfLevel22.state.level, 22);
    EXPECT_EQ(firstOfLevel22.state.lives, lastOfLevel21.state.lives - 1);
    EXPECT_EQ(firstOfLevel22.state.score, 40000.0f);
    EXPECT_EQ(firstOfLevel22.state.startBonus, 0.0f);
    // The crash circles sound 3000 x radius: radii 1 to 10 by halves for colours 1, 2 and 3,
    // then 10 down to 1 in colour 0 (its first tone repeats the last one, so it is heard once).
    std::vector<std::uint32_t> heard = tonesFrom(run.speaker(), lastOfLevel21.at);
    const auto crashStart = std::find(heard.begin(), heard.end(), 3000u);
    ASSERT_NE(crashStart, heard.end());
    heard.erase(heard.begin(), crashStart);
    const auto up = sweep(3000, 30000, 1500), down = sweep(28500, 3000, -1500);
    const auto crashTones = joined({up, up, up, down});
    ASSERT_GE(heard.size(), crashTones.size());
    heard.resize(crashTones.size());
    EXPECT_EQ(heard, crashTones);
    // No promotion message for level 22.
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_EQ(prompts[2].level, 22);
    EXPECT_EQ(prompts[2].message.find("You are now"), std::string::npos);
}

}  // namespace
