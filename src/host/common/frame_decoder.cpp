/*
 * Expands a frame's video memory and registers into RGB pixels. decodeFrame picks a decoder by
 * mode; the decoder sizes the image, then walks the memory and writes every pixel. The colour
 * rules sit apart in mode1Colours and cellColours, which yield adapter colour numbers that the
 * decoders turn into RGB through the adapter's colour table. Nothing is kept between calls except
 * the caller's image, whose storage is reused.
 */
#include "host/common/frame_decoder.h"

#include <algorithm>
#include <array>

#include "services/font.h"

namespace host {

namespace {

constexpr int kHeight = 200;

// Pixels from the previous picture can survive the resize, so whoever calls this must overwrite
// the whole image.
void resize(RgbImage& out, int width) {
    out.width = width;
    out.height = kHeight;
    out.pixels.resize(static_cast<std::size_t>(width) * kHeight);
}

// Text modes: each cell is its glyph in the attribute's foreground over its background.
void decodeText(const pc::Frame& frame, RgbImage& out) {
    // Any count other than 40 is drawn as 80 columns, which keeps the image width at 320 or 640.
    const int columns = frame.textColumns == 40 ? 40 : 80;
    resize(out, columns * 8);
    const std::uint8_t* memory = frame.memory->data();
    const int pageBytes = columns == 40 ? 2048 : 4096;
    // Masking with the size minus one wraps a page number past the end back into video memory; it
    // equals a modulus only for a power-of-two size.
    const int pageStart = (frame.visualPage * pageBytes) & (pc::kVideoMemoryBytes - 1);
    std::uint32_t* pixels = out.pixels.data();
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < columns; ++column) {
            // A cell is two bytes, character then attribute. Row 2, column 5 of an 80-column page
            // lies 2 * (2 * 80 + 5) = 330 bytes in, its attribute at 331.
            const int offset = (pageStart + 2 * (row * columns + column)) & (pc::kVideoMemoryBytes - 1);
            const std::uint8_t code = memory[offset];
            const std::uint8_t attribute = memory[offset + 1];
            const CellColours colours = cellColours(attribute, frame);
            const std::uint32_t foreground = pc::kAdapterColours[static_cast<std::size_t>(colours.foreground)];
            const std::uint32_t background = pc::kAdapterColours[static_cast<std::size_t>(colours.background)];
            const bool hidden = colours.hidden;
            const pc::Glyph& glyph = pc::kFont8x8[code];
            std::uint32_t* cell = pixels + row * 8 * out.width + column * 8;
            for (int y = 0; y < 8; ++y) {
                // A glyph in its hidden blink phase is drawn as empty rows, so the cell shows
                // plain background.
                const unsigned bits = hidden ? 0u : glyph[static_cast<std::size_t>(y)];
                std::uint32_t* line = cell + y * out.width;
                for (int x = 0; x < 8; ++x) line[x] = (bits & (0x80u >> x)) ? foreground : background;
            }
        }
    }
}

// Mode 1: four pixels a byte, leftmost in bits 7-6.
void decodeMode1(const pc::Frame& frame, RgbImage& out) {
    resize(out, 320);
    const std::array<int, 4> colours = mode1Colours(frame.colourSelect);
    // The four RGB values are looked up once per frame, leaving the pixel loop a plain index.
    std::array<std::uint32_t, 4> palette{};
    for (std::size_t i = 0; i < 4; ++i) palette[i] = pc::kAdapterColours[static_cast<std::size_t>(colours[i])];
    const std::uint8_t* memory = frame.memory->data();
    std::uint32_t* pixels = out.pixels.data();
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* row = memory + pc::graphicsRowOffset(y);
        std::uint32_t* line = pixels + y * 320;
        for (int b = 0; b < 80; ++b) {
            const unsigned byte = row[b];
            // Byte 0x1B is 00 01 10 11 in binary, so its pixels take palette entries 0, 1, 2 and 3
            // from left to right.
            line[4 * b + 0] = palette[(byte >> 6) & 3];
            line[4 * b + 1] = palette[(byte >> 4) & 3];
            line[4 * b + 2] = palette[(byte >> 2) & 3];
            line[4 * b + 3] = palette[byte & 3];
        }
    }
}

// Mode 2: eight pixels a byte; 0 is black, 1 the foreground colour of the colour-select register.
void decodeMode2(const pc::Frame& frame, RgbImage& out) {
    resize(out, 640);
    const std::array<std::uint32_t, 2> colours = {pc::kAdapterColours[0], pc::kAdapterColours[frame.colourSelect & 0x0F]};
    const std::uint8_t* memory = frame.memory->data();
    std::uint32_t* pixels = out.pixels.data();
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* row = memory + pc::graphicsRowOffset(y);
        std::uint32_t* line = pixels + y * 640;
        for (int b = 0; b < 80; ++b) {
            const unsigned byte = row[b];
            // Bit 7 is the leftmost pixel: for b = 3 and x = 2, pixel 26 comes from bit 5.
            for (int x = 0; x < 8; ++x) line[8 * b + x] = colours[(byte >> (7 - x)) & 1];
        }
    }
}

}  // namespace

//   colour select bits 0-3 background, bit 4 intensity, bit 5 palette 1 (cyan, magenta, grey)
std::array<int, 4> mode1Colours(std::uint8_t colourSelect) {
    // The three non-background colours lie two numbers apart. A register of 0x00 gives 2, 4, 6;
    // 0x30 gives a base of 3 + 8 = 11, hence 11, 13, 15.
    const int base = ((colourSelect & 0x20) ? 3 : 2) + ((colourSelect & 0x10) ? 8 : 0);
    return {colourSelect & 0x0F, base, base + 2, base + 4};
}

//   attribute bits 0-3 foreground, bits 4-6 background, bit 7 blink (or, with blinking
//   switched off, the fourth background bit)
CellColours cellColours(std::uint8_t attribute, const pc::Frame& frame) {
    CellColours c;
    c.foreground = attribute & 0x0F;
    // With blinking on, attribute 0x9F is colour 15 on background 1 and blinks; with it off, the
    // same byte is a steady 15 on background 9.
    c.background = frame.blinkEnabled ? (attribute >> 4) & 0x07 : attribute >> 4;
    c.hidden = frame.blinkEnabled && (attribute & 0x80) != 0 && !frame.blinkVisible;
    return c;
}

void decodeFrame(const pc::Frame& frame, RgbImage& out) {
    if (frame.memory == nullptr) {
        // Nothing to show yet: a black screen of the text size.
        resize(out, 640);
        // The fill is needed because resize leaves old pixels in place.
        std::fill(out.pixels.begin(), out.pixels.end(), pc::kAdapterColours[0]);
        return;
    }
    switch (frame.mode) {
        case 1: decodeMode1(frame, out); break;
        case 2: decodeMode2(frame, out); break;
        // Every mode other than 1 and 2 is decoded as text.
        default: decodeText(frame, out); break;
    }
}

}  // namespace host
