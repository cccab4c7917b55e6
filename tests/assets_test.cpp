// The data files in the play folder, read the way the programs read them, and the asset
// compiler's refusals of broken assets.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "assetc/asset_error.h"
#include "assetc/data_files.h"
#include "services/machine.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path << " is missing";
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::uint8_t> playFile(const std::string& name) { return readBytes(fs::path(PRISM_PLAY_DIR) / name); }

// The integers of a sequential text file written the DOS way: every line ends in CR LF, items are
// separated by commas, and a single 0x1A closes the file. Any other form fails the test.
std::vector<long> dosIntegers(const std::vector<std::uint8_t>& bytes) {
    std::vector<long> items;
    if (bytes.empty() || bytes.back() != 0x1A) {
        ADD_FAILURE() << "no end-of-file byte 0x1A at the end";
        return items;
    }
    const std::string text(bytes.begin(), bytes.end() - 1);
    if (text.find('\x1A') != std::string::npos) ADD_FAILURE() << "an end-of-file byte before the end";
    if (text.size() < 2 || text.substr(text.size() - 2) != "\r\n") ADD_FAILURE() << "the last line does not end in CR LF";
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        const std::size_t lineEnd = text.find("\r\n", lineStart);
        if (lineEnd == std::string::npos) break;
        const std::string line = text.substr(lineStart, lineEnd - lineStart);
        if (line.find_first_of("\r\n") != std::string::npos) ADD_FAILURE() << "a bare CR or LF in \"" << line << "\"";
        std::size_t itemStart = 0;
        while (true) {
            const std::size_t comma = line.find(',', itemStart);
            const std::string item =
                line.substr(itemStart, comma == std::string::npos ? std::string::npos : comma - itemStart);
            const bool plainInteger = !item.empty() && item.find_first_not_of("-0123456789") == std::string::npos &&
                                      item.find('-', 1) == std::string::npos && item != "-";
            if (!plainInteger) {
                ADD_FAILURE() << "\"" << item << "\" is not an integer";
                return items;
            }
            items.push_back(std::stol(item));
            if (comma == std::string::npos) break;
            itemStart = comma + 1;
        }
        lineStart = lineEnd + 2;
    }
    return items;
}

// A picture unpacked from an image array: width in bits, height, rows of whole bytes.
struct Unpacked {
    int widthPixels = 0;
    int height = 0;
    std::vector<int> pixels;
    int at(int x, int y) const { return pixels[static_cast<std::size_t>(y * widthPixels + x)]; }
};

std::size_t imageBytes(int widthBits, int rows) { return 4 + static_cast<std::size_t>((widthBits + 7) / 8 * rows); }

Unpacked unpack(const std::vector<std::uint8_t>& array, int bitsPerPixel) {
    Unpacked picture;
    if (array.size() < 4) {
        ADD_FAILURE() << "no image header";
        return picture;
    }
    const int widthBits = array[0] | array[1] << 8;
    if (array.size() < imageBytes(widthBits, array[2] | array[3] << 8)) {
        ADD_FAILURE() << "the image is shorter than its header says";
        return picture;
    }
    picture.height = array[2] | array[3] << 8;
    EXPECT_EQ(widthBits % bitsPerPixel, 0);
    picture.widthPixels = widthBits / bitsPerPixel;
    const int bytesPerRow = (widthBits + 7) / 8;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.widthPixels; ++x) {
            const std::uint8_t byte = array[4 + static_cast<std::size_t>(y * bytesPerRow + x * bitsPerPixel / 8)];
            const int shift = 8 - bitsPerPixel * (x % (8 / bitsPerPixel) + 1);
            picture.pixels.push_back(byte >> shift & ((1 << bitsPerPixel) - 1));
        }
    }
    return picture;
}

