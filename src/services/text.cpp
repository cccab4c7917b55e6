// Text: printing at the cursor, number patterns, tabs and scrolling, written straight into the
// adapter's memory.
#include "services/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "services/font.h"
#include "services/machine.h"
#include "services/numbers.h"

namespace pc {

namespace {

constexpr int kGraphicsRowBytes = 80;
constexpr int kGraphicsRows = 200;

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

// Glyph row (8 pixels) -> the two mode 1 bytes with the set pixels at value 3.
constexpr std::uint16_t widenGlyphRow(std::uint8_t row) {
    std::uint16_t out = 0;
    for (int k = 0; k < 8; ++k) {
        if (row & (0x80 >> k)) out |= static_cast<std::uint16_t>(3u << (14 - 2 * k));
    }
    return out;
}

}  // namespace

Text::Text(Machine& machine) : machine_(machine) {}

// ---- Cursor and text -------------------------------------------------------------------------

void Text::moveCursor(Opt row, Opt column) {
    machine_.poll();
    const int r = row.value_or(cursor_.row);
    const int c = column.value_or(cursor_.column);
    if (r < 1 || r > lastTextRow() || c < 1 || c > machine_.adapter.textColumns()) machine_.raise(kIllegalFunctionCall);
    cursor_ = {r, c};
}

int Text::cursorColumnNow() {
    machine_.poll();
    return cursor_.column;
}

int Text::cursorRowNow() {
    machine_.poll();
    return cursor_.row;
}

void Text::print(std::string_view text) {
    machine_.poll();
    writeText(text);
    chargeCharacters(text.size());
}

void Text::printNumber(float value) { print(screenNumberText(value)); }

void Text::printInteger(int value) { print(screenIntegerText(value)); }

void Text::newLine() {
    machine_.poll();
    lineBreak();
    chargeCharacters(1);
}

void Text::tabTo(int column) {
    machine_.poll();
    if (column < 1 || column > 255) machine_.raise(kIllegalFunctionCall);
    // A column beyond the line counts on from column 1, as the line wraps.
    column = (column - 1) % machine_.adapter.textColumns() + 1;
    std::size_t written = 0;
    if (cursor_.column > column) {
        lineBreak();
        ++written;
    }
    while (cursor_.column < column) {
        writeCharacter(' ');
        ++written;
    }
    chargeCharacters(written);
}

void Text::printFormatted(std::string_view pattern, std::initializer_list<double> values, bool lineBreakAtEnd) {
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

void Text::setKeyLine(bool shown) {
    machine_.poll();
    keyLine_ = shown;
    // The key line takes row 25 away from the cursor.
    if (cursor_.row > lastTextRow()) cursor_.row = lastTextRow();
}

// These cannot raise (they belong to no machine): counts outside 0-255 are held to that range
// and codes are taken modulo 256.
std::string Text::repeatCharacter(int count, int code) {
    return std::string(static_cast<std::size_t>(std::clamp(count, 0, 255)), static_cast<char>(code & 0xFF));
}

std::string Text::blanks(int count) { return repeatCharacter(count, ' '); }

// ---- Screen services and machine side ------------------------------------------------------------

void Text::setColours(std::uint8_t textAttribute, std::uint8_t clearAttribute) {
    textAttribute_ = textAttribute;
    clearAttribute_ = clearAttribute;
}

void Text::home() { cursor_ = {1, 1}; }

void Text::emit(std::string_view text) { writeText(text); }

void Text::emitLineBreak() { lineBreak(); }

// ---- Internals -----------------------------------------------------------------------------------

void Text::chargeCharacters(std::size_t count) {
    const MachineTiming& t = machine_.timing();
    const Micros each = machine_.adapter.screenMode() == 0 ? t.textChar : t.graphicsChar;
    machine_.charge(static_cast<Micros>(count) * each);
}

void Text::writeText(std::string_view text) {
    for (char ch : text) writeCharacter(static_cast<std::uint8_t>(ch));
}

void Text::writeCharacter(std::uint8_t code) {
    if (code == 13) {
        lineBreak();
        return;
    }
    putCharacterCell(cursor_.row, cursor_.column, code, textAttribute_);
    // Past the last column the cursor wraps at once, scrolling like a line break.
    if (++cursor_.column > machine_.adapter.textColumns()) lineBreak();
}

void Text::putCharacterCell(int row, int column, std::uint8_t code, std::uint8_t attribute) {
    Adapter& adapter = machine_.adapter;
    if (row < 1 || row > 25 || column < 1 || column > adapter.textColumns()) return;
    if (adapter.screenMode() == 0) {
        const int at = adapter.cellOffset(activePage_, row, column);
        adapter.memory().data()[at] = code;
        adapter.memory().data()[at + 1] = attribute;
        adapter.memory().touch();
    } else {
        drawGlyph(row, column, code);
    }
}

void Text::drawGlyph(int row, int column, std::uint8_t code) {
    const Glyph& glyph = kFont8x8[code];
    VideoMemory& memory = machine_.adapter.memory();
    std::uint8_t* mem = memory.data();
    const bool fourColours = machine_.adapter.screenMode() == 1;
    for (int i = 0; i < 8; ++i) {
        const int y = 8 * (row - 1) + i;
        if (y >= kGraphicsRows) break;
        if (fourColours) {
            const std::uint16_t wide = widenGlyphRow(glyph[static_cast<std::size_t>(i)]);
            const int at = graphicsRowOffset(y) + 2 * (column - 1);
            mem[at] = static_cast<std::uint8_t>(wide >> 8);
            mem[at + 1] = static_cast<std::uint8_t>(wide & 0xFF);
        } else {
            mem[graphicsRowOffset(y) + (column - 1)] = glyph[static_cast<std::size_t>(i)];
        }
    }
    memory.touch();
}

void Text::lineBreak() {
    cursor_.column = 1;
    if (cursor_.row >= 24) {
        // The bottom row never scrolls: rows 1-24 do, and the cursor stays on row 24.
        scrollUp();
        cursor_.row = 24;
    } else {
        ++cursor_.row;
    }
}

void Text::scrollUp() {
    Adapter& adapter = machine_.adapter;
    std::uint8_t* mem = adapter.memory().data();
    if (adapter.screenMode() == 0) {
        const int columns = adapter.textColumns();
        const int rowBytes = columns * 2;
        const int top = adapter.cellOffset(activePage_, 1, 1);
        std::memmove(mem + top, mem + top + rowBytes, static_cast<std::size_t>(23 * rowBytes));
        for (int c = 1; c <= columns; ++c) {
            const int at = adapter.cellOffset(activePage_, 24, c);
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
    adapter.memory().touch();
}

}  // namespace pc
