// The players' files an import brings into the play folder pass the programs' own readers: a
// damaged one is refused by the number of the error that stops its reader.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/game.h"
#include "services/ascii.h"
#include "services/errors.h"
#include "services/machine.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

namespace {

std::string fixture(const std::string& path) {
    return testing_support::readBytes(std::string(PRISM_FIXTURES_DIR) + "/" + path);
}

// USER.DAT whose header counts `count` players.
std::string playerRecordsCounting(int count) {
    std::string file = fixture("files/user_anna.dat");
    file[0] = static_cast<char>(count & 0xFF);
    file[1] = static_cast<char>((count >> 8) & 0xFF);
    return file;
}

// The check an import applies, to the file `name` holding `bytes` in a folder of its own.
std::optional<int> check(const std::string& name, const std::string& bytes) {
    testing_support::ScratchFolder folder;
    testing_support::writeBytes(folder.path() / pc::asciiUpper(name), bytes);
    pc::Machine machine;
    machine.files.setFolder(folder.path());
    const std::optional<int> verdict = game::checkPlayersFile(machine, name);
    machine.files.shutdown();
    return verdict;
}

struct FileCase {
    const char* name;
    std::string file;
    std::string bytes;
    std::optional<int> verdict;
};

TEST(PlayersFiles, EachFileIsReadAsItsProgramReadsIt) {
    const std::vector<FileCase> cases = {
        {"player records", "USER.DAT", fixture("files/user_anna.dat"), 0},
        {"player records in any case", "user.dat", fixture("files/user_anna.dat"), 0},
        {"no player records yet (the sign-in makes them)", "USER.DAT", "", 0},
        {"a negative player count", "USER.DAT", playerRecordsCounting(-3), pc::kBadRecordNumber},
        {"a count past any record number", "USER.DAT", playerRecordsCounting(32766), pc::kBadRecordNumber},
        {"a hand-off file", "CHAIN.DAT", fixture("files/chain_anna.dat"), 0},
        {"a hand-off file cut short", "CHAIN.DAT", "-1,0,\x1a", pc::kInputPastEnd},
        {"joystick settings", "STICK.DAT", fixture("files/stick_a.dat"), 0},
        {"joystick settings cut short", "STICK.DAT", "0,1,0,4\r\n\x1a", pc::kInputPastEnd},
        {"the monitor marker, whatever it holds", "RGB", "anything", 0},
        {"a top-ten table", "Red1.SCR", fixture("game/ten.scr"), 0},
        {"a table being rewritten", "BLACK3.BKG", fixture("game/nine.scr"), 0},
        {"a table with a word for a score", "Blue2.SCR", fixture("game/damaged.scr"), pc::kIllegalFunctionCall},
        {"a data file is no player's", "GAME1.GME", "", std::nullopt},
        {"a screenshot is no player's", "prism-0001.png", "", std::nullopt},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(c.file, c.bytes), c.verdict);
    }
}

}  // namespace
