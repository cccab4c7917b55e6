// The players of a sweep session, all time sources on its machine:
// - the route: a scripted player that brings the system into the state a sweep looks at, step
//   by step, each step waiting for what the screen shows and acting a moment later, as a
//   person reacts; a step may hand the game to a pilot, which then plays it;
// - the closer: once the sweep has pressed its key, it brings any state to an end the system
//   defines (the name typed, the menu quit, the game quit, the end menu's 3, the error screen's
//   key), so that every run ends;
// - the watch: notes which of the texts it is given showed on the screen after the key.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sweep/session.h"

namespace sweep {

// ---- The route ------------------------------------------------------------------------------------

struct Step {
    std::string what;
    std::function<bool(Session&)> ready;  // looked at every 10 ms
    std::function<void(Session&)> act;
    pc::Micros delayUs = 200'000;  // from the moment it is ready to the act
    bool thenFly = false;          // after the act the expert pilot plays the game
};

// Conditions.
std::function<bool(Session&)> shows(std::string text);
// The text shows again after the step began with it absent (a prompt that comes back).
std::function<bool(Session&)> showsAfresh(std::string text);
std::function<bool(Session&)> running(std::string program);
std::function<bool(Session&)> always();

// Actions.
std::function<void(Session&)> pressKey(Key key);
std::function<void(Session&)> typeLine(std::string text);  // the characters, then Enter
std::function<void(Session&)> setStick(int stick, int x, int y);
std::function<void(Session&)> nothing();

class Route final : public pc::TimeSource {
public:
    Route(Session& session, std::vector<Step> steps);
    pc::Micros nextEventUs() const override;
    void onTime(pc::Micros now) override;

    std::size_t done() const { return next_; }
    // The sweep's key has come: the route acts no more (a pilot stops flying too).
    void stop() { stopped_ = true; }

private:
    // From now on the expert pilot plays the game: it steers, lays barriers and answers every
    // prompt, until the route is stopped.
    void fly();
    void pass();

    Session& s_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    pc::Micros nextLookUs_ = 0;
    pc::Micros actAtUs_ = pc::kNever;
    bool absentSeen_ = false;
    bool stopped_ = false;
    struct Flight;
    std::shared_ptr<Flight> flight_;
};

// ---- The closer and the watch -------------------------------------------------------------------

class Closer final : public pc::TimeSource {
public:
    explicit Closer(Session& session) : s_(session) {}
    // Takes over at `atUs` (emulated time).
    void start(pc::Micros atUs) { nextUs_ = atUs; }
    pc::Micros nextEventUs() const override { return nextUs_; }
    void onTime(pc::Micros now) override;

private:
    Session& s_;
    pc::Micros nextUs_ = pc::kNever;
    pc::Micros typedAtUs_ = -1;
};

class Watch final : public pc::TimeSource {
public:
    Watch(Session& session, std::vector<std::string> texts) : s_(session), texts_(std::move(texts)) {}
    void start(pc::Micros nowUs) { nextUs_ = nowUs; }
    pc::Micros nextEventUs() const override { return nextUs_; }
    void onTime(pc::Micros now) override;
    bool saw(const std::string& text) const { return seen_.count(text) != 0; }

private:
    Session& s_;
    std::vector<std::string> texts_;
    std::set<std::string> seen_;
    pc::Micros nextUs_ = pc::kNever;
};

}  // namespace sweep
