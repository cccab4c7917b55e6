// The random player: a time source on the machine that looks at the screen now and then, works
// out where the system is (sign-in, options menu, calibration, play, game over, ...) and presses
// keys, moves the sticks and presses buttons through the host side of the input service, at
// random but mostly as a player would, so that whole games and hand-offs follow one another.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "services/machine.h"
#include "support/keys.h"

namespace soak {

// Where the system is, as the screen shows it.
enum class Scene {
    Other,          // title, intro, "Wait...", a blank screen
    SignIn,         // the name field
    Menu,           // the options menu
    PickButton,     // calibration: the barrier button
    StickPosition,  // calibration: a stick position
    WaitToStart,    // "Hit Key" / "Push A1": before a life, or the pause
    Play,           // the arena
    GameOver,       // the top-ten table being drawn
    EndMenu,        // 1, 2 or 3
    Refusal,        // the game's "Press return to continue"
    ErrorScreen,    // the game's error line at the bottom
};
inline constexpr int kSceneCount = 11;
const char* sceneName(Scene scene);

// Reads the scene off the screen; `inGame`: bik1 is running.
Scene sceneOf(const pc::Machine& machine, bool inGame);

// What the player did, summed over the sessions of a run.
struct PlayerCounts {
    std::int64_t keys = 0;
    std::int64_t names = 0;  // names entered
    std::int64_t menuKeys = 0;
    std::int64_t calibrations = 0;  // times the barrier button screen showed up
    std::int64_t games = 0;         // game-over screens seen
    std::int64_t pauses = 0;
    std::int64_t endChoices[3] = {0, 0, 0};
    std::int64_t gameOverKeys = 0;  // F2 during play
    std::int64_t quitKeys = 0;      // F3 in the game
    std::int64_t stickMoves = 0;
    std::int64_t buttonClicks = 0;
    std::int64_t sceneVisits[kSceneCount] = {};

    PlayerCounts& operator+=(const PlayerCounts& other);
};

class RandomPlayer final : public pc::TimeSource {
public:
    // `names`: the key sequences of names typed so far in this run (shared across sessions, so
    // that later sessions sign in as existing players). `gamePort`: sticks answer on the port.
    RandomPlayer(pc::Machine& machine, std::mt19937_64& rng, std::vector<std::string>& names, bool gamePort);

    pc::Micros nextEventUs() const override;
    void onTime(pc::Micros now) override;

    // The program now running ("PRZR" or "bik1"): the intro and the arena are both pictures.
    void programStarted(const std::string& name);

    const PlayerCounts& counts() const { return counts_; }
    Scene lastScene() const { return scene_; }

private:
    using Action = std::function<void()>;

    void look();
    void later(pc::Micros afterUs, Action action);
    pc::Micros lookAgainIn(pc::Micros minUs, pc::Micros maxUs);

    // Input through the host side.
    void press(std::uint8_t scanCode, std::uint8_t character);
    void pressKey(testing_support::Key key);
    void pressChar(std::uint8_t character);
    void pressFunction(int n);
    void pressArrow();
    void pressAnyKey();
    void click(pc::JoyButton button, pc::Micros afterUs = 0);
    void setStick(int stick, int x, int y);

    // One turn in each scene.
    void signIn();
    void menu();
    void pickButton();
    void stickPosition();
    void waitToStart();
    void play();
    void gameOver();
    void endMenu();
    std::string makeName();

    int uniform(int lo, int hi);
    bool chance(double p);

    pc::Machine& m_;
    std::mt19937_64& rng_;
    std::vector<std::string>& names_;
    bool gamePort_;
    Scene scene_ = Scene::Other;
    pc::Micros nextLookUs_ = 0;
    std::multimap<pc::Micros, Action> actions_;
    // The calibration's choice as the player made it.
    int stick_ = 0;
    pc::JoyButton barrier_ = pc::JoyButton::A1;
    bool inGame_ = false;
    PlayerCounts counts_;
};

}  // namespace soak
