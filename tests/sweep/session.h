// One session of the whole system (PRZR and bik1, in-process, headless, in virtual time) on a
// folder, as a sweep drives it: its time sources, a hook at every poll point (where the sweep
// presses its key or cuts the power), the program now running and, while bik1 runs, the game's
// records (which the pilot reads as a player reads the screen).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/program.h"
#include "services/machine.h"
#include "services/runner.h"

namespace sweep {

// The status of a session switched off at its deadline: the system waited for something that
// never came.
constexpr int kHungStatus = 98;
// The status of a session switched off by the sweep itself (a power cut, or a record that has
// seen what it needed).
constexpr int kCutStatus = 97;

// A key as the sweep presses it: a keyboard key (scan code and character) or a joystick button,
// held for a fifth of a second.
struct Key {
    std::string name;
    std::uint8_t scanCode = 0;
    std::uint8_t character = 0;
    int button = -1;  // the trigger number 0, 2, 4 or 6 for a button

    bool operator<(const Key& other) const { return name < other.name; }
    bool operator==(const Key& other) const { return name == other.name; }
};

Key functionKey(int n);                 // F1..F10
Key trapKey(int key);                   // trap key 1-14 (F1-F10, Up, Left, Right, Down)
Key buttonKey(int trigger);             // A1 0, B1 2, A2 4, B2 6
Key keyNamed(const std::string& name);  // a name as the sweep prints it; an empty name if none
extern const Key kEscape, kLetter, kEnter, kSpace, kBackspace, kDigit1, kDigit2, kDigit3;

struct SessionSpec {
    pc::CalendarTime clock{1986, 5, 17, 9, 30, 0};
    bool gamePort = false;
    std::string first = "PRZR";
    pc::Micros deadlineUs = 20LL * 60 * 1'000'000;  // emulated time; reaching it is a hang
};

struct SessionEnd {
    pc::RunResult result;
    bool hung = false;
    std::string escaped;               // what left the programs, when something did
    std::vector<std::string> notices;  // stop and error notices, word for word
    std::vector<std::string> started;  // the programs started, in order
    std::string screen;                // the rows at the end
    pc::Micros endUs = 0;
};

class Session {
public:
    Session(const std::filesystem::path& folder, const SessionSpec& spec);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    pc::Machine& machine() { return *machine_; }
    const pc::Machine& machine() const { return *machine_; }
    // Drivers of the session (a route, a closer, a watch); attached for the run.
    void add(pc::TimeSource* source) { sources_.push_back(source); }
    // Called at every poll point with its number, counted from 0 at power-on. May press keys
    // or throw pc::PowerOff.
    void onPoll(std::function<void(std::int64_t)> hook) { pollHook_ = std::move(hook); }
    // Called at the start of every pass of the game's tick loop.
    void onPass(std::function<void()> hook) { passHook_ = std::move(hook); }

    // The program now running ("PRZR", "bik1"; empty before the first starts).
    const std::string& program() const { return program_; }
    // The game's records while bik1 runs, else nullptr.
    game::Game* game() { return program_ == "bik1" ? game_.get() : nullptr; }
    std::int64_t polls() const { return polls_; }
    // How many programs have started so far.
    std::size_t starts() const { return starts_; }
    // Whether `text` shows within one row of the screen.
    bool shows(const std::string& text) const;
    // Presses the key now; a button is let go again a fifth of a second later, and takes no
    // new press until it has been up as long.
    void press(const Key& key);

    SessionEnd run();

private:
    SessionSpec spec_;
    std::unique_ptr<pc::Machine> machine_;
    std::unique_ptr<game::Game> game_;
    std::vector<pc::TimeSource*> sources_;
    std::function<void(std::int64_t)> pollHook_;
    std::function<void()> passHook_;
    std::string program_;
    std::int64_t polls_ = 0;
    std::size_t starts_ = 0;
    class Buttons;
    std::unique_ptr<Buttons> buttons_;  // lets pressed buttons go
};

}  // namespace sweep