// A sprite file read as the game reads it: L, then the words 0..L into an array of `capacity`
// words; returns the array's bytes (little-endian words).
std::vector<std::uint8_t> readSprite(const std::string& name, int capacityWords) {
    const std::vector<long> items = dosIntegers(playFile(name));
    if (items.empty()) return {};
    const long last = items[0];
    EXPECT_GE(last, 1) << name << ": an image needs its width and height words";
    EXPECT_LE(last, capacityWords - 1) << name << ": more words than the game's array holds";
    EXPECT_EQ(items.size(), static_cast<std::size_t>(last + 2)) << name << ": L + 1 words must follow L";
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 1; i < items.size(); ++i) {
        EXPECT_TRUE(items[i] >= -32768 && items[i] <= 32767) << name << ": word " << items[i] << " is not a 16-bit integer";
        const auto word = static_cast<std::uint16_t>(static_cast<std::int16_t>(items[i]));
        bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    return bytes;
}

Unpacked spritePicture(const std::string& name, int capacityWords) {
    const auto bytes = readSprite(name, capacityWords);
    if (bytes.size() < 4) return {};
    return unpack(bytes, 2);
}

// A saved image read as the loader reads it: the header, then N bytes of image array.
std::vector<std::uint8_t> readSavedImage(const std::string& name) {
    const auto bytes = playFile(name);
    if (bytes.size() < 7) {
        ADD_FAILURE() << name << ": shorter than its header";
        return {};
    }
    EXPECT_EQ(bytes[0], 0xFD) << name;
    EXPECT_EQ(bytes[1] | bytes[2] << 8, 0xB800) << name << ": segment";
    const std::size_t n = bytes[5] | bytes[6] << 8;
    EXPECT_EQ(bytes.size(), 7 + n + 1) << name << ": the data and one end-of-file byte follow the header";
    EXPECT_EQ(bytes.back(), 0x1A) << name;
    if (bytes.size() < 7 + n) return {};
    return std::vector<std::uint8_t>(bytes.begin() + 7, bytes.begin() + 7 + static_cast<std::ptrdiff_t>(n));
}

constexpr int kTrail = 2;
constexpr int kBarrier = 3;

// ---- Sprite files -------------------------------------------------------------------------------

struct SpriteCase {
    const char* name;
    int capacityWords;
    int maxWidth;
    int maxHeight;
};

TEST(SpriteFiles, ReadBackAsTheGameReadsThemWithinTheirBoxes) {
    for (const SpriteCase& c : {SpriteCase{"MSLX", 8, 6, 6}, SpriteCase{"MSL2", 8, 6, 4}, SpriteCase{"HBIK1", 19, 6, 6},
                                SpriteCase{"VBIK1", 19, 6, 6}, SpriteCase{"POWERPOD", 145, 28, 18}}) {
        SCOPED_TRACE(c.name);
        const auto bytes = readSprite(c.name, c.capacityWords);
        ASSERT_GE(bytes.size(), 4u);
        const int widthBits = bytes[0] | bytes[1] << 8;
        const int height = bytes[2] | bytes[3] << 8;
        EXPECT_GT(widthBits, 0);
        EXPECT_GT(height, 0);
        EXPECT_LE(widthBits, c.maxWidth * 2);
        EXPECT_LE(height, c.maxHeight);
        // The words hold the whole image, and at most the one padding byte of the last word more.
        const std::size_t needed = imageBytes(widthBits, height);
        EXPECT_GE(bytes.size(), needed);
        EXPECT_LE(bytes.size(), needed + 1);
    }
}

// The bike is on the screen, put with exclusive-or, while the missile's path scanner looks for
// value 3: it must never make one, neither by itself nor over the red trail, which can cross its
// box anywhere (the newest segment along row or column 4, older ones wherever the bike crosses
// its own trail).
TEST(SpriteFiles, TheBikeNeverPutsValueThreeOnTheScreen) {
    for (const char* name : {"HBIK1", "VBIK1"}) {
        SCOPED_TRACE(name);
        const Unpacked bike = spritePicture(name, 19);
        int lit = 0;
        for (int y = 0; y < bike.height; ++y) {
            for (int x = 0; x < bike.widthPixels; ++x) {
                const int value = bike.at(x, y);
                lit += value != 0;
                EXPECT_NE(value, kBarrier) << "at (" << x << ", " << y << ")";
                EXPECT_NE(value ^ kTrail, kBarrier) << "over the trail at (" << x << ", " << y << ")";
            }
        }
        EXPECT_GT(lit, 0) << "an empty bike";
    }
}

