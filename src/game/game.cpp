// Placeholder until the game lands: shows that bik1 started.
#include "game/game.h"

#include "services/machine.h"

namespace game {

namespace {
class Placeholder final : public pc::Program {
public:
    explicit Placeholder(pc::Machine& m) : m_(m) {}
    void run() override {
        m_.display.printLine("bik1");
    }

private:
    pc::Machine& m_;
};
}  // namespace

std::unique_ptr<pc::Program> makeGame(pc::Machine& machine) { return std::make_unique<Placeholder>(machine); }

}  // namespace game
