/*
 * Plays the game on an emulated machine in a scratch folder and turns what happened into level and
 * game results. playLevel and playGame hand a Run the game data bytes and a stop condition. The
 * Run then gets control in two ways: at a tick pass, where it counts the pass and lets the pilot
 * act, and at timed looks, which catch what falls between passes, such as a cleared level, the
 * last life, the prompt or the time bound. Both compare the game with what the previous pass left
 * behind, and a thrown PowerOff ends the run before the results are read.
 */
#include "pilots/pilot_run.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "game/game.h"
#include "services/machine.h"
#include "services/runner.h"
#include "support/file_bytes.h"
#include "support/keys.h"
#include "support/play_folder.h"
#include "support/programs.h"
#include "support/scratch_folder.h"

namespace pilots {

namespace fs = std::filesystem;

namespace {

constexpr pc::Micros kLookEveryUs = 20'000;
constexpr int kEndedStatus = 40;  // the run's own switch-off, once its question is answered
constexpr int kBoundStatus = 41;

using testing_support::writeBytes;

// One run: the folder, the machine, the game and the pilot, and what the run saw of the levels.
class Run final : public pc::TimeSource {
public:
    Run(const RunSpec& spec, const std::string& gameFile) : spec_(spec), pilot_(spec.pilot, spec.pilotSeed) {
        testing_support::copyFiles(testing_support::kSpriteFiles, folder_.path(), spec.spriteFolder);
        writeBytes(folder_.path() / "GAME1.GME", gameFile);
        writeBytes(folder_.path() / "CHAIN.DAT",
                   "0,0," + std::to_string(spec.challengeLevel) + ",0,\"PILOT     \",1\r\n\x1A");
        writeBytes(folder_.path() / "RGB", "");
        pc::MachineConfig config;
        config.startTime = spec.clock;
        machine_ = std::make_unique<pc::Machine>(config);
        machine_->files.setFolder(folder_.path());
        machine_->acceptEveryProgram();
        machine_->setNoticeSink([this](const std::string& notice) { notices_ += notice + "\n"; });
        game_ = std::make_unique<game::Game>(*machine_);
    }

    // Runs until `done` says so (checked at every look), the game ends or the bound is reached.
    void run(std::function<bool(const game::Game&)> done) {
        done_ = std::move(done);
        pc::Machine& m = *machine_;
        const pc::Attachment looking = m.attach(*this), following = m.onProgramTick([this] { onPass(); });
        pc::ProgramTable programs;
        programs.add("bik1", [this](pc::Machine&) { return game::makeGameOn(*game_); });
        // The loader is not part of a run: reaching it ends the run.
        programs.add("PRZR", testing_support::standIn(kEndedStatus));
        result_ = pc::runSystem(m, programs, "bik1");
    }

    pc::Micros nextEventUs() const override { return nextLookUs_; }
    void onTime(pc::Micros now) override {
        // Counts on from the current time, so a late look brings no burst of looks to catch up:
        // one at 130,000 sets the next to 150,000.
        nextLookUs_ = now + kLookEveryUs;
        if (now >= spec_.boundUs) {
            timedOut_ = true;
            throw pc::PowerOff{kBoundStatus};
        }
        const game::Game& g = *game_;
        // Has to come before done_ is asked: playLevel's condition turns true on the very change
        // of level noted here, and the throw that follows would leave the level unmarked.
        noteLevelEnd(g);
        // No new life begins after the last one, so onPass cannot count that loss. It is counted
        // here, and gameOver_ keeps later looks from counting it again.
        if (g.state.lives < 0 && !gameOver_) {
            gameOver_ = true;
            if (!levels_.empty()) noteCrash(levels_.back(), g);
        }
        if (done_ && done_(g)) throw pc::PowerOff{kEndedStatus};
        // The prompt: a key after the reaction time; the next life starts afresh.
        const bool prompt = g.promptsOpen > 0;
        // Only the look that first finds the prompt open sets the time, and answering resets it to
        // kNever, so one prompt gets one key. With a reaction time of 250,000 and a prompt seen at
        // 1,000,000, looks on schedule press at 1,260,000.
        if (prompt && !prompt_) answerAtUs_ = now + spec_.pilot.reactionUs;
        prompt_ = prompt;
        if (prompt && answerAtUs_ != pc::kNever && now >= answerAtUs_) {
            answerAtUs_ = pc::kNever;
            testing_support::press(*machine_, testing_support::kEnter);
            pilot_.newLife();
        }
    }

