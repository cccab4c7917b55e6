/*
 * Turns the parsed level sources into the bytes of the game data file, or throws at the first
 * broken limit. The delay base is checked first, then the level numbers, and then levels 1 to 25
 * are written in order, one line each, with each value checked against its table entry before it
 * joins the line. The bytes are returned only at the end, so a failure yields no partial result.
 */
#include "assetc/levels.h"

#include <string>

#include "assetc/asset_error.h"
#include "assetc/dos_text.h"

namespace assetc {

namespace {

// One value of a level: its name in the game and the range the game can live with.
struct LevelField {
    const char* name;
    int min;
    int max;
    // Closes the error message after the range, so word it as the reason for the limit.
    const char* why;
};

constexpr int kInt16Min = -32768;
constexpr int kInt16Max = 32767;

// In the order the game reads them.
constexpr LevelField kFields[kLevelValues] = {
    {"missilesLeft", 1, 27, "the icon row on the top wall holds 27 missiles"},
    {"missileBaseValue", 0, kInt16Max, "a missile is never worth less than nothing"},
    {"missileSpeed", 1, kInt16Max, "the pod's lifetime divides by it and a missile must move"},
    {"wallRate", 0, 18, "one row closes every 18 div wallRate clock ticks (0 keeps the walls still)"},
    {"bikeSpeed", 1, 16, "the bike's step table runs from 1 to 16"},
    {"actionTicks", 1, kInt16Max, "a boost or barrier of 0 ticks would never end"},
    {"podInterval", 1, kInt16Max, "the pod countdown must reach 0 to bring a pod"},
    {"levelBackground", 0, 15, "a background colour of the graphics mode"},
    {"trailLength", 1, 400, "the trail ring has 400 slots"},
};

}  // namespace

std::vector<std::uint8_t> compileGameFile(const Sources& sources) {
    // Without the entry there is no source line to name, hence the plain AssetError.
    if (!sources.delayBase) throw AssetError("GAME1.GME: no \"delay-base\" entry in the level sources");
    const SourcePlace& basePlace = sources.delayBasePlace;
    // A negative base would make the busy wait count nothing; the value is read as a 16-bit integer.
    if (*sources.delayBase < 0 || *sources.delayBase > kInt16Max) {
        throw errorAt(basePlace.path, basePlace.line, "GAME1.GME: the delay base must lie in 0..32767");
    }

    // The loop below looks up only levels 1..25, so a level 26 would be dropped silently if it
    // were not refused here.
    for (const auto& [level, entry] : sources.levels) {
        if (level < 1 || level > kLevelCount) {
            throw errorAt(entry.place.path, entry.place.line,
                          "GAME1.GME: there is no level " + std::to_string(level) + " (levels are 1..25)");
        }
    }
    DosText text;
    text.line({*sources.delayBase});
    for (int level = 1; level <= kLevelCount; ++level) {
        const auto found = sources.levels.find(level);
        if (found == sources.levels.end())
            throw AssetError("GAME1.GME: level " + std::to_string(level) + " is missing from the level sources");
        const LevelSource& entry = found->second;
        std::vector<int> values;
        for (int i = 0; i < kLevelValues; ++i) {
            const int value = entry.values[static_cast<std::size_t>(i)];
            // Values and table are matched by index alone; reordering one without the other would
            // check and name the wrong value.
            const LevelField& field = kFields[i];
            // Each range in the table already lies within 16 bits, so this test only chooses the
            // message: a trailLength of 40000 does not fit, while 401 lies outside 1..400.
            if (value < kInt16Min || value > kInt16Max) {
                throw errorAt(entry.place.path, entry.place.line,
                              "GAME1.GME: level " + std::to_string(level) + " " + field.name + " " + std::to_string(value) +
                                  " does not fit a 16-bit integer");
            }
            if (value < field.min || value > field.max) {
                throw errorAt(entry.place.path, entry.place.line,
                              "GAME1.GME: level " + std::to_string(level) + " " + field.name + " " + std::to_string(value) +
                                  " lies outside " + std::to_string(field.min) + ".." + std::to_string(field.max) + ": " +
                                  field.why);
            }
            values.push_back(value);
        }
        text.line(values);
    }
    return text.finish();
}

}  // namespace assetc