// The pod (put with copy) must not be a missile shield, and the bike may touch it without
// picking it up while the trail end (bike + (4, 4)) is outside the 27 x 16 pick-up box: every
// such overlap is tried, exclusive-or of the bike over the pod, and no pixel may become 3.
TEST(SpriteFiles, ThePowerPodNeverShowsValueThreeEvenUnderTheBike) {
    const Unpacked pod = spritePicture("POWERPOD", 145);
    ASSERT_GT(pod.height, 0);
    for (int value : pod.pixels) ASSERT_NE(value, kBarrier) << "a pod pixel would stop missiles";

    for (const char* name : {"HBIK1", "VBIK1"}) {
        const Unpacked bike = spritePicture(name, 19);
        for (int bikeY = -bike.height; bikeY <= pod.height; ++bikeY) {
            for (int bikeX = -bike.widthPixels; bikeX <= pod.widthPixels; ++bikeX) {
                const int trailX = bikeX + 4;
                const int trailY = bikeY + 4;
                if (trailX >= 0 && trailX <= 26 && trailY >= 0 && trailY <= 15) continue;  // picked up before drawn
                for (int y = 0; y < bike.height; ++y) {
                    for (int x = 0; x < bike.widthPixels; ++x) {
                        const int px = bikeX + x;
                        const int py = bikeY + y;
                        if (px < 0 || py < 0 || px >= pod.widthPixels || py >= pod.height) continue;
                        ASSERT_NE(pod.at(px, py) ^ bike.at(x, y), kBarrier)
                            << name << " at (" << bikeX << ", " << bikeY << ") relative to the pod";
                    }
                }
            }
        }
    }
}

// The wall routine copies screen row 0 into every new wall row, so an icon pixel there would
// spread into the closing walls.
TEST(SpriteFiles, MissileIconsLeaveTheWallsTopRowAlone) {
    const Unpacked icon = spritePicture("MSL2", 8);
    ASSERT_GT(icon.height, 1);
    for (int x = 0; x < icon.widthPixels; ++x) EXPECT_EQ(icon.at(x, 0), 0) << "at column " << x;
}

// ---- The loader's images ----------------------------------------------------------------------

struct Position {
    int x;
    int y;
};

struct SavedCase {
    const char* name;
    std::size_t capacity;
    int bitsPerPixel;
    int screenWidth;
    std::vector<Position> positions;
};

TEST(SavedImages, FitTheirBuffersAndLieOnTheScreenWhereverTheyArePut) {
    std::vector<Position> missile, bike, letters{{80, 140}};
    for (int pass = 1; pass <= 27; ++pass) missile.push_back({6 * pass - 6, 3 * pass});
    for (int x = 0; x <= 260; x += 10) bike.insert(bike.end(), {{x, 100}, {x + 1, 100}});
    for (int y = 20; y <= 100; y += 10) letters.push_back({80, y});

    for (const SavedCase& c : {SavedCase{"MIS1.SAV", 210, 2, 320, missile}, SavedCase{"MIS2.SAV", 210, 2, 320, missile},
                               SavedCase{"BIK.SAV", 580, 2, 320, bike}, SavedCase{"LTTR.SAV", 1202, 2, 320, letters},
                               SavedCase{"COMP.SAV", 452, 1, 640, {{305, 104}}}}) {
        SCOPED_TRACE(c.name);
        const auto array = readSavedImage(c.name);
        ASSERT_GE(array.size(), 4u);
        EXPECT_LE(array.size(), c.capacity);
        const int widthBits = array[0] | array[1] << 8;
        const int height = array[2] | array[3] << 8;
        EXPECT_EQ(array.size(), imageBytes(widthBits, height));
        const int width = widthBits / c.bitsPerPixel;
        for (const Position& p : c.positions) {
            EXPECT_LE(p.x + width, c.screenWidth) << "put at x " << p.x;
            EXPECT_LE(p.y + height, 200) << "put at y " << p.y;
        }
    }
}

