// Reading the asset sources: pictures drawn as text and the level table.
//
// A source is plain text; "#" starts a comment line outside pictures. Three kinds of entry:
//
//   picture NAME [shown-over OTHER]   rows of pixels, one text line each, up to "end"
//   delay-base B                      the game's delay base
//   level N v1 ... v9                 the nine values of level N
//
// Pixel rows use "." for 0 and the digits 1-3 (four-colour pictures) or "." and "#" (two-colour
// pictures); which set a picture uses is decided by the data file it becomes. Inside a picture
// every line is a row, so "#" there is a pixel, never a comment.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace assetc {

// Where an entry was written, for error messages.
struct SourcePlace {
    std::string path;
    int line = 0;
};

struct PictureSource {
    std::string name;
    // For a frame that is put with exclusive-or over another picture: the rows are what the screen
    // shows with both put, and the data file keeps the difference.
    std::string shownOver;
    std::vector<std::string> rows;
    SourcePlace place;
};

constexpr int kLevelValues = 9;

struct LevelSource {
    std::array<int, kLevelValues> values{};
    SourcePlace place;
};

struct Sources {
    std::map<std::string, PictureSource> pictures;
    std::optional<int> delayBase;
    SourcePlace delayBasePlace;
    std::map<int, LevelSource> levels;
};

// Adds the entries of one source text; a malformed line, or a name given twice, is an AssetError.
void parseSource(const std::string& path, const std::string& text, Sources& into);

}  // namespace assetc
