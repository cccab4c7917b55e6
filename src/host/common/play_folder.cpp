/*
 * Sorts the names in a play folder into data files, players' files and programs, and reads, writes
 * and fingerprints file contents. Folder lookups go through one sorted listing of regular files,
 * so their results do not depend on the order the file system returns. Names are compared without
 * regard to case. Failures come back as empty results, zero identities or false.
 */
#include "host/common/play_folder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdlib.h>

#include "services/ascii.h"
#include "services/files.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// As cmake/assets.cmake lists the outputs of the asset compiler (a test keeps the two equal).
constexpr std::string_view kDataFiles[] = {"GAME1.GME", "MSLX",     "MSL2",    "HBIK1",    "VBIK1",   "POWERPOD",
                                           "MIS1.SAV",  "MIS2.SAV", "BIK.SAV", "LTTR.SAV", "COMP.SAV"};

// The regular files of a folder (links followed), by name; nothing when it cannot be read.
std::vector<std::string> regularFiles(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // increment(ec) reports an error where ++ would throw; a failure ends the listing with the
    // names found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // The separate error code lets one entry whose type cannot be read be skipped without
        // ending the loop.
        if (it->is_regular_file(typeError)) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::span<const std::string_view> dataFileNames() { return kDataFiles; }

bool isDataFileName(std::string_view name) {
    return std::any_of(std::begin(kDataFiles), std::end(kDataFiles),
                       [name](std::string_view data) { return pc::equalIgnoringCase(name, data); });
}

bool isPlayersFileName(std::string_view name) {
    if (!pc::isPlainDosName(name)) return false;
    for (const std::string_view players : {"USER.DAT", "CHAIN.DAT", "STICK.DAT", "RGB"})
        if (pc::equalIgnoringCase(name, players)) return true;
    // More than four characters are required, so a bare ".SCR" does not count; "A.SCR" does.
    const std::string_view extension = name.size() > 4 ? name.substr(name.size() - 4) : std::string_view{};
    return pc::equalIgnoringCase(extension, ".SCR") || pc::equalIgnoringCase(extension, ".BKG");
}

bool isProgramName(std::string_view name) {
    return pc::equalIgnoringCase(name, "PRZR") || pc::equalIgnoringCase(name, "BIK1");
}

std::uint64_t fingerprintOf(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : bytes) {
        // Without the cast, a byte from 0x80 up could be sign-extended and change the upper bits
        // too. The multiplication wraps modulo 2^64, as the hash intends.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    return hash;
}

FileIdentity identityOf(std::string name, std::string_view bytes) {
    return {std::move(name), bytes.size(), fingerprintOf(bytes)};
}

std::optional<fs::path> findInFolder(const fs::path& folder, std::string_view name) {
    // If two names differ only in case, the first in sorted order wins: "RGB" before "rgb".
    for (const std::string& found : regularFiles(folder))
        if (pc::equalIgnoringCase(found, name)) return folder / found;
    return std::nullopt;
}

std::optional<std::string> readWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool writeWholeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing writes out what is still buffered, so a late failure, such as a full disk, shows in
    // the result. A failed open also ends as false.
    out.close();
    return static_cast<bool>(out);
}

std::vector<std::string> playersFileNames(const fs::path& folder) {
    std::vector<std::string> names = regularFiles(folder);
    std::erase_if(names, [](const std::string& name) { return !isPlayersFileName(name); });
    return names;
}

std::vector<FileIdentity> playersFileIdentities(const fs::path& folder) {
    std::vector<FileIdentity> identities;
    for (std::string& name : playersFileNames(folder)) {
        const std::optional<std::string> bytes = readWholeFile(folder / name);
        // The name is moved only here, after the read that needed it.
        identities.push_back(bytes ? identityOf(std::move(name), *bytes) : FileIdentity{std::move(name), 0, 0});
    }
    return identities;
}

std::vector<std::string> programsIn(const fs::path& folder) {
    std::vector<std::string> programs;
    // The result holds these spellings, whatever the case of the file found.
    for (const char* program : {"PRZR", "bik1"})
        if (findInFolder(folder, program)) programs.push_back(program);
    return programs;
}

ScratchFolder::ScratchFolder() {
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "prism-XXXXXX").string();
    if (ec) pattern = "/tmp/prism-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real name; on failure path_
    // stays empty.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    // The error code keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) fs::remove_all(path_, ec);
}

}  // namespace host