    const game::Game& g() const { return *game_; }
    bool timedOut() const { return timedOut_; }
    struct LevelSeen {
        int level = 0;
        int livesLost = 0;
        bool cleared = false;
        pc::Micros firstPassUs = 0, lastPassUs = 0;
        int passes = 0;
        int wallCrashes = 0;
    };
    const std::vector<LevelSeen>& levels() const { return levels_; }
    const std::string& notices() const { return notices_; }

private:
    // The level being played has given way to the next: it was cleared, by an explosion or by
    // its last missile reaching the bike (a crash). The pass that won it began with the missile
    // blocked by a barrier.
    void noteLevelEnd(const game::Game& g) {
        // Looks and passes both call this, and the next level's entry is added only at its first
        // pass. The cleared flag keeps the calls in between from counting the same ending twice.
        if (levels_.empty() || levels_.back().cleared || levels_.back().level == g.state.level) return;
        levels_.back().cleared = true;
        if (!lastMissileBlocked_) noteCrash(levels_.back(), g);
    }

    // A life lost: to the missile when it took one of the level's missiles with it, else to a
    // wall.
    void noteCrash(LevelSeen& level, const game::Game& g) {
        ++level.livesLost;
        // If the last pass began with 4 missiles left and there are still 4, a wall took the life;
        // with 3 left it was the missile. When noteLevelEnd calls, the level number has already
        // moved on, so no wall crash is counted.
        if (g.state.level == level.level && g.params.missilesLeft == lastMissilesLeft_) ++level.wallCrashes;
    }

    void onPass() {
        const game::Game& g = *game_;
        const pc::Micros now = machine_->now();
        // A trail index of 1 marks the first pass of a life. On a level already listed that means
        // the life before was lost; on a new level it only opens the entry.
        const bool lifeStart = g.trail.trailWrite == 1;
        noteLevelEnd(g);
        if (levels_.empty() || levels_.back().level != g.state.level) {
            levels_.push_back({g.state.level, 0, false, now, now, 0, 0});
        } else if (lifeStart) {
            noteCrash(levels_.back(), g);
        }
        LevelSeen& level = levels_.back();
        level.lastPassUs = now;
        ++level.passes;
        // Stored after the checks above, which need these two values as they stood at the start of
        // the previous pass.
        lastMissileBlocked_ = g.missile.missileBlocked != 0;
        lastMissilesLeft_ = g.params.missilesLeft;
        pilot_.onPass(*game_);
    }

    RunSpec spec_;
    testing_support::ScratchFolder folder_;
    // Members are destroyed from the last to the first, so the game goes before the machine it was
    // built on, and the machine before the folder it works in.
    std::unique_ptr<pc::Machine> machine_;
    std::unique_ptr<game::Game> game_;
    Pilot pilot_;
    std::function<bool(const game::Game&)> done_;
    pc::RunResult result_;
    pc::Micros nextLookUs_ = kLookEveryUs;
    pc::Micros answerAtUs_ = pc::kNever;
    bool prompt_ = false;
    bool timedOut_ = false;
    bool gameOver_ = false;
    bool lastMissileBlocked_ = false;
    game::Int lastMissilesLeft_ = 0;
    std::vector<LevelSeen> levels_;
    std::string notices_;
};

constexpr double kSecondUs = 1e6;

}  // namespace

// On false, data is left as it was: the numbers are gathered in a local list and copied only once
// there are enough of them.
bool readGameData(const fs::path& file, GameData& data) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int> numbers;
    std::string item;
    // The added newline closes a last number that has no separator after it. Separators in a row,
    // such as CR LF, give no empty items.
    for (char c : text + "\n") {
        if (c == ',' || c == '\r' || c == '\n' || c == '\x1A' || c == ' ') {
            if (!item.empty()) {
                try {
                    numbers.push_back(std::stoi(item));
                } catch (const std::exception&) {
                    return false;
                }
                item.clear();
            }
        } else {
            item += c;
        }
    }
    // One delay base and 25 times 9 values make 226 numbers; further ones are ignored.
    if (numbers.size() < 1 + 25 * 9) return false;
    data.delayBase = numbers[0];
    data.levels.clear();
    for (int l = 0; l < 25; ++l) {
        // Level 3 has l = 2, so its values start at index 19. They fill LevelParams in its
        // declared order, which must match the order gameDataBytes writes.
        const int* v = &numbers[static_cast<std::size_t>(1 + 9 * l)];
        data.levels.push_back({static_cast<game::Int>(v[0]), static_cast<game::Int>(v[1]), static_cast<game::Int>(v[2]),
                               static_cast<game::Int>(v[3]), static_cast<game::Int>(v[4]), static_cast<game::Int>(v[5]),
                               static_cast<game::Int>(v[6]), static_cast<game::Int>(v[7]), static_cast<game::Int>(v[8])});
    }
    return true;
}

