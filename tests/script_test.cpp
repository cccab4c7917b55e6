// The automation script language: what each line means, and which lines are refused.
#include <gtest/gtest.h>

#include "host/headless/script.h"

namespace {

using host::KeyPress;
using host::ScriptOp;
using host::ScriptStep;

// For lines that must be accepted and give exactly one step. A refusal or a wrong number of steps
// fails the test but still returns a step, an empty one if need be, so the caller's checks run on
// without reading past the end.
ScriptStep parseOne(const std::string& line) {
    auto parsed = host::parseScript(line);
    if (const auto* error = std::get_if<host::ScriptError>(&parsed)) {
        ADD_FAILURE() << "\"" << line << "\" was refused: " << error->message;
        return {};
    }
    const auto& steps = std::get<host::Script>(parsed).steps;
    EXPECT_EQ(steps.size(), 1u) << line;
    return steps.empty() ? ScriptStep{} : steps.front();
}

TEST(ScriptKeys, NamesAndCharactersGiveScanCodeAndCharacter) {
    struct Case {
        const char* name;
        KeyPress press;
    };
    // Each pair is scan code and character. Function and arrow keys carry the character 0, and F1
    // to F10 run from 59 to 68. Names ignore case, but a single letter keeps it: a and A share
    // scan code 30 and differ in the character, as 1 and ! share scan code 2.
    const Case cases[] = {
        {"F1", {59, 0}},     {"f10", {68, 0}},        {"Up", {72, 0}},        {"LEFT", {75, 0}}, {"Right", {77, 0}},
        {"Down", {80, 0}},   {"Enter", {28, 13}},     {"Backspace", {14, 8}}, {"Tab", {15, 9}},  {"Escape", {1, 27}},
        {"Space", {57, 32}}, {"a", {30, 'a'}},        {"A", {30, 'A'}},       {"z", {44, 'z'}},  {"1", {2, '1'}},
        {"0", {11, '0'}},    {"!", {2, '!'}},         {"#", {4, '#'}},        {"\"", {40, '"'}}, {"?", {53, '?'}},
        {"~", {41, '~'}},    {"\xC3\xA9", {0, 0x82}},  // é: no key of its own, typed as code 130
    };
    for (const Case& c : cases) {
        const auto press = host::keyNamed(c.name);
        ASSERT_TRUE(press.has_value()) << c.name;
        EXPECT_EQ(*press, c.press) << c.name;
    }
    // Beyond the names, only a single character that has a key or a code is accepted, so "ab" and
    // the empty name are refused.
    for (const char* unknown : {"F11", "F0", "Home", "ab", "", "\xE2\x82\xAC" /* € */})
        EXPECT_FALSE(host::keyNamed(unknown).has_value()) << unknown;
}

TEST(ScriptParse, EachCommandAndItsArguments) {
    {
        const ScriptStep s = parseOne("type Hi there, #1!");
        EXPECT_EQ(s.op, ScriptOp::Type);
        // The rest of the line as written: "#" is typed, not a comment.
        const std::vector<KeyPress> expected = {{35, 'H'}, {23, 'i'}, {57, ' '}, {20, 't'}, {35, 'h'}, {18, 'e'}, {19, 'r'},
                                                {18, 'e'}, {51, ','}, {57, ' '}, {4, '#'},  {2, '1'},  {2, '!'}};
        EXPECT_EQ(s.keys, expected);
    }
    EXPECT_EQ(parseOne("key F5").keys, std::vector<KeyPress>({{63, 0}}));
    // The first # is the argument and names a key; only the second one, after the spaces, starts a
    // comment.
    EXPECT_EQ(parseOne("key #  # the hash key").keys, std::vector<KeyPress>({{4, '#'}}));
    struct DurationCase {
        const char* line;
        // Microseconds, or a number of ticks when the flag below is set: "250ms" gives 250000,
        // while "18t" stays 18 and is not converted.
        std::int64_t amount;
        bool ticks;
    };
    for (const DurationCase& c : {DurationCase{"wait 250ms", 250000, false}, DurationCase{"wait 2s", 2000000, false},
                                  DurationCase{"  wait 18t   # a second", 18, true}, DurationCase{"wait 0ms", 0, false}}) {
        const ScriptStep s = parseOne(c.line);
        EXPECT_EQ(s.op, ScriptOp::Wait) << c.line;
        EXPECT_EQ(s.duration.amount, c.amount) << c.line;
        EXPECT_EQ(s.duration.ticks, c.ticks) << c.line;
    }
    {
        // The backslashes let quotes stand inside the quoted text, and the three UTF-8 bytes of
        // the frame character turn into one byte, as it stands on the text screen.
        const ScriptStep s = parseOne("wait-text \"Press \\\"F5\\\" \xE2\x95\x94\"");  // ╔ is code 0xC9
        EXPECT_EQ(s.op, ScriptOp::WaitText);
        EXPECT_EQ(s.text, "Press \"F5\" \xC9");
        // Without a duration the wait gets the default limit; the next line gives its own, and 90
        // seconds become 90000000 microseconds.
        EXPECT_EQ(s.duration.amount, host::kDefaultWaitTextLimitUs);
        EXPECT_EQ(parseOne("wait-text \"GAME OVER\" 90s").duration.amount, 90000000);
    }
    {
        const ScriptStep s = parseOne("expect-text 25 71 \"Level 1\"");
        EXPECT_EQ(s.op, ScriptOp::ExpectText);
        EXPECT_EQ(s.row, 25);
        EXPECT_EQ(s.column, 71);
        EXPECT_EQ(s.text, "Level 1");
    }
    {
        // The letter becomes an index, A being 0 and B 1. The values 0 and 255 are both ends of
        // the accepted range.
        const ScriptStep s = parseOne("stick B 0 255");
        EXPECT_EQ(s.op, ScriptOp::Stick);
        EXPECT_EQ(s.stick, 1);
        EXPECT_EQ(s.x, 0);
        EXPECT_EQ(s.y, 255);
    }
    {
        const ScriptStep s = parseOne("button B2 down");
        EXPECT_EQ(s.op, ScriptOp::Button);
        EXPECT_EQ(s.button, pc::JoyButton::B2);
        EXPECT_TRUE(s.down);
        EXPECT_FALSE(parseOne("button a1 up").down);
    }
    EXPECT_EQ(parseOne("screenshot shots/title.png").path, "shots/title.png");
    // Quotes allow a space in the file name, and the ending is recognised in capitals too.
    EXPECT_EQ(parseOne("screenshot \"my shot.PNG\"").path, "my shot.PNG");
    EXPECT_FALSE(parseOne("screenshot shot.png").raw);
    EXPECT_TRUE(parseOne("screenshot shot.png raw # the adapter's pixels").raw);
    EXPECT_EQ(parseOne("dump-screen screen.txt # after the title").path, "screen.txt");
}

TEST(ScriptParse, CommentsBlankLinesAndLineEndings) {
    auto parsed = host::parseScript("# a script\r\n\r\n   \t\nkey Enter\r\n  # indented comment\nwait 1s");
    ASSERT_TRUE(std::holds_alternative<host::Script>(parsed));
    const auto& steps = std::get<host::Script>(parsed).steps;
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].line, 4);
    EXPECT_EQ(steps[0].keys, std::vector<KeyPress>({{28, 13}}));
    EXPECT_EQ(steps[1].line, 6);
    // A script without any step is valid and not an error.
    EXPECT_TRUE(std::get<host::Script>(host::parseScript("")).steps.empty());
}

