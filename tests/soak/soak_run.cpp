#include "soak/soak_run.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <random>
#include <set>

#include "game/game.h"
#include "host/common/replay_recorder.h"
#include "loader/loader.h"
#include "services/files.h"
#include "services/runner.h"
#include "shared/handoff_file.h"
#include "shared/player_records.h"
#include "soak/file_checks.h"
#include "soak/session.h"
#include "support/scratch_folder.h"

namespace soak {

namespace fs = std::filesystem;

namespace {

constexpr pc::Micros kSecondUs = 1'000'000;

// A folder as the game leaves it for the loader: players on file and a hand-off file naming
// one of them, written by the shared writers. Sometimes a joystick settings file as well.
void layOutReturn(const fs::path& folder, std::mt19937_64& rng, std::vector<std::string>& names) {
    auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    pc::Machine machine;
    machine.files.setFolder(folder);
    const int players = uniform(1, 4);
    shared::HandOffSettings settings;
    for (int i = 0; i < players; ++i) {
        std::string typed;
        for (int n = uniform(3, 10); n > 0; --n) typed += static_cast<char>(uniform('A', 'Z'));
        names.push_back(typed);
        const std::string padded = shared::paddedPlayerName(typed);
        const shared::PlayerLookup lookup = shared::lookUpPlayer(machine, padded);
        shared::PlayerRecord record{padded,
                                    static_cast<std::int16_t>(-uniform(0, 1)),
                                    static_cast<std::int16_t>(-uniform(0, 1)),
                                    static_cast<float>(uniform(0, 40) * 25),
                                    static_cast<std::int16_t>(uniform(1, 3)),
                                    static_cast<std::int16_t>(uniform(0, 4)),
                                    "* No Date "};
        shared::savePlayer(machine, lookup.playerCount, lookup.recordNumber, record);
        settings = {record.soundOn, record.joystickOn,  record.challengeLevel, record.skillLevel,
                    padded,         lookup.recordNumber};
    }
    shared::JoystickCalibration calibration;
    if (uniform(0, 1) == 1) {
        const bool stickB = uniform(0, 1) == 1;
        const std::int16_t x = stickB ? 2 : 0, y = stickB ? 3 : 1;
        calibration = {x,
                       y,
                       static_cast<std::int16_t>(stickB ? 2 : 0),
                       static_cast<std::int16_t>(stickB ? 6 : 4),
                       x,
                       ">",
                       170,
                       x,
                       "<",
                       85,
                       y,
                       "<",
                       85,
                       y,
                       ">",
                       170};
        machine.files.open(shared::kStickFileName, 1, pc::FileMode::Output);
        shared::writeCalibrationLine(machine.files, 1, calibration);
        machine.files.close(1);
    }
    shared::writeHandOffFile(machine, settings, calibration);
}

pc::CalendarTime randomClock(std::mt19937_64& rng) {
    auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    return {uniform(1985, 2030), uniform(1, 12), uniform(1, 28), uniform(0, 23), uniform(0, 59), uniform(0, 59)};
}

}  // namespace

const char* knownFaultOf(const std::string& problem) {
    // An entry: {a text of the problem, the fault's name}.
    static constexpr std::pair<const char*, const char*> kKnown[] = {
        // Not a fault, listed so that it is seen: F3 while the game over merges the top-ten table
        // runs the quit path at once; the saved table stays as it was, and the half-made new one
        // is left as a .BKG that the next game over replaces.
        {"a new top-ten table left behind after a clean end", "F3 during the top-ten merge"},
    };
    for (const auto& [text, fault] : kKnown) {
        if (text != nullptr && problem.find(text) != std::string::npos) return fault;
    }
    return nullptr;
}

RunReport runSoak(const RunOptions& options, Progress* progress) {
    RunReport report;
    report.seed = options.seed;
    std::mt19937_64 rng(options.seed);
    std::vector<std::string> names;
    testing_support::ScratchFolder scratch;
    const fs::path& folder = scratch.path();
    // A damaged file stays damaged: each problem is reported for the session that first shows it.
    std::set<std::string> seen;
    auto problem = [&](const std::string& text) {
        if (!seen.insert(text).second) return;
        const std::string line = "session " + std::to_string(report.sessions) + ": " + text;
        if (const char* fault = knownFaultOf(text)) {
            report.knownFaults.push_back(line + " (" + fault + ")");
        } else {
            report.problems.push_back(line);
        }
    };
    try {
        layOutFolder(options.playFolder, folder);
    } catch (const fs::filesystem_error& error) {
        report.problems.push_back(std::string("cannot lay out the play folder: ") + error.what());
        return report;
    }
    if (std::bernoulli_distribution(0.35)(rng)) {
        try {
            layOutReturn(folder, rng, names);
        } catch (...) {
            report.problems.push_back("cannot write the files of a return from the game");
            return report;
        }
    }

    const auto budgetUs = static_cast<pc::Micros>(options.minutes * 60.0 * kSecondUs);
    FolderFacts facts = checkPlayFolder(folder, true).facts;
    while (report.emulatedUs < budgetUs) {
        ++report.sessions;
        if (progress != nullptr) {
            progress->session = report.sessions;
            progress->sessionEmulatedUs = 0;
        }
        const bool handOffThere = fs::exists(folder / "CHAIN.DAT");
        if (handOffThere) ++report.returnStarts;

        pc::MachineConfig config;
        config.startTime = randomClock(rng);
        config.gamePort = std::bernoulli_distribution(0.7)(rng);
        pc::Machine machine(config);
        machine.files.setFolder(folder);
        machine.setProgramFolder(folder.string());
        std::vector<std::string> notices;
        machine.setNoticeSink([&notices](const std::string& notice) { notices.push_back(notice); });

        // Now and then the user types the game's name instead of the loader's.
        const char* first = std::bernoulli_distribution(0.05)(rng) ? "bik1" : "PRZR";

        // The session's replay, from before the player first touches the sticks: a fault it shows
        // can be watched again.
        std::optional<host::ReplayRecorder> recorder;
        pc::Attachment listening;
        if (!options.replayFolder.empty()) {
            const fs::path path = options.replayFolder / ("seed-" + std::to_string(options.seed) + "-session-" +
                                                          std::to_string(report.sessions) + ".replay");
            try {
                recorder.emplace(path.string(), machine, first);
                listening = recorder->listen(machine);
            } catch (const host::SetupError& error) {
                problem(std::string("cannot record the session: ") + error.what());
            }
        }

        RandomPlayer player(machine, rng, names, config.gamePort);
        int starts = 0;
        auto started = [&](const char* name) {
            if (starts++ > 0) ++(std::string(name) == "bik1" ? report.handOffsToGame : report.handOffsToLoader);
            player.programStarted(name);
        };
        pc::ProgramTable programs;
        programs.add("PRZR", [&](pc::Machine& m) {
            started("PRZR");
            return loader::makeLoader(m);
        });
        programs.add("bik1", [&](pc::Machine& m) {
            started("bik1");
            return game::makeGame(m);
        });

        // No window, no sound, virtual time: the player and the bound are all that drive a session.
        Bound bound(budgetUs - report.emulatedUs, 0, [progress](pc::Micros now) {
            if (progress != nullptr) progress->sessionEmulatedUs = now;
        });
        const pc::Attachment playing = machine.attach(player), bounding = machine.attach(bound);
        pc::RunResult result;
        bool escaped = false;
        try {
            result = pc::runSystem(machine, programs, first);
        } catch (const pc::MachineError& error) {
            escaped = true;
            problem("machine error " + std::to_string(error.number) + " escaped the programs at line " +
                    std::to_string(error.line));
        } catch (const std::exception& error) {
            escaped = true;
            problem(std::string("an exception escaped the programs: ") + error.what());
        }
        listening.reset();
        std::string unwritten;
        if (recorder && !recorder->finish(result, machine, unwritten)) problem(unwritten);
        report.counts += player.counts();
        // A session that ends at once still takes the user a moment.
        report.emulatedUs += std::max<pc::Micros>(machine.now(), kSecondUs);
        if (options.verbose) {
            std::printf("  session %d: %s, %.1f s, ended in %s with status %d%s\n", report.sessions, first,
                        static_cast<double>(machine.now()) / kSecondUs, sceneName(player.lastScene()), result.exitStatus,
                        result.poweredOff ? " (bound)" : "");
        }
        if (escaped) break;

        const bool clean = !result.poweredOff;
        if (result.poweredOff) {
            ++report.endings.bound;
        } else if (result.exitStatus == 0) {
            ++report.endings.normal;
        } else if (result.exitStatus == 1 && !notices.empty()) {
            std::string notice;
            for (const std::string& line : notices) notice += (notice.empty() ? "" : " / ") + line;
            ++report.endings.notices[notice + " [" + result.lastProgram + ", " + sceneName(player.lastScene()) + "]"];
        } else {
            ++report.endings.otherStatus[result.exitStatus];
            problem("ended with status " + std::to_string(result.exitStatus) + " and no notice");
        }

        const FolderCheck check = checkPlayFolder(folder, clean);
        // A power cut at the bound may stop a program between the writes of one step (the
        // header count before the record, STICK.DAT created before its line): what it leaves is
        // listed, but it is no fault. Every earlier session's files were checked whole.
        for (const std::string& p : check.problems) {
            if (clean) {
                problem(p);
            } else {
                report.powerCutNotes.push_back(p);
            }
        }
        if (clean) {
            for (std::string p : compareFacts(facts, check.facts)) {
                // A table whose new version was left as a .BKG lost its lines to the same fault.
                const std::string table = p.substr(0, p.find(' '));
                const fs::path bkg = fs::path(table).replace_extension(".BKG");
                if (p.find(" lost lines") != std::string::npos && fs::exists(folder / bkg)) {
                    p += ", its new table left as " + bkg.string();
                }
                problem(p);
            }
        }
        facts = check.facts;
    }

    if (!report.problems.empty()) {
        report.keptFolder = fs::temp_directory_path() / ("prism-soak-" + std::to_string(options.seed));
        std::error_code ec;
        fs::remove_all(report.keptFolder, ec);
        fs::copy(folder, report.keptFolder, fs::copy_options::recursive, ec);
        if (ec) report.keptFolder.clear();
    }
    return report;
}

}  // namespace soak
