// Time sources that tests, fuzz targets and benchmarks hang on the machine: actions at given
// emulated times, a deadline that switches the machine off when a routine or a run would wait for
// ever, and the players built on them.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "services/machine.h"
#include "support/keys.h"

namespace testing_support {

// Does things at given emulated times, as a player would: types a key after a screen has thrown
// away what was typed ahead, holds a button, or looks at the screen while a routine waits.
class Scheduler final : public pc::TimeSource {
public:
    void at(pc::Micros when, std::function<void()> action) { actions_.insert({when, std::move(action)}); }
    pc::Micros nextEventUs() const override { return actions_.empty() ? pc::kNever : actions_.begin()->first; }
    void onTime(pc::Micros) override {
        auto action = std::move(actions_.begin()->second);
        actions_.erase(actions_.begin());
        action();
    }

private:
    std::multimap<pc::Micros, std::function<void()>> actions_;
};

// Switches the machine off at a fixed emulated time, with exit status kStatus.
class Deadline final : public pc::TimeSource {
public:
    static constexpr int kStatus = 99;
    explicit Deadline(pc::Micros at) : at_(at) {}
    pc::Micros nextEventUs() const override { return at_; }
    void onTime(pc::Micros) override {
        at_ = pc::kNever;
        reached_ = true;
        throw pc::PowerOff{kStatus};
    }
    bool reached() const { return reached_; }

private:
    pc::Micros at_;
    bool reached_ = false;
};

// Calls `look` every `periodUs` of emulated time from `firstUs` on: a watcher of the screen.
class Looker final : public pc::TimeSource {
public:
    Looker(pc::Micros periodUs, std::function<void(pc::Micros now)> look, pc::Micros firstUs = 0)
        : periodUs_(periodUs), look_(std::move(look)), next_(firstUs) {}
    pc::Micros nextEventUs() const override { return next_; }
    void onTime(pc::Micros now) override {
        next_ = now + periodUs_;
        look_(now);
    }

private:
    pc::Micros periodUs_;
    std::function<void(pc::Micros)> look_;
    pc::Micros next_;
};

// A patient player: ten times a second it looks at the screen, and when one of its texts has
// newly appeared at its place it does what that text asks for (types a key, mostly).
class Responder final : public pc::TimeSource {
public:
    static constexpr pc::Micros kLookEveryUs = 100'000;
    explicit Responder(pc::Machine& m) : m_(m) {}
    void answer(int row, int column, std::string text, std::function<void()> action);
    void answer(int row, int column, std::string text, Key key) {
        answer(row, column, std::move(text), [this, key] { press(m_, key); });
    }
    pc::Micros nextEventUs() const override { return next_; }
    void onTime(pc::Micros now) override;

private:
    struct Rule {
        int row, column;
        std::string text;
        std::function<void()> action;
        bool shown;
    };
    pc::Machine& m_;
    std::vector<Rule> rules_;
    pc::Micros next_ = pc::kNever;
};

// A player who presses the next of `keys` every `periodUs` of emulated time, round and round,
// from the first start() on; with `buttons`, it also presses or lets go of every joystick button
// at each key (a screen may wait for one).
class Typist final : public pc::TimeSource {
public:
    Typist(pc::Machine& m, std::vector<Key> keys, pc::Micros periodUs, bool buttons = false)
        : m_(m), keys_(std::move(keys)), periodUs_(periodUs), buttons_(buttons) {}
    // Starts typing one period from now (nothing when already started).
    void start() {
        if (next_ == pc::kNever) next_ = m_.now() + periodUs_;
    }
    pc::Micros nextEventUs() const override { return next_; }
    void onTime(pc::Micros now) override;

private:
    pc::Machine& m_;
    std::vector<Key> keys_;
    pc::Micros periodUs_;
    bool buttons_;
    pc::Micros next_ = pc::kNever;
    std::size_t index_ = 0;
    bool buttonsHeld_ = false;
};

// A player that works through its steps in order: each waits for its condition (checked every
// `periodUs`, or at every charge of emulated time with 0), then acts once.
class Steps final : public pc::TimeSource {
public:
    struct Step {
        std::function<bool(pc::Machine&)> when;
        std::function<void(pc::Machine&)> act;
        pc::Micros periodUs = 10'000;
    };
    Steps(pc::Machine& m, std::vector<Step> steps) : m_(m), steps_(std::move(steps)) {}
    pc::Micros nextEventUs() const override;
    void onTime(pc::Micros now) override;
    std::size_t done() const { return next_; }

private:
    pc::Machine& m_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    pc::Micros lastUs_ = 0;
};

// Steps that wait for a text anywhere on the screen, or for time to pass from when the step
// before was done; actions that press a key, or type a text and Enter.
Steps::Step onScreen(const std::string& text, std::function<void(pc::Machine&)> act);
Steps::Step after(pc::Micros delayUs, std::function<void(pc::Machine&)> act);
std::function<void(pc::Machine&)> pressing(Key key);
std::function<void(pc::Machine&)> typing(const std::string& text);

}  // namespace testing_support
