#include "game/frame/game_over.h"

#include "game/base/delay_and_tone.h"
#include "game/base/wall_timer.h"
#include "game/frame/keys.h"
#include "game/frame/status.h"
#include "game/frame/top_ten.h"
#include "services/machine.h"
#include "shared/player_records.h"

namespace game {

namespace {

// "3 - Quit": plain 80-column text, the hand-off file gone, back to the operating system.
[[noreturn]] void quitGame(Game& g) {
    auto& d = g.m.display;
    g.step(7300);
    d.setScreenMode(0, 0);
    g.m.files.deleteFile("chain.dat");
    g.step(7310);
    d.setTextWidth(80);
    d.setColour(15, 0);
    d.clearScreen();
    g.m.files.closeAll();
    g.m.endProgram();
}

[[noreturn]] void endMenu(Game& g) {
    for (;;) {
        g.step(7250);
        const std::string key = WaitForKey(g);
        if (key == "1") throw RestartGame{};
        if (key == "2") {
            g.step(7260);
            g.m.handOff("PRZR");  // the loader reads the hand-off file back
        }
        if (key == "3") quitGame(g);
    }
}

}  // namespace

void GameOver(Game& g) {
    auto& d = g.m.display;
    auto& t = g.m.text;
    g.step(7000);
    SpeakerOff(g);
    WallTimerRemove(g);
    PlayEventsOff(g);
    // A prompt this game over interrupted (F2 there) never comes back.
    g.promptsOpen = 0;
    // F2 may start the game over again while the interrupted one still has the new table or
    // the player records open: the merge begins afresh.
    g.m.files.closeAll();

    g.step(7010);
    const TopTenColours colours = TopTenColoursFor(g);
    d.setScreenMode(0, 1);
    d.setTextWidth(40);
    d.setColour(colours.text, colours.background);
    d.clearScreen();
    g.step(7020);
    t.moveCursor(25, 14);
    t.print("** Game Over **");
    t.moveCursor(1, 1);
    t.print("Top Ten " + g.rankNames[static_cast<std::size_t>(g.state.rankIndex)] + " Riders for" + " difficulty " +
            g.state.challengeLevel);

    MergeTopTen(g, colours);

    g.step(7200);
    t.newLine();
    d.setColour(colours.highlight);
    t.print("* Your score: ");
    t.printFormatted("#,###,###", {static_cast<double>(g.state.score)}, true);
    d.setColour(colours.text);
    t.printLine("Press:  1 - Restart game");
    t.printLine("        2 - Re-enter game parameters");
    t.print("        3 - Quit");

    g.step(7210);
    DiscardTypedKeys(g);

    g.step(7220);
    shared::updateBestScore(g.m, g.state.recordNumber, g.state.score);

    endMenu(g);
}

}  // namespace game
