// The hand-off file CHAIN.DAT as both programs read it: the game (line 1 with the challenge
// level as text, then the calibration line when the joystick is on) and the loader at its start
// (line 1, then the file is deleted). Whatever the bytes, the readers end with one of the
// machine's errors, never hold a string longer than the machine's strings, and the loader
// deletes the file exactly when it took it as a return from the game. What the loader takes
// must come back unchanged after the loader writes it again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_rig.h"
#include "services/files.h"
#include "shared/handoff_file.h"
#include "support/scratch_folder.h"
#include "support/file_readers.h"

namespace {

using fuzzrig::check;

std::string writtenHandOff(const shared::HandOffSettings& settings, const shared::JoystickCalibration& calibration) {
    std::string bytes;
    const int error = testing_support::runOnScratchFile(
        shared::kHandOffFileName, "", [&](pc::Machine& m) { shared::writeHandOffFile(m, settings, calibration); }, &bytes);
    check(error == 0, "writing the hand-off file failed with error " + std::to_string(error));
    return bytes;
}

void checkCalibration(const shared::JoystickCalibration& c) {
    for (const std::string* op : {&c.rightOp, &c.leftOp, &c.upOp, &c.downOp}) fuzzrig::checkStringLength(*op, "a test");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const testing_support::GameHandOffParse game = testing_support::parseGameHandOff(bytes);
    check(fuzzrig::isMachineError(game.error), "game reader: unknown error " + std::to_string(game.error));
    fuzzrig::checkStringLength(game.handOff.challengeLevel, "challenge level");
    fuzzrig::checkStringLength(game.handOff.playerName, "player name");
    checkCalibration(game.calibration);

    const testing_support::LoaderHandOffParse loader = testing_support::parseLoaderHandOff(bytes);
    check(fuzzrig::isMachineError(loader.error), "loader reader: unknown error " + std::to_string(loader.error));
    fuzzrig::checkStringLength(loader.settings.playerName, "player name");
    if (loader.error == 0) check(loader.read == loader.deleted, "the file was deleted without being taken, or kept");

    // The loader writes back what it took (with the joystick off, a single line): both programs
    // must read the same values from it.
    if (loader.error == 0 && loader.read && fuzzrig::quotableText(loader.settings.playerName)) {
        shared::HandOffSettings settings = loader.settings;
        settings.joystickOn = 0;
        const std::string again = writtenHandOff(settings, {});
        const testing_support::LoaderHandOffParse reread = testing_support::parseLoaderHandOff(again);
        check(reread.error == 0 && reread.read && reread.settings == settings,
              "the loader does not read back the hand-off file it wrote: " + again);
        const testing_support::GameHandOffParse byGame = testing_support::parseGameHandOff(again);
        check(byGame.error == 0 && byGame.handOff.playerName == settings.playerName &&
                  byGame.handOff.challengeLevel == std::to_string(settings.challengeLevel) &&
                  byGame.handOff.skillLevel == settings.skillLevel && byGame.handOff.recordNumber == settings.recordNumber,
              "the game reads other values from the loader's hand-off file: " + again);
    }
    return 0;
}
