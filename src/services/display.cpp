// Display: the colour graphics adapter's modes, colours, cursor and text output.
//
// Everything is written straight into video memory; the cursor, the attributes and the
// colour-select register are the only other state. Text in graphics modes is drawn as glyphs
// into the pixel rows and read back by matching the cells against the font.
#include "services/display.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "services/font.h"
#include "services/machine.h"
#include "services/numbers.h"

namespace pc {

const std::array<std::uint32_t, 16> kAdapterColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

namespace {

// Colour-select register (port 0x3D9) bits.
constexpr std::uint8_t kSelectColourMask = 0x0F;  // background/border (mode 1, text), foreground (mode 2)
constexpr std::uint8_t kSelectIntensity = 0x10;   // mode 1: the high-intensity set of pixel colours
constexpr std::uint8_t kSelectPalette1 = 0x20;    // mode 1: cyan, magenta, white instead of green, red, brown

// The blink phase: the adapter toggles blinking characters every 16 vertical retraces.
constexpr Micros kBlinkHalfPeriodUs = 267000;

constexpr int kGraphicsRowBytes = 80;
constexpr int kGraphicsRows = 200;

bool outOfByteRange(const Opt& v) { return v && (*v < 0 || *v > 255); }

// The colour-select value the adapter gets on entering a mode: mode 1 shows palette 1 on black
// without intensity, mode 2 draws white on black, text has a black border.
std::uint8_t colourSelectForMode(int mode) {
    switch (mode) {
        case 1: return kSelectPalette1;
        case 2: return 15;
        default: return 0;
    }
}

// Digits of |value| with "," between groups of three when asked, "-" in front when negative.
std::string groupedDigits(long long value, bool separators) {
    const std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out = value < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (separators && i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// A digit field of a pattern: "#" followed by "#" and "," characters; a "," only belongs to the
// field when more "#" follow it.
struct PatternField {
    std::size_t begin = 0, end = 0;  // [begin, end) in the pattern
    bool separators = false;
};

std::vector<PatternField> patternFields(std::string_view pattern) {
    std::vector<PatternField> fields;
    std::size_t i = 0;
    while (i < pattern.size()) {
        if (pattern[i] != '#') {
            ++i;
            continue;
        }
        PatternField f{i, i + 1, false};
        for (std::size_t j = i + 1; j < pattern.size() && (pattern[j] == '#' || pattern[j] == ','); ++j) {
            if (pattern[j] == '#') {
                f.end = j + 1;
            }
        }
        f.separators = pattern.substr(f.begin, f.end - f.begin).find(',') != std::string_view::npos;
        fields.push_back(f);
        i = f.end;
    }
    return fields;
}

// One glyph row per byte, leftmost pixel in bit 7, the 8 rows packed into one 64-bit key.
std::uint64_t patternKey(const Glyph& g) {
    std::uint64_t key = 0;
    for (std::uint8_t row : g) key = key << 8 | row;
    return key;
}

// The character each glyph pattern reads as. Several codes may share one pattern (the blank
// ones do): printable ASCII wins, otherwise the lowest code.
const std::unordered_map<std::uint64_t, std::uint8_t>& glyphIndex() {
    static const auto index = [] {
        std::unordered_map<std::uint64_t, std::uint8_t> map;
        map.reserve(512);
        auto printable = [](int c) { return c >= 0x20 && c < 0x7F; };
        for (int code = 0; code < 256; ++code) {
            const auto [it, inserted] = map.emplace(patternKey(kFont8x8[static_cast<std::size_t>(code)]),
                                                    static_cast<std::uint8_t>(code));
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

// Glyph row (8 pixels) -> the two mode 1 bytes with the set pixels at value 3.
constexpr std::uint16_t widenGlyphRow(std::uint8_t row) {
    std::uint16_t out = 0;
    for (int k = 0; k < 8; ++k) {
        if (row & (0x80 >> k)) out |= static_cast<std::uint16_t>(3u << (14 - 2 * k));
    }
    return out;
}

}  // namespace

Display::Display(Machine& machine) : machine_(machine) { resetForModeChange(); }

// ---- Modes and colours ---------------------------------------------------------------------

void Display::setScreenMode(Opt mode, Opt colourBurst, Opt activePage, Opt visualPage) {
    machine_.poll();
    if ((mode && (*mode < 0 || *mode > 2)) || outOfByteRange(colourBurst)) machine_.raise(kIllegalFunctionCall);
    const int newMode = mode.value_or(mode_);
    const int newColumns = newMode == 1 ? 40 : newMode == 2 ? 80 : columns_;
    const bool changes = newMode != mode_ || newColumns != columns_;
    // Pages left out keep their value, except across a mode change, which starts on page 0.
    const int newActive = activePage.value_or(changes ? 0 : activePage_);
    const int newVisual = visualPage.value_or(changes ? 0 : visualPage_);
    const int pages = newMode != 0 ? 1 : newColumns == 40 ? 8 : 4;
    if (newActive < 0 || newActive >= pages || newVisual < 0 || newVisual >= pages) machine_.raise(kIllegalFunctionCall);

    if (colourBurst) colourBurst_ = *colourBurst;
    activePage_ = newActive;
    visualPage_ = newVisual;
    if (changes) {
        mode_ = newMode;
        columns_ = newColumns;
        resetForModeChange();
        machine_.charge(machine_.timing().clearScreen);
    } else {
        memory_.touch();  // the visual page may have changed
    }
}

void Display::setTextWidth(int columns) {
    machine_.poll();
    if (columns != 40 && columns != 80) machine_.raise(kIllegalFunctionCall);
    if (columns == columns_) return;
    // Graphics mode 1 is the 40-column form of mode 2 and the other way round.
    if (mode_ != 0) mode_ = columns == 40 ? 1 : 2;
    columns_ = columns;
    activePage_ = visualPage_ = 0;
    // A width change in text mode clears the screen and homes the cursor but keeps the colours:
    // the quit paths set 15 on 0 and then 80 columns, and leave white on black.
    resetForModeChange(/*keepTextColours=*/mode_ == 0);
    machine_.charge(machine_.timing().clearScreen);
}

void Display::setColour(Opt first, Opt second, Opt third) {
    machine_.poll();
    if (outOfByteRange(first) || outOfByteRange(second) || outOfByteRange(third) || mode_ == 2) {
        machine_.raise(kIllegalFunctionCall);
    }
    const int a = first.value_or(savedColourArgs[0]);
    const int b = second.value_or(savedColourArgs[1]);
    const int c = third.value_or(savedColourArgs[2]);
    if (mode_ == 0) {
        if (a > 31 || b > 15 || c > 15) machine_.raise(kIllegalFunctionCall);
        textAttribute_ = static_cast<std::uint8_t>((b % 8) * 16 + a % 16 + (a >= 16 ? 128 : 0));
        clearAttribute_ = textAttribute_;
        writeColourSelect(static_cast<std::uint8_t>((colourSelect_ & ~kSelectColourMask) | c));
    } else {
        // Only the colour-select register changes, so every pixel on screen takes the new
        // colours at once.
        writeColourSelect(static_cast<std::uint8_t>((a % 16) | (a >= 8 ? kSelectIntensity : 0) |
                                                    ((b & 1) ? kSelectPalette1 : 0)));
        clearAttribute_ = 0;
    }
    savedColourArgs = {a, b, c};
}

void Display::clearScreen() {
    machine_.poll();
    fillScreen();
    homeCursors();
    machine_.charge(machine_.timing().clearScreen);
}

void Display::setKeyLine(bool shown) {
    machine_.poll();
    keyLine_ = shown;
    // The key line takes row 25 away from the cursor.
    if (cursorRow_ > lastTextRow()) cursorRow_ = lastTextRow();
}

// ---- Cursor and text -------------------------------------------------------------------------

void Display::moveCursor(Opt row, Opt column) {
    machine_.poll();
    const int r = row.value_or(cursorRow_);
    const int c = column.value_or(cursorColumn_);
    if (r < 1 || r > lastTextRow() || c < 1 || c > columns_) machine_.raise(kIllegalFunctionCall);
    cursorRow_ = r;
    cursorColumn_ = c;
}

int Display::cursorColumnNow() {
    machine_.poll();
    return cursorColumn_;
}

int Display::cursorRowNow() {
    machine_.poll();
    return cursorRow_;
}

void Display::print(std::string_view text) {
    machine_.poll();
    writeText(text);
    chargeCharacters(text.size());
}

void Display::printNumber(float value) { print(screenNumberText(value)); }

void Display::printInteger(int value) { print(screenIntegerText(value)); }

void Display::newLine() {
    machine_.poll();
    lineBreak();
    chargeCharacters(1);
}

void Display::tabTo(int column) {
    machine_.poll();
    if (column < 1 || column > 255) machine_.raise(kIllegalFunctionCall);
    // A column beyond the line counts on from column 1, as the line wraps.
    column = (column - 1) % columns_ + 1;
    std::size_t written = 0;
    if (cursorColumn_ > column) {
        lineBreak();
        ++written;
    }
    while (cursorColumn_ < column) {
        writeCharacter(' ');
        ++written;
    }
    chargeCharacters(written);
}

void Display::printFormatted(std::string_view pattern, std::initializer_list<double> values, bool lineBreakAtEnd) {
    machine_.poll();
    const std::vector<PatternField> fields = patternFields(pattern);
    // A pattern without a digit field could never place a value.
    if (fields.empty() && values.size() > 0) machine_.raise(kIllegalFunctionCall);
    // Convert every value first, so that a bad one writes nothing.
    std::vector<long long> whole;
    for (double v : values) {
        // Rounded halves away from zero; a value too large for any digit field is an overflow
        // (and would be undefined to convert).
        if (!std::isfinite(v) || std::fabs(v) >= 1e15) machine_.raise(kOverflow);
        whole.push_back(std::llround(v));
    }

    std::string out;
    std::size_t position = 0;  // where the literal text before the next field starts
    std::size_t field = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const PatternField& f = fields[field];
        out.append(pattern.substr(position, f.begin - position));
        const std::string number = groupedDigits(whole[i], f.separators);
        const std::size_t width = f.end - f.begin;
        if (number.size() > width) {
            out += '%';
            out += number;
        } else {
            out.append(width - number.size(), ' ');
            out += number;
        }
        // The literal text after the field, up to the next field or the end of the pattern.
        const bool last = field + 1 == fields.size();
        const std::size_t literalEnd = last ? pattern.size() : fields[field + 1].begin;
        out.append(pattern.substr(f.end, literalEnd - f.end));
        position = last ? 0 : literalEnd;
        field = last ? 0 : field + 1;
    }
    writeText(out);
    std::size_t written = out.size();
    if (lineBreakAtEnd) {
        lineBreak();
        ++written;
    }
    chargeCharacters(written);
}

// These cannot raise (they belong to no machine): counts outside 0-255 are held to that range
// and codes are taken modulo 256.
std::string Display::repeatCharacter(int count, int code) {
    return std::string(static_cast<std::size_t>(std::clamp(count, 0, 255)), static_cast<char>(code & 0xFF));
}

std::string Display::blanks(int count) { return repeatCharacter(count, ' '); }

bool Display::probeColourDisplay() {
    machine_.poll();
    // Without a colour adapter nothing answers at its memory: writes vanish, reads give 0xFF.
    const bool present = machine_.config().colourAdapter;
    bool same = true;
    for (std::uint8_t value : {std::uint8_t{32}, std::uint8_t{48}, std::uint8_t{0}}) {
        if (present) memory_.set(0, value);
        const std::uint8_t back = present ? memory_.get(0) : 0xFF;
        same = same && back == value;
    }
    machine_.charge(6 * machine_.timing().portAccess);
    return same;
}

// ---- Adapter level ------------------------------------------------------------------------------

Frame Display::frame() const {
    Frame f;
    f.memory = &memory_;
    f.mode = mode_;
    f.textColumns = columns_;
    f.visualPage = mode_ == 0 ? visualPage_ : 0;
    f.colourSelect = colourSelect_;
    f.blinkEnabled = true;
    f.blinkVisible = (machine_.now() / kBlinkHalfPeriodUs) % 2 == 0;
    // The colour burst as the mode sets it up: mode 1 takes 0 for colour, text modes take
    // non-zero; 640x200 is always set up with colour disabled.
    f.colourBurst = mode_ == 1 ? colourBurst_ == 0 : mode_ == 0 ? colourBurst_ != 0 : false;
    f.cursorRow = cursorRow_;
    f.cursorColumn = cursorColumn_;
    return f;
}

void Display::writeColourSelect(std::uint8_t value) {
    colourSelect_ = value;
    // The picture changes without a byte of video memory changing: tell the hosts.
    memory_.touch();
}

void Display::putCharacterCell(int row, int column, std::uint8_t code, std::uint8_t attribute) {
    if (row < 1 || row > 25 || column < 1 || column > columns_) return;
    if (mode_ == 0) {
        const int at = cellOffset(activePage_, row, column);
        memory_.data()[at] = code;
        memory_.data()[at + 1] = attribute;
        memory_.touch();
    } else {
        drawGlyph(row, column, code);
    }
}

std::array<std::string, 25> Display::screenText() const {
    std::array<std::string, 25> rows;
    const std::uint8_t* mem = memory_.data();
    const auto& index = glyphIndex();
    for (int r = 1; r <= 25; ++r) {
        std::string& line = rows[static_cast<std::size_t>(r - 1)];
        line.reserve(static_cast<std::size_t>(columns_));
        for (int c = 1; c <= columns_; ++c) {
            if (mode_ == 0) {
                const char code = static_cast<char>(mem[cellOffset(visualPage_, r, c)]);
                line += code == '\0' ? ' ' : code;  // character 0 shows as a blank
                continue;
            }
            std::uint64_t key = 0;
            for (int i = 0; i < 8; ++i) {
                const int y = 8 * (r - 1) + i;
                std::uint8_t bits;
                if (mode_ == 1) {
                    const int at = graphicsRowOffset(y) + 2 * (c - 1);
                    bits = static_cast<std::uint8_t>(kNonZeroPixels[mem[at]] << 4 | kNonZeroPixels[mem[at + 1]]);
                } else {
                    bits = mem[graphicsRowOffset(y) + (c - 1)];
                }
                key = key << 8 | bits;
            }
            const auto it = key == 0 ? index.end() : index.find(key);
            line += it == index.end() ? ' ' : static_cast<char>(it->second);
        }
    }
    return rows;
}

void Display::emit(std::string_view text) { writeText(text); }

void Display::emitLineBreak() { lineBreak(); }

void Display::restoreMode(int mode, int columns) {
    const int wanted = mode == 1 ? 40 : mode == 2 ? 80 : columns;
    if (mode == mode_ && wanted == columns_) return;
    mode_ = mode;
    columns_ = wanted;
    activePage_ = visualPage_ = 0;
    resetForModeChange();
}

// ---- Internals -----------------------------------------------------------------------------------

void Display::chargeCharacters(std::size_t count) {
    const Micros each = mode_ == 0 ? machine_.timing().textChar : machine_.timing().graphicsChar;
    machine_.charge(static_cast<Micros>(count) * each);
}

void Display::writeText(std::string_view text) {
    for (char ch : text) writeCharacter(static_cast<std::uint8_t>(ch));
}

void Display::writeCharacter(std::uint8_t code) {
    if (code == 13) {
        lineBreak();
        return;
    }
    putCharacterCell(cursorRow_, cursorColumn_, code, textAttribute_);
    // Past the last column the cursor wraps at once, scrolling like a line break.
    if (++cursorColumn_ > columns_) lineBreak();
}

void Display::lineBreak() {
    cursorColumn_ = 1;
    if (cursorRow_ >= 24) {
        // The bottom row never scrolls: rows 1-24 do, and the cursor stays on row 24.
        scrollUp();
        cursorRow_ = 24;
    } else {
        ++cursorRow_;
    }
}

void Display::scrollUp() {
    std::uint8_t* mem = memory_.data();
    if (mode_ == 0) {
        const int rowBytes = columns_ * 2;
        const int top = cellOffset(activePage_, 1, 1);
        std::memmove(mem + top, mem + top + rowBytes, static_cast<std::size_t>(23 * rowBytes));
        for (int c = 1; c <= columns_; ++c) {
            const int at = cellOffset(activePage_, 24, c);
            mem[at] = ' ';
            mem[at + 1] = clearAttribute_;
        }
    } else {
        // Pixel rows 8-191 move up one text row; the rows of text row 24 are cleared.
        for (int y = 0; y < 184; ++y) {
            std::memcpy(mem + graphicsRowOffset(y), mem + graphicsRowOffset(y + 8), kGraphicsRowBytes);
        }
        for (int y = 184; y < 192; ++y) std::memset(mem + graphicsRowOffset(y), 0, kGraphicsRowBytes);
    }
    memory_.touch();
}

void Display::fillScreen() {
    std::uint8_t* mem = memory_.data();
    if (mode_ == 0) {
        const int page = cellOffset(activePage_, 1, 1);
        for (int i = 0; i < 25 * columns_; ++i) {
            mem[page + 2 * i] = ' ';
            mem[page + 2 * i + 1] = clearAttribute_;
        }
    } else {
        std::memset(mem, 0, kVideoMemoryBytes);
    }
    memory_.touch();
}

void Display::homeCursors() {
    cursorRow_ = 1;
    cursorColumn_ = 1;
    graphicsX = mode_ == 2 ? 320 : 160;
    graphicsY = 100;
    pathColour = 3;
}

void Display::resetForModeChange(bool keepTextColours) {
    if (!keepTextColours) {
        textAttribute_ = 7;
        clearAttribute_ = mode_ == 0 ? 7 : 0;
        colourSelect_ = colourSelectForMode(mode_);
        // What an omitted setColour argument falls back to: the colours now in force.
        savedColourArgs = mode_ == 1 ? std::array<int, 3>{0, 1, 0} : std::array<int, 3>{7, 0, 0};
    }
    // Setting a mode clears the whole adapter memory, every text page included.
    std::uint8_t* mem = memory_.data();
    if (mode_ == 0) {
        for (int i = 0; i < kVideoMemoryBytes; i += 2) {
            mem[i] = ' ';
            mem[i + 1] = clearAttribute_;
        }
    } else {
        std::memset(mem, 0, kVideoMemoryBytes);
    }
    memory_.touch();
    homeCursors();
}

void Display::drawGlyph(int row, int column, std::uint8_t code) {
    const Glyph& glyph = kFont8x8[code];
    std::uint8_t* mem = memory_.data();
    for (int i = 0; i < 8; ++i) {
        const int y = 8 * (row - 1) + i;
        if (y >= kGraphicsRows) return;
        if (mode_ == 1) {
            const std::uint16_t wide = widenGlyphRow(glyph[static_cast<std::size_t>(i)]);
            const int at = graphicsRowOffset(y) + 2 * (column - 1);
            mem[at] = static_cast<std::uint8_t>(wide >> 8);
            mem[at + 1] = static_cast<std::uint8_t>(wide & 0xFF);
        } else {
            mem[graphicsRowOffset(y) + (column - 1)] = glyph[static_cast<std::size_t>(i)];
        }
    }
    memory_.touch();
}

}  // namespace pc
