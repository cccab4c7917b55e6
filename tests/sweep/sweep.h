// The sweeps. The key sweep brings the whole system into each state of the catalogue and, in
// each, presses every key armed there, Escape and a letter (and the state's own keys) at every
// poll point of the state's span, sampled evenly where the span is long but every point near
// both ends. The power-cut sweep switches the machine off at every poll point of every sequence
// that writes a file, then starts the system again and plays through a game.
//
// Every trial runs in a process of its own (a crash, a sanitizer report or a hang is a failure
// of that trial only) on a fresh folder, and must end well: no abnormal exit, no exception left
// uncaught, no hang (an emulated-time deadline, and a wall-clock one), the next state the one the
// system defines, no notice the state does not define, and files the soak's checks accept, none
// of them losing a player, a table line or a calibration.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace sweep {

struct Options {
    std::filesystem::path playFolder;
    std::uint64_t seed = 1;
    long keyTrials = -1;            // a seeded sample of this many key trials; -1: every one
    long cutTrials = -1;            // the same for power cuts
    int points = 120;               // poll points tried per span and key, at most
    int jobs = 1;                   // trials run at once
    std::vector<std::string> only;  // scenarios by name (all when empty)
    std::vector<std::string> keys;  // keys by name, pressed in every state swept (when empty:
                                    // those armed there, Escape, a letter, the state's own)
    bool verbose = false;
    bool countOnly = false;  // the figures of the sweep, without running its trials
};

struct Report {
    int states = 0;
    int sequences = 0;
    std::set<std::string> keys;  // the keys pressed
    long moments = 0;            // the poll points at which keys were pressed
    long keyTrials = 0;
    long cuts = 0;
    std::vector<std::string> failures;   // "<trial>: <problem>"
    std::vector<std::string> unreached;  // scenarios whose span never came
};

Report runSweep(const Options& options);

// The spans of the scenarios: name, poll points, keys armed there.
std::vector<std::string> listSpans(const Options& options);

// Runs one trial, named as the report names it ("key:STATE:KEY:POLL" or "cut:SEQUENCE:POLL"),
// in this process; returns its problems (empty when it ended well) and, in `details`, what the
// run showed.
std::vector<std::string> runTrial(const Options& options, const std::string& id, std::string* details = nullptr);

}  // namespace sweep