// A four-colour screen, enough to replay the intro's puts.
class IntroScreen {
public:
    IntroScreen() : pixels_(320 * 200, 0) {}
    // Bounds-checked: a picture put partly off the screen fails the test instead of writing past it.
    int& at(int x, int y) {
        if (x < 0 || x >= 320 || y < 0 || y >= 200) throw std::out_of_range("off the screen");
        return pixels_[static_cast<std::size_t>(y * 320 + x)];
    }
    void put(int x0, int y0, const Unpacked& image, bool copy) {
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.widthPixels; ++x) {
                at(x0 + x, y0 + y) = copy ? image.at(x, y) : at(x0 + x, y0 + y) ^ image.at(x, y);
            }
        }
    }
    void fillBox(int x1, int y1, int x2, int y2, int colour) {
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) at(x, y) = colour;
        }
    }
    const std::vector<int>& pixels() const { return pixels_; }

private:
    std::vector<int> pixels_;
};

// Phase 1 of the intro replayed: the bike moves right on a trail, the missile frames are put and
// taken off again each pass. The missile must leave nothing behind and show a different second
// frame; the bike must leave nothing outside its trail; and the letters must rise without a smear.
TEST(SavedImages, TheIntroLeavesNoSmearsBehind) {
    const Unpacked missile1 = unpack(readSavedImage("MIS1.SAV"), 2);
    const Unpacked missile2 = unpack(readSavedImage("MIS2.SAV"), 2);
    const Unpacked bike = unpack(readSavedImage("BIK.SAV"), 2);
    const Unpacked letters = unpack(readSavedImage("LTTR.SAV"), 2);
    ASSERT_EQ(missile1.widthPixels, missile2.widthPixels);
    ASSERT_EQ(missile1.height, missile2.height);
    EXPECT_TRUE(std::any_of(missile2.pixels.begin(), missile2.pixels.end(), [](int v) { return v != 0; })) << "no flicker";

    IntroScreen screen;
    constexpr int kTrailColour = 1;  // a colour of its own, so that the trail can be told apart
    int missileX = -6;
    int missileY = 0;
    int lastBikeX = 0;
    for (int bikeX = 0; bikeX <= 262; bikeX += 10) {
        missileX += 6;
        missileY += 3;
        screen.put(bikeX, 100, bike, true);
        const std::vector<int> before = screen.pixels();
        screen.put(missileX, missileY, missile1, false);
        screen.put(missileX, missileY, missile2, false);
        screen.put(bikeX + 1, 100, bike, true);
        screen.put(missileX, missileY, missile2, false);
        screen.put(missileX, missileY, missile1, false);
        lastBikeX = bikeX;
        // The copy at bikeX + 1 changes only the bike's own rectangle; everything else is back.
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const bool inBike = x >= bikeX && x <= bikeX + bike.widthPixels && y >= 100 && y < 100 + bike.height;
                if (inBike) continue;
                ASSERT_EQ(screen.at(x, y), before[static_cast<std::size_t>(y * 320 + x)])
                    << "missile left (" << x << ", " << y << ")";
            }
        }
        if (missileY + 19 >= 100) break;
        screen.fillBox(bikeX, 101, bikeX + 10, 116, kTrailColour);
    }
    EXPECT_EQ(lastBikeX, 260);

    // Everything left of the last bike is trail or background: no bike pixels stayed behind.
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < lastBikeX; ++x) {
            const bool inTrail = y >= 101 && y <= 116;
            EXPECT_EQ(screen.at(x, y), inTrail ? kTrailColour : 0) << "at (" << x << ", " << y << ")";
        }
    }

    // The letters rise from row 100 to row 20: afterwards the screen below them, in their
    // columns, holds nothing of theirs.
    for (int y = 100; y >= 20; y -= 10) screen.put(80, y, letters, true);
    for (int y = 20 + letters.height; y < 200; ++y) {
        for (int x = 80; x < 80 + letters.widthPixels; ++x) {
            const int value = screen.at(x, y);
            EXPECT_TRUE(value == 0 || value == kTrailColour) << "letters smeared at (" << x << ", " << y << ")";
        }
    }
}