std::string gameDataBytes(const GameData& data) {
    std::ostringstream out;
    out << data.delayBase << "\r\n";
    for (const game::LevelParams& p : data.levels) {
        out << p.missilesLeft << ',' << p.missileBaseValue << ',' << p.missileSpeed << ',' << p.wallRate << ','
            << p.bikeSpeed << ',' << p.actionTicks << ',' << p.podInterval << ',' << p.levelBackground << ','
            << p.trailLength << "\r\n";
    }
    out << '\x1A';
    return out.str();
}

pc::CalendarTime clockOfAttempt(std::uint64_t seed, int n) {
    // The game's seed joins the seconds digits, the minute's units digit and the hour's units
    // digit: 6000 seeds. Step through them from a place the series' seed picks.
    const auto k = static_cast<int>((seed * 2654435761u + static_cast<std::uint64_t>(n) * 1237u) % 6000u);
    // 1237 shares no factor with 6000, so k repeats only after 6000 attempts. Seed 7 and attempt 0
    // give k = 4327: second 7, minute 12, hour 17. Adding 10 keeps minutes and hours within 10 to
    // 19 without changing their units digit.
    pc::CalendarTime clock{1986, 5, 17, 0, 0, 0};
    clock.second = k % 60;
    clock.minute = (k / 60) % 10 + 10;
    clock.hour = (k / 600) % 10 + 10;
    return clock;
}

LevelResult playLevel(const RunSpec& spec, const GameData& data, int level) {
    GameData one = data;
    // The level must lie between 1 and the size of the table. The run sees it as level 1, so
    // reaching level 2 means it was cleared.
    one.levels[0] = data.levels[static_cast<std::size_t>(level - 1)];
    Run run(spec, gameDataBytes(one));
    run.run([](const game::Game& g) { return g.state.level > 1 || g.state.lives < 0; });
    LevelResult r;
    r.timedOut = run.timedOut();
    r.score = run.g().state.score;
    // A run that ended before its first pass has no level entry, and then only the score and the
    // timeout are reported.
    if (!run.levels().empty()) {
        const auto& first = run.levels().front();
        r.cleared = run.g().state.level > 1;
        r.livesLost = first.livesLost;
        r.seconds = static_cast<double>(first.lastPassUs - first.firstPassUs) / kSecondUs;
        r.passes = first.passes;
        r.wallCrashes = first.wallCrashes;
    }
    return r;
}

GameResult playGame(const RunSpec& spec, const GameData& data) {
    Run run(spec, gameDataBytes(data));
    run.run([](const game::Game& g) { return g.state.lives < 0 || g.state.level > 25; });
    GameResult r;
    r.timedOut = run.timedOut();
    r.lastLevel = run.g().state.level;
    r.champion = run.g().state.level > 25;
    r.score = run.g().state.score;
    for (const auto& l : run.levels()) {
        r.levels.push_back({l.level, l.cleared || (r.champion && l.level == 25), l.livesLost});
        // Adds up play from the first to the last pass of each level, so the time between levels
        // is left out.
        r.seconds += static_cast<double>(l.lastPassUs - l.firstPassUs) / kSecondUs;
    }
    return r;
}

}  // namespace pilots
