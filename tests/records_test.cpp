// Record encodings (MbfInteger, MbfSingle), number texts, rounding and the data lists.
#include <gtest/gtest.h>

#include "services/data_list.h"
#include "services/files.h"
#include "services/machine.h"
#include "services/numbers.h"
#include "services/records.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

// Appends one byte at a time, so zero bytes are kept; a string built from a literal would end at
// the first one. Values from 128 to 255 keep their bit pattern in the char.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (const int v : values) s += static_cast<char>(v);
    return s;
}

// Makes a mismatch readable: bytes 0 and 129 become "00 81 ". The loop variable is unsigned
// because a negative char would widen to FFFFFF81, and buf has room for just two digits, a blank
// and the terminator.
std::string hex(const std::string& s) {
    std::string out;
    char buf[4];
    for (const unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    return out;
}

// The four bytes stand in stored order: three fraction bytes, lowest first, with the sign in the
// top bit of the third, then the exponent byte.
struct MbfCase {
    float value;
    std::string mbf;
};

// The exponent byte is 129 plus the power of two. For example, 10 is 1.25 x 2^3: the exponent is
// 129 + 3 = 0x84, and the fraction .25 of 128 gives 0x20 in the third byte. A negative value adds
// 0x80 to that byte.
TEST(MbfSingle, EncodesAndDecodesExactly) {
    const float smallestNormal = FLT_MIN;                                        // 2^-126
    // All 23 fraction bits are set and the power is 126, which gives exponent byte 255, the
    // highest there is.
    const float largestFitting = std::ldexp(2.0f - std::ldexp(1.0f, -23), 126);  // just below 2^127
    const std::vector<MbfCase> cases = {
        {0.0f, bytes({0, 0, 0, 0})},
        {1.0f, bytes({0x00, 0x00, 0x00, 0x81})},
        {10.0f, bytes({0x00, 0x00, 0x20, 0x84})},
        {10000.0f, bytes({0x00, 0x40, 0x1C, 0x8E})},
        {0.25f, bytes({0x00, 0x00, 0x00, 0x7F})},
        {1250.0f, bytes({0x00, 0x40, 0x1C, 0x8B})},
        {-1.0f, bytes({0x00, 0x00, 0x80, 0x81})},
        {-10000.0f, bytes({0x00, 0x40, 0x9C, 0x8E})},
        {0.1f, bytes({0xCD, 0xCC, 0x4C, 0x7D})},
        {smallestNormal, bytes({0x00, 0x00, 0x00, 0x03})},
        {-smallestNormal, bytes({0x00, 0x00, 0x80, 0x03})},
        {largestFitting, bytes({0xFF, 0xFF, 0x7F, 0xFF})},
    };
    pc::Machine machine;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(hex(pc::encodeReal(c.value)), hex(c.mbf));
        // Compares bit patterns, since a float comparison would take -0 for 0.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(pc::decodeReal(machine, c.mbf)), std::bit_cast<std::uint32_t>(c.value));
    }
}

TEST(MbfSingle, ValuesWithoutAnMbfFormBecomeZeroOrTheLargestValue) {
    const std::string zero = bytes({0, 0, 0, 0});
    EXPECT_EQ(pc::encodeReal(-0.0f), zero);
    EXPECT_EQ(pc::encodeReal(std::numeric_limits<float>::denorm_min()), zero);
    // This is 2^-127, a denormal. It is written as zero although exponent byte 2 decodes to that
    // very value, so the two directions do not mirror each other below FLT_MIN.
    EXPECT_EQ(pc::encodeReal(FLT_MIN / 2), zero);
    EXPECT_EQ(pc::encodeReal(std::numeric_limits<float>::quiet_NaN()), zero);
    // 2^127 and more (the largest normal single, infinity) have no MBF form.
    EXPECT_EQ(hex(pc::encodeReal(FLT_MAX)), hex(bytes({0xFF, 0xFF, 0x7F, 0xFF})));
    // 2^127 would need exponent byte 129 + 127 = 256, one more than a byte holds, so the largest
    // value is stored instead. The sign survives, as the negative case below shows.
    EXPECT_EQ(hex(pc::encodeReal(std::ldexp(1.0f, 127))), hex(bytes({0xFF, 0xFF, 0x7F, 0xFF})));
    EXPECT_EQ(hex(pc::encodeReal(-std::numeric_limits<float>::infinity())), hex(bytes({0xFF, 0xFF, 0xFF, 0xFF})));
}

