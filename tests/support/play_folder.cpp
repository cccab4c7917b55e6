#include "support/play_folder.h"

#include "support/file_bytes.h"

namespace testing_support {

namespace fs = std::filesystem;

fs::path buildPlayFolder() { return PRISM_PLAY_DIR; }

void copyFiles(std::span<const char* const> names, const fs::path& to, const fs::path& from) {
    // Stops at the first failure; files copied before it stay.
    for (const char* name : names) fs::copy_file(from / name, to / name, fs::copy_options::overwrite_existing);
}

void placePrograms(const fs::path& to) {
    for (const char* program : {"PRZR", "bik1"}) writeBytes(to / program, "");
}

}  // namespace testing_support
