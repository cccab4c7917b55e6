#include "assetc/data_files.h"

#include <algorithm>
#include <map>

#include "assetc/asset_error.h"
#include "assetc/dos_text.h"
#include "assetc/levels.h"
#include "assetc/picture.h"

namespace assetc {

namespace {

using Pictures = std::map<std::string, Picture>;

enum class Form { SpriteWords, SavedImage };

struct Position {
    int x;
    int y;
};

// A rule of one picture beyond its size and capacity; throws an AssetError when broken.
using DesignRule = void (*)(const Picture&, const Pictures&);

struct ImageFileSpec {
    const char* name;
    Form form;
    int bitsPerPixel;  // 2 in the four-colour mode, 1 in the two-colour mode
    int capacity;      // sprite: words of the game's array; saved image: bytes of the loader's buffer
    int boxWidth;      // the largest picture the program's drawing and clearing allow, in pixels
    int boxHeight;
    const char* boxWhy;
    std::vector<Position> placements;  // saved images: every place the loader puts the picture
    int screenWidth;
    DesignRule rule;
};

constexpr int kScreenHeight = 200;
constexpr std::uint16_t kSavedSegment = 0xB800;  // the adapter's memory, where such images come from
constexpr int kTrailColour = 2;
constexpr int kBarrierColour = 3;  // the missile's path scanner stops at any pixel of this value

[[noreturn]] void refuse(const Picture& picture, const std::string& message) {
    throw errorAt(picture.place.path, picture.place.line, picture.name + ": " + message);
}

std::string at(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// ---- Design rules ---------------------------------------------------------------------------

// The bike is on the screen, put with exclusive-or, while the missile's path scanner looks for
// value 3. Its own pixel of 3 would stop missiles at the bike, and so would a 1 put over the red
// trail (1 XOR 2 = 3). Old trail can cross the bike's box anywhere, so neither may appear at all.
void bikeRule(const Picture& bike, const Pictures&) {
    for (int y = 0; y < bike.height; ++y) {
        for (int x = 0; x < bike.width; ++x) {
            const int value = bike.at(x, y);
            if (value == kBarrierColour) refuse(bike, "value 3 at " + at(x, y) + " would stop missiles at the bike");
            if ((value ^ kTrailColour) == kBarrierColour) {
                refuse(bike, "value " + std::to_string(value) + " at " + at(x, y) +
                                 " turns the red trail under the bike into 3, which stops missiles");
            }
        }
    }
}

// The icons are put into the top wall, and the wall routine copies screen row 0 into every new
// wall row: whatever an icon leaves in row 0 would spread into the closing walls.
void missileIconRule(const Picture& icon, const Pictures&) {
    for (int x = 0; x < icon.width; ++x) {
        if (icon.at(x, 0) != 0)
            refuse(icon, "row 0 must stay empty: the wall routine copies screen row 0 into every new wall row");
    }
}

// The pod is put with copy and stays until picked up or timed out. A value 3 would make it a
// missile shield; and the bike (value 2, exclusive-or) may overlap the pod without picking it up
// when the trail end (the bike position plus (4, 4)) is still outside the pick-up box (27 x 16
// from the pod's corner): a pod pixel of 1 there would turn into 3 under the bike.
void powerPodRule(const Picture& pod, const Pictures& pictures) {
    constexpr int kTrailOffset = 4;
    constexpr int kPickUpWidth = 27;
    constexpr int kPickUpHeight = 16;
    for (int y = 0; y < pod.height; ++y) {
        for (int x = 0; x < pod.width; ++x) {
            const int value = pod.at(x, y);
            if (value == kBarrierColour) refuse(pod, "value 3 at " + at(x, y) + " would make the pod a missile shield");
            if (value == 0) continue;
            for (const char* bikeName : {"HBIK1", "VBIK1"}) {
                const Picture& bike = pictures.at(bikeName);
                for (int by = 0; by < bike.height; ++by) {
                    for (int bx = 0; bx < bike.width; ++bx) {
                        const int bikeValue = bike.at(bx, by);
                        if ((value ^ bikeValue) != kBarrierColour) continue;
                        // The bike's corner when its pixel (bx, by) lies on the pod's (x, y).
                        const int trailX = x - bx + kTrailOffset;
                        const int trailY = y - by + kTrailOffset;
                        const bool pickedUp = trailX >= 0 && trailX < kPickUpWidth && trailY >= 0 && trailY < kPickUpHeight;
                        if (!pickedUp) {
                            refuse(pod, "value " + std::to_string(value) + " at " + at(x, y) + " becomes 3 under " +
                                            bikeName + " pixel " + at(bx, by) + " while the pod is not yet picked up");
                        }
                    }
                }
            }
        }
    }
}

// The intro's missile flies down-right in 27 passes; on the last one its top row is 81, and it
// must stay clear of the bike put with copy at row 100 (a copy over it would spoil the removal).
void introMissileRule(const Picture& missile, const Pictures&) {
    constexpr int kLastTop = 81;
    constexpr int kBikeTop = 100;
    if (kLastTop + missile.height > kBikeTop) {
        refuse(missile, "taller than " + std::to_string(kBikeTop - kLastTop) +
                            " rows: on its last pass it would reach the bike at row 100");
    }
}

// The intro bike is put with copy at bikeX and bikeX + 1 (row 100), then moves on 10 columns,
// and the trail box (bikeX, 101)-(bikeX + 10, 116) covers what it leaves behind. Pixels of the
// columns left behind that lie outside the trail box's rows would stay on the screen as smears.
void introBikeRule(const Picture& bike, const Pictures&) {
    constexpr int kStep = 10;
    constexpr int kTop = 100;
    constexpr int kTrailTop = 101;
    constexpr int kTrailBottom = 116;
    const int leftBehind = kStep - 1;  // image columns 0..8 end up left of the next put
    for (int y = 0; y < bike.height; ++y) {
        if (y >= kTrailTop - kTop && y <= kTrailBottom - kTop) continue;
        for (int x = 0; x < leftBehind && x < bike.width; ++x) {
            if (bike.at(x, y) != 0) {
                refuse(bike, "pixel " + at(x, y) + " would be left behind when the bike moves on: columns 0.." +
                                 std::to_string(leftBehind - 1) + " may hold pixels only in rows " +
                                 std::to_string(kTrailTop - kTop) + ".." + std::to_string(kTrailBottom - kTop));
            }
        }
    }
}

// The letters rise 10 rows at a time, each put with copy: the 10 rows the previous put leaves
// uncovered must be empty, or the letters would smear. On the closing screen they are put at
// row 140 and must end above "by:" on text row 22 (pixel row 168).
void lettersRule(const Picture& letters, const Pictures&) {
    constexpr int kRise = 10;
    constexpr int kClosingTop = 140;
    constexpr int kByRow = 168;
    if (letters.height > kByRow - kClosingTop) {
        refuse(letters, "taller than " + std::to_string(kByRow - kClosingTop) +
                            " rows: on the closing screen it would cover \"by:\"");
    }
    for (int y = std::max(0, letters.height - kRise); y < letters.height; ++y) {
        for (int x = 0; x < letters.width; ++x) {
            if (letters.at(x, y) != 0) {
                refuse(letters, "pixel " + at(x, y) + " lies in the last " + std::to_string(kRise) +
                                    " rows, which the letters leave behind as they rise");
            }
        }
    }
}

// The compass rose sits between its four labels: "North" ends at row 103, "South" starts at row
// 136, the West image ends at column 302 and the East image starts at column 367.
void compassRule(const Picture& compass, const Pictures&) {
    constexpr int kLeft = 305;
    constexpr int kTop = 104;
    constexpr int kEastLabel = 367;
    constexpr int kSouthLabel = 136;
    if (kLeft + compass.width > kEastLabel || kTop + compass.height > kSouthLabel) {
        refuse(compass, "larger than " + std::to_string(kEastLabel - kLeft) + " x " + std::to_string(kSouthLabel - kTop) +
                            ": it would run into the East or South label");
    }
}

// ---- The data files -------------------------------------------------------------------------

std::vector<Position> introMissilePositions() {
    std::vector<Position> at;
    for (int pass = 1; pass <= 27; ++pass) at.push_back({6 * pass - 6, 3 * pass});
    return at;
}

std::vector<Position> introBikePositions() {
    std::vector<Position> at;
    for (int bikeX = 0; bikeX <= 260; bikeX += 10) {
        at.push_back({bikeX, 100});
        at.push_back({bikeX + 1, 100});
    }
    return at;
}

std::vector<Position> lettersPositions() {
    std::vector<Position> at{{80, 140}};
    for (int y = 100; y >= 20; y -= 10) at.push_back({80, y});
    return at;
}

constexpr const char* kScreen = "the screen is 320 x 200";
constexpr const char* kWideScreen = "the screen is 640 x 200";

const std::vector<ImageFileSpec>& imageFiles() {
    static const std::vector<ImageFileSpec> files{
        {"MSLX", Form::SpriteWords, 2, 8, 6, 6, "the missile's explosion clears a 6 x 6 box", {}, 320, nullptr},
        {"MSL2", Form::SpriteWords, 2, 8, 6, 4, "the icons stand 6 apart on the 4-pixel top wall", {}, 320, missileIconRule},
        {"HBIK1", Form::SpriteWords, 2, 19, 6, 6, "the bike's wall test and crash assume a 6 x 6 box", {}, 320, bikeRule},
        {"VBIK1", Form::SpriteWords, 2, 19, 6, 6, "the bike's wall test and crash assume a 6 x 6 box", {}, 320, bikeRule},
        {"POWERPOD", Form::SpriteWords, 2, 145, 28, 18, "the pod's clearing box is 28 x 18", {}, 320, powerPodRule},
        {"MIS1.SAV", Form::SavedImage, 2, 210, 320, 200, kScreen, introMissilePositions(), 320, introMissileRule},
        {"MIS2.SAV", Form::SavedImage, 2, 210, 320, 200, kScreen, introMissilePositions(), 320, introMissileRule},
        {"BIK.SAV", Form::SavedImage, 2, 580, 320, 200, kScreen, introBikePositions(), 320, introBikeRule},
        {"LTTR.SAV", Form::SavedImage, 2, 1202, 320, 200, kScreen, lettersPositions(), 320, lettersRule},
        {"COMP.SAV", Form::SavedImage, 1, 452, 640, 200, kWideScreen, {{305, 104}}, 640, compassRule},
    };
    return files;
}

const char* const kGameFile = "GAME1.GME";

Picture pictureFor(const ImageFileSpec& spec, const Sources& sources) {
    const auto found = sources.pictures.find(spec.name);
    if (found == sources.pictures.end())
        throw AssetError(std::string(spec.name) + ": no picture of that name in the sources");
    const PictureSource& source = found->second;
    Picture picture = decodePicture(source, spec.bitsPerPixel);
    if (source.shownOver.empty()) return picture;

    // The frame as seen over another picture: keep only the difference, so that putting both
    // with exclusive-or shows this frame.
    const auto under = sources.pictures.find(source.shownOver);
    if (under == sources.pictures.end()) {
        throw errorAt(source.place.path, source.place.line,
                      spec.name + std::string(": shown over ") + source.shownOver + ", which is not drawn");
    }
    const Picture base = decodePicture(under->second, spec.bitsPerPixel);
    if (base.width != picture.width || base.height != picture.height) {
        refuse(picture, "must have the size of " + base.name + " (" + std::to_string(base.width) + " x " +
                            std::to_string(base.height) + ") to be shown over it");
    }
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] ^= base.pixels[i];
    return picture;
}

void checkSizeAndPlacements(const ImageFileSpec& spec, const Picture& picture) {
    if (picture.width > spec.boxWidth || picture.height > spec.boxHeight) {
        refuse(picture, std::to_string(picture.width) + " x " + std::to_string(picture.height) + " exceeds " +
                            std::to_string(spec.boxWidth) + " x " + std::to_string(spec.boxHeight) + ": " + spec.boxWhy);
    }
    for (const Position& p : spec.placements) {
        if (p.x + picture.width > spec.screenWidth || p.y + picture.height > kScreenHeight) {
            refuse(picture, "put at " + at(p.x, p.y) + " its corner " +
                                at(p.x + picture.width - 1, p.y + picture.height - 1) + " would lie off the " +
                                std::to_string(spec.screenWidth) + " x 200 screen");
        }
    }
}

std::vector<std::uint8_t> spriteFile(const ImageFileSpec& spec, const Picture& picture,
                                     const std::vector<std::uint8_t>& array) {
    const std::size_t words = (array.size() + 1) / 2;
    if (words > static_cast<std::size_t>(spec.capacity)) {
        refuse(picture,
               "needs " + std::to_string(words) + " words, the game's array holds " + std::to_string(spec.capacity));
    }
    DosText text;
    text.line({static_cast<int>(words) - 1});
    std::vector<int> line;
    for (std::size_t w = 0; w < words; ++w) {
        const int low = array[2 * w];
        const int high = 2 * w + 1 < array.size() ? array[2 * w + 1] : 0;
        line.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8)));
        if (line.size() == 8 || w + 1 == words) {
            text.line(line);
            line.clear();
        }
    }
    return text.finish();
}