// ---- The game data file -----------------------------------------------------------------------

TEST(GameFile, HoldsTheDelayBaseAndTwentyFiveLevelsWithinTheGamesLimits) {
    const std::vector<long> items = dosIntegers(playFile("GAME1.GME"));
    ASSERT_EQ(items.size(), 226u);
    const long base = items[0];
    EXPECT_GE(base, 0);
    // The busy wait of challenge level 1 counts (3 - 1) x round(B / 4) + 1 as a 16-bit integer.
    EXPECT_LE(2 * ((base + 2) / 4) + 1, 32767);

    struct Limit {
        const char* field;
        long min;
        long max;
    };
    const std::array<Limit, 9> limits{{{"missilesLeft", 1, 27},
                                       {"missileBaseValue", 0, 32767},
                                       {"missileSpeed", 1, 32767},
                                       {"wallRate", 0, 18},
                                       {"bikeSpeed", 1, 16},
                                       {"actionTicks", 1, 32767},
                                       {"podInterval", 1, 32767},
                                       {"levelBackground", 0, 15},
                                       {"trailLength", 1, 400}}};
    for (int level = 1; level <= 25; ++level) {
        for (std::size_t i = 0; i < limits.size(); ++i) {
            const long value = items[static_cast<std::size_t>(1 + (level - 1) * 9) + i];
            EXPECT_GE(value, limits[i].min) << "level " << level << " " << limits[i].field;
            EXPECT_LE(value, limits[i].max) << "level " << level << " " << limits[i].field;
        }
    }
}

// ---- Through the machine's own services ------------------------------------------------------------

// The files loaded the way the programs load them: the sprite files and the game data file item
// by item through the file service, the saved images into arrays of the loader's sizes.
TEST(DataFiles, LoadThroughTheMachinesServicesWithNothingLeftOver) {
    pc::Machine m;
    m.files.setFolder(PRISM_PLAY_DIR);
    m.setErrorHandler(true);
    try {
        for (const auto& [name, capacityWords] : std::vector<std::pair<const char*, int>>{
                 {"MSLX", 8}, {"MSL2", 8}, {"HBIK1", 19}, {"VBIK1", 19}, {"POWERPOD", 145}}) {
            SCOPED_TRACE(name);
            pc::ImageArray image(static_cast<std::size_t>(capacityWords) * 2);
            m.files.open(name, 1, pc::FileMode::Input);
            const int last = m.files.readInteger(1);
            ASSERT_TRUE(last >= 1 && last < capacityWords);
            for (int word = 0; word <= last; ++word)
                image.setWord(static_cast<std::size_t>(word), static_cast<std::int16_t>(m.files.readInteger(1)));
            EXPECT_TRUE(m.files.atEndOfFile(1));
            m.files.close(1);
            EXPECT_LE(imageBytes(image.widthBits(), image.height()), static_cast<std::size_t>(last + 1) * 2);
        }

        m.files.open("GAME1.GME", 1, pc::FileMode::Input);
        for (int item = 0; item < 226; ++item) m.files.readInteger(1);
        EXPECT_TRUE(m.files.atEndOfFile(1));
        m.files.close(1);

        for (const auto& [name, capacity] : std::vector<std::pair<const char*, std::size_t>>{
                 {"MIS1.sav", 210}, {"MIS2.sav", 210}, {"bik.sav", 580}, {"lttr.sav", 1202}, {"comp.sav", 452}}) {
            SCOPED_TRACE(name);
            pc::ImageArray image(capacity);
            m.graphics.loadImageFile(name, image);
            EXPECT_GT(image.widthBits(), 0);
            EXPECT_LE(imageBytes(image.widthBits(), image.height()), capacity);
        }
    } catch (const pc::MachineError& error) {
        FAIL() << "error " << error.number;
    }
}

// ---- The asset compiler's refusals --------------------------------------------------------------

