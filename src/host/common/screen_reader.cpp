#include "host/common/screen_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "services/font.h"
#include "services/machine.h"

namespace host {

namespace {

// One glyph row per byte, leftmost pixel in bit 7, the 8 rows packed into one 64-bit key.
std::uint64_t patternKey(const pc::Glyph& g) {
    std::uint64_t key = 0;
    for (std::uint8_t row : g) key = key << 8 | row;
    return key;
}

// The character each glyph pattern reads as.
const std::unordered_map<std::uint64_t, std::uint8_t>& glyphIndex() {
    static const auto index = [] {
        std::unordered_map<std::uint64_t, std::uint8_t> map;
        map.reserve(512);
        auto printable = [](int c) { return c >= 0x20 && c < 0x7F; };
        for (int code = 0; code < 256; ++code) {
            const auto [it, inserted] =
                map.emplace(patternKey(pc::kFont8x8[static_cast<std::size_t>(code)]), static_cast<std::uint8_t>(code));
            if (!inserted && printable(code) && !printable(it->second)) it->second = static_cast<std::uint8_t>(code);
        }
        return map;
    }();
    return index;
}

// Mode 1 byte -> 4 bits, one per pixel, set when the pixel is not 0.
constexpr std::array<std::uint8_t, 256> kNonZeroPixels = [] {
    std::array<std::uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
        int bits = 0;
        for (int k = 0; k < 4; ++k) {
            if ((b >> (6 - 2 * k)) & 3) bits |= 8 >> k;
        }
        t[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(bits);
    }
    return t;
}();

// The 8 pixel rows of graphics cell (row r, column c), one byte a row, set where not 0.
std::uint64_t cellPattern(const std::uint8_t* mem, int mode, int r, int c) {
    std::uint64_t key = 0;
    for (int i = 0; i < 8; ++i) {
        const int y = 8 * (r - 1) + i;
        std::uint8_t bits;
        if (mode == 1) {
            const int at = pc::graphicsRowOffset(y) + 2 * (c - 1);
            bits = static_cast<std::uint8_t>(kNonZeroPixels[mem[at]] << 4 | kNonZeroPixels[mem[at + 1]]);
        } else {
            bits = mem[pc::graphicsRowOffset(y) + (c - 1)];
        }
        key = key << 8 | bits;
    }
    return key;
}

// Row r (1-25) as `frame` shows it, into `line`.
void readRow(const pc::Frame& frame, int r, std::string& line) {
    const std::uint8_t* mem = frame.memory->data();
    const int columns = frame.textColumns == 40 ? 40 : 80;
    line.clear();
    line.reserve(static_cast<std::size_t>(columns));
    if (frame.mode == 0) {
        const int pageStart = frame.visualPage * (columns == 40 ? 2048 : 4096);
        const int mask = pc::kVideoMemoryBytes - 1;
        for (int c = 1; c <= columns; ++c) {
            const char code = static_cast<char>(mem[(pageStart + ((r - 1) * columns + (c - 1)) * 2) & mask]);
            line += code == '\0' ? ' ' : code;  // character 0 shows as a blank
        }
        return;
    }
    const auto& index = glyphIndex();
    for (int c = 1; c <= columns; ++c) {
        const std::uint64_t key = cellPattern(mem, frame.mode, r, c);
        const auto it = key == 0 ? index.end() : index.find(key);
        line += it == index.end() ? ' ' : static_cast<char>(it->second);
    }
}

// One pixel line of a graphics mode: 320 pixels of 2 bits or 640 of 1.
constexpr int kGraphicsLineBytes = 80;

}  // namespace

std::array<std::string, 25> screenText(const pc::Frame& frame) {
    std::array<std::string, 25> rows;
    for (int r = 1; r <= 25; ++r) readRow(frame, r, rows[static_cast<std::size_t>(r - 1)]);
    return rows;
}

std::array<std::string, 25> screenText(const pc::Machine& machine) {
    return screenText(machine.adapter.frame(machine.now()));
}

const std::array<std::string, 25>& ScreenReader::read(const pc::Frame& frame) {
    const std::array<std::uint64_t, 4> of{frame.memory->version(), static_cast<std::uint64_t>(frame.mode),
                                          static_cast<std::uint64_t>(frame.textColumns),
                                          static_cast<std::uint64_t>(frame.visualPage)};
    if (of == readOf_) return rows_;
    const bool sameLayout = std::equal(of.begin() + 1, of.end(), readOf_.begin() + 1);
    readOf_ = of;
    const std::uint8_t* mem = frame.memory->data();
    if (frame.mode == 0) {
        // A text screen is its character bytes: read whole, nothing to match.
        rows_ = screenText(frame);
        seen_.clear();
        return rows_;
    }
    if (!sameLayout || seen_.empty()) {
        seen_.assign(mem, mem + pc::kVideoMemoryBytes);
        rows_ = screenText(frame);
        return rows_;
    }
    for (int r = 1; r <= 25; ++r) {
        bool changed = false;
        for (int i = 0; i < 8; ++i) {
            const int at = pc::graphicsRowOffset(8 * (r - 1) + i);
            if (std::memcmp(mem + at, seen_.data() + at, kGraphicsLineBytes) != 0) {
                std::memcpy(seen_.data() + at, mem + at, kGraphicsLineBytes);
                changed = true;
            }
        }
        if (changed) readRow(frame, r, rows_[static_cast<std::size_t>(r - 1)]);
    }
    return rows_;
}

}  // namespace host
