// Faults the soak player found or a reading of the code showed, each as the smallest
// whole-system run that shows it, kept so that they stay mended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/game.h"
#include "host/common/screen_reader.h"
#include "loader/loader.h"
#include "services/files.h"
#include "services/machine.h"
#include "services/runner.h"
#include "shared/handoff_file.h"
#include "shared/player_records.h"
#include "time_sources.h"
#include "file_bytes.h"

namespace {

using testing_support::Deadline;

namespace fs = std::filesystem;

constexpr pc::Micros kMs = 1000;
constexpr pc::Micros kSecond = 1000 * kMs;

struct Key {
    std::uint8_t scanCode, character;
};
constexpr Key kEnter{28, 13}, kSpace{57, ' '};
constexpr Key function(int n) { return {static_cast<std::uint8_t>(58 + n), 0}; }

bool shows(const pc::Machine& m, const std::string& text) {
    for (const std::string& row : host::screenText(m)) {
        if (row.find(text) != std::string::npos) return true;
    }
    return false;
}

// A player that works through its steps in order: each waits for its condition (checked every
// `periodUs`, or at every charge of emulated time with 0), then acts once.
class Steps final : public pc::TimeSource {
public:
    struct Step {
        std::function<bool(pc::Machine&)> when;
        std::function<void(pc::Machine&)> act;
        pc::Micros periodUs = 10 * kMs;
    };
    Steps(pc::Machine& m, std::vector<Step> steps) : m_(m), steps_(std::move(steps)) {}
    pc::Micros nextEventUs() const override {
        return next_ < steps_.size() ? lastUs_ + std::max<pc::Micros>(steps_[next_].periodUs, 1) : pc::kNever;
    }
    void onTime(pc::Micros now) override {
        lastUs_ = now;
        Step& step = steps_[next_];
        if (!step.when(m_)) return;
        ++next_;
        step.act(m_);
    }
    std::size_t done() const { return next_; }

private:
    pc::Machine& m_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    pc::Micros lastUs_ = 0;
};

Steps::Step onScreen(const std::string& text, std::function<void(pc::Machine&)> act) {
    return {[text](pc::Machine& m) { return shows(m, text); }, std::move(act)};
}
Steps::Step after(pc::Micros delayUs, std::function<void(pc::Machine&)> act) {
    auto start = std::make_shared<pc::Micros>(-1);
    return {[start, delayUs](pc::Machine& m) {
                if (*start < 0) *start = m.now();
                return m.now() >= *start + delayUs;
            },
            std::move(act)};
}
std::function<void(pc::Machine&)> press(Key key) {
    return [key](pc::Machine& m) { m.input.hostKeyPress(key.scanCode, key.character); };
}
std::function<void(pc::Machine&)> type(const std::string& text) {
    return [text](pc::Machine& m) {
        for (char c : text) m.input.hostKeyPress(0, static_cast<std::uint8_t>(c));
        m.input.hostKeyPress(kEnter.scanCode, kEnter.character);
    };
}

struct Ending {
    pc::RunResult result;
    std::vector<std::string> notices;
    std::size_t stepsDone = 0;
    pc::Micros endUs = 0;
    std::string screen;  // the rows at the end, for the failure messages
};

// The play folder's data files and the two programs, in a scratch folder.
class Folder {
public:
    Folder() {
        for (const char* name : {"GAME1.GME", "MSLX", "MSL2", "HBIK1", "VBIK1", "POWERPOD", "MIS1.SAV", "MIS2.SAV",
                                 "BIK.SAV", "LTTR.SAV", "COMP.SAV", "RGB"}) {
            fs::copy_file(fs::path(PRISM_PLAY_DIR) / name, path() / name);
        }
        for (const char* program : {"PRZR", "bik1"}) std::ofstream(path() / program) << "";
    }
    const fs::path& path() const { return scratch_.path(); }
    bool has(const std::string& name) const { return fs::exists(path() / name); }
    std::string read(const std::string& name) const {
        return testing_support::readBytes(path() / name);
    }
    // ANNA on file as record 2 and handed to the game: keyboard, sound off, challenge 1, skill 0.
    void handedToGame() const {
        pc::Machine m;
        m.files.setFolder(path());
        const std::string name = shared::paddedPlayerName("ANNA");
        const shared::PlayerLookup lookup = shared::lookUpPlayer(m, name);
        shared::savePlayer(m, lookup.playerCount, lookup.recordNumber, {name, 0, 0, 0, 1, 0, "* No Date "});
        shared::writeHandOffFile(m, {0, 0, 1, 0, name, lookup.recordNumber}, {});
    }
    // A full Red table for challenge 1, every score far above a new player's.
    void fullRedTable() const {
        std::string bytes;
        for (int i = 10; i >= 1; --i) bytes += "\"BERT      \"," + std::to_string(i * 10000) + ",\"05-17-1986\"\r\n";
        std::ofstream(path() / "RED1.SCR", std::ios::binary) << bytes << '\x1a';
    }