TEST(ScriptParse, BadLinesAreRefusedWithTheirLineNumber) {
    struct Case {
        const char* script;
        int line;
        const char* says;
    };
    // "ABC" at column 79 would need columns 79 to 81, one more than the row has. In the price text
    // the literal is split because the 5 would otherwise be read as part of the hexadecimal escape
    // before it.
    const Case cases[] = {
        {"jump 3", 1, "unknown command"},
        {"key F1\nkey F11", 2, "unknown key"},
        {"key", 1, "missing key name"},
        {"type", 1, "type needs a text"},
        {"type price: \xE2\x82\xAC"
         "5",
         1, "no key types"},
        {"wait", 1, "missing duration"},
        {"# c\nwait 5", 2, "like 250ms"},
        {"wait 2 s", 1, "like 250ms"},
        {"wait -1s", 1, "like 250ms"},
        {"wait 1.5s", 1, "like 250ms"},
        {"wait 99999999999s", 1, "like 250ms"},
        {"wait 1s later", 1, "unexpected \"later\""},
        {"wait-text Hello", 1, "in double quotes"},
        {"wait-text \"Hello", 1, "closing quote"},
        {"wait-text \"\"", 1, "empty"},
        {"wait-text \"Hi\" soon", 1, "like 250ms"},
        {"expect-text 0 1 \"A\"", 1, "row must be a whole number from 1 to 25"},
        {"expect-text 26 1 \"A\"", 1, "row"},
        {"expect-text 1 81 \"A\"", 1, "column"},
        {"expect-text 1 79 \"ABC\"", 1, "does not fit"},
        {"expect-text 1 x \"A\"", 1, "column"},
        {"stick C 1 2", 1, "A or B"},
        {"stick A 256 0", 1, "from 0 to 255"},
        {"stick A 1", 1, "missing y"},
        {"button A3 down", 1, "A1, A2, B1 or B2"},
        {"button A1 pressed", 1, "down or up"},
        {"screenshot shot.bmp", 1, ".png"},
        {"screenshot", 1, "missing file name"},
        {"screenshot shot.png rgb", 1, "with raw, not \"rgb\""},
        {"dump-screen", 1, "missing file name"},
    };
    for (const Case& c : cases) {
        auto parsed = host::parseScript(c.script);
        const auto* error = std::get_if<host::ScriptError>(&parsed);
        // Ends the test at the first script that is wrongly accepted, because the lines below use
        // the pointer.
        ASSERT_NE(error, nullptr) << c.script;
        EXPECT_EQ(error->line, c.line) << c.script;
        EXPECT_NE(error->message.find(c.says), std::string::npos) << c.script << " -> " << error->message;
    }
}

TEST(ScriptLoad, UnreadableFilesAndErrorsNameTheFile) {
    // A failure to load gives one string that starts with the path; the whole string is compared,
    // so its form is fixed as well.
    const auto missing = host::loadScript("/nonexistent/prism.script");
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    EXPECT_EQ(std::get<std::string>(missing), "/nonexistent/prism.script: cannot read the script");
    // A folder exists and on Linux can even be opened as a stream, though reading from it fails,
    // so it has to be reported as unreadable and not taken for an empty script.
    const auto folder = host::loadScript("/");
    ASSERT_TRUE(std::holds_alternative<std::string>(folder));
    EXPECT_NE(std::get<std::string>(folder).find("cannot read"), std::string::npos);
}

}  // namespace