std::vector<assetc::SourceText> realSources() {
    std::vector<assetc::SourceText> sources;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(PRISM_SOURCE_DIR) / "assets")) {
        const auto extension = entry.path().extension();
        if (extension != ".art" && extension != ".levels") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        sources.push_back({entry.path().string(), std::string(std::istreambuf_iterator<char>(in), {})});
    }
    return sources;
}

TEST(AssetCompiler, TheRealSourcesGiveExactlyThePlayFoldersDataFiles) {
    const auto outputs = assetc::compileSources(realSources());
    std::vector<std::string> names;
    for (const auto& file : outputs) {
        names.push_back(file.name);
        EXPECT_EQ(file.bytes, playFile(file.name)) << file.name << " in the play folder is out of date";
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"BIK.SAV", "COMP.SAV", "GAME1.GME", "HBIK1", "LTTR.SAV", "MIS1.SAV",
                                               "MIS2.SAV", "MSL2", "MSLX", "POWERPOD", "VBIK1"}));
}

// One defect put into the real sources, and the words the refusal must contain.
struct Defect {
    const char* what;
    const char* file;  // the source whose text is changed (file name)
    std::string from;
    std::string to;
    const char* message;
};

std::string rowsOf(const std::string& text, const std::string& name) {
    const auto start = text.find("picture " + name);
    const auto body = text.find('\n', start) + 1;
    return text.substr(body, text.find("end", body) - body);
}

