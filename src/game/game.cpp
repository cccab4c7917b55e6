/*
 * Runs the game on one set of records, its own or a caller's, through every restart, and checks
 * player files by reading them with the game's own table reader.
 */
#include "game/game.h"

#include "game/frame/top_ten.h"
#include "game/play/main_loop.h"
#include "game/program.h"
#include "services/ascii.h"
#include "services/machine.h"
#include "shared/players_files.h"

namespace game {

void Game::step(int line) {
    // The line is set first, so whatever the poll sets off already sees the new number.
    m.setLine(line);
    m.poll();
}

namespace {

// The program start, again and again: the end menu's restart begins at the program start with
// the records kept.
class GameProgram final : public pc::Program {
public:
    explicit GameProgram(pc::Machine& m) : owned_(std::make_unique<Game>(m)), g_(*owned_) {}
    explicit GameProgram(Game& g) : g_(g) {}
    void run() override {
        for (;;) {
            // Only RestartGame is caught; any other exception ends the loop.
            try {
                ProgramStart(g_);
            } catch (const RestartGame&) {}
        }
    }

private:
    // Must stay declared before g_, which binds to *owned_ during construction; null when the
    // caller supplies the records.
    std::unique_ptr<Game> owned_;
    Game& g_;
};

}  // namespace

std::unique_ptr<pc::Program> makeGame(pc::Machine& machine) { return std::make_unique<GameProgram>(machine); }

std::unique_ptr<pc::Program> makeGameOn(Game& g) { return std::make_unique<GameProgram>(g); }

bool isTopTenFileName(std::string_view name) {
    // Five characters means at least one before the extension: "A.SCR" passes, ".SCR" does not.
    if (!pc::isPlainDosName(name) || name.size() < 5) return false;
    return pc::endsWithIgnoringCase(name, ".SCR") || pc::endsWithIgnoringCase(name, ".BKG");
}

std::optional<int> checkPlayersFile(pc::Machine& machine, std::string_view name) {
    if (const auto shared = shared::checkSharedFile(machine, name)) return shared;
    if (isTopTenFileName(name)) return CheckSavedTable(machine, name);
    // An empty result means neither check claims the name, unlike 0, a clean read.
    return std::nullopt;
}

}  // namespace game
