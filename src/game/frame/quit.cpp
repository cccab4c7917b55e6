#include "game/frame/quit.h"

#include "game/base/delay_and_tone.h"
#include "game/base/wall_timer.h"
#include "game/frame/keys.h"
#include "game/frame/status.h"
#include "services/machine.h"

namespace game {

void ErrorScreen(Game& g, const pc::MachineError& error) {
    auto& d = g.m.display;
    auto& t = g.m.text;
    g.step(8000);
    d.clearScreen();
    d.setScreenMode(0, 0);
    d.setColour(15, 0);
    g.step(8010);
    t.moveCursor(25, 1);
    t.print("error");
    t.printInteger(error.number);
    t.print("line");
    // Step numbers run past 32767: printed as a real, the way an unsigned line number prints.
    t.printNumber(static_cast<float>(error.line));
    g.step(8020);
    DiscardTypedKeys(g);
    WaitForKey(g);
    QuitPath(g);
}

void QuitPath(Game& g) {
    auto& d = g.m.display;
    g.step(8100);
    // The quit is final: F1 and F2 and the play events are switched off as it begins. F2 taken
    // once the hand-off file was gone ran a whole game over inside the quit and ended on "File
    // not found in line 7300"; F1 showed a pause prompt on the quit's text screen.
    g.m.input.setKeyTrap(kKeyF1, pc::TrapMode::Off);
    g.m.input.setKeyTrap(kKeyF2, pc::TrapMode::Off);
    PlayEventsOff(g);
    SpeakerOff(g);
    g.step(8110);
    d.setScreenMode(0, 0, 0, 0);
    d.setColour(15, 0);
    d.clearScreen();
    d.setTextWidth(80);
    g.step(8120);
    g.m.files.closeAll();
    // Inside the error screen this passes the error being handled on: the standard notice ends
    // the program here, and the hand-off file stays for the next start.
    g.step(8130);
    g.m.setErrorHandler(false);
    g.step(8140);
    g.m.files.deleteFile("CHAIN.DAT");
    g.step(8150);
    WallTimerRemove(g);
    g.step(8160);
    g.m.endProgram();
}

}  // namespace game
