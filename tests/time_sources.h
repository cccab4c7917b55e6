// Time sources that tests hang on the machine: actions at given emulated times, and a deadline
// that switches the machine off when a routine or a run would wait for ever.
#pragma once

#include <functional>
#include <map>
#include <utility>

#include "services/machine.h"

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

}  // namespace testing_support
