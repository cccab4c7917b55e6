// Graphics: the frame-buffer layout, lines, boxes, points, circles, the path language, image
// capture and placement, and image files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "services/machine.h"

namespace {

using pc::Machine;
using Points = std::set<std::pair<int, int>>;

// Every pixel of value `value` (any non-zero value when -1) on the screen.
Points pixelsOf(const Machine& m, int value = -1) {
    Points p;
    // Text mode would also give 320 here, so the count means something only in the two graphics
    // modes.
    const int w = m.adapter.screenMode() == 2 ? 640 : 320;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < w; ++x) {
            const int v = m.graphics.pixel(x, y);
            // A value of 0 or more asks for an exact match, so passing 0 collects the background
            // pixels. The path test below uses this to find a line drawn in colour 0 on a filled
            // screen.
            if (value < 0 ? v != 0 : v == value) p.insert({x, y});
        }
    }
    return p;
}

// Returns a copy, not a view, so a snapshot taken before a call can be compared with the memory
// after it. It covers the whole of video memory, so a stray write to bytes that no pixel uses also
// shows up.
std::vector<std::uint8_t> videoBytes(const Machine& m) {
    const std::uint8_t* d = m.adapter.memory().data();
    return {d, d + pc::kVideoMemoryBytes};
}

struct GraphicsTest : ::testing::Test {
    Machine m;
    // Tests start in mode 1, 320 by 200 with two bits a pixel. Those that need mode 2 or text mode
    // switch by themselves.
    void SetUp() override { m.display.setScreenMode(1, 0); }
};

// ---- Layout and pixels ------------------------------------------------------------------------

