// assetc: the asset compiler. Turns the readable sources under assets/ into the data files the
// two programs read, and refuses any asset that breaks the limits of the programs.
//
//   assetc PLAY_FOLDER SOURCE...    compiles every data file into the play folder
//   assetc --marker PLAY_FOLDER     creates the monitor marker file RGB unless it is there
//
// Nothing is written unless every data file passes; each file is written under a temporary
// name and then renamed, so a failed or interrupted build never leaves half a file behind.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "assetc/asset_error.h"
#include "assetc/data_files.h"

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw assetc::AssetError(path.string() + ": cannot be read");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    const fs::path temporary = path.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) throw assetc::AssetError(temporary.string() + ": cannot be written");
    }
    fs::rename(temporary, path);
}

int compile(const fs::path& playFolder, const std::vector<std::string>& sourcePaths) {
    std::vector<assetc::SourceText> texts;
    for (const std::string& path : sourcePaths) texts.push_back({path, readText(path)});
    const auto outputs = assetc::compileSources(texts);
    fs::create_directories(playFolder);
    for (const auto& file : outputs) writeFile(playFolder / file.name, file.bytes);
    return 0;
}

// The window is an RGB display, so a new play folder starts with the marker. A player who chose
// the composite type has had it deleted, which is why this runs only when the folder is new.
int createMarker(const fs::path& playFolder) {
    fs::create_directories(playFolder);
    const fs::path marker = playFolder / "RGB";
    if (!fs::exists(marker)) writeFile(marker, {0x1A});  // what the loader writes: an empty DOS file
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 2 && args[0] == "--marker") return createMarker(args[1]);
        if (args.size() >= 2 && args[0].rfind("--", 0) != 0) return compile(args[0], {args.begin() + 1, args.end()});
        std::cerr << "usage: assetc PLAY_FOLDER SOURCE...\n       assetc --marker PLAY_FOLDER\n";
        return 2;
    } catch (const assetc::AssetError& error) {
        std::cerr << "assetc: " << error.what() << "\n";
    } catch (const fs::filesystem_error& error) {
        std::cerr << "assetc: " << error.what() << "\n";
    }
    return 1;
}
