// Faults the soak player found or a reading of the code showed, each as the smallest
// whole-system run that shows it, kept so that they stay mended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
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
#include "support/file_bytes.h"
#include "support/keys.h"
#include "support/lines.h"
#include "support/play_folder.h"
#include "support/scratch_folder.h"
#include "support/screen.h"
#include "support/time_sources.h"

namespace {

using testing_support::Deadline;

namespace fs = std::filesystem;

constexpr pc::Micros kMs = 1000;
constexpr pc::Micros kSecond = 1000 * kMs;

using testing_support::after;
using testing_support::digitKey;
using testing_support::functionKey;
using testing_support::kEnter;
using testing_support::Key;
using testing_support::kSpace;
using testing_support::onScreen;
using testing_support::pressing;
using testing_support::shows;
using testing_support::Steps;
using testing_support::typing;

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
        testing_support::copyFiles(testing_support::kPlayFolderFiles, path());
        testing_support::placePrograms(path());
    }
    const fs::path& path() const { return scratch_.path(); }
    bool has(const std::string& name) const { return fs::exists(path() / name); }
    std::string read(const std::string& name) const { return testing_support::readBytes(path() / name); }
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
        testing_support::writeBytes(path() / "RED1.SCR", bytes + '\x1a');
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
        ending.screen = testing_support::screenListing(m);
        return ending;
    }

private:
    testing_support::ScratchFolder scratch_;
};

using testing_support::joined;

// F2, F5 and F8 set text colours, which the calibration's 640 x 200 screen refuses: pressed
// during the calibration they once ended the loader with "Illegal function call".
TEST(SoakFaults, MenuKeysDuringTheCalibrationKeepTheLoaderRunning) {
    for (int key : {2, 5, 8}) {
        SCOPED_TRACE("F" + std::to_string(key));
        Folder folder;
        const Ending end = folder.run(
            "PRZR",
            {onScreen("Input Player's name", typing("ANNA")), onScreen("Monitor type", pressing(functionKey(2))),
             after(500 * kMs, pressing(functionKey(7))), onScreen("Press the button you wish", pressing(functionKey(key))),
             after(2 * kSecond, pressing(functionKey(6)))},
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
    const Ending end =
        folder.run("bik1", {onScreen("Hit Key", pressing(kSpace)),
                            after(300 * kMs, pressing(functionKey(2))),
                            {[&folder](pc::Machine&) { return folder.has("RED1.BKG"); }, [](pc::Machine&) {}, 100},
                            {[&folder, &missing](pc::Machine&) {
                                 missing = missing || !folder.has("RED1.SCR");
                                 return !folder.has("RED1.BKG");
                             },
                             pressing(functionKey(3)), 100}});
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
                                  pressing(functionKey(2)), 500};
    // The end menu's 3 ends the run (as the error screen's key would).
    const Ending end = folder.run("bik1", {livesThenF2, after(2 * kSecond, pressing(digitKey(3)))});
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
    const Ending end = folder.run("bik1", {onScreen("Hit Key", pressing(kSpace)),  // the promotion's prompt
                                           {[](pc::Machine& m) { return !shows(m, "You are now"); }, [](pc::Machine&) {}},
                                           onScreen("Hit Key", pressing(functionKey(1))),
                                           after(500 * kMs, pressing(kSpace)),
                                           after(300 * kSecond, pressing(kSpace)),
                                           after(500 * kMs, pressing(functionKey(3))),
                                           // Should the error screen come back, its key ends the run.
                                           after(500 * kMs, pressing(kEnter))});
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
        std::vector<Steps::Step> steps = {onScreen("Hit Key", pressing(kSpace)),  // the promotion's prompt
                                          {[](pc::Machine& m) { return !shows(m, "You are now"); }, [](pc::Machine&) {}},
                                          onScreen("Hit Key", pressing(atPrompt ? functionKey(2) : kSpace))};
        if (!atPrompt) steps.push_back(after(500 * kMs, pressing(functionKey(2))));
        for (Steps::Step step :
             {onScreen("3 - Quit", pressing(functionKey(1))), onScreen("Hit Key", pressing(kEnter)),
              after(300 * kMs, pressing(functionKey(10))),
              after(300 * kMs, [&energyCells](pc::Machine& m) { energyCells = host::screenText(m)[24].substr(29, 5); }),
              after(100 * kMs, pressing(Key{4, '3'}))}) {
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
    m.input.hostKeyPress(functionKey(1).scanCode, 0);
    try {
        m.setLine(2380);
        m.poll();  // F1's handler runs here and returns
        m.raise(pc::kIllegalFunctionCall);
    } catch (const pc::ProgramExit&) {}
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("line 2380"), std::string::npos) << notices[0];
}

}  // namespace