TEST(MbfSingle, DecodingEdgeBytes) {
    pc::Machine machine;
    // Exponent byte 0 is 0 whatever the other bytes hold.
    EXPECT_EQ(pc::decodeReal(machine, bytes({0xFF, 0xFF, 0xFF, 0x00})), 0.0f);
    // The sign bit is set in the third byte, yet the result must be plus zero. Comparing with 0.0f
    // would let minus zero through, hence signbit.
    EXPECT_FALSE(std::signbit(pc::decodeReal(machine, bytes({0x12, 0x34, 0x80, 0x00}))));
    // Exponent bytes 1 and 2 lie below the IEEE normal range: the nearest denormal.
    EXPECT_EQ(pc::decodeReal(machine, bytes({0, 0, 0, 0x02})), std::ldexp(1.0f, -127));
    // Exponent byte 1 means the power 1 - 129 = -128.
    EXPECT_EQ(pc::decodeReal(machine, bytes({0, 0, 0x80, 0x01})), -std::ldexp(1.0f, -128));
    // The largest MBF value decodes without overflow; extra bytes are ignored.
    EXPECT_EQ(pc::decodeReal(machine, bytes({0xFF, 0xFF, 0x7F, 0xFF, 0x55})),
              std::ldexp(2.0f - std::ldexp(1.0f, -23), 126));
}

TEST(MbfSingle, EveryFittingSingleRoundTrips) {
    pc::Machine machine;
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937 random(1984);
    for (int i = 0; i < 200000; ++i) {
        std::uint32_t bits = random();
        const std::uint32_t exponent = 1 + (bits >> 23) % 253;  // 1..253: the normal singles below 2^127
        // Keeps the random sign and fraction and replaces the exponent. An exponent of 0 would
        // give zero or a denormal and 254 would give 2^127 or more, neither of which survives the
        // trip.
        bits = (bits & 0x807FFFFFu) | (exponent << 23);
        const float value = std::bit_cast<float>(bits);
        const float back = pc::decodeReal(machine, pc::encodeReal(value));
        // ASSERT stops at the first mismatch rather than reporting up to 200,000 of them.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(back), bits) << value;
    }
}

TEST(MbfInteger, LittleEndianSixteenBits) {
    pc::Machine machine;
    const std::vector<std::pair<std::int16_t, std::string>> cases = {
        {0, bytes({0, 0})},        {1, bytes({1, 0})},           {258, bytes({2, 1})},
        {-1, bytes({0xFF, 0xFF})}, {32767, bytes({0xFF, 0x7F})}, {-32768, bytes({0x00, 0x80})}};
    for (const auto& [value, encoded] : cases) {
        EXPECT_EQ(pc::encodeInteger(value), encoded) << value;
        // The added letters show that decoding uses the first two bytes and ignores the rest. 258
        // is 1 x 256 + 2, stored as 2, 1.
        EXPECT_EQ(pc::decodeInteger(machine, encoded + "zz"), value) << value;
    }
}

TEST(RecordEncodings, ShortStringsAreError5) {
    pc::Machine machine;
    // Lengths 0, 1 and 3 all fall short of the four bytes a real needs; an integer needs two.
    for (const std::string& s : {std::string(), std::string("\x01"), std::string(3, '\x81')}) {
        EXPECT_EQ(machine.trapErrors([&] { pc::decodeReal(machine, s); }), pc::kIllegalFunctionCall);
    }
    for (const std::string& s : {std::string(), std::string("\x01")}) {
        EXPECT_EQ(machine.trapErrors([&] { pc::decodeInteger(machine, s); }), pc::kIllegalFunctionCall);
    }
}

// ---- Numbers -------------------------------------------------------------------------------------

TEST(Numbers, RoundingHalvesAwayFromZeroWithin16Bits) {
    // The range applies to the rounded value: 32767.4 rounds to 32767 and fits, while 32767.5
    // rounds to 32768 and gives no value.
    const std::vector<std::pair<double, std::optional<std::int16_t>>> cases = {{2.5, 3},
                                                                               {-2.5, -3},
                                                                               {0.49, 0},
                                                                               {-0.5, -1},
                                                                               {1.5, 2},
                                                                               {32767.4, 32767},
                                                                               {-32768.4, -32768},
                                                                               {32767.5, std::nullopt},
                                                                               {-32768.5, std::nullopt},
                                                                               {1e30, std::nullopt},
                                                                               {NAN, std::nullopt}};
    for (const auto& [value, expected] : cases) EXPECT_EQ(pc::roundToInteger(value), expected) << value;

    pc::Machine machine;
    EXPECT_EQ(pc::roundToInteger(machine, -2.5), -3);
    // Given a machine, the same rounding raises an error where the plain form returns an empty
    // optional.
    EXPECT_EQ(machine.trapErrors([&] { pc::roundToInteger(machine, 40000.0); }), pc::kOverflow);
}

