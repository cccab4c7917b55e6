// The loader's sign-in: the 10-character line editor, the sign-in screen and the player lookup.
#include <gtest/gtest.h>

#include "fixtures/loader/loader_rig.h"
#include "host/common/screen_reader.h"
#include "loader/sign_in.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Key;
using loadertest::LoaderBench;

constexpr Key kEnter{28, 13}, kBackspace{14, 8}, kEscape{1, 27}, kTab{15, 9}, kLeft{75, 0}, kF1{59, 0}, kHome{71, 0},
    kCtrlA{30, 1};

// The keys that type `text` (the scan code does not matter to the editor).
std::vector<Key> typing(const std::string& text) {
    std::vector<Key> keys;
    for (char c : text) keys.push_back({2, static_cast<std::uint8_t>(c)});
    return keys;
}

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr int kFieldRow = 7, kFieldColumn = 25;

TEST(NameField, KeySequences) {
    struct Case {
        const char* what;
        std::vector<Key> keys;
        std::string text;   // returned
        std::string field;  // on screen afterwards, 10 cells
        int refusals;       // 1000 Hz beeps
    };
    const Case cases[] = {
        {"lower case is upper-cased", typing("anna") + std::vector{kEnter}, "ANNA", "ANNA      ", 0},
        {"only a to z change", typing("a`z{") + std::vector{kEnter}, "A`Z{", "A`Z{      ", 0},
        {"the eleventh character is refused", typing("PrismRacer") + typing("x") + std::vector{kEnter}, "PRISMRACER",
         "PRISMRACER", 1},
        {"a full field takes only Backspace and Enter", typing("0123456789") + typing("a\"") + std::vector{kTab, kEnter},
         "0123456789", "0123456789", 3},
        {"Backspace frees a full field", typing("abcdefghij") + std::vector{kBackspace} + typing("k") + std::vector{kEnter},
         "ABCDEFGHIK", "ABCDEFGHIK", 0},
        {"Backspace on an empty field is silent", std::vector{kBackspace, kBackspace} + typing("ab") + std::vector{kEnter},
         "AB", "AB        ", 0},
        {"Backspace steps back over the last character",
         typing("abc") + std::vector{kBackspace} + typing("d") + std::vector{kEnter}, "ABD", "ABD       ", 0},
        {"Escape, Tab and other control characters beep",
         std::vector{kEscape} + typing("a") + std::vector{kTab, kCtrlA, kEnter}, "A", "A         ", 3},
        {"cursor and function keys do nothing", std::vector{kLeft, kF1, kHome} + typing("z") + std::vector{kEnter}, "Z",
         "Z         ", 0},
        {"a name of spaces is a name", typing("   ") + std::vector{kEnter}, "   ", "          ", 0},
        {"a double quote is refused", typing("a\"b") + std::vector{kEnter}, "AB", "AB        ", 1},
        {"Enter alone gives the empty text", std::vector{kEnter}, "", "          ", 0},
        {"127 and codes above 127 are taken as they are", typing("\x7F\x81\xE1") + std::vector{kEnter}, "\x7F\x81\xE1",
         "\x7F\x81\xE1       ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoaderBench b;
        b.textScreen40();
        b.m.text.moveCursor(kFieldRow, kFieldColumn);
        b.type(c.keys);
        EXPECT_EQ(loader::readNameField(b.l, 10), c.text);
        EXPECT_EQ(b.text(kFieldRow, kFieldColumn, 10), c.field);
        EXPECT_EQ(b.tickTonesOf(1000), c.refusals);
        // Every key was read: nothing is left over for the menu.
        EXPECT_TRUE(b.m.input.keyBufferEmpty());
    }
}

TEST(NameField, ShowsUnderscoresAndStepsBackOverThem) {
    // The editor waits for Enter for ever; the bench's deadline ends the wait.
    LoaderBench b;
    b.textScreen40();
    b.m.text.print("name: ");
    b.type(typing("abc") + std::vector{kBackspace});
    EXPECT_THROW(loader::readNameField(b.l, 10), pc::PowerOff);
    EXPECT_EQ(b.text(1, 7, 11), "AB________ ");
    EXPECT_EQ(b.m.text.cursorColumnNow(), 9);  // on the first free underscore
    EXPECT_EQ(b.tickTonesOf(1000), 0);
}

// ---- The sign-in screen and the lookup ----------------------------------------------------------

// USER.DAT with three players (bytes 2-31 of the header hold a text):
//   record 2 "ANN"    sound on,  keyboard, best 0,     challenge 1, skill 0, "* No Date "
//   record 3 "BOB"    sound off, joystick, best 12345, challenge 3, skill 4, "05-17-1986"
//   record 4 "CAROL"  sound on,  keyboard, best 0,     challenge 2, skill 2, "* No Date "
const char* const kThreePlayers = "user_three.dat";

TEST(SignIn, DrawsTheScreenAndAsksAgainForAnEmptyName) {
    LoaderBench b;
    b.textScreen40();
    b.type(std::vector{kEnter} + typing("anna") + std::vector{kEnter});
    loader::signIn(b.l);

    const auto screen = host::screenText(b.m);
    EXPECT_EQ(screen[0], "\xC9" + std::string(37, '\xCD') + "\xBB ");
    for (int row : {1, 3}) EXPECT_EQ(screen[row], "\xBA" + std::string(37, ' ') + "\xBA ") << row;
    EXPECT_EQ(screen[2], "\xBA              Prism Racer            \xBA ");
    EXPECT_EQ(screen[4], "\xC8" + std::string(37, '\xCD') + "\xBC ");
    EXPECT_EQ(screen[6], " Input Player's name... ANNA            ");
    EXPECT_EQ(screen[24].substr(0, 8), "Wait... ");
    EXPECT_EQ(b.attribute(1, 1), 0x09);
    EXPECT_EQ(b.attribute(3, 16), 0x0C);
    EXPECT_EQ(b.attribute(7, 1), 0x0A);
    EXPECT_EQ(b.attribute(7, 25), 0x0F);
    EXPECT_EQ(b.attribute(25, 1), 0x8F);  // blinking bright white

    // A new file: the header says 0 and stays so until the game is started.
    EXPECT_EQ(b.read("USER.DAT"), std::string(32, '\0'));
    EXPECT_EQ(b.l.state.playerName, "ANNA      ");
    EXPECT_EQ(b.l.state.recordNumber, 2);
    EXPECT_EQ(b.l.state.playerCount, 1);
    EXPECT_EQ(b.m.files.tryOpen("USER.DAT", 1, pc::FileMode::Random, 32), pc::kFileAlreadyOpen)
        << "USER.DAT stays open as file 1";
}

TEST(SignIn, FindsPlayersOnFileOrAllotsTheNextRecord) {
    // The settings after the sign-in: a player on file brings his own; a new name keeps those a
    // return from the game left.
    struct Settings {
        int soundOn, joystickOn, challengeLevel, skillLevel;
        float highScore;
        const char* highScoreDate;
    };
    constexpr Settings kBob{0, -1, 3, 4, 12345.0f, "05-17-1986"};
    constexpr Settings kCarol{-1, 0, 2, 2, 0.0f, "* No Date "};
    constexpr Settings kKept{0, -1, 2, 3, 0.0f, "* No Date *"};
    struct Case {
        const char* typed;
        int record;
        int count;
        Settings after;
    };
    const Case cases[] = {
        {"bob", 3, 3, kBob},                             // typed in lower case, stored in upper case
        {"bob ", 3, 3, kBob},                            // a trailing blank pads like the others
        {" bob", 5, 4, kKept},                           // a leading one does not
        {"carol", 4, 3, kCarol}, {"anna", 5, 4, kKept},  // "ANN" is not "ANNA"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        LoaderBench b;
        fs::copy_file(loadertest::fixturePath(kThreePlayers), b.folder() / "USER.DAT");
        b.textScreen40();
        // The settings a return from the game left: a new name keeps them.
        loader::LoaderState& s = b.l.state;
        s.soundOn = 0;
        s.joystickOn = -1;
        s.challengeLevel = 2;
        s.skillLevel = 3;
        b.type(typing(c.typed) + std::vector{kEnter});
        loader::signIn(b.l);
        EXPECT_EQ(s.recordNumber, c.record);
        EXPECT_EQ(s.playerCount, c.count);
        EXPECT_EQ(s.soundOn, c.after.soundOn);
        EXPECT_EQ(s.joystickOn, c.after.joystickOn);
        EXPECT_EQ(s.challengeLevel, c.after.challengeLevel);
        EXPECT_EQ(s.skillLevel, c.after.skillLevel);
        EXPECT_EQ(s.highScore, c.after.highScore);
        EXPECT_EQ(s.highScoreDate, c.after.highScoreDate);
        // The lookup writes nothing.
        EXPECT_EQ(b.read("USER.DAT"), loadertest::readBytes(loadertest::fixturePath(kThreePlayers)));
    }
}

TEST(SignIn, AfterACalibrationShowsTheNameWithoutAskingOrLookingUp) {
    LoaderBench b;
    b.textScreen40();
    b.l.state.playerName = "ANNA      ";
    b.l.state.skipNameEntry = -1;
    b.type(typing("zed") + std::vector{kEnter});  // not read
    loader::signIn(b.l);
    EXPECT_EQ(b.text(7, 1, 40), " Input Player's name... ANNA            ");
    EXPECT_EQ(b.l.state.skipNameEntry, 0);
    EXPECT_FALSE(b.m.input.keyBufferEmpty());
    EXPECT_FALSE(b.read("USER.DAT").has_value());
}

TEST(SignIn, ADamagedRecordsFileEndsTheLoaderWithTheStandardNotice) {
    LoaderBench b;
    // A header count beyond what a record number can reach.
    b.write("USER.DAT", std::string("\xFF\x7F", 2) + std::string(30, '\0'));
    b.textScreen40();
    b.type(typing("anna") + std::vector{kEnter});
    try {
        loader::signIn(b.l);
        ADD_FAILURE() << "the damaged file was taken";
    } catch (const pc::ProgramExit& exit) {
        EXPECT_EQ(exit.status, 1);
    }
    ASSERT_EQ(b.notices.size(), 1u);
    EXPECT_EQ(b.notices[0], "Bad record number in line 1200");
}

}  // namespace
