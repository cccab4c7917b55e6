// The difficulty curve: the attempts and games of the pilots summed up per pilot, challenge
// level and level, written as tables for the plots and the notes, and checked against the
// targets of the level design.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "pilots/pilot_run.h"

namespace pilots {

// One level attempt or one whole game, and what came of it.
struct Attempt {
    std::string pilot;
    int challenge = 1;
    int level = 0;  // 0 for a whole game
    int attempt = 0;
    bool wholeGame = false;
    LevelResult result;
    GameResult game;
};

// The figures of one pilot at one challenge level on one level.
struct LevelFigures {
    int attempts = 0;
    int clears = 0;
    int livesLost = 0;          // over all attempts
    int livesLostOnClears = 0;  // over the attempts that cleared
    int wallCrashes = 0;        // lives lost to a wall, over all attempts
    double secondsOnClears = 0;
    double scoreOnClears = 0;
    int timedOut = 0;
    double clearRate() const { return attempts > 0 ? static_cast<double>(clears) / attempts : 0; }
    double livesPerClear() const { return clears > 0 ? static_cast<double>(livesLostOnClears) / clears : 0; }
    double livesPerAttempt() const { return attempts > 0 ? static_cast<double>(livesLost) / attempts : 0; }
    double wallShare() const { return livesLost > 0 ? static_cast<double>(wallCrashes) / livesLost : 0; }
    double secondsPerClear() const { return clears > 0 ? secondsOnClears / clears : 0; }
    double scorePerClear() const { return clears > 0 ? scoreOnClears / clears : 0; }
};

// Whole games of one pilot at one challenge level.
struct GameFigures {
    int games = 0;
    int champions = 0;
    int reached[27] = {};  // games that played level L (1..25); reached[26]: the finale
    double score = 0;
    int timedOut = 0;
};

struct Curve {
    std::vector<std::string> pilots;  // in the order first met
    std::vector<int> challenges;
    std::map<std::tuple<std::string, int, int>, LevelFigures> levels;  // (pilot, challenge, level)
    std::map<std::pair<std::string, int>, GameFigures> games;          // (pilot, challenge)
};

Curve summarise(const std::vector<Attempt>& attempts);

std::string attemptsCsv(const std::vector<Attempt>& attempts);
// For gnuplot: one block per pilot and challenge (blocks two blank lines apart, in the order of
// `pilots` then `challenges`), one line per level: level, attempts, clear rate, lives lost per
// clear, seconds per clear, score per clear, lives lost per attempt, share of the lives lost to a
// wall.
std::string levelsDat(const Curve& curve);
// One block per pilot and challenge, one line per level: level, share of games that reached it.
std::string gamesDat(const Curve& curve);
std::string summaryMarkdown(const Curve& curve);
// The targets of the level design, each with its measured figure and whether it is met.
std::string targetsReport(const Curve& curve);

}  // namespace pilots
