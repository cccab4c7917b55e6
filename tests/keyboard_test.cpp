// The key translation every host shares: physical keys (USB usage numbers) and typed text
// become the PC's key presses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/common/keyboard.h"

namespace {

// USB usage numbers of the keys the cases use, written out here rather than taken from the
// header under test.
enum Usb : int {
    kA = 4,
    kC = 6,
    kQ = 20,
    kZ = 29,
    // USB usage 30 is the digit 1, while PC scan code 30 is the letter A, so the two numberings
    // must not be mixed up in the table below.
    k1 = 30,
    kEnter = 40,
    kEscape = 41,
    kBackspace = 42,
    kTab = 43,
    kSpace = 44,
    kSemicolon = 51,
    kF1 = 58,
    kF10 = 67,
    kF11 = 68,
    kF12 = 69,
    kHome = 74,
    kDelete = 76,
    kRight = 79,
    kLeft = 80,
    kDown = 81,
    kUp = 82,
    // Expected to give the same press as the main Enter key, {28, 13}, although its usage number
    // differs.
    kKpEnter = 88,
    // Shares scan code 80 with the Down key, as keypad 8 shares 72 with Up; only text that follows
    // turns it into a digit.
    kKp2 = 90,
    kKp8 = 96,
    kKpPeriod = 99,
    kLeftShift = 225,
    kLeftAlt = 226,
};

using Press = std::pair<int, int>;  // scan code, character

// One call a host makes to the translator. The helpers below fill it by position, so the order of
// the fields matters.
struct KeyEvent {
    enum Kind { Down, Text, Flush } kind;
    int key = 0;
    std::string text;
    // Modifiers travel with the key-down itself; a case need not press a Ctrl or Alt key first.
    bool ctrl = false, alt = false;
};
KeyEvent down(int key, bool ctrl = false, bool alt = false) { return {KeyEvent::Down, key, {}, ctrl, alt}; }
KeyEvent text(std::string t) { return {KeyEvent::Text, 0, std::move(t)}; }
KeyEvent flush() { return {KeyEvent::Flush, 0, {}}; }

// An empty list of presses means that the events must produce nothing at all.
struct KeyCase {
    const char* name;
    std::vector<KeyEvent> events;
    std::vector<Press> presses;
};

TEST(KeyTranslator, TurnsHostKeysIntoPcPresses) {
    // Text is UTF-8 and the expected character a code page 437 byte: C3 A9 becomes 0x82. A
    // Ctrl+letter counts from A = 1, so Z gives 26. The literal "\xC3\xBC" stands apart from "b"
    // because a hex escape would otherwise take the b as another digit.
    const std::vector<KeyCase> cases = {
        {"letter with its text", {down(kA), text("a"), flush()}, {{30, 'a'}}},
        {"shifted letter", {down(kLeftShift), down(kA), text("A"), flush()}, {{30, 'A'}}},
        {"layout decides the character, the key the scan code", {down(kQ), text("a"), flush()}, {{16, 'a'}}},
        {"digit", {down(k1), text("1"), flush()}, {{2, '1'}}},
        {"space", {down(kSpace), text(" "), flush()}, {{57, ' '}}},
        {"punctuation", {down(kSemicolon), text(";"), flush()}, {{39, ';'}}},
        {"Enter Backspace Tab Escape",
         {down(kEnter), down(kBackspace), down(kTab), down(kEscape)},
         {{28, 13}, {14, 8}, {15, 9}, {1, 27}}},
        {"keypad Enter", {down(kKpEnter)}, {{28, 13}}},
        {"function keys", {down(kF1), down(kF10)}, {{59, 0}, {68, 0}}},
        {"cursor keys",
         {down(kUp), down(kLeft), down(kRight), down(kDown), down(kHome), down(kDelete)},
         {{72, 0}, {75, 0}, {77, 0}, {80, 0}, {71, 0}, {83, 0}}},
        {"F1 with modifiers is still F1", {down(kF1, true, false), down(kF1, false, true)}, {{59, 0}, {59, 0}}},
        {"keypad without Num Lock: cursor keys", {down(kKp8), flush(), down(kKp2), flush()}, {{72, 0}, {80, 0}}},
        {"keypad with Num Lock: digits",
         {down(kKp8), text("8"), down(kKpPeriod), text("."), flush()},
         {{72, '8'}, {83, '.'}}},
        {"Ctrl+letter: control character",
         {down(kA, true), flush(), down(kC, true), down(kZ, true), flush()},
         {{30, 1}, {46, 3}, {44, 26}}},
        {"Alt+letter: no character", {down(kA, false, true), flush()}, {{30, 0}}},
        {"Ctrl+digit types nothing", {down(k1, true), flush()}, {}},
        {"auto-repeat: every key-down is a press",
         {down(kA), text("a"), down(kA), text("a"), down(kA), text("a")},
         {{30, 'a'}, {30, 'a'}, {30, 'a'}}},
        {"accented letter in code page 437", {down(kSemicolon), text("\xC3\xA9"), flush()}, {{39, 0x82}}},
        {"a character the code page lacks is not typed", {down(kA), text("\xE2\x82\xAC"), flush()}, {}},
        {"text without a key (an input method)",
         {text("\xC3\xBC"
               "b")},
         {{0, 0x81}, {0, 'b'}}},
        {"malformed text is skipped", {down(kA), text("\xFF"), flush()}, {}},
        {"host and modifier keys are not the PC's", {down(kF11), down(kF12), down(kLeftShift), down(kLeftAlt), flush()}, {}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Press> got;
        // A new translator for each case, so a key still waiting for its text cannot leak into the
        // next one. The callback holds a reference to the list, which is therefore declared first
        // and outlives it.
        host::KeyTranslator keys([&](std::uint8_t scan, std::uint8_t character) { got.emplace_back(scan, character); });
        for (const KeyEvent& e : c.events) {
            switch (e.kind) {
                case KeyEvent::Down: keys.keyDown(e.key, e.ctrl, e.alt); break;
                case KeyEvent::Text: keys.text(e.text); break;
                // Tells the translator that no text belongs to the last key: keypad 8 then gives
                // {72, 0}, where the text "8" would have given {72, '8'}.
                case KeyEvent::Flush: keys.flush(); break;
            }
        }
        // Compares order and number too, so a doubled or missing press fails.
        EXPECT_EQ(got, c.presses);
    }
}

TEST(KeyTranslator, KeysOutsideTheTableAreIgnored) {
    // Zero means no scan code. The values lie below zero, just under the letter A at 4, and far
    // beyond the keys used above, so the lookup must check both ends of its range.
    for (int key : {-1, 0, 3, 1000, 1 << 30}) EXPECT_EQ(host::pcScanCode(key), 0) << key;
}

}  // namespace