    Ending run(const char* first, std::vector<Steps::Step> steps, bool gamePort = false) const {
        pc::MachineConfig config;
        config.startTime = {1986, 5, 17, 9, 30, 0};
        config.gamePort = gamePort;
        pc::Machine m(config);
        m.files.setFolder(path());
        m.setProgramFolder(path().string());
        Ending ending;
        m.setNoticeSink([&](const std::string& notice) { ending.notices.push_back(notice); });
        Steps player(m, std::move(steps));
        Deadline deadline(8 * 60 * kSecond);
        const pc::Attachment playing = m.attach(player), stopping = m.attach(deadline);
        pc::ProgramTable programs;
        programs.add("PRZR", loader::makeLoader);
        programs.add("bik1", game::makeGame);
        ending.result = pc::runSystem(m, programs, first);
        ending.stepsDone = player.done();
        ending.endUs = m.now();
        for (const std::string& row : host::screenText(m)) ending.screen += row + "\n";
        return ending;
    }

private:
    pc::ScratchFolder scratch_;
};

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

// F2, F5 and F8 set text colours, which the calibration's 640 x 200 screen refuses: pressed
// during the calibration they once ended the loader with "Illegal function call".
TEST(SoakFaults, MenuKeysDuringTheCalibrationKeepTheLoaderRunning) {
    for (int key : {2, 5, 8}) {
        SCOPED_TRACE("F" + std::to_string(key));
        Folder folder;
        const Ending end = folder.run(
            "PRZR", {onScreen("Input Player's name", type("ANNA")), onScreen("Monitor type", press(function(2))),
                     after(500 * kMs, press(function(7))), onScreen("Press the button you wish", press(function(key))),
                     after(2 * kSecond, press(function(6)))},
            true);
        EXPECT_TRUE(end.notices.empty()) << joined(end.notices);
        EXPECT_EQ(end.result.exitStatus, 0);
    }
}

// F3 taken between the delete of the saved top-ten table and the rename of the new one once
// ended the game with the table gone. The two are one operation now: looked at every 100 us of
// the rewrite, the saved table is always there, and F3 right after the rewrite keeps it.
TEST(SoakFaults, QuitDuringTheTopTenRewriteKeepsTheTable) {
    Folder folder;
    folder.handedToGame();
    folder.fullRedTable();
    const std::string table = folder.read("RED1.SCR");
    bool missing = false;
    const Ending end = folder.run(
        "bik1", {onScreen("Hit Key", press(kSpace)), after(300 * kMs, press(function(2))),
                 {[&folder](pc::Machine&) { return folder.has("RED1.BKG"); }, [](pc::Machine&) {}, 100},
                 {[&folder, &missing](pc::Machine&) {
                      missing = missing || !folder.has("RED1.SCR");
                      return !folder.has("RED1.BKG");
                  },
                  press(function(3)), 100}});
    ASSERT_EQ(end.stepsDone, 4u) << "the table was never rewritten";
    EXPECT_FALSE(missing);
    EXPECT_EQ(folder.read("RED1.SCR"), table);
    EXPECT_FALSE(folder.has("RED1.BKG"));
    EXPECT_EQ(end.result.exitStatus, 0);
}

// F2 during the game over starts it again from its first step; with the new table still open
// as file 2, opening it again was error 55 and the game ended on the error screen.
TEST(SoakFaults, GameOverAgainDuringTheRewriteReachesTheEndMenu) {
    Folder folder;
    folder.handedToGame();
    // Every life runs into the right wall with the keys left alone; the player answers each
    // prompt and presses F2 as soon as the new table is open.
    auto lastLookUs = std::make_shared<pc::Micros>(0);
    auto prompted = std::make_shared<bool>(false);
    const Steps::Step livesThenF2{[&folder, lastLookUs, prompted](pc::Machine& m) {
                                      if (folder.has("RED1.BKG")) return true;
                                      if (m.now() - *lastLookUs < 10 * kMs) return false;
                                      *lastLookUs = m.now();
                                      const bool prompt = shows(m, "Hit Key");
                                      if (prompt && !*prompted) m.input.hostKeyPress(kSpace.scanCode, kSpace.character);
                                      *prompted = prompt;
                                      return false;
                                  },
                                  press(function(2)), 500};
    // The end menu's 3 ends the run (as the error screen's key would).
    const Ending end = folder.run("bik1", {livesThenF2, after(2 * kSecond, press(Key{4, '3'}))});
    ASSERT_GE(end.stepsDone, 1u) << "no game over";
    EXPECT_TRUE(end.notices.empty()) << joined(end.notices);
    EXPECT_TRUE(folder.has("RED1.SCR"));
    EXPECT_FALSE(folder.has("RED1.BKG"));
    EXPECT_EQ(end.result.exitStatus, 0) << end.stepsDone << " steps done, " << end.endUs << " us\n" << end.screen;
}

// A pause taken during the wait-for-start prompt once enabled the wall routine when it
// returned, while the prompt it interrupted still waited: the walls closed through the arena and
// past each other, and the first missile of the life was put below the screen (error 5).
TEST(SoakFaults, ThePauseDuringThePromptLeavesTheWallsStill) {
    Folder folder;
    folder.handedToGame();
    const Ending end =
        folder.run("bik1", {onScreen("Hit Key", press(kSpace)),  // the promotion's prompt
                            {[](pc::Machine& m) { return !shows(m, "You are now"); }, [](pc::Machine&) {}},
                            onScreen("Hit Key", press(function(1))), after(500 * kMs, press(kSpace)),
                            after(300 * kSecond, press(kSpace)), after(500 * kMs, press(function(3))),
                            // Should the error screen come back, its key ends the run.
                            after(500 * kMs, press(kEnter))});
    EXPECT_TRUE(end.notices.empty()) << joined(end.notices);
    EXPECT_EQ(end.result.exitStatus, 0) << end.stepsDone << " steps done, " << end.endUs << " us\n" << end.screen;
}

// After the game over the steering and action events are off, and a pause at the end menu
// leaves them so, whether F2 came during play or at a prompt: found by reading, F1 at the end
// menu switched them on after F2 during play (F10 then took energy and printed it on the table's
// screen) and left them off after F2 at a prompt, whose count of open prompts never went down.
TEST(SoakFaults, APauseAtTheEndMenuLeavesThePlayEventsOff) {
    for (const bool atPrompt : {false, true}) {
        SCOPED_TRACE(atPrompt ? "F2 at the prompt" : "F2 during play");
        Folder folder;
        folder.handedToGame();
        std::string energyCells = "?";
        std::vector<Steps::Step> steps = {onScreen("Hit Key", press(kSpace)),  // the promotion's prompt
                                          {[](pc::Machine& m) { return !shows(m, "You are now"); }, [](pc::Machine&) {}},
                                          onScreen("Hit Key", press(atPrompt ? function(2) : kSpace))};
        if (!atPrompt) steps.push_back(after(500 * kMs, press(function(2))));
        for (Steps::Step step : {onScreen("3 - Quit", press(function(1))), onScreen("Hit Key", press(kEnter)),
                                 after(300 * kMs, press(function(10))),
                                 after(300 * kMs, [&energyCells](pc::Machine& m) {
                                     energyCells = host::screenText(m)[24].substr(29, 5);
                                 }),
                                 after(100 * kMs, press(Key{4, '3'}))}) {
            steps.push_back(std::move(step));
        }
        const Ending end = folder.run("bik1", std::move(steps));
        EXPECT_EQ(energyCells, "     ") << end.screen;
        EXPECT_TRUE(end.notices.empty()) << joined(end.notices);
        EXPECT_EQ(end.result.exitStatus, 0) << end.stepsDone << " steps done\n" << end.screen;
    }
}

// A handler that runs at a step's poll point sets its own line numbers; when it returns, an
// error of the interrupted step names the interrupted step's line, not the handler's last one.
TEST(SoakFaults, AnErrorAfterAHandlerNamesItsOwnLine) {
    pc::Machine m;
    std::vector<std::string> notices;
    m.setNoticeSink([&](const std::string& notice) { notices.push_back(notice); });
    m.beginProgram();
    m.input.setKeyHandler(1, [&m] { m.setLine(2300); });
    m.input.setKeyTrap(1, pc::TrapMode::On);
    m.input.hostKeyPress(function(1).scanCode, 0);
    try {
        m.setLine(2380);
        m.poll();  // F1's handler runs here and returns
        m.raise(pc::kIllegalFunctionCall);
    } catch (const pc::ProgramExit&) {
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("line 2380"), std::string::npos) << notices[0];
}

}  // namespace
