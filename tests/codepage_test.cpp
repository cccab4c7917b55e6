// Code page 437 both ways, and the UTF-8 reader the hosts feed typed text through.
#include <gtest/gtest.h>

#include "services/codepage.h"

namespace {

TEST(CodePage, EveryPrintableByteSurvivesTheRoundTrip) {
    std::string all;
    for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
    const std::u32string decoded = pc::utf8ToCodePoints(pc::cp437ToUtf8(all));
    ASSERT_EQ(decoded.size(), 256u);
    for (int code = 0; code < 256; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        EXPECT_EQ(decoded[static_cast<std::size_t>(code)], pc::cp437ToUnicode(byte)) << code;
        const bool printable = (code >= 0x20 && code <= 0x7E) || code >= 0x80;
        if (printable) {
            EXPECT_EQ(pc::unicodeToCp437(pc::cp437ToUnicode(byte)), byte) << code;
        } else {
            // Control codes cannot be typed through their symbols (0x00 reads as a blank).
            EXPECT_NE(pc::unicodeToCp437(pc::cp437ToUnicode(byte)), byte) << code;
        }
    }
}

TEST(CodePage, ScreenBytesShowAsTheirGlyphs) {
    const struct {
        std::string cp437;
        std::string utf8;
    } cases[] = {
        {"Prism Racer", "Prism Racer"},
        {"\xC9\xCD\xBB", "╔═╗"},
        {"\xB0\xB1\xB2\xDB", "░▒▓█"},
        {"\x82\x9A\xA5\xE1", "éÜÑß"},
        {"\x9B\x9D\xAF", "¢¥»"},
        {"\x01\x03\x18\x7F", "☺♥↑⌂"},
        {std::string("\x00\xFF", 2), " \u00A0"},  // an empty cell reads as a blank
    };
    for (const auto& c : cases) EXPECT_EQ(pc::cp437ToUtf8(c.cp437), c.utf8) << c.utf8;
}

TEST(CodePage, TypedCharactersWithoutAPrintableFormGiveNothing) {
    const char32_t none[] = {U'\0', U'\r', U'\x1B', U'\x7F', U'\x85', U'☺', U'◘', U'⌂', U'€', U'😀'};
    for (const char32_t c : none) EXPECT_EQ(pc::unicodeToCp437(c), std::nullopt) << static_cast<unsigned>(c);
    EXPECT_EQ(pc::unicodeToCp437(U'é'), 0x82);
    EXPECT_EQ(pc::unicodeToCp437(U'~'), 0x7E);
}

TEST(CodePage, MalformedUtf8ReadsAsReplacementCharacters) {
    const struct {
        std::string utf8;
        std::u32string codePoints;
    } cases[] = {
        {"a\xC3\xA9z", U"aéz"},
        {"\xF0\x9F\x98\x80", U"😀"},
        {"\xC0\xAF", U"\uFFFD\uFFFD"},                      // overlong slash
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // a surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\xE2\x95", U"\uFFFD\uFFFD"},                      // cut short
        {"\xE2"
         "A",
         U"\uFFFDA"},  // a lead byte without its continuation
        {"\xFF", U"\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(pc::utf8ToCodePoints(c.utf8), c.codePoints);
}

}  // namespace