TEST_F(GraphicsTest, PixelsAreStoredInTheAdaptersInterleavedLayout) {
    struct Case {
        int mode, x, y, colour;
        int offset;
        std::uint8_t byte;
    };
    // Even rows start at offset 0 and odd rows at 0x2000, with 80 bytes a row and the leftmost
    // pixel in the top bits. Pixel (5,2) in colour 2 lies at 80 * (2 / 2) + 5 / 4 = 81, second
    // pair of bits, so binary 10 there gives 0x20. In mode 2, (9,3) lies at 0x2000 + 80 + 9 / 8,
    // second bit, which gives 0x40.
    const Case cases[] = {
        {1, 0, 0, 3, 0, 0xC0},
        {1, 3, 1, 1, 0x2000, 0x01},
        {1, 5, 2, 2, 81, 0x20},
        {1, 319, 199, 3, 0x2000 + 80 * 99 + 79, 0x03},
        {2, 9, 3, 1, 0x2000 + 80 + 1, 0x40},
        {2, 639, 198, 1, 80 * 99 + 79, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        m.display.setScreenMode(c.mode);
        m.graphics.setPoint(c.x, c.y, c.colour);
        EXPECT_EQ(m.adapter.memory().get(c.offset), c.byte);
        EXPECT_EQ(m.graphics.readPixel(c.x, c.y), c.mode == 2 ? 1 : c.colour);
        // Exactly one lit pixel means the pixel of the case before must be gone. The test never
        // clears the screen itself and relies on the trip through mode 0 for that.
        EXPECT_EQ(pixelsOf(m).size(), 1u);
        m.display.setScreenMode(0);
    }
}

TEST_F(GraphicsTest, PointsMoveTheCursorAndOffScreenPointsDrawNothing) {
    m.graphics.setPoint(-1, 5);
    m.graphics.setPoint(320, 5);
    m.graphics.setPoint(5, 200);
    EXPECT_TRUE(pixelsOf(m).empty());
    // The cursor takes the coordinates of the last point even though (5,200) is one row below the
    // screen and nothing was drawn.
    EXPECT_EQ(m.graphics.cursorX(), 5);
    EXPECT_EQ(m.graphics.cursorY(), 200);
    EXPECT_EQ(m.graphics.readPixel(400, 5), 0);
    m.graphics.setPoint(7, 8);
    EXPECT_EQ(m.graphics.readPixel(7, 8), 3);  // default colour 3
    m.graphics.clearPoint(7, 8);               // default colour 0
    EXPECT_EQ(m.graphics.readPixel(7, 8), 0);
}

TEST_F(GraphicsTest, BiosPixelReadChargesItsCostWithoutAPollPoint) {
    m.graphics.setPoint(10, 10, 2);
    const pc::Micros before = m.now();
    EXPECT_EQ(m.graphics.biosReadPixel(10, 10), 2);
    EXPECT_EQ(m.graphics.biosReadPixel(-3, 10), 0);
    // Two reads cost exactly two units, so the read at x = -3 is charged like one on the screen,
    // and nothing else may move the clock in between.
    EXPECT_EQ(m.now() - before, 2 * m.timing().biosPixelRead);
}

TEST_F(GraphicsTest, BadColoursAndTextModeAreRefusedWithNothingDrawn) {
    struct Case {
        const char* what;
        std::function<void(pc::Graphics&)> call;
    };
    const Case cases[] = {
        {"line colour 4", [](pc::Graphics& g) { g.drawLine(0, 0, 10, 10, 4); }},
        {"line colour -1", [](pc::Graphics& g) { g.drawLine(0, 0, 10, 10, -1); }},
        {"box colour 4", [](pc::Graphics& g) { g.fillBox(0, 0, 10, 10, 4); }},
        {"point colour 9", [](pc::Graphics& g) { g.setPoint(1, 1, 9); }},
        {"clear point colour 4", [](pc::Graphics& g) { g.clearPoint(1, 1, 4); }},
        {"circle colour 4", [](pc::Graphics& g) { g.drawCircle(50, 50, 10, 4); }},
        {"negative radius", [](pc::Graphics& g) { g.drawCircle(50, 50, -1); }},
        {"zero aspect", [](pc::Graphics& g) { g.drawCircle(50, 50, 10, 3, 0.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m.display.clearScreen();
        // Gives each case a known picture and cursor. A refused call that had drawn or erased
        // anything would change the set of one pixel checked below.
        m.graphics.setPoint(1, 2);
        EXPECT_EQ(m.trapErrors([&] { c.call(m.graphics); }), pc::kIllegalFunctionCall);
        EXPECT_EQ(pixelsOf(m), (Points{{1, 2}}));
        EXPECT_EQ(m.graphics.cursorX(), 1);
    }
    m.display.setScreenMode(0);
    // Taken after the switch to text mode, so the comparison at the end covers the refused calls
    // and not the effect of the switch itself.
    const auto text = videoBytes(m);
    // A 4 by 4 image needs 4 header bytes and 4 rows of 1 byte, so 64 bytes is ample and the
    // capture below can't be refused for lack of room.
    pc::ImageArray image(64);
    const std::function<void()> textModeCalls[] = {
        [&] { m.graphics.drawLine(0, 0, 5, 5); },
        [&] { m.graphics.fillBox(0, 0, 5, 5); },
        [&] { m.graphics.setPoint(1, 1); },
        [&] { m.graphics.readPixel(1, 1); },
        [&] { m.graphics.drawCircle(9, 9, 3); },
        [&] { m.graphics.drawPath("m1,1"); },
        [&] { m.graphics.captureImage(0, 0, 3, 3, image); },
        [&] { m.graphics.putImage(0, 0, image); },
    };
    for (const auto& call : textModeCalls) EXPECT_EQ(m.trapErrors(call), pc::kIllegalFunctionCall);
    EXPECT_EQ(videoBytes(m), text);
}

// ---- Lines and boxes ------------------------------------------------------------------------------

TEST_F(GraphicsTest, LinesFollowTheErrorTermExactly) {
    struct Case {
        int x1, y1, x2, y2;
        Points expected;
    };
    // The short axis steps once the error reaches half of the long one, and a tie steps at once.
    // From (0,0) to (1,4), x at row i is (i + 2) / 4 in whole numbers: 0, 0, 1, 1, 1. The exact
    // half at row 2 therefore already lies in column 1.
    const Case cases[] = {
        {10, 10, 13, 11, {{10, 10}, {11, 10}, {12, 11}, {13, 11}}},
        {13, 11, 10, 10, {{13, 11}, {12, 11}, {11, 10}, {10, 10}}},  // the error term starts at the first point
        {5, 5, 5, 5, {{5, 5}}},
        {0, 0, 1, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}}},
        {3, 3, 0, 0, {{3, 3}, {2, 2}, {1, 1}, {0, 0}}},
    };
    for (const Case& c : cases) {
        m.display.clearScreen();
        m.graphics.drawLine(c.x1, c.y1, c.x2, c.y2, 2);
        // Comparing whole sets catches extra pixels as well as missing ones.
        EXPECT_EQ(pixelsOf(m, 2), c.expected) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
        EXPECT_EQ(m.graphics.cursorX(), c.x2);
        EXPECT_EQ(m.graphics.cursorY(), c.y2);
    }
}

TEST_F(GraphicsTest, LineEndsAreClampedButTheCursorIsNot) {
    m.graphics.drawLine(300, 50, 400, 50);
    const Points p = pixelsOf(m);
    // The end at 400 is pulled in to 319, which leaves columns 300 to 319.
    EXPECT_EQ(p.size(), 20u);
    // The set is ordered by x first, so its last element holds the rightmost column.
    EXPECT_EQ(p.rbegin()->first, 319);
    EXPECT_EQ(m.graphics.cursorX(), 400);
    m.display.clearScreen();
    // Each end is clamped by itself, which bends the line: it runs from (0,0) to (2,199). Cutting
    // the true line at the screen edge would show nothing, because that line reaches x = 0 only
    // near y = 286, below the last row.
    m.graphics.drawLine(-50, -50, 2, 300, 1);
    EXPECT_TRUE(pixelsOf(m).count({0, 0}));
    EXPECT_TRUE(pixelsOf(m).count({2, 199}));
    EXPECT_EQ(m.graphics.cursorY(), 300);
}

TEST_F(GraphicsTest, BoxesFillEdgesIncludedInEitherCornerOrder) {
    m.graphics.fillBox(12, 9, 10, 7, 1);
    Points expected;
    for (int y = 7; y <= 9; ++y) {
        for (int x = 10; x <= 12; ++x) expected.insert({x, y});
    }
    EXPECT_EQ(pixelsOf(m, 1), expected);
    // The cursor ends on the second corner as it was passed, here the top left one, and not on a
    // sorted corner.
    EXPECT_EQ(m.graphics.cursorX(), 10);
    EXPECT_EQ(m.graphics.cursorY(), 7);
    m.graphics.fillBox(-10, -10, 1000, 1000, 3);
    EXPECT_EQ(pixelsOf(m, 3).size(), 320u * 200u);
}

TEST_F(GraphicsTest, BoxRowsCoverExactlyTheirSpanInEveryByteAlignment) {
    struct Case {
        int mode, left, right;
    };
    // A byte holds 4 pixels in mode 1 and 8 in mode 2. The spans include part bytes at both ends
    // (1 to 14), one whole byte (4 to 7), two neighbouring part bytes (3 to 4), a single pixel (5
    // to 5) and full rows, because a row fill has to mask its first and last byte differently in
    // each.
    const Case cases[] = {{1, 1, 14}, {1, 4, 7},  {1, 3, 4}, {1, 0, 319}, {1, 5, 5},
                          {2, 3, 20}, {2, 8, 15}, {2, 7, 8}, {2, 0, 639}, {2, 633, 639}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + ": " + std::to_string(c.left) + "-" + std::to_string(c.right));
        m.display.setScreenMode(c.mode);
        m.display.clearScreen();
        // Draws a frame one pixel larger on each side, so that the clear below has set pixels
        // around it to damage. For spans at the screen edge the extra column falls outside and is
        // clamped.
        m.graphics.fillBox(c.left - 1, 4, c.right + 1, 6, 1);
        // Passes the right end first, so the swap of corners is tested along with the masks.
        m.graphics.fillBox(c.right, 5, c.left, 5, 0);
        Points expected;
        for (int x = c.left; x <= c.right; ++x) expected.insert({x, 5});
        // The row is cleared exactly from left to right: the frame around it stays set.
        Points cleared;
        for (int x = c.left - 1; x <= c.right + 1; ++x) {
            // The range test must come first, because left - 1 can be -1 and right + 1 can be 320
            // or 640.
            if (x >= 0 && x < (c.mode == 2 ? 640 : 320) && m.graphics.pixel(x, 5) == 0) cleared.insert({x, 5});
        }
        EXPECT_EQ(cleared, expected);
        // Rows 4 and 6 lie in the other memory bank from row 5, so these two checks would catch a
        // clear that lands in the wrong bank.
        EXPECT_EQ(m.graphics.pixel(c.left, 4), 1);
        EXPECT_EQ(m.graphics.pixel(c.right, 6), 1);
    }
}

TEST_F(GraphicsTest, ModeTwoDrawsOneBitPixels) {
    m.display.setScreenMode(2);
    m.graphics.drawLine(600, 0, 700, 0);
    // Mode 2 clamps at 639, so columns 600 to 639 remain.
    EXPECT_EQ(pixelsOf(m, 1).size(), 40u);
    m.graphics.fillBox(0, 10, 15, 10, 2);  // colour 2 keeps only its low bit: nothing set
    EXPECT_EQ(pixelsOf(m).size(), 40u);
}

// ---- Circles --------------------------------------------------------------------------------------

TEST_F(GraphicsTest, CirclesAreSymmetricAroundTheCentre) {
    m.graphics.drawCircle(100, 90, 20, 1);
    const Points p = pixelsOf(m, 1);
    EXPECT_EQ(m.graphics.cursorX(), 100);
    for (const auto& [x, y] : p) {
        const int dx = x - 100, dy = y - 90;
        // Checks the two mirror images and the one with x and y swapped. As the loop visits each
        // pixel, images included, these three together tie all eight octants to each other. The
        // swap holds only because the aspect is left at its default.
        EXPECT_TRUE(p.count({100 - dx, 90 + dy}) && p.count({100 + dx, 90 - dy}) && p.count({100 + dy, 90 + dx}));
        EXPECT_NEAR(std::hypot(dx, dy), 20.0, 1.0);
    }
    for (const auto& extreme : Points{{120, 90}, {80, 90}, {100, 110}, {100, 70}}) EXPECT_TRUE(p.count(extreme));
}

TEST_F(GraphicsTest, AspectScalesOneRadius) {
    struct Case {
        double aspect;
        int rx, ry;
    };
    // The radius passed is 40 both times. An aspect below 1 shortens the vertical radius, 40 * 0.5
    // = 20, and one above 1 shortens the horizontal radius, 40 / 2 = 20, so neither radius grows
    // beyond the one given.
    for (const Case c : {Case{0.5, 40, 20}, Case{2.0, 20, 40}}) {
        m.display.clearScreen();
        m.graphics.drawCircle(160, 100, 40, 2, c.aspect);
        const Points p = pixelsOf(m, 2);
        int maxX = 0, maxY = 0;
        for (const auto& [x, y] : p) {
            maxX = std::max(maxX, std::abs(x - 160));
            maxY = std::max(maxY, std::abs(y - 100));
            const double e = std::pow((x - 160) / double(c.rx), 2) + std::pow((y - 100) / double(c.ry), 2);
            // The tolerance allows for rounding to whole pixels. On the short radius, one pixel
            // too far gives (21 / 20) squared, about 1.10, which passes; two pixels give 1.21,
            // which fails.
            EXPECT_NEAR(e, 1.0, 0.15) << x << "," << y;
        }
        // The tolerance above would let an ellipse fall a little short, so the extremes are
        // checked exactly.
        EXPECT_EQ(maxX, c.rx);
        EXPECT_EQ(maxY, c.ry);
    }
}

TEST_F(GraphicsTest, CirclesPartlyOffScreenOrExtremeDrawOnlyTheVisiblePart) {
    m.graphics.drawCircle(0, 0, 30);
    EXPECT_TRUE(pixelsOf(m).count({30, 0}));
    // Radii and centres at the ends of the 16-bit range, and flat ellipses.
    m.graphics.drawCircle(319, 199, 32767);
    // These large circles have no expected picture. The test only needs the calls to return, after
    // which the screen is cleared for the next check.
    m.graphics.drawCircle(319, 199, 32767, 2, 0.9999);
    m.graphics.drawCircle(-32768, 32767, 32767, 1, 1.5);
    m.display.clearScreen();
    // The horizontal radius is 5 / 100, which rounds to 0, so the ellipse collapses to an upright
    // line of 11 pixels.
    m.graphics.drawCircle(100, 100, 5, 1, 100.0);
    Points line;
    for (int y = 95; y <= 105; ++y) line.insert({100, y});
    EXPECT_EQ(pixelsOf(m), line);
    // 32768 is one more than the largest signed 16-bit value and is refused like a negative
    // radius.
    EXPECT_EQ(m.trapErrors([&] { m.graphics.drawCircle(0, 0, 32768); }), pc::kIllegalFunctionCall);
}

// ---- The path language ------------------------------------------------------------------------------

TEST_F(GraphicsTest, PathMovesAbsoluteAndRelative) {
    // Mixes letter case, blanks and semicolons, which must not matter. A sign before x makes the
    // move relative: after 10,20 the pen goes to 15,17 and then to 15,19.
    m.graphics.drawPath("C1 M 10,20; m+5,-3 ;M+0,+2");
    EXPECT_EQ(m.graphics.cursorX(), 15);
    EXPECT_EQ(m.graphics.cursorY(), 19);
    const Points p = pixelsOf(m, 1);
    EXPECT_TRUE(p.count({160, 100}));  // from the centre
    EXPECT_TRUE(p.count({10, 20}) && p.count({15, 17}) && p.count({15, 19}));
    EXPECT_EQ(m.graphics.pathColour(), 1);
    // The path colour and the cursor persist until a clear.
    m.graphics.drawPath("m20,20");
    // This path names no colour, so a 1 here proves that the C1 of the earlier path is still in
    // force.
    EXPECT_EQ(m.graphics.readPixel(20, 20), 1);
    m.display.clearScreen();
    EXPECT_EQ(m.graphics.pathColour(), 3);
    EXPECT_EQ(m.graphics.cursorX(), 160);
}

TEST_F(GraphicsTest, PathWithVariableReferencesLeavesTheCursorWhereItWas) {
    // The path draws in colour 0, which shows only on a screen filled with another colour. The
    // point set next is the same colour as the fill and serves just to place the cursor.
    m.graphics.fillBox(0, 0, 319, 199, 3);
    m.graphics.setPoint(50, 60);
    const std::int16_t dx = 7, dy = -4;
    // The n prefix draws the line and then puts the cursor back. The sign before x alone makes the
    // move relative, since y has none and still counts from row 60. Each reference picks a
    // variable by its position in the list passed with the path.
    const std::string commands = "c0;nm+=" + pc::Graphics::variableReference(0) + ",=" + pc::Graphics::variableReference(1);
    m.graphics.drawPath(commands, {&dx, &dy});
    EXPECT_EQ(m.graphics.cursorX(), 50);
    EXPECT_EQ(m.graphics.cursorY(), 60);
    Points expected;
    // The line goes 7 right and 4 up. Adding 3, half of 7 in whole numbers, rounds to the nearest
    // row: the rises for i = 0 to 7 are 0, 1, 1, 2, 2, 3, 3, 4.
    for (int i = 0; i <= 7; ++i) expected.insert({50 + i, 60 - (4 * i + 3) / 7});
    EXPECT_EQ(pixelsOf(m, 0), expected);
    // Negative relative x through a reference.
    m.graphics.drawPath("m-=" + pc::Graphics::variableReference(0) + ",0", {&dx});
    // The minus sign applies to the variable's value, so x goes from 50 to 50 - 7 = 43.
    EXPECT_EQ(m.graphics.cursorX(), 43);
}

TEST_F(GraphicsTest, BadPathsStopWithErrorFiveDrawingNothingMore) {
    const std::int16_t v = 5;
    struct Case {
        std::string commands;
    };
    // Each path opens with a valid move to 10,10 and then breaks. The byte string with zeros is
    // given its length, because a plain literal would end at the first zero.
    const Case cases[] = {
        {"m10,10 x m20,20"},
        {"m10,10 m20"},
        {"m10,10 c4 m20,20"},
        {"m10,10 m,5"},
        {"m10,10 m=" + pc::Graphics::variableReference(3) + ",1"},  // no such variable
        {"m10,10 m=" + std::string("\x01\x00\x00", 3) + ",1"},      // not an integer reference
        {"m10,10 m=\x02"},                                          // cut short
        {"m10,10 m99999,1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands);
        m.display.clearScreen();
        EXPECT_EQ(m.trapErrors([&] { m.graphics.drawPath(c.commands, {&v}); }), pc::kIllegalFunctionCall);
        // Commands run as they are read, so the good first move has taken effect when the error
        // comes and is not undone.
        EXPECT_EQ(m.graphics.cursorX(), 10);
        const Points p = pixelsOf(m);
        EXPECT_TRUE(p.count({10, 10}));
        // The first line runs from the centre (160,100) to (10,10) and passes column 20 near row
        // 16, so a pixel at (20,20) could come only from a command after the fault.
        EXPECT_FALSE(p.count({20, 20}));
    }
}

// ---- Images ----------------------------------------------------------------------------------------

TEST_F(GraphicsTest, CaptureStoresTheImageLayout) {
    m.graphics.setPoint(10, 20, 1);
    m.graphics.setPoint(14, 21, 3);
    pc::ImageArray image(pc::imageBytes(10, 2));
    // Corners are given bottom right first. The image must still start at its top left pixel,
    // (10,20).
    m.graphics.captureImage(14, 21, 10, 20, image);
    EXPECT_EQ(image.widthBits(), 10);  // 5 pixels of 2 bits
    EXPECT_EQ(image.height(), 2);
    EXPECT_EQ(image.word(0), 10);
    // Skips the header of two 16-bit words, the width in bits and the height in rows.
    const std::vector<std::uint8_t> data(image.data() + 4, image.data() + image.capacity());
    // Five pixels take 10 bits, so a row fills 2 bytes. Row 20 has colour 1 in its first pixel, 01
    // in the top bits, which is 0x40. Row 21 has colour 3 in its fifth, the top bits of the second
    // byte, which is 0xC0.
    EXPECT_EQ(data, (std::vector<std::uint8_t>{0x40, 0x00, 0x00, 0xC0}));  // padded with 0 bits
    EXPECT_EQ(m.graphics.cursorX(), 10);
    EXPECT_EQ(m.graphics.cursorY(), 20);
}

TEST_F(GraphicsTest, CaptureRefusesSmallArraysAndCornersOffTheScreen) {
    // The game's strips fit their arrays; a 16x8 image needs 36 bytes exactly.
    pc::ImageArray strip(1602), wide(2402), exact(36), small(35);
    // 4 pixels fit in 1 byte, so 182 rows and the header need 186 bytes. The next capture needs 80
    // * 4 + 4 = 324.
    m.graphics.captureImage(0, 0, 3, 181, strip);
    m.graphics.captureImage(0, 0, 319, 3, wide);
    m.graphics.captureImage(0, 0, 15, 7, exact);
    EXPECT_EQ(wide.widthBits(), 640);
    // A marker in the width word shows that a refused capture leaves even the header alone.
    small.setWord(0, 1234);
    EXPECT_EQ(m.trapErrors([&] { m.graphics.captureImage(0, 0, 15, 7, small); }), pc::kIllegalFunctionCall);
    EXPECT_EQ(small.word(0), 1234);
    EXPECT_EQ(m.trapErrors([&] { m.graphics.captureImage(0, 0, 320, 7, exact); }), pc::kIllegalFunctionCall);
    // This image would need only 12 bytes, so the corner at -1 is the sole reason to refuse it.
    EXPECT_EQ(m.trapErrors([&] { m.graphics.captureImage(-1, 0, 3, 3, exact); }), pc::kIllegalFunctionCall);
}

TEST_F(GraphicsTest, XorPutTwiceRestoresTheScreen) {
    m.graphics.fillBox(0, 0, 7, 7, 1);
    m.graphics.drawLine(0, 0, 7, 7, 2);
    pc::ImageArray sprite(pc::imageBytes(16, 8));
    m.graphics.captureImage(0, 0, 7, 7, sprite);
    m.graphics.drawCircle(100, 100, 20, 3);
    const auto before = videoBytes(m);
    // (96,98) is pixel (1,1) of the sprite once it is put at (95,97), which lies on the diagonal
    // drawn in colour 2.
    const int under = m.graphics.pixel(96, 98);
    // Leaves out the action, which must default to Xor for the next check and the restore to work.
    // Column 95 is not a multiple of 4, so each image byte is spread over two screen bytes.
    m.graphics.putImage(95, 97, sprite);
    EXPECT_EQ(m.graphics.pixel(96, 98), under ^ 2);  // the line's pixel XORed in
    m.graphics.putImage(95, 97, sprite, pc::PutAction::Xor);
    EXPECT_EQ(videoBytes(m), before);
    EXPECT_EQ(m.graphics.cursorX(), 95);
}

TEST_F(GraphicsTest, PutActionsCombinePixels) {
    struct Case {
        pc::PutAction action;
        int result;  // image pixel 1 (binary 01) over screen pixel 2 (10)
    };
    const Case cases[] = {{pc::PutAction::Xor, 3},
                          {pc::PutAction::Copy, 1},
                          {pc::PutAction::InvertedCopy, 2},
                          {pc::PutAction::Or, 3},
                          {pc::PutAction::And, 0}};
    // Builds a one-pixel image by hand: 2 bits wide, 1 row high, and 0x40 for colour 1 in the top
    // two bits.
    pc::ImageArray one(pc::imageBytes(2, 1));
    one.setWord(0, 2);
    one.setWord(1, 1);
    one.data()[4] = 0x40;
    for (const Case& c : cases) {
        // Puts colour 2 back, as the case before has changed the pixel.
        m.graphics.setPoint(30, 30, 2);
        m.graphics.putImage(30, 30, one, c.action);
        EXPECT_EQ(m.graphics.pixel(30, 30), c.result);
    }
}

TEST_F(GraphicsTest, PutRefusesImagesNotWhollyOnScreenOrLargerThanTheirArray) {
    pc::ImageArray sprite(pc::imageBytes(32, 8));  // 16 x 8 pixels
    m.graphics.fillBox(0, 0, 15, 7, 1);
    m.graphics.captureImage(0, 0, 15, 7, sprite);
    m.display.clearScreen();
    // The last position that fits: 304 + 16 = 320 and 192 + 8 = 200. The cases below go one
    // further in each direction.
    m.graphics.putImage(304, 192, sprite, pc::PutAction::Copy);  // right edge at 319, bottom at 199
    EXPECT_EQ(pixelsOf(m).size(), 128u);
    m.display.clearScreen();
    const auto blank = videoBytes(m);
    // A header that claims more rows than the array holds is a damaged image.
    pc::ImageArray damaged = sprite;
    // 9 rows of 4 bytes and the header come to 40 bytes, but the array holds 36. The copy keeps
    // the sprite itself intact for the other cases.
    damaged.setWord(1, 9);
    // Too short to hold even the 4 header bytes, so there is no size to read.
    pc::ImageArray tiny(3);
    struct Case {
        int x, y;
        const pc::ImageArray* image;
    };
    for (const Case c :
         {Case{305, 0, &sprite}, Case{0, 193, &sprite}, Case{-1, 0, &sprite}, Case{0, 0, &damaged}, Case{0, 0, &tiny}}) {
        EXPECT_EQ(m.trapErrors([&] { m.graphics.putImage(c.x, c.y, *c.image, pc::PutAction::Copy); }),
                  pc::kIllegalFunctionCall)
            << c.x << "," << c.y;
        // The refusal must come before the first row is drawn, not when the edge is reached.
        EXPECT_EQ(videoBytes(m), blank);
    }
}

TEST_F(GraphicsTest, ModeTwoImagesPackEightPixelsAByte) {
    m.display.setScreenMode(2);
    m.graphics.drawLine(0, 0, 8, 0);
    pc::ImageArray image(pc::imageBytes(9, 1));
    m.graphics.captureImage(0, 0, 8, 0, image);
    EXPECT_EQ(image.widthBits(), 9);
    // Nine set pixels fill one byte and the top bit of a second, which gives 0xFF and 0x80.
    EXPECT_EQ(image.data()[4], 0xFF);
    EXPECT_EQ(image.data()[5], 0x80);
    // Columns 631 to 639 end exactly at the right edge. The first pixel goes in the last bit of
    // its byte, so the image has to be shifted.
    m.graphics.putImage(631, 5, image, pc::PutAction::Copy);
    EXPECT_EQ(m.graphics.pixel(639, 5), 1);
}

// ---- Image files ------------------------------------------------------------------------------------

struct ImageFileTest : GraphicsTest {
    std::filesystem::path folder;
    void SetUp() override {
        // The base set-up has to run too, since without graphics mode the put in the load test
        // would be refused.
        GraphicsTest::SetUp();
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // chose.
        char name[] = "/tmp/prism-graphics-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        m.files.setFolder(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // Binary mode keeps bytes such as 0x1A and line ends unchanged.
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

// A file of `data`, saved from segment 0xB800 offset 0x1234 (neither matters when loading).
std::vector<std::uint8_t> imageFile(const std::vector<std::uint8_t>& data, std::size_t claimed) {
    std::vector<std::uint8_t> f(7 + data.size());
    // After the marker byte come three words, low byte first: segment, offset and length. The
    // length is passed separately from the data so that a test can claim more bytes than the file
    // has.
    const std::uint8_t header[7] = {
        0xFD, 0x00, 0xB8, 0x34, 0x12, static_cast<std::uint8_t>(claimed & 0xFF), static_cast<std::uint8_t>(claimed >> 8)};
    std::copy(std::begin(header), std::end(header), f.begin());
    std::copy(data.begin(), data.end(), f.begin() + 7);
    return f;
}

TEST_F(ImageFileTest, LoadsTheDataBytesIntoTheArray) {
    // A 4x2 image: 8 bits by 2 rows.
    const std::vector<std::uint8_t> data = {8, 0, 2, 0, 0x1B, 0xE4};
    std::vector<std::uint8_t> file = imageFile(data, data.size());
    file.push_back(0x1A);  // an end-of-file mark after the data is not read
    write("BIK.SAV", file);
    pc::ImageArray image(40);
    // The file was written as BIK.SAV, so this also checks that the case of the name doesn't
    // matter.
    m.graphics.loadImageFile("bik.sav", image);
    EXPECT_EQ(std::vector<std::uint8_t>(image.data(), image.data() + 6), data);
    // Byte 6 is where the 0x1A would land if the loader read to the end of the file instead of
    // stopping at the stated length.
    EXPECT_EQ(image.data()[6], 0);
    m.graphics.putImage(0, 0, image);
    // 0x1B is 00 01 10 11, so the first row reads 0, 1, 2, 3. 0xE4 holds the same colours in
    // reverse, so the second row starts with 3.
    EXPECT_EQ(m.graphics.pixel(1, 0), 1);
    EXPECT_EQ(m.graphics.pixel(0, 1), 3);
}

TEST_F(ImageFileTest, BadFilesGiveTheirErrorsAndLeaveTheArray) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;  // empty name below means: no file at all
        int error;
        // False means that no file is created. This flag, not the empty byte list, tells a missing
        // file from one of zero length.
        bool present = true;
    };
    // The marker is judged before the rest of the header, so an empty file is a bad mode, while
    // one that ends after a good marker is input past the end. The last case offers 9 bytes to an
    // array of 8.
    const Case cases[] = {
        {"missing", {}, pc::kFileNotFound, false},
        {"wrong marker", {0xFE, 0, 0, 0, 0, 2, 0, 1, 2}, pc::kBadFileMode},
        {"empty", {}, pc::kBadFileMode},
        {"header cut short", {0xFD, 0, 0, 0}, pc::kInputPastEnd},
        {"data cut short", imageFile({1, 2, 3}, 4), pc::kInputPastEnd},
        {"more than the array holds", imageFile(std::vector<std::uint8_t>(9, 7), 9), pc::kIllegalFunctionCall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the file of the case before, so that a case without a file really finds none.
        std::filesystem::remove(folder / "IMG.SAV");
        if (c.present) write("IMG.SAV", c.bytes);
        pc::ImageArray image(8);
        image.setWord(0, 0x5555);
        EXPECT_EQ(m.trapErrors([&] { m.graphics.loadImageFile("IMG.SAV", image); }), c.error);
        // The marker survives even when the data runs out part way, so bytes must not reach the
        // array before the whole load is known to succeed.
        EXPECT_EQ(image.word(0), 0x5555);
    }
}

}  // namespace