std::vector<std::uint8_t> savedImageFile(const ImageFileSpec& spec, const Picture& picture,
                                         const std::vector<std::uint8_t>& array) {
    if (array.size() > static_cast<std::size_t>(spec.capacity)) {
        refuse(picture, "needs " + std::to_string(array.size()) + " bytes, the loader's buffer holds " +
                            std::to_string(spec.capacity));
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(array.size() + 8);
    auto word = [&bytes](std::uint16_t value) {
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    };
    bytes.push_back(0xFD);
    word(kSavedSegment);
    word(0);  // offset
    word(static_cast<std::uint16_t>(array.size()));
    for (std::uint8_t b : array) bytes.push_back(b);
    bytes.push_back(0x1A);
    return bytes;
}

}  // namespace

std::vector<OutputFile> compileDataFiles(const Sources& sources) {
    for (const auto& [name, source] : sources.pictures) {
        bool known = false;
        for (const ImageFileSpec& spec : imageFiles()) known = known || name == spec.name;
        if (!known) throw errorAt(source.place.path, source.place.line, name + " is not one of the data files");
    }

    Pictures pictures;
    for (const ImageFileSpec& spec : imageFiles()) pictures.emplace(spec.name, pictureFor(spec, sources));

    std::vector<OutputFile> outputs;
    for (const ImageFileSpec& spec : imageFiles()) {
        const Picture& picture = pictures.at(spec.name);
        checkSizeAndPlacements(spec, picture);
        if (spec.rule != nullptr) spec.rule(picture, pictures);
        const auto array = packImageArray(picture, spec.bitsPerPixel);
        outputs.push_back({spec.name, spec.form == Form::SpriteWords ? spriteFile(spec, picture, array)
                                                                     : savedImageFile(spec, picture, array)});
    }
    outputs.push_back({kGameFile, compileGameFile(sources)});
    return outputs;
}

std::vector<OutputFile> compileSources(const std::vector<SourceText>& texts) {
    Sources sources;
    for (const SourceText& t : texts) parseSource(t.path, t.text, sources);
    return compileDataFiles(sources);
}

std::vector<std::string> dataFileNames() {
    std::vector<std::string> names;
    for (const ImageFileSpec& spec : imageFiles()) names.emplace_back(spec.name);
    names.emplace_back(kGameFile);
    return names;
}

}  // namespace assetc
