// The screen: modes, colours and the colour probe (Display), the adapter's registers and the
// frame handed to the hosts (Adapter), cursor, text output and number patterns (Text), and the
// text read back from the screen (the screen reader).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/common/screen_reader.h"
#include "services/font.h"
#include "services/machine.h"

namespace {

using pc::Machine;

// Rows count from 1, as on the screen, while the result of screenText is indexed from 0. There is
// no bounds check: r = 0 would wrap to a huge index, so callers must stay within 1 to 25.
std::string row(const Machine& m, int r) { return host::screenText(m)[static_cast<std::size_t>(r - 1)]; }

// Text row `r` with the trailing blanks cut.
std::string trimmedRow(const Machine& m, int r) {
    std::string s = row(m, r);
    // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string
    // is erased and the result is "". Tests for an empty row rely on this.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Width first, then mode. From 80-column text the width call makes the switch and the mode call
// finds nothing to change. From mode 2 the width call leads to mode 1, whose 40 columns then carry
// over into text.
void fortyColumnText(Machine& m) {
    m.display.setTextWidth(40);
    m.display.setScreenMode(0);
}

// ---- Start and modes ----------------------------------------------------------------------------

TEST(DisplayModes, StartsAsDosLeavesTheScreen) {
    Machine m;
    EXPECT_EQ(m.adapter.screenMode(), 0);
    EXPECT_EQ(m.adapter.textColumns(), 80);
    EXPECT_EQ(m.text.textAttribute(), 7);
    EXPECT_FALSE(m.text.keyLineShown());
    // A text cell is two bytes, the character at the even address and its attribute at the odd one
    // after it. These two lines check the top left cell: a blank in attribute 7, not zero bytes.
    EXPECT_EQ(m.adapter.memory().get(0), ' ');
    EXPECT_EQ(m.adapter.memory().get(1), 7);
    EXPECT_EQ(m.text.cursor().row, 1);
    EXPECT_EQ(m.text.cursor().column, 1);
}

TEST(DisplayModes, ModeChangeClearsAndResetsTheAdapterState) {
    // centreX is half the width in pixels, 320 / 2 = 160 and 640 / 2 = 320. The vertical centre is
    // 200 / 2 = 100 in both modes.
    struct Case {
        int mode;
        int columns;
        std::uint8_t colourSelect;
        int centreX;
    };
    for (const Case c : {Case{1, 40, 0x20, 160}, Case{2, 80, 0x0F, 320}}) {
        SCOPED_TRACE(c.mode);
        Machine m;
        // White on blue and some text first, so that the later checks for attribute 7, column 1
        // and zeroed memory can fail if the mode change leaves anything behind.
        m.display.setColour(15, 1);
        m.text.print("hello");
        m.display.setScreenMode(c.mode, 0);
        EXPECT_EQ(m.adapter.screenMode(), c.mode);
        EXPECT_EQ(m.adapter.textColumns(), c.columns);
        EXPECT_EQ(m.adapter.colourSelect(), c.colourSelect);
        EXPECT_EQ(m.text.textAttribute(), 7);
        EXPECT_EQ(m.graphics.cursorX(), c.centreX);
        EXPECT_EQ(m.graphics.cursorY(), 100);
        EXPECT_EQ(m.text.cursor().column, 1);
        // ASSERT stops at the first byte that differs. EXPECT would report each wrong byte of the
        // whole video memory.
        for (int i = 0; i < pc::kVideoMemoryBytes; ++i) ASSERT_EQ(m.adapter.memory().get(i), 0) << i;

        // Back to text: the width of the graphics mode carries over, the screen is blank.
        m.display.setScreenMode(0, 0, 0, 0);
        EXPECT_EQ(m.adapter.textColumns(), c.columns);
        EXPECT_EQ(trimmedRow(m, 1), "");
        // A cleared text screen holds attribute 7, whereas the graphics mode left zeros here. A
        // zero attribute would be black on black, and text written into such cells without its own
        // attribute would not show.
        EXPECT_EQ(m.adapter.memory().get(1), 7);
    }
}

TEST(DisplayModes, SameModeKeepsTheScreen) {
    Machine m;
    fortyColumnText(m);
    m.text.print("keep me");
    // The burst argument changes from 1 to 0 over these two calls while mode, width and pages stay
    // as they are. A new burst setting alone must therefore not clear the screen.
    m.display.setScreenMode(0, 1);
    m.display.setScreenMode(0, 0, 0, 0);
    m.display.setTextWidth(40);
    EXPECT_EQ(trimmedRow(m, 1), "keep me");
    // "keep me" has 7 characters, so the cursor still stands in column 8. A clear would have put
    // it back in column 1.
    EXPECT_EQ(m.text.cursor().column, 8);
}

TEST(DisplayModes, TextWidthSwitchesBetweenTheFormsOfAMode) {
    Machine m;
    m.text.print("gone");
    m.display.setTextWidth(40);
    EXPECT_EQ(m.adapter.textColumns(), 40);
    // Comparing the untrimmed row checks two things at once: that the old text is gone and that a
    // row is now 40 characters long.
    EXPECT_EQ(row(m, 1), std::string(40, ' '));
    m.display.setScreenMode(1);
    // In graphics the width selects the mode: 80 columns turns mode 1 into mode 2, and 40 columns
    // turns it back.
    m.display.setTextWidth(80);
    EXPECT_EQ(m.adapter.screenMode(), 2);
    m.display.setTextWidth(40);
    EXPECT_EQ(m.adapter.screenMode(), 1);
}

TEST(DisplayModes, TextWidthChangeClearsButKeepsTheTextColours) {
    // The quit paths set white on black, then 80 columns, and must leave white on black.
    Machine m;
    // The machine starts at 80 columns, so it has to leave that width first. Otherwise the later
    // call for 80 would change nothing and clear nothing.
    m.display.setTextWidth(40);
    m.display.setColour(15, 0);
    m.text.print("gone");
    m.display.setTextWidth(80);
    EXPECT_EQ(m.text.textAttribute(), 0x0F);
    EXPECT_EQ(row(m, 1), std::string(80, ' '));
    EXPECT_EQ(m.adapter.memory().get(1), 0x0F);  // cleared in the kept colours
    EXPECT_EQ(m.text.cursor().row, 1);
    EXPECT_EQ(m.text.cursor().column, 1);
}

TEST(DisplayModes, BadArgumentsAreRefusedAndChangeNothing) {
    struct Case {
        const char* what;
        std::function<void(Machine&)> call;
    };
    // Several of these values lie one step past a limit: foreground 32 follows 31, which the
    // attribute test accepts, and row 26 and column 81 lie just outside the 80 by 25 screen. Each
    // call runs on a fresh machine in 80-column text.
    const Case cases[] = {
        {"mode 3", [](Machine& m) { m.display.setScreenMode(3); }},
        {"negative mode", [](Machine& m) { m.display.setScreenMode(-1); }},
        {"colour burst 256", [](Machine& m) { m.display.setScreenMode(0, 256); }},
        {"page 4 at 80 columns", [](Machine& m) { m.display.setScreenMode(0, 0, 4); }},
        {"visual page 4 at 80 columns", [](Machine& m) { m.display.setScreenMode(0, 0, 0, 4); }},
        {"page 1 in graphics", [](Machine& m) { m.display.setScreenMode(1, 0, 1); }},
        {"width 60", [](Machine& m) { m.display.setTextWidth(60); }},
        {"row 26", [](Machine& m) { m.text.moveCursor(26, 1); }},
        {"row 0", [](Machine& m) { m.text.moveCursor(0); }},
        {"column 81", [](Machine& m) { m.text.moveCursor({}, 81); }},
        {"foreground 32", [](Machine& m) { m.display.setColour(32); }},
        {"background 16", [](Machine& m) { m.display.setColour(1, 16); }},
        {"border 16", [](Machine& m) { m.display.setColour(1, 1, 16); }},
        {"colour 256", [](Machine& m) { m.display.setColour(256); }},
        {"negative colour", [](Machine& m) { m.display.setColour(-1); }},
        {"tab 0", [](Machine& m) { m.text.tabTo(0); }},
        {"pattern without digits", [](Machine& m) { m.text.printFormatted("abc", {1}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Machine m;
        // One character moves the cursor to column 2, away from its starting place, so a refused
        // call that reset the cursor would be noticed below.
        m.text.print("x");
        // The version is taken after the print. If it is the same after the refused call, the
        // memory reports no change, without comparing all its bytes.
        const auto version = m.adapter.memory().version();
        // trapErrors runs the call and returns the error code it raised, so the test can go on and
        // inspect the state the refused call left.
        EXPECT_EQ(m.trapErrors([&] { c.call(m); }), pc::kIllegalFunctionCall);
        EXPECT_EQ(m.adapter.memory().version(), version);
        EXPECT_EQ(m.adapter.screenMode(), 0);
        EXPECT_EQ(m.adapter.textColumns(), 80);
        EXPECT_EQ(m.text.textAttribute(), 7);
        EXPECT_EQ(m.text.cursor().column, 2);
    }
}

TEST(DisplayModes, PrintingGoesToTheActivePageAndTheVisualPageIsShown) {
    Machine m;
    fortyColumnText(m);
    m.display.setScreenMode(0, 0, 1, 0);
    m.text.print("on page one");
    // screenText reads the visual page, still page 0 here, so text printed on the active page 1
    // must not show yet.
    EXPECT_EQ(trimmedRow(m, 1), "");
    // A page of 40 by 25 cells takes 2000 bytes, but page 1 starts at 2048, so the first character
    // printed there lies at that address.
    EXPECT_EQ(m.adapter.memory().get(2048), 'o');
    m.display.setScreenMode(0, 0, 1, 1);
    EXPECT_EQ(m.adapter.frame(m.now()).visualPage, 1);
    EXPECT_EQ(trimmedRow(m, 1), "on page one");
}

// ---- Colours ----------------------------------------------------------------------------------------

TEST(DisplayColours, TextAttributesFollowForegroundAndBackground) {
    // The attribute is the foreground's low four bits, the background's low three bits shifted up
    // by four, and 0x80 for blinking when the foreground is 16 or more. So 16 on 7 gives 0x00 +
    // 0x70 + 0x80 = 0xF0, and 31 on 0 gives 0x0F + 0x80 = 0x8F.
    struct Case {
        pc::Opt fg, bg, border;
        std::uint8_t attribute;
    };
    const Case cases[] = {
        {15, 0, {}, 0x0F},  {9, 0, 0, 0x09},   {0, 7, {}, 0x70},
        {16, 7, {}, 0xF0},  {15, 8, {}, 0x0F},  // backgrounds 8-15 show as 0-7
        {31, {}, {}, 0x8F},                     // the background left out keeps the saved 0
    };
    for (const Case& c : cases) {
        Machine m;
        m.display.setColour(c.fg, c.bg, c.border);
        EXPECT_EQ(m.text.textAttribute(), c.attribute);
        m.text.print("A");
        EXPECT_EQ(m.adapter.memory().get(1), c.attribute);
    }
}

TEST(DisplayColours, ClearingAndScrollingUseTheTextAttribute) {
    Machine m;
    m.display.setColour(14, 1, 3);
    EXPECT_EQ(m.adapter.colourSelect() & 0x0F, 3);  // the border
    m.display.clearScreen();
    // 2 * 80 * 24 + 1 is the attribute of the first cell in row 25, so the clear must reach the
    // bottom row. Yellow 14 on blue 1 makes 0x1E.
    EXPECT_EQ(m.adapter.memory().get(2 * 80 * 24 + 1), 0x1E);
    m.text.moveCursor(24, 1);
    // The colours change after the clear, so the 0x4F expected below can come only from the row
    // the scroll blanks, not from the 0x1E the clear left there.
    m.display.setColour(15, 4);
    m.text.newLine();
    // The first cell of row 24 is at 2 * 80 * 23. A line break on that row scrolls and leaves it
    // blank in the current attribute, 4 * 16 + 15 = 0x4F.
    EXPECT_EQ(m.adapter.memory().get(2 * 80 * 23 + 1), 0x4F);
}

TEST(DisplayColours, GraphicsColourWritesTheColourSelectRegisterAtOnce) {
    struct Case {
        pc::Opt background, palette;
        std::uint8_t colourSelect;
    };
    // The low four bits hold the background. A background of 8 or more also sets 0x10, the bright
    // colours, and an odd palette sets 0x20. So 24 with palette 1 gives 8 + 0x10 + 0x20 = 0x38,
    // and 16 with palette 1 gives 0 + 0x10 + 0x20 = 0x30.
    const Case cases[] = {
        {8, 0, 0x18},   // grey with light green, light red, yellow
        {0, 0, 0x00},   // black with the normal colours
        {24, 1, 0x38},  // grey with light cyan, light magenta, bright white
        {1, 3, 0x21},  {9, 0, 0x19}, {16, 1, 0x30},
    };
    for (const Case& c : cases) {
        Machine m;
        m.display.setScreenMode(1, 0);
        // The box puts a non-zero value into byte 0. On a blank screen the check that the pixels
        // stay as they are could not tell an untouched byte from a cleared one.
        m.graphics.fillBox(0, 0, 10, 10, 2);
        const auto before = m.adapter.memory().get(0);
        m.display.setColour(c.background, c.palette);
        EXPECT_EQ(m.adapter.colourSelect(), c.colourSelect);
        EXPECT_EQ(m.adapter.frame(m.now()).colourSelect, c.colourSelect);
        // The pixels stay as they are: the register alone recolours them.
        EXPECT_EQ(m.adapter.memory().get(0), before);
    }
}

TEST(DisplayColours, OmittedBackgroundChangesOnlyThePalette) {
    Machine m;
    m.display.setColour(15, 0);  // text colours must not leak into the graphics mode
    m.display.setScreenMode(1, 0);
    m.display.setColour({}, 0);
    // The mode change left 0x20, palette 1 on black. Palette 0 takes that bit away and the
    // background stays 0. Had the text foreground 15 been taken over, its bits would show here.
    EXPECT_EQ(m.adapter.colourSelect(), 0x00);
    m.display.setColour(8, 0);
    const auto version = m.adapter.memory().version();
    m.display.setColour({}, 1);
    // The background 8 of the earlier call is kept, so only the palette bit joins it: 0x18 becomes
    // 0x38.
    EXPECT_EQ(m.adapter.colourSelect(), 0x38);
    EXPECT_GT(m.adapter.memory().version(), version);  // hosts see the change
}

TEST(DisplayColours, ModeTwoRefusesColours) {
    Machine m;
    m.display.setScreenMode(2);
    EXPECT_EQ(m.trapErrors([&] { m.display.setColour(1); }), pc::kIllegalFunctionCall);
    // The refused call must leave the register at the value the mode change set.
    EXPECT_EQ(m.adapter.colourSelect(), 0x0F);
}

// ---- Cursor, printing and scrolling ----------------------------------------------------------------

TEST(DisplayText, PrintsItemsBreaksLinesAndWraps) {
    Machine m;
    fortyColumnText(m);
    m.text.print("A");
    // Numbers are printed with a sign position in front and a blank behind: " 12 ", "-5 " and " .5
    // ". Joined after "A" they give the two blanks between -5 and .5 in the expected row.
    m.text.printInteger(12);
    m.text.printNumber(-5.0f);
    m.text.printNumber(0.5f);
    m.text.printLine("!");
    // 45 characters in 40 columns fill row 2 and put the remaining 5 on row 3, so the cursor ends
    // in column 6.
    m.text.print(std::string(45, 'x'));
    EXPECT_EQ(trimmedRow(m, 1), "A 12 -5  .5 !");
    EXPECT_EQ(row(m, 2), std::string(40, 'x'));
    EXPECT_EQ(trimmedRow(m, 3), "xxxxx");
    EXPECT_EQ(m.text.cursorRowNow(), 3);
    EXPECT_EQ(m.text.cursorColumnNow(), 6);
    // A carriage return inside a string acts as a full line break: "ab" ends row 3 and "cd" starts
    // row 4, rather than overwriting row 3 from its first column.
    m.text.print("ab\rcd");
    EXPECT_EQ(trimmedRow(m, 4), "cd");
}

TEST(DisplayText, MoveCursorKeepsOmittedArguments) {
    Machine m;
    m.text.moveCursor(5, 7);
    m.text.moveCursor({}, 3);
    EXPECT_EQ(m.text.cursorRowNow(), 5);
    EXPECT_EQ(m.text.cursorColumnNow(), 3);
    m.text.print("z");
    EXPECT_EQ(row(m, 5)[2], 'z');
}

TEST(DisplayText, KeyLineTakesRowTwentyFiveFromTheCursor) {
    Machine m;
    m.text.moveCursor(25, 1);
    m.text.setKeyLine(true);
    EXPECT_TRUE(m.text.keyLineShown());
    // The key line takes over row 25, so a cursor standing there is moved up to row 24. While the
    // line is shown that row is refused, and it is open again once the line is off.
    EXPECT_EQ(m.text.cursorRowNow(), 24);
    EXPECT_EQ(m.trapErrors([&] { m.text.moveCursor(25, 1); }), pc::kIllegalFunctionCall);
    m.text.setKeyLine(false);
    m.text.moveCursor(25, 1);
    EXPECT_EQ(m.text.cursorRowNow(), 25);
}

TEST(DisplayText, LineBreakOnTheBottomRowsScrollsRowsOneToTwentyFour) {
    for (int bottom : {24, 25}) {
        SCOPED_TRACE(bottom);
        Machine m;
        fortyColumnText(m);
        // The rows carry their own numbers, so the checks below show where each one went. The
        // short texts end far from column 40, so filling row 25 causes no scroll of its own.
        for (int r = 1; r <= 25; ++r) {
            m.text.moveCursor(r, 1);
            m.text.print("row " + std::to_string(r));
        }
        m.text.moveCursor(bottom, 10);
        m.text.newLine();
        EXPECT_EQ(trimmedRow(m, 1), "row 2");
        EXPECT_EQ(trimmedRow(m, 23), "row 24");
        EXPECT_EQ(trimmedRow(m, 24), "");
        // Row 25 lies outside the scrolled area and keeps its text even when the break starts
        // there. In both cases the cursor ends at the start of row 24.
        EXPECT_EQ(trimmedRow(m, 25), "row 25");
        EXPECT_EQ(m.text.cursorRowNow(), 24);
        EXPECT_EQ(m.text.cursorColumnNow(), 1);
    }
}

TEST(DisplayText, FortyCharactersOnRowTwentyFiveScrollTheRowsAbove) {
    Machine m;
    fortyColumnText(m);
    m.text.moveCursor(1, 1);
    m.text.print("top");
    m.text.moveCursor(2, 1);
    m.text.print("second");
    const std::string bottom = "0123456789012345678901234567890123456789";
    m.text.moveCursor(25, 1);
    // The fortieth character fills the row, and the wrap after it is a line break on row 25. Rows
    // 1 to 24 scroll, so "second" moves up to row 1, while the 40 digits stay and the cursor goes
    // to row 24.
    m.text.print(bottom);
    EXPECT_EQ(trimmedRow(m, 1), "second");
    EXPECT_EQ(row(m, 25), bottom);
    EXPECT_EQ(m.text.cursorRowNow(), 24);
}

TEST(DisplayText, TabMovesWithBlanksOrBreaksTheLineFirst) {
    Machine m;
    fortyColumnText(m);
    m.text.print("ab");
    // The cursor stands in column 3 after "ab", so 12 blanks bring it to column 15, where the x
    // goes.
    m.text.tabTo(15);
    m.text.print("x");
    EXPECT_EQ(trimmedRow(m, 1), "ab            x");
    // After the x the cursor is in column 16, already past 3. A tab cannot go back, so it breaks
    // the line and then writes blanks up to column 3 of row 2.
    m.text.tabTo(3);
    EXPECT_EQ(m.text.cursorRowNow(), 2);
    EXPECT_EQ(m.text.cursorColumnNow(), 3);
    m.text.tabTo(3);  // already there: nothing written
    EXPECT_EQ(m.text.cursorColumnNow(), 3);
}

TEST(DisplayText, FormattedNumbersFollowThePattern) {
    struct Case {
        const char* pattern;
        // An initializer_list refers to its numbers without owning them. Here they live as long as
        // the array initialised with them. A Case built in a function and returned would be left
        // with a dangling list.
        std::initializer_list<double> values;
        const char* expected;
    };
    // A field is as wide as its # signs and commas together, and the minus sign counts too.
    // 10000000 needs 10 characters in the 9 of "#,###,###", so it is printed in full behind a %.
    // -12 fits "####" but overflows "##".
    const Case cases[] = {
        {"#,###,###", {1234}, "    1,234"},
        {"#,###,###", {10000000}, "%10,000,000"},
        {"##,###,###", {12345678}, "12,345,678"},
        {"#,###,###    ", {250}, "      250    "},
        {"#,###", {1000}, "1,000"},
        {"#,###", {999}, "  999"},
        {"## ", {3}, " 3 "},
        {"X = ####   Y = ####", {63, 180}, "X =   63   Y =  180"},
        {"## ", {1, 22, 333}, " 1 22 %333 "},  // the pattern restarts
        {"[##]", {4, 5}, "[ 4][ 5]"},
        {"####", {-12}, " -12"},
        {"##", {-12}, "%-12"},
        {"###", {2.5}, "  3"},  // halves away from zero
        {"###", {-2.5}, " -3"},
        {"#, #", {1, 2}, "1, 2"},  // a comma outside a run of # is literal
        {"Score #,###,###!", {-1234567}, "Score %-1,234,567!"},
        {"a## b##", {7}, "a 7 b"},  // stops at the next field without a value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        Machine m;
        m.text.printFormatted(c.pattern, c.values);
        // trimmedRow cuts trailing blanks, so the expected text is cut the same way before the
        // comparison.
        EXPECT_EQ(trimmedRow(m, 1), std::string(c.expected).erase(std::string(c.expected).find_last_not_of(' ') + 1));
        // The cursor accounts for the blanks cut above. "## " with 3 gives " 3 ", three
        // characters, so it must stand in column 4. For "a## b##" with one value it stops in
        // column 6, after the b.
        EXPECT_EQ(m.text.cursorColumnNow(), static_cast<int>(std::string(c.expected).size()) + 1);
    }
}

TEST(DisplayText, FormattedNumbersCanEndTheLine) {
    Machine m;
    m.text.printFormatted("#,###", {1000}, true);
    EXPECT_EQ(m.text.cursorRowNow(), 2);
    EXPECT_EQ(m.text.cursorColumnNow(), 1);
    EXPECT_EQ(m.trapErrors([&] { m.text.printFormatted("##", {1e30}); }), pc::kOverflow);
}

TEST(DisplayText, RepeatedCharactersAndBlanks) {
    EXPECT_EQ(pc::Text::repeatCharacter(3, 0xCD), "\xCD\xCD\xCD");
    EXPECT_EQ(pc::Text::blanks(0), "");
    EXPECT_EQ(pc::Text::blanks(4), "    ");
    // A negative count gives an empty string and no error. A count above 255 is cut to 255, the
    // longest string allowed.
    EXPECT_EQ(pc::Text::repeatCharacter(-5, 'a'), "");
    EXPECT_EQ(pc::Text::repeatCharacter(1000, 'a').size(), 255u);
}

// ---- Text in graphics modes ------------------------------------------------------------------------

TEST(DisplayGraphicsText, CharacterReplacesItsWholeCell) {
    struct Case {
        int mode;
        int glyphPixel;
    };
    for (const Case c : {Case{1, 3}, Case{2, 1}}) {
        SCOPED_TRACE(c.mode);
        Machine m;
        m.display.setScreenMode(c.mode);
        // The box fills the cell and its surroundings with value 1, so the test can see that the
        // glyph's unset pixels are written as 0 rather than left alone.
        m.graphics.fillBox(0, 0, 40, 20, 1);
        // Row 2, column 3 covers y 8 to 15 and x 16 to 23, the ranges of the loops below.
        m.text.moveCursor(2, 3);
        m.text.print("A");
        const pc::Glyph& glyph = pc::kFont8x8['A'];
        for (int y = 8; y < 16; ++y) {
            for (int x = 16; x < 24; ++x) {
                // The top bit of a glyph byte is its leftmost pixel: x = 16 tests 0x80 and x = 23
                // tests 0x01.
                const bool set = glyph[static_cast<std::size_t>(y - 8)] & (0x80 >> (x - 16));
                ASSERT_EQ(m.graphics.pixel(x, y), set ? c.glyphPixel : 0) << x << "," << y;
            }
        }
        EXPECT_NE(m.graphics.pixel(15, 8), 0);  // the box outside the cell stays
        EXPECT_EQ(row(m, 2)[2], 'A');
    }
}

TEST(DisplayGraphicsText, ScreenTextMatchesCellsAgainstTheFont) {
    Machine m;
    m.display.setScreenMode(1);
    m.text.moveCursor(3, 5);
    m.text.print("Level 12 !");
    m.text.moveCursor(4, 1);
    m.text.print("\xDB");  // a full block: no printable character looks like it
    EXPECT_EQ(trimmedRow(m, 3), "    Level 12 !");
    EXPECT_EQ(row(m, 4)[0], '\xDB');
    // Pixels of another value still read as the glyph; a stray pixel spoils the match.
    m.graphics.fillBox(0, 40, 7, 47, 0);
    // The Z is plotted by hand in value 1 instead of the 3 that print uses in this mode. The
    // reader must go by which pixels are set, not by their value.
    const pc::Glyph& glyph = pc::kFont8x8['Z'];
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            if (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) m.graphics.plot(x, 40 + y, 1);
        }
    }
    m.graphics.plot(8, 40, 2);
    m.graphics.plot(9, 41, 2);
    EXPECT_EQ(row(m, 6).substr(0, 2), "Z ");
}

// A reader that reads only what changed since its last read must give, after every change,
// what reading the whole screen gives: a change confined to one pixel line of a cell (either
// bank of the interleaved memory), the screen's last cell, a scroll, a mode or page change.
TEST(DisplayGraphicsText, ScreenReaderFollowsEveryChange) {
    using Step = std::function<void(Machine&)>;
    auto at = [](int r, int c, const char* text) {
        // The steps run long after this helper has returned, so they must capture its parameters
        // by copy. References would dangle.
        return [=](Machine& m) {
            m.text.moveCursor(r, c);
            m.text.print(text);
        };
    };
    auto plot = [](int x, int y, int colour) { return [=](Machine& m) { m.graphics.plot(x, y, colour); }; };
    auto mode = [](int n) { return [=](Machine& m) { m.display.setScreenMode(n); }; };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int row;            // a row to read at the end
        const char* reads;  // what it reads, trailing blanks cut
    };
    const Case cases[] = {
        {"a stray pixel on an even line spoils a glyph", {mode(1), at(3, 5, "AB"), plot(32, 16, 3)}, 3, "     B"},
        {"a stray pixel on an odd line spoils a glyph", {mode(1), at(3, 5, "AB"), plot(47, 23, 1)}, 3, "    A"},
        {"the stray pixel taken away again", {mode(1), at(3, 5, "AB"), plot(32, 16, 3), plot(32, 16, 0)}, 3, "    AB"},
        {"the last cell of the screen",
         {mode(1), at(25, 39, "Z"), plot(319, 199, 2)},
         25,
         "                                      Z"},
        {"the 640x200 mode", {mode(2), at(1, 1, "Hit Key"), plot(11, 0, 0)}, 1, "H t Key"},
        {"a scroll moves every row", {mode(1), at(24, 1, "up"), [](Machine& m) { m.text.newLine(); }}, 23, "up"},
        {"graphics, text, graphics again",
         {mode(1), at(2, 1, "one"), mode(0), at(2, 1, "two"), mode(1), at(2, 3, "3")},
         2,
         "  3"},
        {"the text page shown",
         {mode(0), at(4, 1, "first"),
          [](Machine& m) {
              // Writing to page 1 while page 0 is shown changes memory the reader is not showing.
              // The last call then switches the visual page without writing the text again, so the
              // reader has to notice the page change itself.
              m.text.setActivePage(1);
              m.text.moveCursor(4, 1);
              m.text.print("second");
              m.display.setScreenMode({}, {}, 1, 1);
          }},
         4,
         "second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        host::ScreenReader reader;
        auto read = [&] { return reader.read(m.adapter.frame(m.now())); };
        // This first read gives the reader a picture of the starting screen. The reads after it
        // then have something kept that could be out of date.
        read();
        for (const Step& step : c.steps) {
            step(m);
            // screenText serves as the full reading. Comparing after each step names the first
            // change the reader misses, before a later step can cover it up.
            ASSERT_EQ(read(), host::screenText(m));
        }
        // Nothing has changed since the last step, so this read also checks that the reader still
        // returns the whole screen when there is nothing new.
        std::string last = read()[static_cast<std::size_t>(c.row - 1)];
        last.erase(last.find_last_not_of(' ') + 1);
        EXPECT_EQ(last, c.reads);
    }
}

TEST(DisplayGraphicsText, ScrollingMovesPixelRowsUpOneTextRow) {
    Machine m;
    m.display.setScreenMode(1);
    m.text.moveCursor(2, 1);
    m.text.print("two");
    m.text.moveCursor(25, 1);
    m.text.print("last");
    // Row 24 is written last so that the cursor stands there for the line break, which scrolls
    // rows 1 to 24 and leaves "last" on row 25.
    m.text.moveCursor(24, 1);
    m.text.print("bottom");
    m.text.newLine();
    EXPECT_EQ(trimmedRow(m, 1), "two");
    EXPECT_EQ(trimmedRow(m, 23), "bottom");
    EXPECT_EQ(trimmedRow(m, 24), "");
    EXPECT_EQ(trimmedRow(m, 25), "last");
}

// ---- Probe, frame and machine-internal output --------------------------------------------------------

TEST(DisplayProbe, WriteAndReadBackFindsTheColourAdapter) {
    for (bool colour : {true, false}) {
        SCOPED_TRACE(colour);
        pc::MachineConfig config;
        config.colourAdapter = colour;
        Machine m(config);
        m.text.print("Q");
        EXPECT_EQ(m.display.probeColourDisplay(), colour);
        // With the adapter present, the probe leaves a 0 in the first byte and the Q is lost.
        // Without it, the probe does not reach this memory and the Q stays.
        EXPECT_EQ(m.adapter.memory().get(0), colour ? 0 : 'Q');
        // Text output still works either way.
        m.text.moveCursor(2, 1);
        m.text.print("text");
        EXPECT_EQ(trimmedRow(m, 2), "text");
    }
}

TEST(DisplayFrame, CarriesTheAdapterStateAndTheBlinkPhase) {
    Machine m;
    m.display.setScreenMode(1, 0);
    m.display.setColour(8, 1);
    const pc::Frame f = m.adapter.frame(m.now());
    EXPECT_EQ(f.memory, &m.adapter.memory());
    EXPECT_EQ(f.mode, 1);
    EXPECT_EQ(f.textColumns, 40);
    EXPECT_EQ(f.colourSelect, 0x38);
    EXPECT_TRUE(f.colourBurst);
    EXPECT_TRUE(f.blinkEnabled);

    struct Phase {
        pc::Micros at;
        bool visible;
    };
    // A second machine, because the blink phase follows the clock and the calls on the first one
    // may have moved its time. The phases below start at 0 and rise, as advanceTo moves the clock
    // forward.
    Machine t;
    // The phase changes each 267000 microseconds, and even intervals are visible. 266999 is still
    // in interval 0, 267000 and 533999 are in interval 1, and 534000 starts interval 2.
    for (const Phase p :
         {Phase{0, true}, Phase{266999, true}, Phase{267000, false}, Phase{533999, false}, Phase{534000, true}}) {
        t.advanceTo(p.at);
        EXPECT_EQ(t.adapter.frame(t.now()).blinkVisible, p.visible) << p.at;
    }
}

// What a composite monitor sees of the mode's second argument: the colour burst (bit 2 of the
// mode control register) means colour when non-zero in text and when zero in 320x200; 640x200
// never has it.
TEST(DisplayFrame, ModeControlRegisterIsTheVideoBiosValueOfTheMode) {
    struct Case {
        const char* what;
        std::function<void(Machine&)> set;
        std::uint8_t modeControl;
        bool colourBurst;
    };
    // In these values bit 0 stands for 80-column text, bit 1 for graphics, bit 2 for no burst, bit
    // 3 for the picture being on, bit 4 for 640x200 and bit 5 for blinking. So 0x29 without burst
    // becomes 0x2D, and 0x2A becomes 0x2E.
    const Case cases[] = {
        {"as DOS leaves it", [](Machine&) {}, 0x29, true},
        {"80-column text without burst", [](Machine& m) { m.display.setScreenMode(0, 0); }, 0x2D, false},
        {"40-column text", [](Machine& m) { m.display.setTextWidth(40); }, 0x28, true},
        {"40-column text without burst",
         [](Machine& m) {
             m.display.setTextWidth(40);
             m.display.setScreenMode(0, 0);
         },
         0x2C, false},
        {"320x200 in colour", [](Machine& m) { m.display.setScreenMode(1, 0); }, 0x2A, true},
        {"320x200 in grey", [](Machine& m) { m.display.setScreenMode(1, 1); }, 0x2E, false},
        {"640x200", [](Machine& m) { m.display.setScreenMode(2, 0); }, 0x1E, false},
        {"640x200 asked for colour", [](Machine& m) { m.display.setScreenMode(2, 1); }, 0x1E, false},
        {"back to text keeps the argument and the width",
         [](Machine& m) {
             // The argument 1 means grey in 320x200, but the same 1, kept on the way back to text,
             // means colour. The register therefore goes from 0x2E to 0x28.
             m.display.setScreenMode(1, 1);
             m.display.setScreenMode(0);
         },
         0x28, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Machine m;
        c.set(m);
        EXPECT_EQ(m.adapter.modeControl(), c.modeControl);
        EXPECT_EQ(m.adapter.frame(m.now()).colourBurst, c.colourBurst);
    }
}

TEST(DisplayInternal, EmitWritesWithoutPollOrCharge) {
    Machine m;
    m.text.print("x");
    const pc::Micros before = m.now();
    m.text.emitLineBreak();
    m.text.emit("STOP in line 9000");
    // emit and emitLineBreak must cost no time, unlike print, which charges a poll point and a
    // cost for each character.
    EXPECT_EQ(m.now(), before);
    EXPECT_EQ(trimmedRow(m, 2), "STOP in line 9000");
}

TEST(DisplayInternal, RestoreModeClearsOnlyWhenTheModeDiffers) {
    Machine m;
    fortyColumnText(m);
    m.text.print("same");
    m.display.restoreMode(0, 40);
    EXPECT_EQ(trimmedRow(m, 1), "same");
    // Mode 1 also has 40 columns, so the restore below differs from the current state in the mode
    // alone, and that must be enough to clear the screen.
    m.display.setScreenMode(1);
    m.text.print("gone");
    m.display.restoreMode(0, 40);
    EXPECT_EQ(m.adapter.screenMode(), 0);
    EXPECT_EQ(m.adapter.textColumns(), 40);
    EXPECT_EQ(trimmedRow(m, 1), "");
}

TEST(DisplayCosts, CharactersCostByModeAndServicesPoll) {
    Machine m;
    const pc::MachineTiming& t = m.timing();
    pc::Micros before = m.now();
    m.text.print("abcde");
    // The poll point is charged once for the call, not for each character: five characters cost
    // one poll point and five times textChar.
    EXPECT_EQ(m.now() - before, t.pollPoint + 5 * t.textChar);
    m.display.setScreenMode(1);
    // The time is read again after the mode change, so that whatever the change costs stays out of
    // the figure for print.
    before = m.now();
    m.text.print("abc");
    EXPECT_EQ(m.now() - before, t.pollPoint + 3 * t.graphicsChar);
    before = m.now();
    m.display.clearScreen();
    EXPECT_EQ(m.now() - before, t.pollPoint + t.clearScreen);
}

// ---- The font --------------------------------------------------------------------------------------

// The runs of set bits in a row (or column) of pixels, as (start, length).
int strokes(std::uint8_t bits) {
    int runs = 0;
    for (int k = 0; k < 8; ++k) {
        const bool set = bits & (0x80 >> k);
        // A run is counted at its first bit, a set bit with a clear one to its left, so 0x66
        // (01100110) gives 2. The test k > 0 must come first, because for k = 0 the shift count
        // would be -1, which is undefined.
        const bool before = k > 0 && (bits & (0x80 >> (k - 1)));
        runs += set && !before;
    }
    return runs;
}

std::uint8_t column(const pc::Glyph& g, int x) {
    // The column is packed like a row, with the top pixel in bit 7 and the bottom one in bit 0, so
    // strokes can count the runs in either direction.
    std::uint8_t bits = 0;
    for (int y = 0; y < 8; ++y)
        bits = static_cast<std::uint8_t>(bits << 1 | ((g[static_cast<std::size_t>(y)] >> (7 - x)) & 1));
    return bits;
}

TEST(Font, BoxCharactersAreDoubleLinesThatJoin) {
    const pc::Glyph& vertical = pc::kFont8x8[0xBA];
    const pc::Glyph& horizontal = pc::kFont8x8[0xCD];
    // Two parallel strokes all the way along.
    for (std::uint8_t r : vertical) EXPECT_EQ(r, vertical[0]);
    EXPECT_EQ(strokes(vertical[0]), 2);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(column(horizontal, x), column(horizontal, 0));
    EXPECT_EQ(strokes(column(horizontal, 0)), 2);
    // Each corner meets the vertical piece with its top or bottom row and the horizontal one
    // with its left or right column.
    struct Corner {
        int code;
        int verticalRow;
        int horizontalColumn;
    };
    // For 0xC9, the top left corner, the strokes leave through the bottom row and the right
    // column, both 7. Its opposite row, 7 - 7 = 0, must be empty. The other three corners follow
    // by swapping 0 and 7.
    for (const Corner c : {Corner{0xC9, 7, 7}, Corner{0xBB, 7, 0}, Corner{0xC8, 0, 7}, Corner{0xBC, 0, 0}}) {
        SCOPED_TRACE(c.code);
        const pc::Glyph& g = pc::kFont8x8[static_cast<std::size_t>(c.code)];
        EXPECT_EQ(g[static_cast<std::size_t>(c.verticalRow)], vertical[0]);
        EXPECT_EQ(column(g, c.horizontalColumn), column(horizontal, 0));
        EXPECT_EQ(g[static_cast<std::size_t>(7 - c.verticalRow)], 0);  // open on the other side
    }
}

TEST(Font, CentYenAndGuillemetAreThoseOfCodePage437) {
    const pc::Glyph& cent = pc::kFont8x8[0x9B];
    // A "c" open to the right, with the stroke standing out above and below it.
    EXPECT_EQ(cent[0], 0x18);
    EXPECT_EQ(cent[7], 0x18);
    // The low four bits are the right half of the row. Empty in the two middle rows, they make the
    // opening of the "c".
    EXPECT_EQ(cent[3] & 0x0F, 0);
    EXPECT_EQ(cent[4] & 0x0F, 0);
    const pc::Glyph& yen = pc::kFont8x8[0x9D];
    // Two arms on top, a single stem below, crossed by bars.
    EXPECT_EQ(strokes(yen[0]), 2);
    EXPECT_EQ(strokes(yen[7]), 1);
    int bars = 0;
    // A row with at least 6 of its 8 pixels set counts as a bar. The comparison yields 0 or 1,
    // which is added up.
    for (std::uint8_t r : yen) bars += __builtin_popcount(r) >= 6;
    EXPECT_GE(bars, 1);
    // ">>" is the mirror image of "<<".
    const pc::Glyph& right = pc::kFont8x8[0xAF];
    const pc::Glyph& left = pc::kFont8x8[0xAE];
    // Two identical symmetrical glyphs, or two blank ones, would pass the mirror check below, so
    // the glyphs must first be shown to differ.
    EXPECT_NE(right, left);
    for (int y = 0; y < 8; ++y) {
        std::uint8_t mirrored = 0;
        // Bit k moves to bit 7 - k, which swaps left and right: 0x33 becomes 0xCC.
        for (int k = 0; k < 8; ++k)
            mirrored |= static_cast<std::uint8_t>(((left[static_cast<std::size_t>(y)] >> k) & 1) << (7 - k));
        EXPECT_EQ(right[static_cast<std::size_t>(y)], mirrored) << y;
    }
    // Two separate strokes in a middle row show a double mark, where a single ">" would give one.
    EXPECT_EQ(strokes(right[3]), 2);
}

}  // namespace
