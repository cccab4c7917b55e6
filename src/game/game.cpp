#include "game/game.h"

#include "game/play/main_loop.h"
#include "game/program.h"
#include "services/machine.h"

namespace game {

void Game::step(int line) {
    m.setLine(line);
    m.poll();
}

namespace {

class GameProgram final : public pc::Program {
public:
    explicit GameProgram(pc::Machine& m) : g_(m) {}
    void run() override {
        // The end menu's restart begins again at the program start with the records kept.
        for (;;) {
            try {
                ProgramStart(g_);
            } catch (const RestartGame&) {
            }
        }
    }

private:
    Game g_;
};

}  // namespace

std::unique_ptr<pc::Program> makeGame(pc::Machine& machine) { return std::make_unique<GameProgram>(machine); }

}  // namespace game
