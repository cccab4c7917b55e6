#include "support/file_bytes.h"

#include <algorithm>
#include <fstream>
#include <iterator>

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
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string found = entry.path().filename().string();
        if (std::equal(found.begin(), found.end(), name.begin(), name.end(),
                       [&](char a, char b) { return upper(a) == upper(b); })) {
            return entry.path();
        }
    }
    return std::nullopt;
}

std::optional<std::string> readFileIgnoringCase(const fs::path& folder, std::string_view name) {
    const auto path = findFile(folder, name);
    if (!path) return std::nullopt;
    return readBytes(*path);
}

}  // namespace testing_support
