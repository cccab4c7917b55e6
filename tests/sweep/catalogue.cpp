/*
 * Defines the situations that a sweep plays: for each one the folder a run starts from, the route
 * of timed steps that leads there, the program lines that count as being in it, and what a key
 * pressed there should lead to. layOut() fills the folder, a route's steps then answer the screens
 * of the loader (PRZR) and the game (bik1), and Span::holds() tells whether a running line belongs
 * to the situation. keyStates() and writeSequences() list the scenarios, built once and shared
 * afterwards; expected() goes by a scenario's group, not by its name.
 */
#include "sweep/catalogue.h"

#include <algorithm>
#include <fstream>

#include "services/files.h"
#include "services/machine.h"
#include "shared/handoff_file.h"
#include "shared/player_records.h"
#include "soak/session.h"
#include "sweep/players.h"

namespace sweep {

namespace fs = std::filesystem;

namespace {

// pc::Micros counts microseconds, so 200 * kMs is 200,000 and kSecond is 1,000,000.
constexpr pc::Micros kMs = 1000;
constexpr pc::Micros kSecond = 1000 * kMs;

// ---- Folders ---------------------------------------------------------------------------------------

void writeFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Stick A with button 1 for the barrier, as the calibration makes it from a centred stick.
shared::JoystickCalibration stickA() { return {0, 1, 0, 4, 0, ">", 170, 0, "<", 85, 1, "<", 85, 1, ">", 170}; }

// A player to put on file. The name is given without padding, which writePlayers() adds;
// joystickOn is -1 for on and 0 for off, and goes into the record as it stands.
struct Player {
    const char* name;
    std::int16_t joystickOn;
    std::int16_t skillLevel;
};

// Players on file (the first is the one handed to the game), written by the shared writers;
// the hand-off file when `handOff`, STICK.DAT when `stick`.
void writePlayers(const fs::path& folder, const std::vector<Player>& players, bool handOff, bool stick) {
    pc::Machine m;
    m.files.setFolder(folder);
    shared::HandOffSettings settings;
    for (const Player& p : players) {
        const std::string padded = shared::paddedPlayerName(p.name);
        // The lookup comes before the save because it supplies the player count and the record
        // number that savePlayer() needs. Players are therefore filed one at a time, in the order
        // given.
        const shared::PlayerLookup lookup = shared::lookUpPlayer(m, padded);
        const shared::PlayerRecord record{padded, -1, p.joystickOn, 2500, 1, p.skillLevel, "05-17-1986"};
        shared::savePlayer(m, lookup.playerCount, lookup.recordNumber, record);
        // The name is empty only until the first player has been taken, so later players leave the
        // settings alone.
        if (settings.playerName.empty()) {
            settings = {record.soundOn, record.joystickOn,  record.challengeLevel, record.skillLevel,
                        padded,         lookup.recordNumber};
        }
    }
    // Both files take their calibration from stickA(), so the hand-off and STICK.DAT agree when a
    // layout asks for both.
    if (handOff) shared::writeHandOffFile(m, settings, stickA());
    if (stick) {
        m.files.open(shared::kStickFileName, 1, pc::FileMode::Output);
        shared::writeCalibrationLine(m.files, 1, stickA());
        m.files.close(1);
    }
}

// A Red table of challenge level 1 with `lines` riders, best first.
void writeRedTable(const fs::path& folder, int lines, bool damaged = false) {
    // Each name is padded with blanks to ten characters. There are five of them, so `lines` can be
    // 5 at most.
    static const char* const kNames[] = {"ZED       ", "YVES      ", "XAVI      ", "WILL      ", "VERA      "};
    std::string bytes;
    for (int i = 0; i < lines; ++i) {
        // Scores fall by 10,000 a line: three lines give 50000, 40000 and 30000. The damaged score
        // is the second one, so a damaged table needs at least two lines.
        const std::string score = damaged && i == 1 ? "x" : std::to_string(50000 - 10000 * i);
        bytes += "\"" + std::string(kNames[i]) + "\"," + score + ",\"05-17-1986\"\r\n";
    }
    // The table ends with byte 1A hex, the end-of-file mark of DOS text files.
    writeFile(folder / "RED1.SCR", bytes + "\x1a");
}

// The play folder's data file with level 1's missiles set to 0, which the start-up refuses.
void damageGameFile(const fs::path& folder) {
    // Read and written in binary, so line breaks stay byte for byte as they were and the one
    // number is the only change.
    std::ifstream in(folder / "GAME1.GME", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // The first number after the delay base is level 1's missile count.
    const std::size_t afterBase = text.find_first_of(",\r\n");
    // Takes the whole run of digits: in a text that starts 250,12 the comma is at 3, `first` is 4
    // and `end` is 6, so both digits of 12 give way to a single 0. When no digit follows the first
    // separator, replace() throws std::out_of_range.
    const std::size_t first = text.find_first_of("0123456789", afterBase);
    const std::size_t end = text.find_first_not_of("0123456789", first);
    text.replace(first, end - first, "0");
    writeFile(folder / "GAME1.GME", text);
}

// ---- Routes ----------------------------------------------------------------------------------------

Step step(std::string what, std::function<bool(Session&)> ready, std::function<void(Session&)> act,
          pc::Micros delayUs = 200 * kMs) {
    // The delay is 200 ms unless the caller gives its own; steps that only wait for a program to
    // run pass 0.
    return {std::move(what), std::move(ready), std::move(act), delayUs};
}

// One point of the calibration: when the prompt `text` shows, the stick goes to (x, y) and button
// 1 is pressed. Both axes run from 0 to 255 with 128 as the centre, so east is (255, 128) and
// north is (128, 0).
Step clickAt(const std::string& text, int x, int y) {
    return step(
        "stick at " + text, shows(text),
        [x, y](Session& s) {
            // setStick() gives back an action, so it is called on the session at once. The stick
            // has to stand in its place before the button goes down.
            setStick(0, x, y)(s);
            s.press(buttonKey(0));
        },
        500 * kMs);
}

// The loader's first screens: the name typed, then `menuKey` after a second at the menu.
std::vector<Step> signIn(const Key& menuKey, const std::string& name = "ANNA") {
    // Each step waits for its own screen's text, which keeps the name from being typed before the
    // prompt is up and the menu key from being pressed before the menu is.
    return {step("name", shows("Input Player's name"), typeLine(name)),
            step("menu", shows("Monitor type"), pressKey(menuKey), kSecond)};
}

// In the game: the two prompts answered, then `then`. With the joystick the prompts want the
// barrier button.
std::vector<Step> game(std::vector<Step> then, bool joystick = false) {
    // This choice has to match the prompt in expected(), which looks for the same two texts.
    const std::string prompt = joystick ? "Push A1" : "Hit Key";
    const Key answer = joystick ? buttonKey(0) : kSpace;
    // Both prompts carry the same text, so each step asks for it afresh: a first prompt still on
    // the screen must not be taken for the second.
    std::vector<Step> steps = {step("promotion prompt", showsAfresh(prompt), pressKey(answer)),
                               step("start prompt", showsAfresh(prompt), pressKey(answer))};
    for (Step& s : then) steps.push_back(std::move(s));
    return steps;
}

// Both lists come by value, so the steps of `b` can be moved in behind those of `a`. The order of
// the arguments is the order of play.
std::vector<Step> joined(std::vector<Step> a, std::vector<Step> b) {
    for (Step& s : b) a.push_back(std::move(s));
    return a;
}

// A game played a little: a pause, then F2 and the end menu's 3.
std::vector<Step> gameToTheEnd(bool joystick = false) {
    // The steps with always() go by time alone: F1 two seconds after the steps before, F2 two
    // seconds after the pause is answered. The other two wait for their text and then a second
    // more.
    return {step("pause", always(), pressKey(functionKey(1)), 2 * kSecond),
            step("pause answered", shows(joystick ? "Push A1" : "Hit Key"), pressKey(joystick ? buttonKey(0) : kSpace),
                 kSecond),
            step("game over", always(), pressKey(functionKey(2)), 2 * kSecond),
            step("end menu", shows("3 - Quit"), pressKey(kDigit3), kSecond)};
}

std::vector<Step> firstRun() {
    // The step in the middle presses nothing. It holds the route until bik1 runs, so that the
    // answers meant for the game's prompts are not given to the loader.
    return joined(signIn(functionKey(5)), joined({step("game", running("bik1"), nothing(), 0)}, game(gameToTheEnd())));
}

// The joystick calibrated from the menu by `player` (whose joystick is on), then the loader quit.
std::vector<Step> calibration(const std::string& player = "ANNA") {
    // The steps follow the order in which the screens ask: barrier button, centre, east, west,
    // north, south. The stick then goes back to the centre, and F6 waits for the menu to show
    // again, so the route runs through the saving of the calibration as well.
    return joined(
        signIn(functionKey(7), player),
        {step("barrier button", shows("Press the button you wish"), pressKey(buttonKey(0)), 500 * kMs),
         clickAt("-CENTER-", 128, 128), clickAt("-EAST-", 255, 128), clickAt("-WEST-", 0, 128), clickAt("-NORTH-", 128, 0),
         clickAt("-SOUTH-", 128, 255), step("stick back", always(), setStick(0, 128, 128), 100 * kMs),
         step("quit", shows("Monitor type"), pressKey(functionKey(6)), kSecond)});
}

// The pilot plays until the end menu, which the route answers.
std::vector<Step> piloted() {
    // Waits for the game and presses nothing itself; thenFly hands the play to the pilot from here
    // on. Unlike the routes built with game(), this one has no steps for the prompts before play.
    Step fly = step("pilot", running("bik1"), nothing(), 0);
    fly.thenFly = true;
    return {fly, step("end menu", shows("3 - Quit"), pressKey(kDigit3), kSecond)};
}

// ---- Spans -----------------------------------------------------------------------------------------

using Lines = std::vector<std::pair<int, int>>;

// The steps of play: the tick, the controls, the bike, the missile, the energy and the status.
Lines playLines(std::initializer_list<std::pair<int, int>> more = {}) {
    // A range counts both its ends, so {3160, 3160} is a single line. The gaps leave out lines
    // that have states of their own, such as 3100 to 3120 for the crash; `more` adds ranges, as
    // the explosion does with 4210 to 4230.
    Lines lines = {{2010, 2200}, {2500, 2999}, {3000, 3099}, {3160, 3160}, {4000, 4199}, {5000, 5999}, {6000, 6004}};
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

SessionSpec first(const std::string& program, bool gamePort = false) {
    // What is not set here keeps the defaults of SessionSpec. The scenarios that calibrate or play
    // with a stick ask for the game port.
    SessionSpec spec;
    spec.first = program;
    spec.gamePort = gamePort;
    return spec;
}

// The route comes as a function and not as a finished list: each call builds its steps anew, so
// two sessions need not share any. The arguments are passed on in the order of Scenario's fields,
// which has to stay the same in both places.
Scenario state(std::string name, Layout layout, SessionSpec session, std::function<std::vector<Step>()> route, Span span,
               Group group, std::vector<Key> extraKeys = {}, std::vector<std::string> notices = {}) {
    return {std::move(name), layout, std::move(session),   std::move(route),
            std::move(span), group,  std::move(extraKeys), std::move(notices)};
}

// A scenario without extra keys or notices. Its group is GamePlay even when the span lies in the
// loader, so the group of a sequence does not tell which program it is about.
Scenario sequence(std::string name, Layout layout, SessionSpec session, std::function<std::vector<Step>()> route,
                  Span span) {
    return state(std::move(name), layout, std::move(session), std::move(route), std::move(span), Group::GamePlay);
}

}  // namespace

bool Span::holds(const std::string& runningProgram, int line) const {
    if (runningProgram != program) return false;
    return std::any_of(lines.begin(), lines.end(), [line](const auto& r) { return line >= r.first && line <= r.second; });
}

void layOut(Layout layout, const fs::path& folder, const fs::path& playFolder) {
    // The common files come first, since the cases below build on them: DamagedGameFile edits the
    // GAME1.GME it finds in the folder, and Champion overwrites it. Fresh and NoHandOff add
    // nothing, so they end with the same files.
    soak::layOutFolder(playFolder, folder);
    switch (layout) {
        case Layout::Fresh:
        case Layout::NoHandOff: return;
        case Layout::Return: writePlayers(folder, {{"ANNA", 0, 0}}, true, false); return;
        case Layout::Game:
            writePlayers(folder, {{"ANNA", 0, 0}}, true, false);
            writeRedTable(folder, 3);
            return;
        case Layout::GameJoystick:
            // The -1 turns the joystick on both in the player's record and in the hand-off file,
            // and STICK.DAT is written to go with it.
            writePlayers(folder, {{"ANNA", -1, 0}}, true, true);
            writeRedTable(folder, 3);
            return;
        case Layout::Champion:
            writePlayers(folder, {{"ANNA", 0, 4}}, true, false);
            // Levels 21 to 25 with one slow missile each, still walls, a long barrier and trail
            // and no pods: a pilot clears each with one barrier and reaches the finale.
            fs::copy_file(fs::path(PRISM_FIXTURES_DIR) / "gamerun" / "black_to_champion.gme", folder / "GAME1.GME",
                          fs::copy_options::overwrite_existing);
            return;
        case Layout::DamagedTable:
            writePlayers(folder, {{"ANNA", 0, 0}}, true, false);
            // Of the three lines only the second is damaged, so a reader gets through one good
            // line before it meets the bad score.
            writeRedTable(folder, 3, true);
            return;
        case Layout::DamagedGameFile:
            writePlayers(folder, {{"ANNA", 0, 0}}, true, false);
            damageGameFile(folder);
            return;
        case Layout::LivedIn:
        case Layout::LivedInGame:
            // The two lived-in layouts differ only in the hand-off file. ANNA comes first and so
            // is the one handed over; CARL has the joystick on, which the stick-saved sequence
            // needs for its calibration.
            writePlayers(folder, {{"ANNA", 0, 0}, {"BERT", 0, 1}, {"CARL", -1, 0}}, layout == Layout::LivedInGame, true);
            writeRedTable(folder, 4);
            return;
    }
}

// ---- The states -------------------------------------------------------------------------------------

const std::vector<Scenario>& keyStates() {
    // Built on the first call and kept until the program ends, so references to the scenarios stay
    // valid. The language sees to it that only one thread builds the list.
    static const std::vector<Scenario> states = [] {
        const std::vector<Key> sign = {kEnter, kBackspace};
        const std::vector<Key> menuChoices = {kDigit1, kDigit2, kDigit3};
        // The text stops before the line number, so it does not tie the notice to one line.
        const std::vector<std::string> errorNotice = {"Illegal function call in line "};
        std::vector<Scenario> all = {
            // The loader, on a first run.
            state("title", Layout::Fresh, first("PRZR"), firstRun, {"PRZR", {{1000, 1060}}}, Group::Title),
            state("sign-in", Layout::Fresh, first("PRZR"), firstRun, {"PRZR", {{1000, 1140}}, 110}, Group::SignIn, sign),
            state("menu", Layout::Fresh, first("PRZR"), firstRun, {"PRZR", {{2000, 2210}}, 1210}, Group::Menu),
            state("hand-off", Layout::Fresh, first("PRZR"), firstRun, {"PRZR", {{3000, 3030}}, 2210}, Group::HandOff),
            state("intro-set-up", Layout::Fresh, first("PRZR"), firstRun, {"PRZR", {{6000, 6070}}}, Group::Intro),
            state("intro-bike", Layout::Fresh, first("PRZR"), firstRun, {"PRZR", {{6100, 6130}, {6900, 6900}}, 6100}, Group::Intro),
            state("intro-letters", Layout::Fresh, first("PRZR"), firstRun, {"PRZR", {{6200, 6210}, {6900, 6900}}, 6200},
             Group::Intro),
            state("intro-bursts", Layout::Fresh, first("PRZR"), firstRun, {"PRZR", {{6300, 6350}, {6900, 6900}}, 6300},
             Group::Intro),
            state("intro-closing", Layout::Fresh, first("PRZR"), firstRun, {"PRZR", {{6400, 6450}}}, Group::Intro),
            state("loader-quit", Layout::Fresh, first("PRZR"), [] { return signIn(functionKey(6)); },
             {"PRZR", {{3100, 3120}}}, Group::LoaderQuit),
            // A return from the game, and the joystick's calibration.
            state("loader-return", Layout::Return, first("PRZR"), [] { return signIn(functionKey(5)); },
             {"PRZR", {{10, 100}}}, Group::LoaderStart),
            state("calibration-button", Layout::Fresh, first("PRZR", true), [] { return calibration(); },
             {"PRZR", {{8000, 8062}, {8500, 8530}, {8800, 8800}}, 2210}, Group::Calibration),
            state("calibration-stick", Layout::Fresh, first("PRZR", true), [] { return calibration(); },
             {"PRZR", {{8070, 8080}, {8200, 8230}, {8600, 8740}, {8900, 8900}}}, Group::Calibration),
            state("calibration-save", Layout::Fresh, first("PRZR", true), [] { return calibration(); }, {"PRZR", {{8100, 8120}}},
             Group::Calibration),
            // The game, with the keyboard.
            state("game-start-up", Layout::Game, first("bik1"), [] { return game(gameToTheEnd()); },
             {"bik1", {{35000, 35114}, {110, 180}}}, Group::GamePlay),
            state("promotion-prompt", Layout::Game, first("bik1"), [] { return game(gameToTheEnd()); },
             {"bik1", {{6300, 6330}, {6100, 6130}}, 1110}, Group::GamePlay),
            state("entry-run", Layout::Game, first("bik1"), [] { return game(gameToTheEnd()); },
             {"bik1", {{1120, 1131}}, 1110}, Group::GamePlay),
            state("set-up-end", Layout::Game, first("bik1"), [] { return game(gameToTheEnd()); },
             {"bik1", {{1140, 1170}, {6000, 6004}}, 1131}, Group::GamePlay),
            state("start-prompt", Layout::Game, first("bik1"), [] { return game(gameToTheEnd()); },
             {"bik1", {{6100, 6130}}, 1180}, Group::GamePlay),
            state("play", Layout::Game, first("bik1"), [] { return game(gameToTheEnd()); },
             {"bik1", playLines(), -1, 2}, Group::GamePlay),
            state("pause", Layout::Game, first("bik1"), [] { return game(gameToTheEnd()); },
             {"bik1", {{2610, 2610}, {6100, 6130}, {6200, 6210}}, -1, 3}, Group::GamePlay),
            state("game-over", Layout::Game, first("bik1"), [] { return game(gameToTheEnd()); },
             {"bik1", {{7000, 7220}, {6210, 6210}}, -1, 5}, Group::GameOver),
            state("end-menu", Layout::Game, first("bik1"), [] { return game(gameToTheEnd()); },
             {"bik1", {{7250, 7260}}, 7220}, Group::EndMenu, menuChoices),
            state("end-menu-quit", Layout::Game, first("bik1"), [] { return game(gameToTheEnd()); },
             {"bik1", {{7300, 7310}}}, Group::GameQuit),
            state("quit-path", Layout::Game, first("bik1"),
             [] { return game({step("quit", always(), pressKey(functionKey(3)), 2 * kSecond)}); },
             {"bik1", {{8100, 8160}, {6210, 6210}}, 8100}, Group::GameQuit),
            // Lives lost: the bike rides into the right wall, life after life.
            state("crash", Layout::Game, first("bik1"),
             [] {
                 // No step steers, so the bike runs into the wall by itself. With the two prompts
                 // that game() answers, Hit Key is answered four times: twice before play and once
                 // after each of the first two crashes. The third crash leads to the end menu.
                 return game({step("next life", showsAfresh("Hit Key"), pressKey(kSpace)),
                              step("last life", showsAfresh("Hit Key"), pressKey(kSpace)),
                              step("end menu", shows("3 - Quit"), pressKey(kDigit3), kSecond)});
             },
             {"bik1", {{3100, 3120}}, -1, 2}, Group::GamePlay),
            state("after-crash", Layout::Game, first("bik1"),
             [] {
                 // The same route as for the crash. What differs is the span, which takes in the
                 // way from a lost life to the next one.
                 return game({step("next life", showsAfresh("Hit Key"), pressKey(kSpace)),
                              step("last life", showsAfresh("Hit Key"), pressKey(kSpace)),
                              step("end menu", shows("3 - Quit"), pressKey(kDigit3), kSecond)});
             },
             {"bik1", {{2300, 2300}, {1010, 1110}, {6000, 6004}, {6200, 6210}}, 3120}, Group::GamePlay),
            // A pilot clears levels 21 to 25 with its barriers and reaches the finale.
            state("explosion", Layout::Champion, first("bik1"), piloted, {"bik1", playLines({{4210, 4230}}), 4210},
             Group::GamePlay),
            state("level-won", Layout::Champion, first("bik1"), piloted,
             {"bik1", {{2200, 2200}, {1010, 1180}, {6000, 6004}, {6100, 6130}, {6200, 6210}}, 2200}, Group::GamePlay),
            state("finale", Layout::Champion, first("bik1"), piloted, {"bik1", {{6400, 6500}}}, Group::GamePlay),
            state("champion-game-over", Layout::Champion, first("bik1"), piloted, {"bik1", {{7000, 7220}, {6210, 6210}}, 6500},
             Group::GameOver),
            // The game with the joystick: the prompts want the barrier button.
            state("stick-prompt", Layout::GameJoystick, first("bik1", true),
             [] { return game(gameToTheEnd(true), true); }, {"bik1", {{6100, 6130}}, 1180}, Group::GamePlay),
            state("stick-play", Layout::GameJoystick, first("bik1", true),
             [] { return game(gameToTheEnd(true), true); }, {"bik1", playLines(), -1, 2}, Group::GamePlay),
            // The screens that end a run.
            state("error-screen", Layout::DamagedTable, first("bik1"),
             [] {
                 // The damaged table does not keep the game from starting. F2 ends the game after
                 // a second, and the route then waits for the error screen where the other routes
                 // wait for the end menu.
                 return game({step("game over", always(), pressKey(functionKey(2)), kSecond),
                              step("error", shows("error"), pressKey(kEnter), kSecond)});
             },
             {"bik1", {{8000, 8020}}}, Group::ErrorScreen, {}, errorNotice),
            state("game-file-screen", Layout::DamagedGameFile, first("bik1"),
             [] { return std::vector<Step>{step("refusal", shows("Press return"), pressKey(kEnter), kSecond)}; },
             {"bik1", {{35110, 35114}}}, Group::RefusalScreen),
            state("hand-off-screen", Layout::NoHandOff, first("bik1"), [] { return std::vector<Step>{}; },
             {"bik1", {{35100, 35105}}}, Group::RefusalScreen, {}, {"STOP in line 35105"}),
        };
        return all;
    }();
    return states;
}

const std::vector<Scenario>& writeSequences() {
    static const std::vector<Scenario> sequences = [] {
        // The names end-menu-quit and quit-path also occur in keyStates(), so a name alone does
        // not identify a scenario across both lists. Here those two start from the LivedInGame
        // folder, there from Game.
        std::vector<Scenario> all = {
            sequence("sign-in-creates-records", Layout::Fresh, first("PRZR"), firstRun, {"PRZR", {{1200, 1210}}}),
            sequence("new-player-saved", Layout::LivedIn, first("PRZR"),
                     [] { return joined(signIn(functionKey(5), "ZOE"), {}); }, {"PRZR", {{3010, 3010}}}),
            sequence("player-saved", Layout::LivedIn, first("PRZR"), [] { return signIn(functionKey(5)); },
                     {"PRZR", {{3010, 3010}}}),
            sequence("hand-off-written", Layout::LivedIn, first("PRZR"), [] { return signIn(functionKey(5)); },
                     {"PRZR", {{3020, 3020}}}),
            sequence("hand-off-read-back", Layout::LivedInGame, first("PRZR"), [] { return signIn(functionKey(6)); },
                     {"PRZR", {{70, 89}}}),
            sequence("stick-saved", Layout::LivedIn, first("PRZR", true), [] { return calibration("CARL"); },
                     {"PRZR", {{8100, 8109}}}),
            sequence("monitor-marker", Layout::LivedIn, first("PRZR"),
                     [] {
                         // F8 is pressed twice, so the monitor marker is changed in both
                         // directions. Each step waits for the word that the press before it
                         // brings up, Composite and then RGB, so no press comes before the last
                         // one has taken effect.
                         return joined(signIn(functionKey(8)),
                                       {step("again", shows("Composite"), pressKey(functionKey(8)), kSecond),
                                        step("quit", shows("RGB"), pressKey(functionKey(6)), kSecond)});
                     },
                     {"PRZR", {{2380, 2384}}, -1, 2}),
            sequence("top-ten-merge", Layout::LivedInGame, first("bik1"), [] { return game(gameToTheEnd()); },
                     {"bik1", {{7100, 7192}}}),
            sequence("best-score", Layout::LivedInGame, first("bik1"), [] { return game(gameToTheEnd()); },
                     {"bik1", {{7220, 7220}}}),
            sequence("end-menu-quit", Layout::LivedInGame, first("bik1"), [] { return game(gameToTheEnd()); },
                     {"bik1", {{7300, 7310}}}),
            sequence("quit-path", Layout::LivedInGame, first("bik1"),
                     [] { return game({step("quit", always(), pressKey(functionKey(3)), 2 * kSecond)}); },
                     {"bik1", {{8100, 8160}, {6210, 6210}}, 8100}),
        };
        return all;
    }();
    return sequences;
}

std::vector<Step> restartRoute() {
    // Goes the way of firstRun() from the sign-in into the game, but without the pause: F2 comes
    // one second after the prompts are answered, and 3 is pressed at the end menu.
    return joined(signIn(functionKey(5)), joined({step("game", running("bik1"), nothing(), 0)},
                                                 game({step("game over", always(), pressKey(functionKey(2)), kSecond),
                                                       step("end menu", shows("3 - Quit"), pressKey(kDigit3), kSecond)})));
}

// ---- What a key leads to ---------------------------------------------------------------------------

std::string Expectation::describe() const {
    switch (kind) {
        case Anything: return "an end the system defines";
        case GameStarts: return "the game starts";
        case LoaderStarts: return "the loader starts";
        case LoaderQuits: return "the loader quits to the system";
        case GameQuits: return "the game quits to the system";
        case Shows: return "\"" + text + "\" shows";
    }
    // Only a kind that the switch does not name gets here, and its description is empty.
    return {};
}

Expectation expected(Group group, const Key& key, bool armed, bool joystick) {
    // A function key has its own meaning only while armed; otherwise f() is false for each n and
    // the key is treated like any other. At the menu F5 leads to GameStarts when armed, and to the
    // Monitor type text when not.
    const auto f = [&key, armed](int n) { return armed && key == functionKey(n); };
    // The text of the game's prompts is also what F1 leads to, because a pause waits for the same
    // answer as the prompts before play.
    const Expectation prompt{Expectation::Shows, joystick ? "Push A1" : "Hit Key"};
    switch (group) {
        // In the first three groups the key makes no difference, F6 included: the start and the
        // title lead to the name prompt, the sign-in to the menu.
        case Group::LoaderStart:
        case Group::Title: return {Expectation::Shows, "Input Player's name"};
        case Group::SignIn: return {Expectation::Shows, "Monitor type"};
        case Group::Menu:
            if (f(6)) return {Expectation::LoaderQuits};
            if (f(5)) return {Expectation::GameStarts};
            if (f(7)) return {Expectation::Shows, "Press the button you wish"};
            // A key without a meaning of its own leaves the menu up, so the menu's own text is
            // expected.
            return {Expectation::Shows, "Monitor type"};
        case Group::Calibration: return f(6) ? Expectation{Expectation::LoaderQuits} : Expectation{};
        // The menu has been left, so F5 and F7 no longer have cases of their own. An armed F6
        // still quits, and with any other key the game starts.
        case Group::HandOff:
        case Group::Intro: return f(6) ? Expectation{Expectation::LoaderQuits} : Expectation{Expectation::GameStarts};
        case Group::LoaderQuit: return {Expectation::LoaderQuits};
        case Group::GamePlay:
            if (f(3)) return {Expectation::GameQuits};
            if (f(2)) return {Expectation::Shows, "** Game Over **"};
            if (f(1)) return prompt;
            // Any other key, an unarmed function key among them, gets a default Expectation, which
            // names no text to look for.
            return {};
        case Group::GameOver:
            // F2 has no case here, unlike in play: the game is already over, so F2 counts as any
            // other key and the end menu is due.
            if (f(3)) return {Expectation::GameQuits};
            if (f(1)) return prompt;
            return {Expectation::Shows, "1 - Restart game"};
        case Group::EndMenu:
            // The digits count whether or not the function keys are armed. 3 has the same end as
            // an armed F3, 1 starts the game over and so brings up its promotion text, and 2 goes
            // back to the loader.
            if (f(3) || key == kDigit3) return {Expectation::GameQuits};
            if (f(1)) return prompt;
            if (key == kDigit1) return {Expectation::Shows, "You are now a"};
            if (key == kDigit2) return {Expectation::LoaderStarts};
            return {};
        // Quitting is already under way, so the key does not alter the end; LoaderQuit above works
        // the same way.
        case Group::GameQuit: return {Expectation::GameQuits};
        case Group::ErrorScreen:
        case Group::RefusalScreen: return {};
    }
    // Reached only by a group that has no case above.
    return {};
}

}  // namespace sweep
