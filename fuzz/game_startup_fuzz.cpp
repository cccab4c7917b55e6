// The game's start-up readers on a folder of data files, one of them taken from the input: the
// five sprite files, GAME1.GME, the hand-off file CHAIN.DAT or USER.DAT. The start-up either
// accepts the files or ends on one of its refusal screens or the error screen, with a player
// who keeps pressing keys; it must never wait for ever. With the play bit set the whole game
// runs on the accepted files for a while (the player steering, boosting and laying barriers),
// so values the start-up lets through are tried where they are used; that run must reach the
// game's tick loop or end on its own before it is switched off.
//
// Input: byte 0 bits 0-2 the file (0 MSLX, 1 MSL2, 2 HBIK1, 3 VBIK1, 4 POWERPOD, 5 GAME1.GME,
// 6 CHAIN.DAT, 7 USER.DAT), bit 3 play, bit 4 a game port (and the fixtures' joystick hand-off
// file), bit 5 the monitor marker RGB; the rest the file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_rig.h"
#include "game/frame/quit.h"
#include "game/frame/startup.h"
#include "game/game.h"
#include "game/program.h"
#include "services/files.h"
#include "services/machine.h"
#include "services/runner.h"
#include "support/programs.h"
#include "support/scratch_folder.h"
#include "support/screen.h"

namespace {

using fuzzrig::check;
using fuzzrig::fail;

constexpr const char* kFiles[] = {"MSLX", "MSL2", "HBIK1", "VBIK1", "POWERPOD", "GAME1.GME", "CHAIN.DAT", "USER.DAT"};
// Emulated time the start-up may take at most (it reads a few hundred items), and how long a
// game is played.
constexpr pc::Micros kStartUpLimitUs = 600'000'000;
constexpr pc::Micros kPlayUs = 20'000'000;

struct Fixtures {
    std::string sprites[5];
    std::string gameFile, chainKeyboard, chainJoystick;
};

const Fixtures& fixtures() {
    static const Fixtures f = [] {
        Fixtures out;
        for (int i = 0; i < 5; ++i) out.sprites[i] = fuzzrig::gameFixture(kFiles[i]);
        out.gameFile = fuzzrig::gameFixture("GAME1.GME");
        out.chainKeyboard = fuzzrig::gameFixture("chain_keyboard.dat");
        out.chainJoystick = fuzzrig::gameFixture("chain_joystick.dat");
        return out;
    }();
    return f;
}

void startUpOnly(pc::Machine& m, fuzzrig::Deadline& deadline) {
    game::Game g(m);
    m.beginProgram();
    try {
        m.setErrorHandler(true);
        try {
            game::StartUp(g);
        } catch (const pc::MachineError& error) {
            game::ErrorScreen(g, error);
        }
    } catch (const pc::ProgramExit&) {
    } catch (const pc::HandOff&) {
    } catch (const game::RestartGame&) {
        fail("the start-up restarted the game");
    } catch (const pc::PowerOff&) {
        check(!deadline.reached(), "the start-up waited for ever");
        fail("the start-up switched the machine off");
    }
}

void play(pc::Machine& m, fuzzrig::Deadline& deadline) {
    pc::ProgramTable programs;
    programs.add("bik1", game::makeGame);
    // The loader is not part of this run: reaching it ends the run.
    programs.add("PRZR", testing_support::standIn(0));
    int ticks = 0;
    const pc::Attachment counting = m.onProgramTick([&ticks] { ++ticks; });
    const pc::RunResult result = pc::runSystem(m, programs, "bik1");
    if (result.poweredOff) {
        check(deadline.reached(), "the game switched the machine off");
        if (ticks == 0)
            fail("the game never reached its tick loop (at line " + std::to_string(m.line()) + "); the screen:\n" +
                 testing_support::screenListing(m));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    const int fuzzed = flags & 7;
    const bool playing = (flags & 8) != 0;
    const bool gamePort = (flags & 16) != 0;
    const bool rgbMarker = (flags & 32) != 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    testing_support::ScratchFolder folder;
    check(!folder.path().empty(), "no scratch folder");
    const Fixtures& f = fixtures();
    for (int i = 0; i < 5; ++i) fuzzrig::writeBytes(folder.path() / kFiles[i], f.sprites[i]);
    fuzzrig::writeBytes(folder.path() / "GAME1.GME", f.gameFile);
    fuzzrig::writeBytes(folder.path() / "CHAIN.DAT", gamePort ? f.chainJoystick : f.chainKeyboard);
    if (rgbMarker) fuzzrig::writeBytes(folder.path() / "RGB", "\x1a");
    fuzzrig::writeBytes(folder.path() / kFiles[fuzzed], bytes);

    pc::MachineConfig config;
    config.gamePort = gamePort;
    config.startTime = {1990, 1, 2, 13, 47, 25};
    pc::Machine m(config);
    m.files.setFolder(folder.path());
    // The loader is a stand-in with no executable: a hand-off to it goes ahead all the same.
    m.acceptEveryProgram();
    m.setNoticeSink([](const std::string&) {});
    using namespace testing_support;
    // Every key press also presses or lets go of every joystick button: a screen may wait for one.
    Typist player(m, {kEnter, kUp, kF10, kRight, kEnter, kDown, kF9, kLeft}, 300'000, /*buttons=*/true);
    player.start();
    fuzzrig::Deadline deadline(playing ? kPlayUs : kStartUpLimitUs);
    const pc::Attachment playerAttached = m.attach(player), deadlineAttached = m.attach(deadline);
    if (playing) {
        play(m, deadline);
    } else {
        startUpOnly(m, deadline);
    }
    return 0;
}
