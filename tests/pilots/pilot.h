// The pilots: players of the game who act only through the keyboard, at emulated times, and
// decide from what a player can see, late by their reaction time.
//
// At the start of every pass of the tick loop a pilot notes what the screen shows (the bike,
// the missile, the pod, the walls, the energy on the status line), read from the game's records
// at that moment. It decides from the newest of those views that is at least its reaction time
// old, carried forward by what it knows it did itself since (a rider knows where they steered),
// and presses its keys at once; they reach the game at its next poll point. A pilot also
// answers the "Hit Key" prompt, after its reaction time.
//
// What a pilot does with what it sees:
// - the barrier trap: when a missile comes, it turns across the missile's line, lays a barrier
//   along its way, turns away from the missile and rides to and fro close behind the barrier, so
//   that the homing missile has to cross it;
// - it steers clear of the walls, which close in from the top and the bottom;
// - it rides into power pods when it can reach them in time (the expert boosts to get there,
//   and to get away from a missile it has no energy left to stop).
// The three pilots differ in reaction time, in how exactly they judge distances (a seeded error
// on every look) and in what they dare.
#pragma once

#include <cstdint>
#include <deque>
#include <random>
#include <string>

#include "game/program.h"

namespace pilots {

struct PilotProfile {
    std::string name;
    pc::Micros reactionUs = 0;
    double aimErrorPx = 0;  // standard deviation of the error in every distance judged
    bool boosts = false;    // uses F9
    bool takesPods = true;
    bool plansTraps = true;  // lays the barrier across the missile's line ahead of time
};

// "expert", "skilled" or "beginner"; false for another name.
bool profileNamed(const std::string& name, PilotProfile& profile);

// What the player sees at the start of one pass of the tick loop.
struct View {
    pc::Micros at = 0;
    int pass = 0;
    game::BikeState bike;
    game::MissileState missile;
    game::PodState pod;
    game::EnergyState energy;
    game::ArenaBounds arena;
    game::LevelParams params;
    game::Int barrierColour = 0;  // the trail's colour: 3 while the barrier is on
};

class Pilot {
public:
    Pilot(const PilotProfile& profile, std::uint64_t seed);

    // The start of a pass of the tick loop: notes what the screen shows, decides, presses keys.
    void onPass(game::Game& g);
    // The "Hit Key" prompt was answered: a new life starts with the bike at its start, heading
    // right, whatever the pilot thought before.
    void newLife();

    const PilotProfile& profile() const { return profile_; }

private:
    // Where things are now, as the pilot works it out from an old view.
    struct Estimate {
        double bikeX = 0, bikeY = 0;  // the bike's box, top left
        double missileX = 0, missileY = 0;
        bool missileLive = false;  // in flight, not exploding
        double wallTop = 0, wallBottom = 0;
        int stepH = 0, stepV = 0;  // the bike's steps now
        double missileSpeed = 0;   // pixels a pass
        double rowsPerPass = 0;    // how fast each wall closes
    };
    enum class Phase { Free, Laying, Away, Behind };
    enum class Trap { Started, TooFar, TooNear, NoRoom };

    void decide(game::Game& g, std::size_t seen);
    Estimate estimate(std::size_t seen);
    double room(const Estimate& e, game::Int heading) const;
    game::Int safeHeading(const Estimate& e, game::Int wanted) const;
    void steer(game::Game& g, game::Int heading);
    void press(game::Game& g, std::uint8_t scanCode);
    Trap startTrap(game::Game& g, const Estimate& e, const View& seen);
    game::Int towardPod(const Estimate& e, const View& seen, bool& wantBoost) const;
    game::Int cruise(const Estimate& e) const;
    double noise();

    PilotProfile profile_;
    std::mt19937_64 rng_;
    // What the pilot saw at each pass of this life that it may still need, and the heading it
    // set for that pass's step.
    struct Noted {
        View view;
        game::Int heading = game::kRight;
        bool boosted = false;
        bool barrier = false;
    };
    std::deque<Noted> noted_;
    int passes_ = 0;
    game::Int heading_ = game::kRight;
    double tickPeriodUs_ = 0;
    pc::Micros lastPassAt_ = 0;

    // The barrier trap under way.
    Phase phase_ = Phase::Free;
    int phasePasses_ = 0;
    int layPasses_ = 0;
    game::Int lineHeading_ = game::kRight;
    game::Int awayHeading_ = game::kDown;
    double lineFrom_ = 0, lineTo_ = 0;  // the barrier's span along its axis (bike coordinates)
    int awayPasses_ = 0;
    int lastBoostPass_ = -1000;
    int lastBarrierPass_ = -1000;
};

}  // namespace pilots
