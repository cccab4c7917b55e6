// The data files the two programs read, with the limits each must keep, and their compilation
// from the sources.
//
// Sprite files (the game): sequential text of integers, first L (the index of the last word),
// then the words 0..L of the image array, each two bytes taken little-endian as a signed 16-bit
// integer. Saved images (the loader): the memory-image layout 0xFD, segment, offset, length N,
// the N bytes of the image array, and 0x1A.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assetc/source.h"

namespace assetc {

struct OutputFile {
    std::string name;  // upper case, as DOS stores it
    std::vector<std::uint8_t> bytes;
};

struct SourceText {
    std::string path;
    std::string text;
};

// Every data file, each exactly once, in a fixed order; or an AssetError naming the source line
// and the limit that was broken. Nothing is produced unless every file passes.
std::vector<OutputFile> compileDataFiles(const Sources& sources);
std::vector<OutputFile> compileSources(const std::vector<SourceText>& texts);

// The names of every data file compileDataFiles produces.
std::vector<std::string> dataFileNames();

}  // namespace assetc
