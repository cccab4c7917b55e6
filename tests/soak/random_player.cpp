/*
 * Plays a running machine by reading its screen: each look works out the scene, takes one random
 * turn for it and sets the time of the next look. Input due later, such as the letters of a name
 * or the release of a button, waits in a queue ordered by machine time, and onTime() runs one due
 * action per call, ahead of a look due at the same time. The next look is placed after the last
 * queued action, so a turn normally ends before another begins. All draws come from the caller's
 * generator, so adding or reordering draws changes what a seed plays.
 */
#include "soak/random_player.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "host/common/screen_reader.h"
#include "support/screen.h"

namespace soak {

namespace {

constexpr pc::Micros kMs = 1000;

// The keys the player uses.
using testing_support::functionKey;
using testing_support::kEnter;
using testing_support::shows;
constexpr std::array<testing_support::Key, 4> kArrows = {testing_support::kUp, testing_support::kLeft,
                                                         testing_support::kRight, testing_support::kDown};

}  // namespace

// The names stand in the order of the enum, since the scene's value is the index. A new scene
// needs its name at the same position and a higher kSceneCount; an entry left out would be a null
// pointer.
const char* sceneName(Scene scene) {
    static constexpr const char* kNames[kSceneCount] = {"other",    "sign-in", "menu",        "pick-button",
                                                        "stick",    "wait",    "play",        "game-over",
                                                        "end-menu", "refusal", "error-screen"};
    return kNames[static_cast<int>(scene)];
}

// The first match wins, so the order of the tests matters: with the end menu's text and "** Game
// Over **" both on the screen, the scene is EndMenu.
Scene sceneOf(const pc::Machine& machine, bool inGame) {
    const auto rows = host::screenText(machine);
    if (inGame) {
        if (shows(rows, "1 - Restart game")) return Scene::EndMenu;
        if (shows(rows, "** Game Over **")) return Scene::GameOver;
        if (shows(rows, "Press return to continue")) return Scene::Refusal;
        if (shows(rows, "Hit Key") || shows(rows, "Push A1")) return Scene::WaitToStart;
        // The error line counts only in mode 0 and only when it begins the last row. Once no text
        // has matched, mode 1 alone means Play.
        if (machine.adapter.screenMode() == 0 && rows[24].rfind("error", 0) == 0) return Scene::ErrorScreen;
        return machine.adapter.screenMode() == 1 ? Scene::Play : Scene::Other;
    }
    if (shows(rows, "Press the button you wish")) return Scene::PickButton;
    if (shows(rows, "as close to") || shows(rows, "-CENTER-")) return Scene::StickPosition;
    if (shows(rows, "Monitor type")) return Scene::Menu;
    if (shows(rows, "Input Player's name")) return Scene::SignIn;
    return Scene::Other;
}

// Each counter has to be added here: one left out would stay at zero in the totals of a run,
// though the sessions counted it.
PlayerCounts& PlayerCounts::operator+=(const PlayerCounts& o) {
    keys += o.keys;
    names += o.names;
    menuKeys += o.menuKeys;
    calibrations += o.calibrations;
    games += o.games;
    pauses += o.pauses;
    for (int i = 0; i < 3; ++i) endChoices[i] += o.endChoices[i];
    gameOverKeys += o.gameOverKeys;
    quitKeys += o.quitKeys;
    stickMoves += o.stickMoves;
    buttonClicks += o.buttonClicks;
    for (int i = 0; i < kSceneCount; ++i) sceneVisits[i] += o.sceneVisits[i];
    return *this;
}

RandomPlayer::RandomPlayer(pc::Machine& machine, std::mt19937_64& rng, std::vector<std::string>& names, bool gamePort)
    : m_(machine), rng_(rng), names_(names), gamePort_(gamePort) {
    // Connected sticks rest at their centres; without a game port no axis answers.
    if (gamePort_) {
        // These calls count as stick moves too, so a session with a game port starts with two.
        setStick(0, 128, 128);
        setStick(1, 128, 128);
    }
}

void RandomPlayer::programStarted(const std::string& name) {
    // The flag picks which set of texts sceneOf() searches; any name but "bik1" counts as outside
    // the game.
    inGame_ = name == "bik1";
    // A program's first screens come after its start-up: look again soon.
    nextLookUs_ = std::min(nextLookUs_, m_.now() + 50 * kMs);
}

pc::Micros RandomPlayer::nextEventUs() const {
    return actions_.empty() ? nextLookUs_ : std::min(nextLookUs_, actions_.begin()->first);
}

// Runs at most one action. Others that are due keep nextEventUs() at or before now until their own
// call comes.
void RandomPlayer::onTime(pc::Micros now) {
    if (!actions_.empty() && actions_.begin()->first <= now) {
        // Taken out of the queue before it runs, so the entry is gone even if the action throws or
        // queues another one.
        Action action = std::move(actions_.begin()->second);
        actions_.erase(actions_.begin());
        action();
        return;
    }
    look();
}

// Both ends are included, so uniform(0, 3) indexes a table of four; lo must not be above hi.
int RandomPlayer::uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
bool RandomPlayer::chance(double p) { return std::bernoulli_distribution(p)(rng_); }

// The delay counts from the machine's time at this call. Actions with equal times run in the order
// they were queued, which signIn() relies on.
void RandomPlayer::later(pc::Micros afterUs, Action action) { actions_.emplace(m_.now() + afterUs, std::move(action)); }

// Returns a length of time, not a moment; look() adds it to the end of the turn.
pc::Micros RandomPlayer::lookAgainIn(pc::Micros minUs, pc::Micros maxUs) {
    return std::uniform_int_distribution<pc::Micros>(minUs, maxUs)(rng_);
}

// The other key helpers all end here, so counts_.keys also includes the keys that have a counter
// of their own.
void RandomPlayer::press(std::uint8_t scanCode, std::uint8_t character) {
    ++counts_.keys;
    m_.input.hostKeyPress(scanCode, character);
}
void RandomPlayer::pressKey(testing_support::Key key) { press(key.scanCode, key.character); }
void RandomPlayer::pressChar(std::uint8_t c) { pressKey(testing_support::keyTyping(c)); }
void RandomPlayer::pressFunction(int n) { pressKey(functionKey(n)); }
void RandomPlayer::pressArrow() { pressKey(kArrows[static_cast<std::size_t>(uniform(0, 3))]); }

// Any key at all: a printable or odd character, an extended key, a function key.
void RandomPlayer::pressAnyKey() {
    switch (uniform(0, 3)) {
        case 0: pressChar(static_cast<std::uint8_t>(uniform(32, 126))); break;
        // Scan code and character are drawn separately, so the pair may belong to no real key.
        case 1: press(static_cast<std::uint8_t>(uniform(0, 88)), static_cast<std::uint8_t>(uniform(0, 255))); break;
        case 2: press(static_cast<std::uint8_t>(uniform(71, 83)), 0); break;
        default: pressFunction(uniform(1, 10)); break;
    }
}

// Press and release are both queued, even with no delay, so the press comes with a later onTime()
// call. With a delay of 100 ms and a hold of 250 ms the release is due at 350 ms, and the next
// look waits for it.
void RandomPlayer::click(pc::JoyButton button, pc::Micros afterUs) {
    ++counts_.buttonClicks;
    later(afterUs, [this, button] { m_.input.hostButton(button, true); });
    later(afterUs + uniform(60, 400) * kMs, [this, button] { m_.input.hostButton(button, false); });
}

// Without a game port nothing is sent or counted. Stick 0 has axes 0 and 1, stick 1 has axes 2 and
// 3.
void RandomPlayer::setStick(int stick, int x, int y) {
    if (!gamePort_) return;
    ++counts_.stickMoves;
    m_.input.hostAxis(2 * stick, std::clamp(x, 0, 255));
    m_.input.hostAxis(2 * stick + 1, std::clamp(y, 0, 255));
}

void RandomPlayer::look() {
    const Scene now = sceneOf(m_, inGame_);
    const Scene before = scene_;
    // A scene that lasts over several looks gets a turn at each but counts as one visit. scene_
    // starts as Other, so a first look that finds Other counts no visit.
    const bool entered = now != before;
    scene_ = now;
    if (entered) ++counts_.sceneVisits[static_cast<int>(now)];
    pc::Micros wait = 0;
    switch (now) {
        case Scene::SignIn:
            signIn();
            wait = lookAgainIn(300 * kMs, 1500 * kMs);
            break;
        case Scene::Menu:
            menu();
            wait = lookAgainIn(100 * kMs, 900 * kMs);
            break;
        case Scene::PickButton:
            if (entered) ++counts_.calibrations;
            pickButton();
            wait = lookAgainIn(200 * kMs, 800 * kMs);
            break;
        case Scene::StickPosition:
            stickPosition();
            wait = lookAgainIn(300 * kMs, 900 * kMs);
            break;
        case Scene::WaitToStart:
            waitToStart();
            wait = lookAgainIn(100 * kMs, 1500 * kMs);
            break;
        case Scene::Play:
            play();
            wait = lookAgainIn(20 * kMs, 250 * kMs);
            break;
        case Scene::GameOver:
            // Counted on entry only, as this scene is looked at again after 5 to 100 ms for as
            // long as it lasts.
            if (entered) ++counts_.games;
            gameOver();
            wait = lookAgainIn(5 * kMs, 100 * kMs);
            break;
        case Scene::EndMenu:
            // A table drawn between two looks is a game over all the same.
            if (entered && before != Scene::GameOver) ++counts_.games;
            endMenu();
            wait = lookAgainIn(300 * kMs, 2500 * kMs);
            break;
        case Scene::Refusal:
        case Scene::ErrorScreen:
            if (chance(0.8)) pressKey(kEnter);
            else pressAnyKey();
            wait = lookAgainIn(200 * kMs, 1000 * kMs);
            break;
        case Scene::Other:
            // The title waits for a key, the intro takes one as its skip key; mostly let them run.
            if (chance(0.2)) pressAnyKey();
            wait = lookAgainIn(200 * kMs, 1500 * kMs);
            break;
    }
    // Now and then a key out of turn, whatever the scene.
    if (chance(0.01)) pressAnyKey();
    // The next look comes once this turn's keys have all been pressed.
    const pc::Micros busyUntil = actions_.empty() ? m_.now() : actions_.rbegin()->first;
    // If the last queued key is due in 900 ms and the wait is 500 ms, the next look comes in 1400
    // ms.
    nextLookUs_ = std::max(busyUntil, m_.now()) + wait;
}

// A name to type, as key characters: an existing player's, a plain one, an over-long one, one
// with odd characters or with corrections.
std::string RandomPlayer::makeName() {
    // Of 100 draws, 30 reuse a name, 30 are plain, 12 over-long, 16 odd, 8 have corrections and 4
    // are empty. While no name is on file, the first 30 make plain names too.
    const int kind = uniform(0, 99);
    if (kind < 30 && !names_.empty())
        return names_[static_cast<std::size_t>(uniform(0, static_cast<int>(names_.size()) - 1))];
    auto letter = [this] { return static_cast<char>(chance(0.3) ? uniform('a', 'z') : uniform('A', 'Z')); };
    std::string name;
    if (kind < 60) {
        for (int n = uniform(1, 10); n > 0; --n) name += letter();
    } else if (kind < 72) {
        for (int n = uniform(11, 18); n > 0; --n) name += letter();
    } else if (kind < 88) {
        for (int n = uniform(1, 12); n > 0; --n) {
            switch (uniform(0, 4)) {
                case 0: name += letter(); break;
                case 1: name += static_cast<char>(uniform(32, 126)); break;   // digits, punctuation, '"', ','
                case 2: name += static_cast<char>(uniform(1, 31)); break;     // control characters
                case 3: name += static_cast<char>(uniform(128, 255)); break;  // code page 437's upper half
                default: name += '"'; break;
            }
        }
    } else if (kind < 96) {
        // The result holds keys, not the finished text, so a backspace is stored and typed like a
        // letter.
        for (int n = uniform(2, 14); n > 0; --n) name += chance(0.3) ? '\b' : letter();
    }
    // The rest: Enter on an empty field.
    return name;
}

void RandomPlayer::signIn() {
    std::string name = makeName();
    // A reused name is added again, which makes it likelier to be drawn later. An empty one is not
    // stored, though it still counts as entered.
    if (!name.empty()) names_.push_back(name);
    ++counts_.names;
    pc::Micros at = 0;
    for (char c : name) {
        at += uniform(20, 150) * kMs;
        // char may be signed; the cast keeps codes from 128 to 255 as they are.
        const auto code = static_cast<std::uint8_t>(c);
        // Now and then a cursor or function key in the middle of the name.
        if (chance(0.03)) later(at, [this] { chance(0.5) ? pressArrow() : pressFunction(uniform(1, 10)); });
        // An extra key queued above has the same time but was queued first, so it arrives just
        // before this letter.
        later(at, [this, code] { pressChar(code); });
    }
    // For an empty name `at` is still 0, and Enter is the only key of the turn.
    later(at + uniform(50, 400) * kMs, [this] { pressKey(kEnter); });
}

void RandomPlayer::menu() {
    // F1-F8 in any order; F5 starts the game, F6 quits now and then.
    static constexpr std::array<std::pair<int, int>, 8> kWeights = {
        {{1, 10}, {2, 8}, {3, 10}, {4, 10}, {5, 9}, {6, 1}, {7, 6}, {8, 8}}};
    int total = 0;
    for (const auto& [key, weight] : kWeights) total += weight;
    // The weights add up to 62. A pick of 40 drops to 30, 22, 12 and 2 as the first four weights
    // are taken off, and 2 is below F5's 9, so F5 is pressed. The pick is always below the total,
    // so the loop always finds a key.
    int pick = uniform(0, total - 1);
    for (const auto& [key, weight] : kWeights) {
        if (pick < weight) {
            ++counts_.menuKeys;
            pressFunction(key);
            return;
        }
        pick -= weight;
    }
}

void RandomPlayer::pickButton() {
    if (chance(0.1)) {  // the other menu keys stay armed during the calibration
        menu();
        return;
    }
    static constexpr std::array<pc::JoyButton, 4> kButtons = {pc::JoyButton::A1, pc::JoyButton::A2, pc::JoyButton::B1,
                                                              pc::JoyButton::B2};
    // Kept for stickPosition(), which moves the stick this button belongs to and clicks one of its
    // two buttons. A turn that went to menu() leaves the earlier choice in place.
    barrier_ = kButtons[static_cast<std::size_t>(uniform(0, 3))];
    stick_ = barrier_ == pc::JoyButton::A1 || barrier_ == pc::JoyButton::A2 ? 0 : 1;
    click(barrier_);
}

void RandomPlayer::stickPosition() {
    if (chance(0.05)) {
        menu();
        return;
    }
    const auto rows = host::screenText(m_);
    const std::string& prompt = rows[2];
    // Gives 116 to 140 around the centre.
    auto near = [this](int at) { return at + uniform(-12, 12); };
    int x = near(128), y = near(128);
    // Mostly where the prompt asks; sometimes not far enough, which the calibration asks again.
    if (chance(0.85)) {
        // The tests are independent, so a prompt naming two directions moves both axes. With no
        // direction in it, both stay near the centre.
        if (prompt.find("-EAST-") != std::string::npos) x = uniform(200, 255);
        if (prompt.find("-WEST-") != std::string::npos) x = uniform(0, 50);
        if (prompt.find("-NORTH-") != std::string::npos) y = uniform(0, 50);
        if (prompt.find("-SOUTH-") != std::string::npos) y = uniform(200, 255);
    }
    // The stick moves at once and the click follows 30 to 200 ms later, so the position is already
    // set when the button goes down.
    setStick(stick_, x, y);
    // The barrier button, or the other button of the stick; either is taken.
    const pc::JoyButton other = stick_ == 0 ? (barrier_ == pc::JoyButton::A1 ? pc::JoyButton::A2 : pc::JoyButton::A1)
                                            : (barrier_ == pc::JoyButton::B1 ? pc::JoyButton::B2 : pc::JoyButton::B1);
    click(chance(0.8) ? barrier_ : other, uniform(30, 200) * kMs);
}

void RandomPlayer::waitToStart() {
    const int kind = uniform(0, 99);
    if (kind < 3) {
        ++counts_.quitKeys;
        pressFunction(3);
    } else if (kind < 6) {
        ++counts_.gameOverKeys;
        pressFunction(2);
    } else if (kind < 55) {
        // "Push A1" waits for the calibrated barrier button: try one.
        static constexpr std::array<pc::JoyButton, 4> kButtons = {pc::JoyButton::A1, pc::JoyButton::A2, pc::JoyButton::B1,
                                                                  pc::JoyButton::B2};
        // A1 comes up in about 34 of 100 turns: 29 from kinds 6 to 34, and a quarter of the 20
        // kinds from 35 to 54.
        click(kind < 35 ? pc::JoyButton::A1 : kButtons[static_cast<std::size_t>(uniform(0, 3))]);
    } else {
        pressAnyKey();
    }
}

void RandomPlayer::play() {
    // Drawn from 10000 because looks follow every 20 to 250 ms: a key with a chance of 1 in 100
    // would come about every 13 seconds. F1 gets 40 in 10000, F2 15 and F3 8.
    const int kind = uniform(0, 9999);
    if (kind < 40) {
        ++counts_.pauses;
        pressFunction(1);
    } else if (kind < 55) {
        ++counts_.gameOverKeys;
        pressFunction(2);
    } else if (kind < 63) {
        ++counts_.quitKeys;
        pressFunction(3);
    } else if (kind < 6000) {
        pressArrow();
    } else if (kind < 7000) {
        pressFunction(9);
    } else if (kind < 8000) {
        pressFunction(10);
    } else if (kind < 9300) {
        // The sticks: a direction or the centre, on both sticks (the calibration picked one).
        static constexpr std::array<std::pair<int, int>, 5> kPositions = {
            {{128, 128}, {250, 128}, {5, 128}, {128, 5}, {128, 250}}};
        // Both sticks get the same direction, each with its own jitter. The outer positions stay
        // within 0 to 255: 250 + 5 is 255 and 5 - 5 is 0.
        const auto [x, y] = kPositions[static_cast<std::size_t>(uniform(0, 4))];
        setStick(0, x + uniform(-5, 5), y + uniform(-5, 5));
        setStick(1, x + uniform(-5, 5), y + uniform(-5, 5));
    } else {
        static constexpr std::array<pc::JoyButton, 4> kButtons = {pc::JoyButton::A1, pc::JoyButton::A2, pc::JoyButton::B1,
                                                                  pc::JoyButton::B2};
        click(kButtons[static_cast<std::size_t>(uniform(0, 3))]);
    }
}

void RandomPlayer::gameOver() {
    // The table is being drawn and saved: F1, F2 and F3 stay armed here.
    const int kind = uniform(0, 99);
    if (kind < 2) {
        ++counts_.gameOverKeys;
        pressFunction(2);
    } else if (kind < 4) {
        ++counts_.quitKeys;
        pressFunction(3);
    } else if (kind < 6) {
        pressFunction(1);
    }
}

void RandomPlayer::endMenu() {
    // The choices 1, 2 and 3 get 42, 36 and 10 of 100 turns. A digit that pressAnyKey() happens to
    // type is not added to endChoices.
    const int kind = uniform(0, 99);
    if (kind < 42) {
        ++counts_.endChoices[0];
        pressChar('1');
    } else if (kind < 78) {
        ++counts_.endChoices[1];
        pressChar('2');
    } else if (kind < 88) {
        ++counts_.endChoices[2];
        pressChar('3');
    } else if (kind < 91) {
        ++counts_.gameOverKeys;
        pressFunction(2);
    } else if (kind < 93) {
        ++counts_.quitKeys;
        pressFunction(3);
    } else if (kind < 95) {
        pressFunction(1);
    } else {
        pressAnyKey();
    }
}

}  // namespace soak
