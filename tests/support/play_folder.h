// Folders to play in: the data files the build lays out in its play folder, copied into a
// scratch folder, and the programs' executables as stand-ins for the hand-off to find.
#pragma once

#include <array>
#include <filesystem>
#include <span>

namespace testing_support {

// The build's play folder.
std::filesystem::path buildPlayFolder();

// The game's sprites, and every data file the programs only read.
inline constexpr std::array<const char*, 5> kSpriteFiles = {"MSLX", "MSL2", "HBIK1", "VBIK1", "POWERPOD"};
inline constexpr std::array<const char*, 11> kDataFiles = {
    "GAME1.GME", "MSLX", "MSL2", "HBIK1", "VBIK1", "POWERPOD", "MIS1.SAV", "MIS2.SAV", "BIK.SAV", "LTTR.SAV", "COMP.SAV"};
// What a new play folder holds: the data files and the monitor marker RGB.
inline constexpr std::array<const char*, 12> kPlayFolderFiles = {"GAME1.GME", "MSLX",     "MSL2",     "HBIK1",
                                                                 "VBIK1",     "POWERPOD", "MIS1.SAV", "MIS2.SAV",
                                                                 "BIK.SAV",   "LTTR.SAV", "COMP.SAV", "RGB"};

// Copies `names` from `from` (the build's play folder unless given) into `to`, replacing what is
// there. Throws std::filesystem::filesystem_error when one cannot be copied (the data files were
// not built, say).
void copyFiles(std::span<const char* const> names, const std::filesystem::path& to,
               const std::filesystem::path& from = buildPlayFolder());

// Empty files named PRZR and bik1: a hand-off looks for the other program's executable.
void placePrograms(const std::filesystem::path& to);

}  // namespace testing_support
