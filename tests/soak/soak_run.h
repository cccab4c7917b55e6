// One soak run: a fresh copy of the play folder, then sessions of the whole system (PRZR and
// bik1, in-process, headless, in virtual time) driven by the random player, one after the other
// on the same folder as a user would start PRZR again, until the run's emulated time is used up.
// The last session is switched off when the bound is reached. After every session the files
// the programs wrote are read back and checked.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "services/machine.h"
#include "soak/random_player.h"

namespace soak {

struct RunOptions {
    std::uint64_t seed = 1;
    double minutes = 5;                // emulated time of the run
    std::filesystem::path playFolder;  // where the data files come from
    bool verbose = false;              // a line per session
    // When set, each session's replay is written there as seed-S-session-N.replay.
    std::filesystem::path replayFolder;
};

// How sessions ended.
struct Endings {
    int normal = 0;                      // the program ended by itself (status 0)
    int bound = 0;                       // switched off at the run's bound
    std::map<std::string, int> notices;  // status 1: the stop or error notice, word for word
    std::map<int, int> otherStatus;      // anything else: a fault
};

struct RunReport {
    std::uint64_t seed = 0;
    int sessions = 0;
    int returnStarts = 0;      // sessions that began with a hand-off file in place
    int handOffsToGame = 0;    // PRZR started bik1
    int handOffsToLoader = 0;  // bik1 started PRZR (end menu choice 2)
    pc::Micros emulatedUs = 0;
    Endings endings;
    PlayerCounts counts;
    std::vector<std::string> problems;       // malformed files and faults, each with its session
    std::vector<std::string> knownFaults;    // problems of a fault already reported (knownFaultOf)
    std::vector<std::string> powerCutNotes;  // what the power cut at the bound left half written
    std::filesystem::path keptFolder;        // a copy of the folder when there were problems
};

// Where the run is, for a watchdog on another thread: the emulated time of the running
// session, bumped at every look of the player.
struct Progress {
    std::atomic<std::int64_t> sessionEmulatedUs{0};
    std::atomic<int> session{0};
    std::atomic<int> scene{0};
};

// Faults found by the soak and reported, not yet mended: a problem that shows one of them is
// listed apart and does not fail the run. Returns the fault's description, or nullptr. Remove an
// entry once its fault is mended, so that the soak watches for it again.
const char* knownFaultOf(const std::string& problem);

RunReport runSoak(const RunOptions& options, Progress* progress = nullptr);

}  // namespace soak
