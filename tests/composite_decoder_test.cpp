// The composite monitor's picture of fixed patterns: flat fields, artifact colours from dot
// columns, grey without the burst, text like the same dots in graphics, and decoding only what
// changed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "host/common/composite_decoder.h"
#include "services/font.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Knobs that keep every test pattern inside the displayable range, so that no clamp bends the
// colours measured below.
constexpr host::MonitorKnobs kUnclipped{.hueDegrees = 0, .saturation = 1, .contrast = 0.5, .brightness = 0.25};

std::uint32_t at(const host::RgbImage& image, int x, int y) {
    return image.pixels[static_cast<std::size_t>(y * image.width + x)];
}

// A pixel back in the colour space of the signal: luma, and chroma as U (B-Y) and V (R-Y).
struct Colour {
    double y, u, v;
    double hueDegrees() const { return std::atan2(v, u) * 180 / kPi; }
    double chroma() const { return std::hypot(u, v); }
};

Colour colourOf(std::uint32_t rgb) {
    const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const double y = 0.299 * r + 0.587 * g + 0.114 * b;
    return {y, 0.492 * (b - y), 0.877 * (r - y)};
}

// The difference of two hues, -180 to 180 degrees.
double hueStep(double from, double to) {
    double d = std::fmod(to - from, 360.0);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

// Whether every pixel at least `margin` dots from the left and right edges is the same.
bool allPixelsEqual(const host::RgbImage& image, int margin = 0) {
    for (int y = 0; y < image.height; ++y)
        for (int x = margin; x < image.width - margin; ++x)
            if (at(image, x, y) != at(image, margin, 0)) return false;
    return true;
}

bool grey(std::uint32_t rgb) { return ((rgb >> 16) & 0xFF) == ((rgb >> 8) & 0xFF) && ((rgb >> 8) & 0xFF) == (rgb & 0xFF); }

pc::Frame graphicsFrame(const pc::VideoMemory& memory, int mode, std::uint8_t colourSelect, bool burst = true) {
    pc::Frame frame;
    frame.memory = &memory;
    frame.mode = mode;
    frame.textColumns = mode == 1 ? 40 : 80;
    frame.colourSelect = colourSelect;
    frame.colourBurst = burst;
    return frame;
}

void fill(pc::VideoMemory& memory, std::uint8_t value) {
    for (int i = 0; i < pc::kVideoMemoryBytes; ++i) memory.data()[i] = value;
    memory.touch();
}

TEST(CompositeDecoder, SolidColoursGiveFlatFieldsInTheirHues) {
    host::CompositeDecoder decoder(kUnclipped);
    pc::VideoMemory memory;  // all pixels value 0: the background colour, which is also the border
    std::array<Colour, 16> colours{};
    for (int c = 0; c < 16; ++c) {
        SCOPED_TRACE(testing::Message() << "colour " << c);
        const host::RgbImage& image = decoder.decode(graphicsFrame(memory, 1, static_cast<std::uint8_t>(c)));
        ASSERT_EQ(image.width, 640);
        ASSERT_EQ(image.height, 200);
        EXPECT_TRUE(allPixelsEqual(image))
            << std::hex << at(image, 0, 0) << " at the left edge, " << at(image, 320, 100) << " in the middle";
        colours[static_cast<std::size_t>(c)] = colourOf(at(image, 320, 100));
    }
    // Black and the greys carry no colour.
    for (const int c : {0, 7, 8, 15}) EXPECT_LT(colours[static_cast<std::size_t>(c)].chroma(), 1.5) << "colour " << c;
    for (int c = 1; c < 7; ++c) {
        SCOPED_TRACE(testing::Message() << "colour " << c);
        const Colour& dark = colours[static_cast<std::size_t>(c)];
        const Colour& bright = colours[static_cast<std::size_t>(c + 8)];
        // A square wave high half the time: half the level of the always-high colour 7.
        EXPECT_NEAR(dark.y - colours[0].y, (colours[7].y - colours[0].y) / 2, 1.0);
        // The intensity bit adds a level and keeps the hue and the colour's strength.
        EXPECT_NEAR(bright.y - dark.y, colours[8].y - colours[0].y, 1.0);
        EXPECT_NEAR(hueStep(dark.hueDegrees(), bright.hueDegrees()), 0, 2);
        EXPECT_NEAR(bright.chroma(), dark.chroma(), 1.5);
        EXPECT_GT(dark.chroma(), 20);
    }
    // Each colour's complement sits opposite on the colour circle.
    for (const auto& [a, b] : {std::pair{1, 6}, {2, 5}, {3, 4}})
        EXPECT_NEAR(std::abs(hueStep(colours[static_cast<std::size_t>(a)].hueDegrees(),
                                     colours[static_cast<std::size_t>(b)].hueDegrees())),
                    180, 2)
            << "colours " << a << " and " << b;
    // And each looks like its name: blue toward +U, brown toward -U, red and magenta toward +V,
    // green and cyan toward -V.
    EXPECT_GT(colours[1].u, std::abs(colours[1].v));
    EXPECT_LT(colours[6].u, -std::abs(colours[6].v));
    for (const int c : {4, 5}) EXPECT_GT(colours[static_cast<std::size_t>(c)].v, 20) << "colour " << c;
    for (const int c : {2, 3}) EXPECT_LT(colours[static_cast<std::size_t>(c)].v, -20) << "colour " << c;
}

TEST(CompositeDecoder, OneDotColumnsIn640x200TakeTheirHueFromTheirColumn) {
    host::CompositeDecoder decoder(kUnclipped);
    pc::VideoMemory memory;
    // A column of dark grey (the intensity level alone, no colour of its own) every fourth dot,
    // at each of the four dots of the carrier cycle.
    std::array<Colour, 4> columns{};
    for (int phase = 0; phase < 4; ++phase) {
        SCOPED_TRACE(testing::Message() << "column at dot " << phase << " of each cycle");
        fill(memory, static_cast<std::uint8_t>(0x88 >> phase));
        const host::RgbImage& image = decoder.decode(graphicsFrame(memory, 2, 8));
        // The columns repeat every cycle: the monitor shows them as one flat colour (up to the
        // black border of 640x200, whose edge the filters reach).
        EXPECT_TRUE(allPixelsEqual(image, 16));
        columns[static_cast<std::size_t>(phase)] = colourOf(at(image, 320, 100));
        EXPECT_GT(columns[static_cast<std::size_t>(phase)].chroma(), 20);
        EXPECT_NEAR(columns[static_cast<std::size_t>(phase)].y, columns[0].y, 1.0);
        EXPECT_NEAR(columns[static_cast<std::size_t>(phase)].chroma(), columns[0].chroma(), 1.5);
    }
    // One dot later is a quarter of the carrier's cycle later: the hue turns by 90 degrees, the
    // same way at every step.
    const double turn = hueStep(columns[0].hueDegrees(), columns[1].hueDegrees());
    EXPECT_NEAR(std::abs(turn), 90, 2);
    for (int phase = 1; phase < 4; ++phase)
        EXPECT_NEAR(hueStep(columns[static_cast<std::size_t>(phase)].hueDegrees(),
                            columns[static_cast<std::size_t>((phase + 1) % 4)].hueDegrees()),
                    turn, 2)
            << "from dot " << phase;
    // Without the burst the same columns are grey.
    const host::RgbImage& killed = decoder.decode(graphicsFrame(memory, 2, 8, false));
    EXPECT_TRUE(grey(at(killed, 320, 100)));
}

TEST(CompositeDecoder, WithoutTheBurstEveryModeIsGrey) {
    pc::VideoMemory memory;
    std::mt19937 random(7);
    for (int i = 0; i < pc::kVideoMemoryBytes; ++i) memory.data()[i] = static_cast<std::uint8_t>(random());
    memory.touch();
    struct Case {
        const char* name;
        int mode, columns;
        std::uint8_t colourSelect;
    };
    const Case cases[] = {
        {"text, 40 columns", 0, 40, 0x01},  {"text, 80 columns", 0, 80, 0x00}, {"mode 1, palette 0", 1, 40, 0x08},
        {"mode 1, palette 1", 1, 40, 0x34}, {"mode 2", 2, 80, 0x0F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pc::Frame frame = graphicsFrame(memory, c.mode, c.colourSelect);
        frame.textColumns = c.columns;
        for (const bool burst : {false, true}) {
            frame.colourBurst = burst;
            host::CompositeDecoder decoder;
            const host::RgbImage& image = decoder.decode(frame);
            int coloured = 0;
            for (const std::uint32_t p : image.pixels) coloured += grey(p) ? 0 : 1;
            if (burst) EXPECT_GT(coloured, 1000) << "with the burst";
            else EXPECT_EQ(coloured, 0) << "without the burst";
        }
    }
}

// Text cells are dots like any others: a screen of text looks exactly like the same dots drawn
// in a graphics mode.
TEST(CompositeDecoder, TextLooksLikeTheSameDotsInGraphics) {
    const std::string text = "Prism #1 @ 42";
    struct Case {
        int columns;
        std::uint8_t attribute;     // text colours
        int mode;                   // the graphics mode with the same dots
        std::uint8_t colourSelect;  // its colours: the text's foreground on black
        std::uint8_t glyphValue;    // pixel value of the glyph's dots
    };
    const Case cases[] = {
        {80, 0x0F, 2, 0x0F, 1},  // white on black, one dot a pixel
        {80, 0x0B, 2, 0x0B, 1},  // light cyan on black
        {40, 0x03, 1, 0x20, 1},  // cyan on black: palette 1, value 1; two dots a pixel
        {40, 0x0E, 1, 0x10, 3},  // yellow on black: palette 0 bright, value 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " columns, attribute " << int(c.attribute));
        pc::VideoMemory textMemory, graphicsMemory;
        for (int row = 0; row < 25; ++row) {
            for (int column = 0; column < c.columns; ++column) {
                const auto code = static_cast<std::uint8_t>(text[static_cast<std::size_t>((row + column) % text.size())]);
                textMemory.set(2 * (row * c.columns + column), code);
                textMemory.set(2 * (row * c.columns + column) + 1, c.attribute);
                for (int y = 0; y < 8; ++y) {
                    const unsigned bits = pc::kFont8x8[code][static_cast<std::size_t>(y)];
                    const int rowOffset = pc::graphicsRowOffset(8 * row + y);
                    if (c.mode == 2) {
                        graphicsMemory.set(rowOffset + column, static_cast<std::uint8_t>(bits));
                    } else {
                        for (int half = 0; half < 2; ++half) {
                            unsigned byte = 0;
                            for (int p = 0; p < 4; ++p)
                                if (bits & (0x80u >> (4 * half + p)))
                                    byte |= static_cast<unsigned>(c.glyphValue) << (6 - 2 * p);
                            graphicsMemory.set(rowOffset + 2 * column + half, static_cast<std::uint8_t>(byte));
                        }
                    }
                }
            }
        }
        pc::Frame textFrame = graphicsFrame(textMemory, 0, 0);
        textFrame.textColumns = c.columns;
        host::CompositeDecoder textDecoder, graphicsDecoder;
        const host::RgbImage& fromText = textDecoder.decode(textFrame);
        const host::RgbImage& fromGraphics = graphicsDecoder.decode(graphicsFrame(graphicsMemory, c.mode, c.colourSelect));
        EXPECT_TRUE(fromText.pixels == fromGraphics.pixels);
        EXPECT_FALSE(allPixelsEqual(fromText));
    }
}

// The decoder keeps its picture and decodes again only the lines whose bytes changed, or
// everything when a register changed; the picture is always the one a fresh decoder makes.
TEST(CompositeDecoder, DecodesOnlyWhatChanged) {
    pc::VideoMemory memory, copy;
    std::mt19937 random(3);
    for (int i = 0; i < pc::kVideoMemoryBytes; ++i) memory.data()[i] = static_cast<std::uint8_t>(random());
    memory.touch();
    pc::Frame frame = graphicsFrame(memory, 1, 0x08);
    struct Step {
        const char* what;
        std::function<void()> change;
        int lines;  // scan lines decoded again
    };
    const Step steps[] = {
        {"the first picture", [] {}, 200},
        {"nothing changed", [] {}, 0},
        {"one byte of line 57",
         [&] {
             memory.set(pc::graphicsRowOffset(57) + 11,
                        static_cast<std::uint8_t>(memory.get(pc::graphicsRowOffset(57) + 11) ^ 0x40));
         },
         1},
        {"a byte written with the value it held", [&] { memory.set(5, memory.get(5)); }, 0},
        {"bytes outside the picture (the end of the even bank)", [&] { memory.set(0x1FFF, 0x55); }, 0},
        {"the palette", [&] { frame.colourSelect = 0x28; }, 200},
        {"the burst", [&] { frame.colourBurst = false; }, 200},
        {"another memory holding the same bytes",
         [&] {
             copy = memory;
             frame.memory = &copy;
         },
         0},
        {"40-column text, no blinking characters",
         [&] {
             fill(copy, 0x07);
             frame.mode = 0;
             frame.textColumns = 40;
         },
         200},
        {"a character in row 3", [&] { copy.set(2 * (2 * 40 + 5), 'X'); }, 8},
        {"a blinking character in row 10, then the blink phase",
         [&] {
             copy.set(2 * (9 * 40 + 7) + 1, 0x8F);
             frame.blinkVisible = false;
         },
         8},
        {"the blink phase alone", [&] { frame.blinkVisible = true; }, 8},
        {"80-column text", [&] { frame.textColumns = 80; }, 200},
    };
    host::CompositeDecoder decoder;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const host::RgbImage& kept = decoder.decode(frame);
        EXPECT_EQ(decoder.linesDecodedLast(), step.lines);
        host::CompositeDecoder fresh;
        EXPECT_TRUE(kept.pixels == fresh.decode(frame).pixels);
    }
}

}  // namespace
