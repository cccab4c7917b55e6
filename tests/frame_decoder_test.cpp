// Frame decoding: video memory and the adapter's registers to RGB, built by hand.
#include <gtest/gtest.h>

#include "host/common/frame_decoder.h"
#include "services/font.h"

namespace {

constexpr std::uint32_t kBlack = 0x000000, kBlue = 0x0000AA, kGreen = 0x00AA00, kCyan = 0x00AAAA, kRed = 0xAA0000,
                        kMagenta = 0xAA00AA, kBrown = 0xAA5500, kGrey = 0xAAAAAA, kLightGreen = 0x55FF55,
                        kLightCyan = 0x55FFFF, kLightRed = 0xFF5555, kLightMagenta = 0xFF55FF, kYellow = 0xFFFF55,
                        kWhite = 0xFFFFFF;

std::uint32_t at(const host::RgbImage& image, int x, int y) {
    return image.pixels[static_cast<std::size_t>(y * image.width + x)];
}

struct TextCell {
    std::uint8_t code, attribute;
};

pc::Frame textFrame(pc::VideoMemory& memory, int columns, int row, int column, TextCell cell) {
    const int offset = 2 * ((row - 1) * columns + (column - 1));
    memory.set(offset, cell.code);
    memory.set(offset + 1, cell.attribute);
    pc::Frame frame;
    frame.memory = &memory;
    frame.mode = 0;
    frame.textColumns = columns;
    return frame;
}

// The glyph's first set pixel in row y of a cell, and its first clear one.
int firstPixel(std::uint8_t code, int y, bool set) {
    for (int x = 0; x < 8; ++x)
        if (((pc::kFont8x8[code][static_cast<std::size_t>(y)] >> (7 - x)) & 1) == (set ? 1 : 0)) return x;
    return -1;
}

TEST(FrameDecoderText, CellsShowGlyphsInTheirAttributeColours) {
    struct Case {
        int columns;
        int row, column;
        std::uint8_t attribute;
        bool blinkVisible;
        std::uint32_t foreground, background;
    };
    const Case cases[] = {
        {80, 1, 1, 0x1E, true, kYellow, kBlue},         // yellow on blue
        {80, 25, 80, 0x4F, true, kWhite, kRed},         // the last cell of an 80-column screen
        {40, 13, 40, 0x0A, true, kLightGreen, kBlack},  // 40 columns: 320 pixels wide
        {40, 1, 1, 0xF2, true, kGreen, kGrey},          // blinking, shown: background 7 (bit 7 blinks)
        {40, 1, 1, 0xF2, false, kGrey, kGrey},          // blinking, hidden: only the background
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " columns, row " << c.row << ", attribute " << int(c.attribute)
                                        << (c.blinkVisible ? "" : ", blink phase off"));
        pc::VideoMemory memory;
        pc::Frame frame = textFrame(memory, c.columns, c.row, c.column, {'A', c.attribute});
        frame.blinkVisible = c.blinkVisible;
        host::RgbImage image;
        host::decodeFrame(frame, image);
        ASSERT_EQ(image.width, c.columns * 8);
        ASSERT_EQ(image.height, 200);
        const int y = 8 * (c.row - 1) + 3;  // a row of "A" with pixels set and clear
        const int x0 = 8 * (c.column - 1);
        EXPECT_EQ(at(image, x0 + firstPixel('A', 3, true), y), c.foreground);
        EXPECT_EQ(at(image, x0 + firstPixel('A', 3, false), y), c.background);
    }
}

TEST(FrameDecoderText, VisualPageSelectsWhichPageIsShown) {
    pc::VideoMemory memory;
    // Page 1 of a 40-column screen starts at 2 KiB.
    memory.set(2048, 0xDB);  // full block
    memory.set(2049, 0x0C);  // light red
    pc::Frame frame;
    frame.memory = &memory;
    frame.textColumns = 40;
    host::RgbImage image;
    host::decodeFrame(frame, image);
    EXPECT_EQ(at(image, 0, 0), kBlack);
    frame.visualPage = 1;
    host::decodeFrame(frame, image);
    EXPECT_EQ(at(image, 0, 0), kLightRed);
}

// Mode 1: one byte holds pixel values 0, 1, 2, 3 from the left.
TEST(FrameDecoderGraphics, Mode1PaletteBackgroundAndIntensity) {
    struct Case {
        std::uint8_t colourSelect;
        std::uint32_t colours[4];
    };
    const Case cases[] = {
        {0x00, {kBlack, kGreen, kRed, kBrown}},                 // palette 0
        {0x01, {kBlue, kGreen, kRed, kBrown}},                  // blue background
        {0x20, {kBlack, kCyan, kMagenta, kGrey}},               // palette 1
        {0x18, {0x555555, kLightGreen, kLightRed, kYellow}},    // grey, intensity, palette 0
        {0x38, {0x555555, kLightCyan, kLightMagenta, kWhite}},  // grey, intensity, palette 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour select " << int(c.colourSelect));
        pc::VideoMemory memory;
        memory.set(pc::graphicsRowOffset(0), 0x1B);         // 0 1 2 3 at x 0-3 of row 0
        memory.set(pc::graphicsRowOffset(199) + 79, 0xE4);  // 3 2 1 0 at x 316-319 of row 199
        pc::Frame frame;
        frame.memory = &memory;
        frame.mode = 1;
        frame.textColumns = 40;
        frame.colourSelect = c.colourSelect;
        host::RgbImage image;
        host::decodeFrame(frame, image);
        ASSERT_EQ(image.width, 320);
        for (int v = 0; v < 4; ++v) {
            EXPECT_EQ(at(image, v, 0), c.colours[v]) << "value " << v;
            EXPECT_EQ(at(image, 319 - v, 199), c.colours[v]) << "value " << v << " on the last row";
        }
    }
}

TEST(FrameDecoderGraphics, Mode2ShowsTheForegroundOnBlack) {
    pc::VideoMemory memory;
    memory.set(pc::graphicsRowOffset(1), 0x81);       // x 0 and 7 of row 1 (the odd bank)
    memory.set(pc::graphicsRowOffset(2) + 79, 0x01);  // x 639 of row 2
    pc::Frame frame;
    frame.memory = &memory;
    frame.mode = 2;
    frame.colourSelect = 0x0E;
    host::RgbImage image;
    host::decodeFrame(frame, image);
    ASSERT_EQ(image.width, 640);
    EXPECT_EQ(at(image, 0, 1), kYellow);
    EXPECT_EQ(at(image, 1, 1), kBlack);
    EXPECT_EQ(at(image, 7, 1), kYellow);
    EXPECT_EQ(at(image, 0, 0), kBlack);
    EXPECT_EQ(at(image, 639, 2), kYellow);
    EXPECT_EQ(at(image, 638, 2), kBlack);
}

}  // namespace
