/*
 * Adds up recorded play attempts into totals per level and per whole game, then turns them into
 * text: CSV rows, plot data blocks, Markdown tables and a list of targets met or not met.
 * summarise builds the Curve that the other reports only read, while attemptsCsv works straight
 * from the raw attempts. The Curve holds sums and counts, and rates are worked out when a report
 * asks for them. The order of pilots and challenges stored there fixes the order of blocks,
 * columns and lines in each report built from it.
 */
#include "pilots/curve.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace pilots {

namespace {

// Five ranks of five levels cover levels 1 to 25. rankOf has the five levels per rank written into
// its loop bounds, so a change here needs one there and in the names below.
constexpr int kRanks = 5;
const char* const kRankNames[kRanks] = {"Red", "White", "Blue", "Gray", "Black"};

// How far a clear rate may rise from one level to the next before the curve counts as broken:
// about the sampling error of a share measured over a few dozen attempts.
constexpr double kRiseMargin = 0.15;
// A rank is clearly harder than the one before when its mean clear rate is lower by kRankStep,
// or when, its clear rate no higher (within kRankTie), it costs more lives per attempt: kRankLives
// more, or kRankLivesRatio times as many (an expert loses few lives anywhere). A pilot with three
// lives an attempt clears most levels it finds hard, and pays for them in lives. Where neither
// rank is ever cleared, neither can be harder.
constexpr double kRankStep = 0.05;
constexpr double kRankTie = 0.02;
constexpr double kRankLives = 0.1;
constexpr double kRankLivesRatio = 1.5;
// The limit for "never cleared" is a mean rate of 5%, not exactly zero, so one lucky clear does
// not make a rank count as clearable.
constexpr double kNeverCleared = 0.05;

// snprintf cuts the text at 31 characters rather than run past the buffer.
std::string fixed(double v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Takes a share from 0 to 1 and rounds to whole percent: 0.504 prints as "50%". The targets
// compare the unrounded share, so a line may read 50% and still pass a "more than half" test.
std::string percent(double share) { return fixed(100 * share, 0) + "%"; }

// Uses find because the curve is const and a lookup must not add an entry. The result is null for
// a level never recorded, and otherwise points into the curve, so it must not be used after the
// curve is gone.
const LevelFigures* figuresOf(const Curve& c, const std::string& pilot, int challenge, int level) {
    const auto it = c.levels.find({pilot, challenge, level});
    return it == c.levels.end() ? nullptr : &it->second;
}

// A rank's mean clear rate and lives lost per attempt over its levels that were played.
struct RankFigures {
    // Counts just the levels with attempts. At 0 the two means below stay 0 and mean "no data", so
    // test this before comparing them.
    int levels = 0;
    double clearRate = 0;
    double livesPerAttempt = 0;
};
// Rank 0 covers levels 1 to 5 and rank 4 covers levels 21 to 25. Each played level weighs the same
// however many attempts it had: with two levels played at rates 1.0 and 0.5, the mean is 0.75.
RankFigures rankOf(const Curve& c, const std::string& pilot, int challenge, int rank) {
    RankFigures r;
    for (int level = rank * 5 + 1; level <= rank * 5 + 5; ++level) {
        if (const LevelFigures* f = figuresOf(c, pilot, challenge, level); f && f->attempts > 0) {
            ++r.levels;
            r.clearRate += f->clearRate();
            r.livesPerAttempt += f->livesPerAttempt();
        }
    }
    if (r.levels > 0) {
        r.clearRate /= r.levels;
        r.livesPerAttempt /= r.levels;
    }
    return r;
}

}  // namespace

Curve summarise(const std::vector<Attempt>& attempts) {
    Curve c;
    for (const Attempt& a : attempts) {
        // Pilots keep the order in which they first appear. This happens before the whole-game
        // branch, so a pilot who played nothing but whole games is listed too.
        if (std::find(c.pilots.begin(), c.pilots.end(), a.pilot) == c.pilots.end()) c.pilots.push_back(a.pilot);
        if (std::find(c.challenges.begin(), c.challenges.end(), a.challenge) == c.challenges.end()) {
            c.challenges.push_back(a.challenge);
        }
        // A whole game feeds only the game figures. Its levels stay out of the per-level figures,
        // which come from single-level attempts alone.
        if (a.wholeGame) {
            GameFigures& g = c.games[{a.pilot, a.challenge}];
            ++g.games;
            if (a.game.champion) ++g.champions;
            if (a.game.timedOut) ++g.timedOut;
            g.score += a.game.score;
            for (const auto& l : a.game.levels) {
                // The check keeps the index inside the slots for real levels. Slot 26 is reserved
                // for games won outright, so a champion who played all 25 levels adds one to each
                // of 26 slots.
                if (l.level >= 1 && l.level <= 25) ++g.reached[l.level];
            }
            if (a.game.champion) ++g.reached[26];
            continue;
        }
        LevelFigures& f = c.levels[{a.pilot, a.challenge, a.level}];
        ++f.attempts;
        f.livesLost += a.result.livesLost;
        f.wallCrashes += a.result.wallCrashes;
        if (a.result.timedOut) ++f.timedOut;
        // These sums cover cleared attempts only and are kept beside the totals over all attempts,
        // so lives lost on a clear are added to both.
        if (a.result.cleared) {
            ++f.clears;
            f.livesLostOnClears += a.result.livesLost;
            f.secondsOnClears += a.result.seconds;
            f.scoreOnClears += a.result.score;
        }
    }
    // Sorted so that the reports run in ascending challenge order, whatever the order of the
    // attempts.
    std::sort(c.challenges.begin(), c.challenges.end());
    return c;
}

// Both kinds of attempt share the same eleven columns. For a whole game "cleared" means champion
// and lives_lost is the sum over its levels; for a single level last_level repeats the level.
// Pilot names are written without quotes, so they must not contain a comma.
std::string attemptsCsv(const std::vector<Attempt>& attempts) {
    std::ostringstream out;
    out << "pilot,challenge,level,attempt,whole_game,cleared,lives_lost,seconds,score,last_level,timed_out\n";
    for (const Attempt& a : attempts) {
        out << a.pilot << ',' << a.challenge << ',' << a.level << ',' << a.attempt << ',' << (a.wholeGame ? 1 : 0) << ',';
        if (a.wholeGame) {
            int lost = 0;
            for (const auto& l : a.game.levels) lost += l.livesLost;
            out << (a.game.champion ? 1 : 0) << ',' << lost << ',' << fixed(a.game.seconds, 2) << ','
                << fixed(a.game.score, 0) << ',' << a.game.lastLevel << ',' << (a.game.timedOut ? 1 : 0) << '\n';
        } else {
            out << (a.result.cleared ? 1 : 0) << ',' << a.result.livesLost << ',' << fixed(a.result.seconds, 2) << ','
                << fixed(a.result.score, 0) << ',' << a.level << ',' << (a.result.timedOut ? 1 : 0) << '\n';
        }
    }
    return out.str();
}

std::string levelsDat(const Curve& c) {
    std::ostringstream out;
    for (const std::string& pilot : c.pilots) {
        for (int challenge : c.challenges) {
            out << "# " << pilot << " challenge " << challenge << "\n";
            out << "# level attempts clear_rate lives_per_clear seconds_per_clear score_per_clear lives_per_attempt wall_share\n";
            for (int level = 1; level <= 25; ++level) {
                const LevelFigures* f = figuresOf(c, pilot, challenge, level);
                // An unplayed level gets no row; a row of zeros would look like a level that was
                // never cleared.
                if (f == nullptr || f->attempts == 0) continue;
                out << level << ' ' << f->attempts << ' ' << fixed(f->clearRate(), 3) << ' ' << fixed(f->livesPerClear(), 3)
                    << ' ' << fixed(f->secondsPerClear(), 2) << ' ' << fixed(f->scorePerClear(), 0) << ' '
                    << fixed(f->livesPerAttempt(), 3) << ' ' << fixed(f->wallShare(), 3) << "\n";
            }
            // Together with the preceding line end this leaves two blank lines, the separator
            // gnuplot uses between indexed data sets.
            out << "\n\n";
        }
    }
    return out.str();
}

std::string gamesDat(const Curve& c) {
    std::ostringstream out;
    for (const std::string& pilot : c.pilots) {
        for (int challenge : c.challenges) {
            out << "# " << pilot << " challenge " << challenge << "\n# level share_of_games_that_reached_it\n";
            const auto it = c.games.find({pilot, challenge});
            if (it != c.games.end() && it->second.games > 0) {
                // Row 26 is the share of games won. The cast forces a floating-point division: 3
                // of 4 games gives 0.750.
                for (int level = 1; level <= 26; ++level) {
                    out << level << ' ' << fixed(static_cast<double>(it->second.reached[level]) / it->second.games, 3)
                        << "\n";
                }
            } else {
                out << "1 0\n";  // an empty block would shift the indexes of the ones after it
            }
            out << "\n\n";
        }
    }
    return out.str();
}

std::string summaryMarkdown(const Curve& c) {
    std::ostringstream out;
    for (int challenge : c.challenges) {
        out << "Challenge level " << challenge
            << ": clear rate / lives lost per clear / seconds per clear / score per clear\n\n| Level |";
        for (const std::string& pilot : c.pilots) out << ' ' << pilot << " |";
        out << "\n|---|";
        for (std::size_t i = 0; i < c.pilots.size(); ++i) out << "---|";
        out << "\n";
        for (int level = 1; level <= 25; ++level) {
            // The row is built in full first and written only if at least one pilot played the
            // level. A pilot without attempts gets an empty cell, which keeps the columns in step
            // with the heading.
            bool any = false;
            std::string row = "| " + std::to_string(level) + " |";
            for (const std::string& pilot : c.pilots) {
                const LevelFigures* f = figuresOf(c, pilot, challenge, level);
                if (f == nullptr || f->attempts == 0) {
                    row += " |";
                    continue;
                }
                any = true;
                row += " " + percent(f->clearRate()) + " / " + fixed(f->livesPerClear(), 1) + " / " +
                       fixed(f->secondsPerClear(), 0) + " s / " + fixed(f->scorePerClear(), 0) + " |";
            }
            if (any) out << row << "\n";
        }
        out << "\n";
    }
    if (!c.games.empty()) {
        out << "Whole games from skill level 0: games, champions, mean last level reached, mean score\n\n"
               "| Pilot | Challenge | Games | Champions | Mean level reached | Mean score |\n|---|---|---|---|---|---|\n";
        for (const std::string& pilot : c.pilots) {
            for (int challenge : c.challenges) {
                const auto it = c.games.find({pilot, challenge});
                if (it == c.games.end() || it->second.games == 0) continue;
                const GameFigures& g = it->second;
                // Summing the slots gives the levels reached by all games together, provided each
                // game lists every level from 1 up to its last. One game ending on level 7 adds 7
                // and one champion adds 26, so their mean is 16.5.
                double reached = 0;
                for (int level = 1; level <= 26; ++level) reached += g.reached[level];
                out << "| " << pilot << " | " << challenge << " | " << g.games << " | " << g.champions << " ("
                    << percent(static_cast<double>(g.champions) / g.games) << ") | " << fixed(reached / g.games, 1) << " | "
                    << fixed(g.score / g.games, 0) << " |\n";
            }
        }
        out << "\n";
    }
    return out.str();
}

std::string targetsReport(const Curve& c) {
    std::ostringstream out;
    // Both labels are eight characters wide, so the texts line up.
    auto line = [&out](bool met, const std::string& text) { out << (met ? "met     " : "NOT MET ") << text << "\n"; };

    // The expert clears every level at every challenge level, as a rule: in more than half its
    // attempts.
    for (int challenge : c.challenges) {
        // Level 0 stands for "nothing played", and a starting rate of 2 lies above any share, so
        // the first played level always replaces it. On equal rates the lower level is kept. With
        // no data the target gets no line at all.
        int worst = 0;
        double worstRate = 2;
        for (int level = 1; level <= 25; ++level) {
            const LevelFigures* f = figuresOf(c, "expert", challenge, level);
            if (f && f->attempts > 0 && f->clearRate() < worstRate) {
                worstRate = f->clearRate();
                worst = level;
            }
        }
        if (worst > 0) {
            line(worstRate > 0.5, "expert clears every level at challenge " + std::to_string(challenge) +
                                      " most of the time: lowest " + percent(worstRate) + " on level " +
                                      std::to_string(worst));
        }
    }
    if (const auto it = c.games.find({"expert", 1}); it != c.games.end() && it->second.games > 0) {
        const double share = static_cast<double>(it->second.champions) / it->second.games;
        line(share >= 0.5, "expert wins the whole game at challenge 1 in at least half its games: " + percent(share));
    }
    if (const LevelFigures* f = figuresOf(c, "expert", 3, 25); f && f->attempts > 0) {
        line(f->clears > 0, "expert clears level 25 at challenge 3 at least sometimes: " + percent(f->clearRate()));
    }
    // The beginner clears levels 1 to 3 at challenge 1 most of the time.
    for (int level = 1; level <= 3; ++level) {
        if (const LevelFigures* f = figuresOf(c, "beginner", 1, level); f && f->attempts > 0) {
            line(f->clearRate() > 0.5, "beginner clears level " + std::to_string(level) +
                                           " at challenge 1 most of the time: " + percent(f->clearRate()));
        }
    }
    // The curve never rises by more than the margin, and each rank is harder than the one before.
    for (const std::string& pilot : c.pilots) {
        for (int challenge : c.challenges) {
            std::string rises;
            // Stops at 24 because each level is compared with the next one. A pair with an
            // unplayed level is skipped, so gaps never count as a rise.
            for (int level = 1; level < 25; ++level) {
                const LevelFigures* a = figuresOf(c, pilot, challenge, level);
                const LevelFigures* b = figuresOf(c, pilot, challenge, level + 1);
                if (!a || !b || a->attempts == 0 || b->attempts == 0) continue;
                // With the margin of 0.15, going from 40% to 56% is reported and from 40% to 54%
                // is not.
                if (b->clearRate() > a->clearRate() + kRiseMargin) {
                    rises += " " + std::to_string(level) + "->" + std::to_string(level + 1) + " (" +
                             percent(a->clearRate()) + " to " + percent(b->clearRate()) + ")";
                }
            }
            line(rises.empty(), pilot + " at challenge " + std::to_string(challenge) + ": no rise above " +
                                    percent(kRiseMargin) + " from one level to the next" +
                                    (rises.empty() ? "" : ":" + rises));
            std::string ranks;
            bool met = true;
            for (int rank = 1; rank < kRanks; ++rank) {
                const RankFigures before = rankOf(c, pilot, challenge, rank - 1), now = rankOf(c, pilot, challenge, rank);
                if (before.levels == 0 || now.levels == 0) continue;
                // Say the rank before has rate 0.80 and 0.50 lives. A rate of 0.74 is harder
                // outright; a rate of 0.81 needs at least 0.60 lives. The ratio serves small
                // losses: from 0.04 to 0.07 lives passes although the difference is below 0.1. Its
                // floor of 0.05 stops 0 against 0, or 0.01 against 0.02, from passing as an
                // increase.
                const bool harder =
                    now.clearRate <= before.clearRate - kRankStep ||
                    (now.clearRate <= before.clearRate + kRankTie &&
                     (now.livesPerAttempt >= before.livesPerAttempt + kRankLives ||
                      (now.livesPerAttempt >= 0.05 && now.livesPerAttempt >= kRankLivesRatio * before.livesPerAttempt))) ||
                    (before.clearRate <= kNeverCleared && now.clearRate <= kNeverCleared);
                ranks += std::string(" ") + kRankNames[rank] + " " + percent(now.clearRate) + "/" +
                         fixed(now.livesPerAttempt, 2) + (harder ? "" : " (not harder)");
                // One failure settles the result, but the loop goes on so that the line still
                // lists the remaining ranks.
                met = met && harder;
            }
            // Red has no rank before it and is printed as the baseline. The line is left out when
            // Red was not played or no two neighbouring ranks could be compared.
            const RankFigures red = rankOf(c, pilot, challenge, 0);
            if (red.levels > 0 && !ranks.empty()) {
                line(met, pilot + " at challenge " + std::to_string(challenge) +
                              ": each rank harder (clear rate/lives lost per attempt): Red " + percent(red.clearRate) +
                              "/" + fixed(red.livesPerAttempt, 2) + ranks);
            }
        }
    }
    return out.str();
}

}  // namespace pilots
