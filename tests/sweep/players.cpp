/*
 * Scripted steps, a pilot and a closing player drive a session through key presses, buttons and
 * stick axes, each woken at the emulated time it last asked for. A step's condition is polled
 * until it holds, and its action runs after a delay. Once an action hands over to the pilot,
 * steering runs from the session's pass hook, while prompts are answered from the route's own
 * looks. Closer chooses its key by the current scene, and Watch collects texts it has seen; both
 * sleep until start() gives them a time.
 */
#include "sweep/players.h"

#include "pilots/pilot.h"
#include "soak/random_player.h"

namespace sweep {

namespace {
constexpr pc::Micros kRouteLookUs = 10'000;
constexpr pc::Micros kCloserLookUs = 100'000;
constexpr pc::Micros kWatchLookUs = 10'000;
constexpr pc::Micros kRetypeUs = 3'000'000;
constexpr std::uint64_t kPilotSeed = 1;
}  // namespace

// ---- Conditions and actions ---------------------------------------------------------------------

std::function<bool(Session&)> shows(std::string text) {
    return [text = std::move(text)](Session& s) { return s.shows(text); };
}

std::function<bool(Session&)> showsAfresh(std::string text) {
    // Held by pointer so that copies of the returned function share one memory. It is never reset,
    // so each step needs a condition of its own.
    auto absentSeen = std::make_shared<bool>(false);
    return [text = std::move(text), absentSeen](Session& s) {
        const bool shown = s.shows(text);
        if (!shown) *absentSeen = true;
        return shown && *absentSeen;
    };
}

std::function<bool(Session&)> running(std::string program) {
    return [program = std::move(program)](Session& s) { return s.program() == program; };
}

std::function<bool(Session&)> always() {
    return [](Session&) { return true; };
}

std::function<void(Session&)> pressKey(Key key) {
    return [key = std::move(key)](Session& s) { s.press(key); };
}

std::function<void(Session&)> typeLine(std::string text) {
    return [text = std::move(text)](Session& s) {
        for (const char c : text) s.machine().input.hostKeyPress(0, static_cast<std::uint8_t>(c));
        s.press(kEnter);
    };
}

// Each stick owns two neighbouring axes: stick 1 sets axes 2 and 3.
std::function<void(Session&)> setStick(int stick, int x, int y) {
    return [=](Session& s) {
        s.machine().input.hostAxis(2 * stick, x);
        s.machine().input.hostAxis(2 * stick + 1, y);
    };
}

std::function<void(Session&)> nothing() {
    return [](Session&) {};
}

// ---- The route -----------------------------------------------------------------------------------

// The expert pilot at the controls: it plays every pass of the tick loop and answers every
// prompt after its reaction time.
struct Route::Flight {
    pilots::Pilot pilot;
    bool prompt = false;
    pc::Micros answerAtUs = pc::kNever;
    explicit Flight(const pilots::PilotProfile& profile) : pilot(profile, kPilotSeed) {}
};

Route::Route(Session& session, std::vector<Step> steps) : s_(session), steps_(std::move(steps)) {}

// Stopping also drops an act already scheduled, since the route is not woken again.
pc::Micros Route::nextEventUs() const { return stopped_ ? pc::kNever : std::min(nextLookUs_, actAtUs_); }

void Route::onTime(pc::Micros now) {
    if (now >= actAtUs_) {
        actAtUs_ = pc::kNever;
        // Counted before the act runs, so done() already includes this step while it acts.
        const Step& step = steps_[next_++];
        step.act(s_);
        if (step.thenFly) fly();
        return;
    }
    nextLookUs_ = now + kRouteLookUs;
    if (flight_) pass();
    // The condition is not looked at again once it has held: ready at 1,000,000 us with the
    // default delay, the step acts at 1,200,000 us even if the text has gone by then.
    if (next_ < steps_.size() && actAtUs_ == pc::kNever && steps_[next_].ready(s_)) {
        actAtUs_ = now + steps_[next_].delayUs;
    }
}

void Route::fly() {
    pilots::PilotProfile profile;
    pilots::profileNamed("expert", profile);
    flight_ = std::make_shared<Flight>(profile);
    // The hook holds the flight weakly: once the route is gone the lock fails, and the test ends
    // before it touches the route's members.
    std::weak_ptr<Flight> flight = flight_;
    s_.onPass([this, flight] {
        const auto f = flight.lock();
        if (f && !stopped_ && s_.game() != nullptr) f->pilot.onPass(*s_.game());
    });
}

// A prompt under way: the pilot answers it after its reaction time, and the next life starts
// with the bike at its start.
void Route::pass() {
    game::Game* g = s_.game();
    if (g == nullptr) return;
    Flight& f = *flight_;
    const pc::Micros now = s_.machine().now();
    const bool prompt = g->promptsOpen > 0;
    // Only the change from no prompt to a prompt starts the reaction time. Restarting it at every
    // look would push the answer off for good.
    if (prompt && !f.prompt) f.answerAtUs = now + f.pilot.profile().reactionUs;
    f.prompt = prompt;
    if (prompt && f.answerAtUs != pc::kNever && now >= f.answerAtUs) {
        f.answerAtUs = pc::kNever;
        s_.press(g->state.joystickOn != 0 ? buttonKey(g->state.calibration.barrierButton) : kEnter);
        f.pilot.newLife();
    }
}

// ---- The closer ----------------------------------------------------------------------------------

void Closer::onTime(pc::Micros now) {
    nextUs_ = now + kCloserLookUs;
    const bool inGame = s_.program() == "bik1";
    switch (soak::sceneOf(s_.machine(), inGame)) {
        case soak::Scene::SignIn:
            // Looks come every 100 ms, so without this wait the name would be typed over and over
            // into the same entry. The comparison is strict: typed at 0 ms, it is typed again at
            // 3,100 ms.
            if (typedAtUs_ < 0 || now - typedAtUs_ > kRetypeUs) {
                typedAtUs_ = now;
                typeLine("ANNA")(s_);
            }
            return;
        case soak::Scene::Menu:
        case soak::Scene::PickButton:
        case soak::Scene::StickPosition: s_.press(functionKey(6)); return;
        case soak::Scene::EndMenu: s_.press(kDigit3); return;
        case soak::Scene::Refusal:
        case soak::Scene::ErrorScreen: s_.press(kEnter); return;
        case soak::Scene::GameOver: return;
        case soak::Scene::WaitToStart:
            // A prompt (a pause among them) is answered, as a player would: F3 would wait
            // while a quit is under way.
            if (const game::Game* g = s_.game(); g != nullptr && g->state.joystickOn != 0) {
                s_.press(buttonKey(g->state.calibration.barrierButton));
            } else {
                s_.press(kSpace);
            }
            return;
        case soak::Scene::Play:
        case soak::Scene::Other:
            // The loader's title and intro end by themselves; the game is quit.
            if (inGame) s_.press(functionKey(3));
            return;
    }
}

// ---- The watch -----------------------------------------------------------------------------------

void Watch::onTime(pc::Micros now) {
    nextUs_ = now + kWatchLookUs;
    for (const std::string& text : texts_) {
        // A text once seen stays seen, even after it leaves the screen; one that comes and goes
        // between two looks is not noted.
        if (!seen_.count(text) && s_.shows(text)) seen_.insert(text);
    }
}

}  // namespace sweep
