/*
 * Turns asset source text into entries of a `Sources`, one trimmed line at a time. The parser is
 * either between entries, where the first word picks the kind, or inside a picture, where lines
 * are stored as rows until "end". Results add to what `into` already holds, so duplicates are
 * caught across several texts parsed into the same object. The first error throws, and entries
 * added before it stay in `into`.
 */
#include "assetc/source.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "assetc/asset_error.h"

namespace assetc {

namespace {

// Dropping "\r" as well lets files with CRLF line ends parse like the others; a blank line comes
// back empty.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// A whole decimal integer; anything else (a fraction, trailing letters, a number beyond the range
// of long) is refused. The 16-bit limits are checked where the value is used.
int integerAt(const std::string& word, const SourcePlace& at) {
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    const long value = std::strtol(word.c_str(), &end, 10);
    // Where long has 64 bits, strtol accepts numbers that an int can't hold, so the range is
    // tested before the cast. The lower limit also refuses -2147483648.
    if (word.empty() || *end != '\0' || errno == ERANGE || value < -2147483647L || value > 2147483647L) {
        throw errorAt(at.path, at.line, "\"" + word + "\" is not a whole number");
    }
    return static_cast<int>(value);
}

}  // namespace

void parseSource(const std::string& path, const std::string& text, Sources& into) {
    std::istringstream in(text);
    std::string raw;
    int lineNumber = 0;
    // Stays valid while it is used, since std::map never moves its elements.
    PictureSource* open = nullptr;  // the picture whose rows are being read

    while (std::getline(in, raw)) {
        ++lineNumber;
        const SourcePlace here{path, lineNumber};
        const std::string line = trimmed(raw);

        // Must come before the skipping of blank and "#" lines, or pixel rows such as "#..#" would
        // be lost. A blank line in here becomes an empty row.
        if (open != nullptr) {
            if (line == "end") {
                if (open->rows.empty()) throw errorAt(path, lineNumber, open->name + ": a picture needs at least one row");
                open = nullptr;
            } else {
                open->rows.push_back(line);
            }
            continue;
        }
        if (line.empty() || line[0] == '#') continue;

        const auto w = words(line);
        if (w[0] == "picture") {
            // The name after "shown-over" is not looked up here, so it may belong to a picture
            // that comes later.
            if (w.size() != 2 && !(w.size() == 4 && w[2] == "shown-over")) {
                throw errorAt(path, lineNumber, "expected \"picture NAME\" or \"picture NAME shown-over OTHER\"");
            }
            // Tested before the `[]` below, which creates the entry.
            if (into.pictures.count(w[1]) != 0) {
                const SourcePlace& first = into.pictures[w[1]].place;
                throw errorAt(path, lineNumber,
                              w[1] + " is drawn twice (first at " + first.path + ":" + std::to_string(first.line) + ")");
            }
            PictureSource& picture = into.pictures[w[1]];
            picture.name = w[1];
            picture.shownOver = w.size() == 4 ? w[3] : std::string();
            picture.place = here;
            open = &picture;
        } else if (w[0] == "delay-base") {
            if (w.size() != 2) throw errorAt(path, lineNumber, "expected \"delay-base B\"");
            if (into.delayBase) throw errorAt(path, lineNumber, "the delay base is given twice");
            into.delayBase = integerAt(w[1], here);
            into.delayBasePlace = here;
        } else if (w[0] == "level") {
            // Eleven words: "level", N and the values, which are w[2] to w[10].
            if (w.size() != 2 + kLevelValues) {
                throw errorAt(path, lineNumber,
                              "expected \"level N\" and nine values, found " + std::to_string(w.size() - 1) + " numbers");
            }
            const int level = integerAt(w[1], here);
            // Compared as numbers, so "level 01" repeats "level 1".
            if (into.levels.count(level) != 0) throw errorAt(path, lineNumber, "level " + w[1] + " is given twice");
            LevelSource& entry = into.levels[level];
            for (int i = 0; i < kLevelValues; ++i)
                entry.values[static_cast<std::size_t>(i)] = integerAt(w[static_cast<std::size_t>(2 + i)], here);
            entry.place = here;
        } else {
            throw errorAt(path, lineNumber, "unknown entry \"" + w[0] + "\" (expected picture, delay-base or level)");
        }
    }
    // Reports the line where the picture starts, as the end of the text would not show which one
    // was left open.
    if (open != nullptr) throw errorAt(path, open->place.line, open->name + ": the picture has no \"end\"");
}

}  // namespace assetc
