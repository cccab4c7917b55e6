// prism_pilots: the pilots play the game headless, level by level and whole games, and the
// figures of the difficulty curve come out as tables.
//
//   prism_pilots [--pilots expert,skilled,beginner] [--levels 1-25] [--challenges 1-3]
//                [--attempts N] [--games N] [--seed N] [--jobs N]
//                [--game-file GAME1.GME] [--sprites DIR] [--out DIR]
//
// Every level of --levels is started directly --attempts times by every pilot at every
// challenge level; then every pilot plays --games whole games from skill level 0 at every
// challenge level. Attempt n of a series plays with the game's clock (so its random seed) and
// the pilot's seed both made from --seed, so the same command gives the same figures. With
// --out the tables are written there: attempts.csv (one line per attempt or game), levels.dat
// and games.dat (one line per pilot, challenge and level: the plots' data) and summary.md.
// Without it the summary goes to standard output. Exit status 0, or 2 for a bad command line.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pilots/curve.h"
#include "pilots/pilot_run.h"

namespace {

namespace fs = std::filesystem;
using namespace pilots;

struct Options {
    std::vector<std::string> pilots{"expert", "skilled", "beginner"};
    int firstLevel = 1, lastLevel = 25;
    int firstChallenge = 1, lastChallenge = 3;
    int attempts = 20;
    int games = 10;
    std::uint64_t seed = 1;
    int jobs = 1;
    fs::path gameFile = fs::path(PRISM_PLAY_DIR) / "GAME1.GME";
    fs::path sprites = PRISM_PLAY_DIR;
    fs::path out;
};

bool range(const std::string& text, int& from, int& to) {
    const auto dash = text.find('-');
    try {
        from = std::stoi(text.substr(0, dash));
        to = dash == std::string::npos ? from : std::stoi(text.substr(dash + 1));
    } catch (const std::exception&) {
        return false;
    }
    return from <= to;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        const std::string v = argv[++i];
        try {
            if (arg == "--pilots") {
                o.pilots.clear();
                std::stringstream list(v);
                for (std::string name; std::getline(list, name, ',');) o.pilots.push_back(name);
            } else if (arg == "--levels") {
                if (!range(v, o.firstLevel, o.lastLevel)) return false;
            } else if (arg == "--challenges") {
                if (!range(v, o.firstChallenge, o.lastChallenge)) return false;
            } else if (arg == "--attempts") {
                o.attempts = std::stoi(v);
            } else if (arg == "--games") {
                o.games = std::stoi(v);
            } else if (arg == "--seed") {
                o.seed = std::stoull(v);
            } else if (arg == "--jobs") {
                o.jobs = std::stoi(v);
            } else if (arg == "--game-file") {
                o.gameFile = v;
            } else if (arg == "--sprites") {
                o.sprites = v;
            } else if (arg == "--out") {
                o.out = v;
            } else {
                return false;
            }
        } catch (const std::exception&) {
            return false;
        }
    }
    for (const std::string& name : o.pilots) {
        PilotProfile p;
        if (!profileNamed(name, p)) return false;
    }
    return o.firstLevel >= 1 && o.lastLevel <= 25 && o.firstChallenge >= 1 && o.lastChallenge <= 3 && o.attempts >= 0 &&
           o.games >= 0 && o.jobs >= 1;
}

// A seed for one series, mixed from its parts so that neighbouring series differ throughout.
std::uint64_t mix(std::uint64_t seed, std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
    std::uint64_t h = seed ^ 0x9E3779B97F4A7C15ull;
    for (std::uint64_t part : {a, b, c, d}) {
        h ^= part + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: prism_pilots [--pilots expert,skilled,beginner] [--levels A-B] [--challenges A-B]\n"
                             "                    [--attempts N] [--games N] [--seed N] [--jobs N]\n"
                             "                    [--game-file GAME1.GME] [--sprites DIR] [--out DIR]\n");
        return 2;
    }
    GameData data;
    if (!readGameData(o.gameFile, data)) {
        std::fprintf(stderr, "prism_pilots: %s is not a game data file\n", o.gameFile.string().c_str());
        return 2;
    }

    // Every attempt and every game is a task; results land in their own slots, so the figures do
    // not depend on the number of jobs.
    std::vector<Attempt> attempts;
    for (std::size_t p = 0; p < o.pilots.size(); ++p) {
        for (int c = o.firstChallenge; c <= o.lastChallenge; ++c) {
            for (int level = o.firstLevel; level <= o.lastLevel; ++level) {
                for (int n = 0; n < o.attempts; ++n) attempts.push_back({o.pilots[p], c, level, n, false, {}, {}});
            }
            for (int n = 0; n < o.games; ++n) attempts.push_back({o.pilots[p], c, 0, n, true, {}, {}});
        }
    }
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i; (i = next++) < attempts.size();) {
            Attempt& a = attempts[i];
            RunSpec spec;
            profileNamed(a.pilot, spec.pilot);
            spec.challengeLevel = a.challenge;
            spec.spriteFolder = o.sprites;
            // The game's clock depends on the level and the attempt only: every pilot meets the
            // same missiles and pods at the same attempt.
            spec.clock = clockOfAttempt(mix(o.seed, static_cast<std::uint64_t>(a.challenge),
                                            static_cast<std::uint64_t>(a.level), a.wholeGame ? 1 : 0, 0),
                                        a.attempt);
            spec.pilotSeed = mix(o.seed, std::hash<std::string>{}(a.pilot), static_cast<std::uint64_t>(a.challenge),
                                 static_cast<std::uint64_t>(a.level), static_cast<std::uint64_t>(a.attempt));
            if (a.wholeGame) {
                a.game = playGame(spec, data);
            } else {
                a.result = playLevel(spec, data, a.level);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int j = 0; j < o.jobs; ++j) threads.emplace_back(worker);
    for (std::thread& t : threads) t.join();

    const Curve curve = summarise(attempts);
    if (o.out.empty()) {
        std::fputs(summaryMarkdown(curve).c_str(), stdout);
        return 0;
    }
    fs::create_directories(o.out);
    std::ofstream(o.out / "attempts.csv") << attemptsCsv(attempts);
    std::ofstream(o.out / "levels.dat") << levelsDat(curve);
    std::ofstream(o.out / "games.dat") << gamesDat(curve);
    std::ofstream(o.out / "summary.md") << summaryMarkdown(curve);
    std::fputs(targetsReport(curve).c_str(), stdout);
    return 0;
}
