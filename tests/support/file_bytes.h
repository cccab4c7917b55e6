// Whole files as byte strings, for tests that compare files byte for byte, and files found as the
// programs find them (without regard to case).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

// The whole file; empty when it cannot be read.
std::string readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, std::string_view bytes);

// The file of `folder` whose name matches `name` without regard to case.
std::optional<std::filesystem::path> findFile(const std::filesystem::path& folder, std::string_view name);
// Its bytes, or nothing when there is no such file.
std::optional<std::string> readFileIgnoringCase(const std::filesystem::path& folder, std::string_view name);

// Golden files are written from the run instead of compared with it when PRISM_UPDATE_GOLDEN=1.
inline bool updatingGolden() {
    const char* update = std::getenv("PRISM_UPDATE_GOLDEN");
    return update != nullptr && std::string(update) == "1";
}

}  // namespace testing_support