TEST(AssetCompiler, RefusesAssetsThatBreakTheProgramsLimits) {
    const auto sources = realSources();
    auto textOf = [&sources](const char* file) {
        for (const auto& s : sources) {
            if (fs::path(s.path).filename() == file) return s.text;
        }
        ADD_FAILURE() << file << " not found";
        return std::string();
    };
    const std::string hbik = rowsOf(textOf("bike.art"), "HBIK1");
    const std::string icon = rowsOf(textOf("missile.art"), "MSL2");
    const std::string pod = rowsOf(textOf("powerpod.art"), "POWERPOD");
    const std::string letters = rowsOf(textOf("letters.art"), "LTTR.SAV");
    const std::string compass = rowsOf(textOf("compass.art"), "COMP.SAV");
    const std::string missile2 = rowsOf(textOf("intro_missile.art"), "MIS2.SAV shown-over MIS1.SAV");
    const std::string introBike = rowsOf(textOf("intro_bike.art"), "BIK.SAV");
    auto replaceFirst = [](std::string s, char from, char to) {
        s[s.find(from)] = to;
        return s;
    };
    auto widen = [](const std::string& rows, int columns) {
        std::string out;
        for (std::size_t start = 0; start < rows.size();) {
            const auto end = rows.find('\n', start);
            out += rows.substr(start, end - start) + std::string(static_cast<std::size_t>(columns), '.') + "\n";
            start = end + 1;
        }
        return out;
    };
    const std::string firstRow = letters.substr(0, letters.find('\n') + 1);
    const std::size_t lettersWidth = firstRow.size() - 1;
    const std::string lastRowDrawn =
        std::string(lettersWidth / 2, '.') + "1" + std::string(lettersWidth - lettersWidth / 2 - 1, '.') + "\n";
    // Both missile frames five rows taller (they must keep one size).
    const std::string missileText = textOf("intro_missile.art");
    std::string tallerMissiles = missileText;
    const std::string missileRow = std::string(rowsOf(missileText, "MIS1.SAV").find('\n'), '.') + "\n";
    for (std::size_t at = tallerMissiles.find("\nend"); at != std::string::npos;
         at = tallerMissiles.find("\nend", at + 6 * missileRow.size())) {
        for (int i = 0; i < 5; ++i) tallerMissiles.insert(at + 1, missileRow);
    }
    const std::string level1 = "level  1        3      50     1     1     2    40   120   9   400";

    const std::vector<Defect> defects{
        {"a bike pixel of 1 over the trail", "bike.art", hbik, replaceFirst(hbik, '2', '1'), "turns the red trail"},
        {"a bike pixel of 3", "bike.art", hbik, replaceFirst(hbik, '2', '3'), "value 3"},
        {"a bike wider than its box", "bike.art", hbik, widen(hbik, 1), "exceeds 6 x 6"},
        {"an icon pixel in the wall's row 0", "missile.art", icon, "..2...\n" + icon.substr(icon.find('\n') + 1), "row 0"},
        {"an icon taller than the wall", "missile.art", icon, icon + "......\n", "exceeds 6 x 4"},
        {"a pod pixel of 3", "powerpod.art", pod, replaceFirst(pod, '1', '3'), "shield"},
        {"green on the pod's bottom row", "powerpod.art", pod, pod + "..11......................\n", "becomes 3 under"},
        {"letters as tall as the closing text", "letters.art", letters, firstRow + letters, "\"by:\""},
        {"letters drawn in the rows they leave behind", "letters.art", letters,
         letters.substr(0, letters.size() - firstRow.size()) + lastRowDrawn, "leave behind"},
        {"letters larger than their buffer", "letters.art", letters, widen(letters, 80), "bytes"},
        {"a compass running into the East label", "compass.art", compass, widen(compass, 8), "East or South"},
        {"a missile frame of another size", "intro_missile.art", missile2, widen(missile2, 1), "must have the size"},
        {"a missile reaching the bike", "intro_missile.art", missileText, tallerMissiles, "reach the bike"},
        {"a bike smearing above its trail", "intro_bike.art", introBike, "2" + introBike.substr(1), "left behind"},
        {"too many missiles", "game1.levels", level1, "level  1       28      50     1     1     2    40   120   9   400",
         "missilesLeft 28"},
        {"a trail longer than the ring", "game1.levels", level1,
         "level  1        3      50     1     1     2    40   120   9   401", "trailLength"},
        {"a wall rate beyond 18", "game1.levels", level1,
         "level  1        3      50     1    19     2    40   120   9   400", "wallRate"},
        {"a background that is no colour", "game1.levels", level1,
         "level  1        3      50     1     1     2    40   120  16   400", "levelBackground"},
        {"an action that never ends", "game1.levels", level1,
         "level  1        3      50     1     1     2     0   120   9   400", "actionTicks"},
        {"a missile that never moves", "game1.levels", level1,
         "level  1        3      50     0     1     2    40   120   9   400", "missileSpeed"},
        {"a value beyond 16 bits", "game1.levels", level1,
         "level  1        3   40000     1     1     2    40   120   9   400", "16-bit"},
        {"a missing level", "game1.levels", level1, "", "level 1 is missing"},
        {"a level 26", "game1.levels", level1, level1 + "\nlevel 26 3 50 1 1 2 40 120 9 400", "no level 26"},
        {"a level with eight values", "game1.levels", level1, "level  1        3      50     1     1     2    40   120   9",
         "nine values"},
        {"a negative delay base", "game1.levels", "delay-base 400", "delay-base -1", "delay base"},
        {"a misspelt picture name", "bike.art", "picture VBIK1", "picture VBIK", "not one of the data files"},
        {"a pixel that is no colour", "bike.art", hbik, replaceFirst(hbik, '2', '4'), "not a pixel"},
        {"rows of different lengths", "bike.art", hbik, "." + hbik, "pixels wide"},
    };

    for (const Defect& d : defects) {
        SCOPED_TRACE(d.what);
        auto broken = sources;
        bool changed = false;
        for (auto& s : broken) {
            if (fs::path(s.path).filename() != d.file) continue;
            const auto at = s.text.find(d.from);
            ASSERT_NE(at, std::string::npos) << "the defect does not apply to " << d.file;
            s.text.replace(at, d.from.size(), d.to);
            changed = true;
        }
        ASSERT_TRUE(changed);
        try {
            assetc::compileSources(broken);
            ADD_FAILURE() << "accepted";
        } catch (const assetc::AssetError& error) {
            EXPECT_NE(std::string(error.what()).find(d.message), std::string::npos) << error.what();
        }
    }
}

}  // namespace
