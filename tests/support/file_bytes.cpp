/*
 * Moves whole files in and out of strings in binary mode, so line ends and end marks survive
 * unchanged, and finds files by scanning a folder; the case-blind read reports a missing file as
 * nullopt, an empty one as "".
 */
#include "support/file_bytes.h"

#include <fstream>
#include <iterator>

#include "services/ascii.h"

namespace testing_support {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::optional<fs::path> findFile(const fs::path& folder, std::string_view name) {
    // If several names differ only in case, the first one the directory iteration yields wins.
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (pc::equalIgnoringCase(entry.path().filename().string(), name)) return entry.path();
    }
    return std::nullopt;
}

std::optional<std::string> readFileIgnoringCase(const fs::path& folder, std::string_view name) {
    const auto path = findFile(folder, name);
    if (!path) return std::nullopt;
    return readBytes(*path);
}

}  // namespace testing_support
