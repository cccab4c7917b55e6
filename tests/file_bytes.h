// Whole files as byte strings, for tests that compare files byte for byte.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testing_support {

// The whole file; empty when it cannot be read.
inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Golden files are written from the run instead of compared with it when PRISM_UPDATE_GOLDEN=1.
inline bool updatingGolden() {
    const char* update = std::getenv("PRISM_UPDATE_GOLDEN");
    return update != nullptr && std::string(update) == "1";
}

}  // namespace testing_support
