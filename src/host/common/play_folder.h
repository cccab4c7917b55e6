// What a play folder holds, as a replay sees it: the data files the programs only read (the
// build lays them out), the two programs' executables (a hand-off looks for the other one), and
// the players' files, which the programs write (USER.DAT, CHAIN.DAT, STICK.DAT, RGB, the top-ten
// tables *.SCR and *.BKG) and a replay carries as bytes. Nothing else there is the programs'
// (screenshots, a replay, a final screen a player saved there).
//
// Only the C++ library's file system calls and mkdtemp, so every host (the browser's too) can use it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The data files, by the names the build gives them.
std::span<const std::string_view> dataFileNames();
bool isDataFileName(std::string_view name);
// USER.DAT, CHAIN.DAT, STICK.DAT, RGB and the plain DOS names ending in .SCR or .BKG, in any case.
bool isPlayersFileName(std::string_view name);
// PRZR and bik1, in any case of letters.
bool isProgramName(std::string_view name);

// A file's identity for a replay: its size and a 64-bit fingerprint of its bytes (FNV-1a). Not
// a seal against forgery; it tells one version of a file from another.
std::uint64_t fingerprintOf(std::string_view bytes);
struct FileIdentity {
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t fingerprint = 0;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity identityOf(std::string name, std::string_view bytes);

// The regular file of `folder` whose name equals `name` without regard to case, as the programs
// find it (links followed).
std::optional<std::filesystem::path> findInFolder(const std::filesystem::path& folder, std::string_view name);
// The whole content of a file; nullopt when it cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);
bool writeWholeFile(const std::filesystem::path& path, std::string_view bytes);

// The names of the players' files in `folder`, sorted.
std::vector<std::string> playersFileNames(const std::filesystem::path& folder);
// The identities of the players' files in `folder`, sorted by name. A file that cannot be read
// has size 0 and fingerprint 0 (an empty file's fingerprint is not 0), so it never passes for
// the file it should be.
std::vector<FileIdentity> playersFileIdentities(const std::filesystem::path& folder);
// The programs' executables present in `folder` (PRZR, bik1), as a hand-off would find them.
std::vector<std::string> programsIn(const std::filesystem::path& folder);

// A fresh private folder under the system's temporary folder, removed with everything in it when
// destroyed; empty when it could not be made: where a replay plays (and the tests' machines keep
// their files). TMPDIR chooses the place.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace host
