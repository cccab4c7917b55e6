/*
 * Prepares a folder, a machine, a typist and a time limit, then runs the game on them. The
 * constructor does all the setup, so listeners can be added through machine() before run() starts
 * the programs.
 */
#include "support/game_alone.h"

#include <string>

#include "game/game.h"
#include "support/file_bytes.h"
#include "support/keys.h"
#include "support/play_folder.h"
#include "support/programs.h"

namespace testing_support {

namespace {

// A fixed start time gives every run the same clock.
pc::MachineConfig fixedClock() {
    pc::MachineConfig config;
    config.startTime = {1990, 1, 2, 13, 47, 25};
    return config;
}

}  // namespace

GameAlone::GameAlone(int challengeLevel)
    : machine_(fixedClock()),
      player_(machine_, {kEnter, kUp, digitKey(1), kRight, kDown, digitKey(1), kLeft}, 700'000),
      deadline_(3'600'000'000) {
    copyFiles(kPlayFolderFiles, folder_.path());
    // Written after the copy, so this hand-off is the one the game finds.
    writeBytes(folder_.path() / "CHAIN.DAT", "-1,0," + std::to_string(challengeLevel) + ",0,\"ALONE     \",2\r\n\x1a");
    machine_.files.setFolder(folder_.path());
    // The loader is a stand-in with no executable.
    machine_.acceptEveryProgram();
    machine_.setNoticeSink([](const std::string&) {});
    player_.start();
    attached_.push_back(machine_.attach(player_));
    attached_.push_back(machine_.attach(deadline_));
}

pc::RunResult GameAlone::run() {
    pc::ProgramTable programs;
    programs.add("bik1", game::makeGame);
    programs.add("PRZR", standIn(0));
    return pc::runSystem(machine_, programs, "bik1");
}

}  // namespace testing_support
