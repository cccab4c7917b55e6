// Checks of the files the programs leave in a play folder: each one is read back through the
// same readers the programs use, and what it holds must be something the programs could have
// written.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace soak {

// What a folder held, for comparing one look with the next.
struct FolderFacts {
    std::vector<std::string> players;       // padded names in record order (USER.DAT)
    std::map<std::string, int> tableLines;  // top-ten file name (upper case) -> lines
    bool calibration = false;               // STICK.DAT holds a calibration
};

struct FolderCheck {
    std::vector<std::string> problems;  // empty when every file is well formed
    FolderFacts facts;
};

// Reads every file the programs write. `cleanEnd`: the system ended by itself (no power cut in
// the middle of a rewrite), so no new top-ten table may be left behind.
FolderCheck checkPlayFolder(const std::filesystem::path& folder, bool cleanEnd);

// What a clean session may never do to the files that were there before it: lose a player,
// move a player to another record, lose a top-ten table or lines of one, lose the joystick's
// calibration.
std::vector<std::string> compareFacts(const FolderFacts& before, const FolderFacts& after);

}  // namespace soak
