#include "pilots/pilot.h"

#include <algorithm>
#include <cmath>

#include "services/machine.h"

namespace pilots {

namespace {

using game::Int;

// Scan codes of the keys a pilot presses.
constexpr std::uint8_t kScanUp = 72, kScanLeft = 75, kScanRight = 77, kScanDown = 80;
constexpr std::uint8_t kScanF9 = 67, kScanF10 = 68;

// The bike's horizontal step for a speed s: 1.3 x s rounded down, plus 1.
int horizontalStep(int s) { return static_cast<int>(std::floor(1.3f * static_cast<float>(s))) + 1; }

bool isHorizontal(Int h) { return h == game::kLeft || h == game::kRight; }
Int reverse(Int h) {
    switch (h) {
        case game::kUp: return game::kDown;
        case game::kDown: return game::kUp;
        case game::kLeft: return game::kRight;
        default: return game::kLeft;
    }
}
std::uint8_t scanOf(Int h) {
    switch (h) {
        case game::kUp: return kScanUp;
        case game::kDown: return kScanDown;
        case game::kLeft: return kScanLeft;
        default: return kScanRight;
    }
}

// The arena's fixed columns: the bike's box must keep within 4..314.
constexpr double kLeftmost = 4, kRightmost = 309;
// The gap the pilot leaves between the barrier and its bike when it turns away.
constexpr double kClearancePx = 12;
// A clock tick of the wall routine.
constexpr double kClockTickUs = static_cast<double>(pc::kClockTickDivisor) * 1e6 / pc::kTimerInputHz;

}  // namespace

bool profileNamed(const std::string& name, PilotProfile& p) {
    if (name == "expert") {
        p = {"expert", 60'000, 2.0, true, true, true};
    } else if (name == "skilled") {
        p = {"skilled", 150'000, 6.0, true, true, true};
    } else if (name == "beginner") {
        p = {"beginner", 300'000, 14.0, false, true, false};
    } else {
        return false;
    }
    return true;
}

Pilot::Pilot(const PilotProfile& profile, std::uint64_t seed) : profile_(profile), rng_(seed) {}

double Pilot::noise() {
    if (profile_.aimErrorPx <= 0) return 0;
    return std::normal_distribution<double>(0.0, profile_.aimErrorPx)(rng_);
}

void Pilot::newLife() {
    noted_.clear();
    heading_ = game::kRight;
    phase_ = Phase::Free;
    lastBoostPass_ = -1000;
    lastBarrierPass_ = -1000;
}

void Pilot::press(game::Game& g, std::uint8_t scanCode) { g.m.input.hostKeyPress(scanCode, 0); }

void Pilot::steer(game::Game& g, Int heading) {
    if (heading == heading_) return;
    press(g, scanOf(heading));
    heading_ = heading;
}

void Pilot::onPass(game::Game& g) {
    View v;
    v.at = g.m.now();
    v.pass = ++passes_;
    v.bike = g.bike;
    v.missile = g.missile;
    v.pod = g.pod;
    v.energy = g.energy;
    v.arena = g.arena;
    v.params = g.params;
    v.barrierColour = g.trail.trailColour;
    if (!noted_.empty()) {
        const double period = static_cast<double>(v.at - noted_.back().view.at);
        tickPeriodUs_ = tickPeriodUs_ == 0 ? period : 0.8 * tickPeriodUs_ + 0.2 * period;
    }
    noted_.push_back({v, heading_, false});

    // The newest view at least the reaction time old.
    std::size_t seen = noted_.size();
    for (std::size_t i = noted_.size(); i-- > 0;) {
        if (noted_[i].view.at <= v.at - profile_.reactionUs) {
            seen = i;
            break;
        }
    }
    if (seen < noted_.size()) decide(g, seen);
    noted_.back().heading = heading_;
    noted_.back().boosted = lastBoostPass_ == v.pass;
    noted_.back().barrier = lastBarrierPass_ == v.pass;
    // Views older than the one just used are not needed again.
    while (seen > 0 && seen < noted_.size()) {
        noted_.pop_front();
        --seen;
    }
}

Pilot::Estimate Pilot::estimate(std::size_t seenIndex) {
    const View& seen = noted_[seenIndex].view;
    const View& now = noted_.back().view;
    Estimate e;
    const int speed = seen.params.bikeSpeed;
    const int action = std::max<int>(1, seen.params.actionTicks);
    // The bike, carried forward pass by pass by the headings the pilot set.
    double x = seen.bike.bikeX, y = seen.bike.bikeY;
    int boostLeft = seen.energy.boostAmount != 0 ? seen.energy.boostTicks : 0;
    for (std::size_t i = seenIndex; i + 1 < noted_.size(); ++i) {
        if (noted_[i].boosted) boostLeft = action;
        const int s = speed * (boostLeft > 0 ? 2 : 1);
        if (boostLeft > 0) --boostLeft;
        switch (noted_[i].heading) {
            case game::kUp: y -= s; break;
            case game::kDown: y += s; break;
            case game::kLeft: x -= horizontalStep(s); break;
            default: x += horizontalStep(s); break;
        }
    }
    if (lastBoostPass_ == now.pass) boostLeft = action;
    const int s = speed * (boostLeft > 0 ? 2 : 1);
    e.stepV = s;
    e.stepH = horizontalStep(s);
    e.bikeX = x + noise() / 2;
    e.bikeY = y + noise() / 2;

    // The walls: one row each per period of clock ticks, unless a pod holds them.
    const int lag = now.pass - seen.pass;
    const double period = tickPeriodUs_ > 0 ? tickPeriodUs_ : 50'000;
    const int rate = seen.params.wallRate;
    const int clockTicks = rate > 0 ? 18 / rate : 0;
    e.rowsPerPass = clockTicks > 0 ? period / (clockTicks * kClockTickUs) : 0;
    const double closed = seen.pod.podPresent ? 0 : e.rowsPerPass * lag;
    e.wallTop = seen.arena.wallTop + closed + noise() / 2;
    e.wallBottom = seen.arena.wallBottom - closed + noise() / 2;

    // The missile, carried forward along its line to the bike.
    e.missileLive = seen.missile.missileActive && !seen.missile.missileBlocked && !seen.missile.exploding;
    e.missileSpeed = seen.params.missileSpeed + seen.missile.missileBoost;
    double mx = seen.missile.missileX, my = seen.missile.missileY;
    if (e.missileLive) {
        const double dx = (x + 1) - mx, dy = (y + 1) - my;
        const double major = std::max(std::abs(dx), std::abs(dy));
        if (major > 0) {
            const double t = std::min(1.0, e.missileSpeed * lag / major);
            mx += dx * t;
            my += dy * t;
        }
    }
    e.missileX = mx + noise();
    e.missileY = my + noise();
    return e;
}

double Pilot::room(const Estimate& e, Int heading) const {
    switch (heading) {
        case game::kUp: return e.bikeY - e.wallTop;
        case game::kDown: return (e.wallBottom - 6) - e.bikeY;
        case game::kLeft: return e.bikeX - kLeftmost;
        default: return kRightmost - e.bikeX;
    }
}

// Keeps the wanted heading unless it runs into a wall within the next few passes; then the way
// with the most room. A horizontal ride also ends when a closing wall comes near.
Int Pilot::safeHeading(const Estimate& e, Int wanted) const {
    constexpr double kPasses = 2.5;
    auto ok = [&](Int h) {
        const double step = isHorizontal(h) ? e.stepH : e.stepV;
        const double closing = isHorizontal(h) ? 0 : e.rowsPerPass * kPasses;
        if (room(e, h) - closing < step * kPasses + 2) return false;
        if (isHorizontal(h)) {
            const double margin = e.rowsPerPass * kPasses + 3;
            if (room(e, game::kUp) < margin || room(e, game::kDown) < margin) return false;
        }
        return true;
    };
    if (ok(wanted)) return wanted;
    Int best = wanted;
    double bestRoom = -1e9;
    for (Int h : {game::kUp, game::kDown, game::kLeft, game::kRight}) {
        if (h == wanted) continue;
        double r = room(e, h) / (isHorizontal(h) ? e.stepH : e.stepV);
        if (ok(h)) r += 1000;
        if (h == reverse(wanted)) r -= 1;  // a turn before a reverse
        if (r > bestRoom) {
            bestRoom = r;
            best = h;
        }
    }
    return best;
}

// Riding about without a plan: across the arena along the middle, turning at the side walls
// toward the middle row and back across.
Int Pilot::cruise(const Estimate& e) const {
    const double middle = (e.wallTop + e.wallBottom - 6) / 2;
    if (!isHorizontal(heading_)) {
        const bool pastMiddle = heading_ == game::kUp ? e.bikeY <= middle + e.stepV : e.bikeY >= middle - e.stepV;
        if (pastMiddle) return room(e, game::kLeft) > room(e, game::kRight) ? game::kLeft : game::kRight;
        return heading_;
    }
    return heading_;
}

Int Pilot::towardPod(const Estimate& e, const View& seen, bool& wantBoost) const {
    wantBoost = false;
    // The trail's end, at the bike + (4, 4), must come into the pod's box.
    const double endX = e.bikeX + 4, endY = e.bikeY + 4;
    const double podX = seen.pod.podX, podY = seen.pod.podY;
    const double dy = endY < podY + 4 ? podY + 7 - endY : endY > podY + 11 ? podY + 8 - endY : 0;
    const double dx = endX < podX + 4 ? podX + 13 - endX : endX > podX + 22 ? podX + 13 - endX : 0;
    const int lag = noted_.back().view.pass - seen.pass;
    const double passesLeft = seen.pod.podTicks - lag - 1;
    const double need = std::abs(dy) / std::max(1, e.stepV) + std::abs(dx) / std::max(1, e.stepH) + 2;
    if (need > passesLeft) {
        if (!profile_.boosts || need / 2 > passesLeft) return 0;
        wantBoost = true;
    }
    if (dy != 0 && (std::abs(dy) > e.stepV / 2.0 || dx == 0)) return dy < 0 ? game::kUp : game::kDown;
    if (dx != 0) return dx < 0 ? game::kLeft : game::kRight;
    return heading_;
}

// The barrier trap: across the missile's line, the barrier along the way, then away from the
// missile and to and fro close behind the barrier. Not started when the missile is too far for a
// trap to be worth starting, too near to lay one, or the walls leave no room for it.
Pilot::Trap Pilot::startTrap(game::Game& g, const Estimate& e, const View& seen) {
    const double rx = (e.missileX + 1) - (e.bikeX + 3), ry = (e.missileY + 1) - (e.bikeY + 3);
    const bool acrossHorizontal = std::abs(ry) >= std::abs(rx);
    const double main = std::abs(acrossHorizontal ? ry : rx);  // the missile's distance to the line
    const double side = acrossHorizontal ? rx : ry;            // its offset along the line
    const double lineStep = acrossHorizontal ? e.stepH : e.stepV;
    const double awayStep = acrossHorizontal ? e.stepV : e.stepH;
    const Int away = acrossHorizontal ? (ry > 0 ? game::kUp : game::kDown) : (rx > 0 ? game::kLeft : game::kRight);
    const int action = std::max<int>(1, seen.params.actionTicks);
    const int trail = std::max<int>(1, seen.params.trailLength);

    // Along the line toward the missile's side, past it by a margin, as far as the barrier lasts.
    Int along;
    if (std::abs(side) > 8) {
        along = acrossHorizontal ? (side > 0 ? game::kRight : game::kLeft) : (side > 0 ? game::kDown : game::kUp);
    } else {
        along = acrossHorizontal ? (room(e, game::kLeft) > room(e, game::kRight) ? game::kLeft : game::kRight)
                                 : (room(e, game::kUp) > room(e, game::kDown) ? game::kUp : game::kDown);
    }
    const double wantedLength = std::abs(side) + 30 + noise();
    int passes = std::clamp(static_cast<int>(std::ceil(wantedLength / lineStep)), 3, action);
    if (room(e, along) < passes * lineStep + 2 * lineStep) {
        const Int other = reverse(along);
        if (room(e, other) > room(e, along)) along = other;
        // Against a near wall a short line serves: the missile cannot pass between it and the wall.
        passes = std::clamp(static_cast<int>((room(e, along) - 2 * lineStep) / lineStep), 0, passes);
        if (passes < 1) return Trap::NoRoom;
    }
    const int awayPasses = static_cast<int>(std::ceil(kClearancePx / awayStep));
    if (room(e, away) - e.rowsPerPass * (passes + awayPasses + 3) < kClearancePx + 3 * awayStep) return Trap::NoRoom;

    // The missile must not reach the line before the bike has left it, and the line must still
    // stand when it does.
    const double speed = std::max(0.5, e.missileSpeed);
    const double arrival = (main - 4) / speed;
    if (arrival < passes + awayPasses + 1) return Trap::TooNear;
    const double slack = profile_.plansTraps ? 12 : 4;
    if (arrival > passes + awayPasses + slack || arrival + passes > trail - 4) return Trap::TooFar;

    lineHeading_ = along;
    awayHeading_ = away;
    layPasses_ = passes;
    awayPasses_ = awayPasses;
    const double start = acrossHorizontal ? e.bikeX : e.bikeY;
    const double end = start + (along == game::kRight || along == game::kDown ? 1 : -1) * passes * lineStep;
    lineFrom_ = std::min(start, end);
    lineTo_ = std::max(start, end);
    steer(g, along);
    press(g, kScanF10);
    lastBarrierPass_ = noted_.back().view.pass;
    phase_ = Phase::Laying;
    phasePasses_ = 0;
    return Trap::Started;
}

void Pilot::decide(game::Game& g, std::size_t seenIndex) {
    const View& seen = noted_[seenIndex].view;
    const View& now = noted_.back().view;
    Estimate e = estimate(seenIndex);
    ++phasePasses_;

    // The energy on the status line, less what the pilot spent since; an action of its own is on
    // for actionTicks passes.
    int energy = seen.energy.energy;
    for (std::size_t i = seenIndex; i + 1 < noted_.size(); ++i)
        energy -= (noted_[i].boosted ? 1 : 0) + (noted_[i].barrier ? 1 : 0);
    const bool barrierReady =
        energy > 0 && seen.energy.barrierOn == 0 && now.pass - lastBarrierPass_ > seen.params.actionTicks;
    Int wanted = heading_;
    bool boost = false;
    switch (phase_) {
        case Phase::Laying:
            if (!e.missileLive) {
                phase_ = Phase::Free;
                break;
            }
            wanted = lineHeading_;
            if (phasePasses_ >= layPasses_) {
                wanted = awayHeading_;
                phase_ = Phase::Away;
                phasePasses_ = 0;
            }
            break;
        case Phase::Away:
            if (!e.missileLive) {
                phase_ = Phase::Free;
                break;
            }
            wanted = awayHeading_;
            if (phasePasses_ >= awayPasses_) {
                wanted = reverse(lineHeading_);
                phase_ = Phase::Behind;
                phasePasses_ = 0;
            }
            break;
        case Phase::Behind: {
            // To and fro along the barrier, inside its span; the trap has failed when the missile
            // is on the bike's side of the line or the line is being erased.
            const bool horizontalLine = isHorizontal(lineHeading_);
            const double along = horizontalLine ? e.bikeX : e.bikeY;
            const double step = horizontalLine ? e.stepH : e.stepV;
            const double missileAcross = horizontalLine ? e.missileY + 1 : e.missileX + 1;
            const double bikeAcross = horizontalLine ? e.bikeY + 3 : e.bikeX + 3;
            const bool missileAbove = awayHeading_ == game::kDown || awayHeading_ == game::kRight;
            const bool crossed = missileAbove ? missileAcross > bikeAcross - 3 : missileAcross < bikeAcross + 3;
            if (!e.missileLive || crossed || phasePasses_ > seen.params.trailLength - layPasses_ - 2) {
                phase_ = Phase::Free;
                break;
            }
            wanted = heading_;
            if (isHorizontal(heading_) != horizontalLine) wanted = reverse(lineHeading_);
            const double margin = 6 + step;
            if ((wanted == game::kRight || wanted == game::kDown) && along + step > lineTo_ - margin)
                wanted = reverse(wanted);
            else if ((wanted == game::kLeft || wanted == game::kUp) && along - step < lineFrom_ + margin)
                wanted = reverse(wanted);
            break;
        }
        case Phase::Free: break;
    }

    if (phase_ == Phase::Free) {
        wanted = cruise(e);
        Trap trap = Trap::NoRoom;
        if (e.missileLive && barrierReady) trap = startTrap(g, e, seen);
        const bool started = trap == Trap::Started;
        if (started) wanted = lineHeading_;
        // Cornered, with no room to turn away from the missile: along the wall toward the open
        // side, until the missile comes at an angle that leaves room for a trap.
        if (trap == Trap::NoRoom && e.missileLive) {
            const double dx = (e.missileX + 1) - (e.bikeX + 3), dy = (e.missileY + 1) - (e.bikeY + 3);
            if (std::abs(dy) >= std::abs(dx)) {
                wanted = room(e, game::kLeft) > room(e, game::kRight) ? game::kLeft : game::kRight;
            } else {
                wanted = room(e, game::kUp) > room(e, game::kDown) ? game::kUp : game::kDown;
            }
        }
        // A planner does not wait for a far missile: it rides to meet it.
        if (trap == Trap::TooFar && profile_.plansTraps) {
            const double dx = (e.missileX + 1) - (e.bikeX + 3), dy = (e.missileY + 1) - (e.bikeY + 3);
            wanted =
                std::abs(dy) >= std::abs(dx) ? (dy < 0 ? game::kUp : game::kDown) : (dx < 0 ? game::kLeft : game::kRight);
        }
        if (!started && e.missileLive) {
            const double dx = (e.missileX + 1) - (e.bikeX + 3), dy = (e.missileY + 1) - (e.bikeY + 3);
            const double distance = std::max(std::abs(dx), std::abs(dy));
            const double speed = std::max(0.5, e.missileSpeed);
            // Too near for a trap: a barrier now and a turn away is the last chance; without
            // energy, away as fast as possible.
            // (A missile this near looks near whatever its speed: 24 pixels.)
            if (distance / speed < 4 + noise() / 4 || distance < 24 + noise()) {
                if (barrierReady) {
                    press(g, kScanF10);
                    lastBarrierPass_ = now.pass;
                }
                wanted = std::abs(dy) >= std::abs(dx) ? (dy > 0 ? game::kUp : game::kDown)
                                                      : (dx > 0 ? game::kLeft : game::kRight);
                if (!barrierReady && energy > 0) boost = true;
            }
        }
        if (!started && profile_.takesPods && seen.pod.podPresent) {
            bool podBoost = false;
            const Int toPod = towardPod(e, seen, podBoost);
            // With energy to spare a near missile comes first; without, the pod does.
            const bool missileNear =
                e.missileLive && energy > 1 && std::hypot(e.missileX - e.bikeX, e.missileY - e.bikeY) < 60;
            if (toPod != 0 && !missileNear) {
                wanted = toPod;
                boost = boost || (podBoost && energy > 1);
            }
        }
    }

    // Out of the closing walls: when the walls leave little room, the expert boosts to the middle.
    const Int safe = safeHeading(e, wanted);
    if (safe != wanted && phase_ != Phase::Free && isHorizontal(safe) == isHorizontal(lineHeading_)) phase_ = Phase::Free;
    if (profile_.boosts && !isHorizontal(safe) && e.wallBottom - e.wallTop < 50 && energy > 2 &&
        room(e, safe) > 4 * e.stepV) {
        boost = true;
    }
    steer(g, safe);
    if (boost && profile_.boosts && energy > 0 && seen.energy.boostAmount == 0 &&
        now.pass - lastBoostPass_ > seen.params.actionTicks) {
        press(g, kScanF9);
        lastBoostPass_ = now.pass;
    }
}

}  // namespace pilots