TEST(Numbers, RealTextHasSevenSignificantDigitsAndNoBlanks) {
    // A zero before the point is dropped. 16777216 has eight digits and is past the whole values
    // written in full, so it is rounded to seven in exponent form. Infinity gives the text of the
    // largest MBF value.
    const std::vector<std::pair<float, std::string>> cases = {{0.0f, "0"},
                                                              {1250.0f, "1250"},
                                                              {-3.0f, "-3"},
                                                              {40000.0f, "40000"},
                                                              {9999999.0f, "9999999"},
                                                              {0.5f, ".5"},
                                                              {-0.5f, "-.5"},
                                                              {0.0125f, ".0125"},
                                                              {123.45f, "123.45"},
                                                              {2.5f, "2.5"},
                                                              {2.5e7f, "2.5E+07"},
                                                              {16777216.0f, "1.677722E+07"},
                                                              {0.001f, "1E-03"},
                                                              {-1.5e-5f, "-1.5E-05"},
                                                              {999999.97f, "1000000"},
                                                              {1.0f / 3.0f, ".3333333"},
                                                              {std::numeric_limits<float>::infinity(), "1.701412E+38"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(pc::realText(value), text) << value;
}

// Whole values up to 2^24 - 1 are written in full and read back as themselves: a score of
// 12345678 was once written 1.234568E+07 and read back as 12345680.
TEST(Numbers, WholeValuesASingleHoldsAreWrittenInFull) {
    const std::vector<std::pair<float, std::string>> cases = {
        {1e7f, "10000000"}, {12345678.0f, "12345678"}, {-12345678.0f, "-12345678"}, {16777215.0f, "16777215"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(pc::realText(value), text) << value;
        // On the screen a blank takes the place of a missing minus sign, and another blank follows
        // the number.
        EXPECT_EQ(pc::screenNumberText(value), (value < 0 ? "" : " ") + text + " ");
        EXPECT_EQ(static_cast<float>(pc::parseNumber(pc::realText(value))), value);
    }
}

TEST(Numbers, ParsingANumberItem) {
    // Leading blanks are skipped and reading stops where the number does, so "12abc" is 12 and
    // "2E", with no exponent digits, is 2. D marks an exponent as E does. Text without digits is
    // 0.
    const std::vector<std::pair<std::string, double>> cases = {{"", 0},   {"   ", 0},    {"  12", 12}, {"-.5", -0.5},
                                                               {"+7", 7}, {"12abc", 12}, {"1E2", 100}, {"1.5D1", 15},
                                                               {"2E", 2}, {"-", 0},      {"1E-400", 0}};
    for (const auto& [text, value] : cases) EXPECT_EQ(pc::parseNumber(text), value) << text;
    EXPECT_TRUE(std::isinf(pc::parseNumber("1E999")));
    // The exponent's leading zeros must not hide its size. isinf accepts either sign, so the sign
    // is not checked here.
    EXPECT_TRUE(std::isinf(pc::parseNumber("-1E00000000009999")));
}

// ---- Data lists ----------------------------------------------------------------------------------

TEST(DataList, ReadsItemsInOrderAndRestoresToLabels) {
    pc::Machine machine;
    // Labels mark places in one continuous list: reading runs on from the unlabelled items into
    // "ranks" without a restore. Quotes are removed and the blanks inside them kept, while
    // unquoted items lose their outer blanks.
    pc::DataList data(machine, {{"", {"\"(Beginner)\"", "\"(Expert)  \""}},
                                {"ranks", {"12", " Red ", "15", "White"}},
                                {"level", {"2.5", "-1", "1E5"}}});
    EXPECT_EQ(data.readString(), "(Beginner)");
    EXPECT_EQ(data.readString(), "(Expert)  ");
    EXPECT_EQ(data.readInteger(), 12);
    EXPECT_EQ(data.readString(), "Red");
    data.restoreData("level");
    // The jump skipped 15 and White. The item is 2.5, which an integer read rounds to 3.
    EXPECT_EQ(data.readInteger(), 3);
    EXPECT_EQ(data.readReal(), -1.0f);
    // 1E5 is too large for 16 bits. The failed read still uses up the item, so the next read finds
    // the end of the list.
    EXPECT_EQ(machine.trapErrors([&] { data.readInteger(); }), pc::kOverflow);
    EXPECT_EQ(machine.trapErrors([&] { data.readInteger(); }), pc::kIllegalFunctionCall);  // past the end
    data.restoreData("ranks");
    EXPECT_EQ(data.readInteger(), 12);
    data.restoreData();
    EXPECT_EQ(data.readString(), "(Beginner)");
    EXPECT_EQ(machine.trapErrors([&] { data.restoreData("nowhere"); }), pc::kIllegalFunctionCall);
}

}  // namespace
