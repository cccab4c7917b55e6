// The top-ten tables: the merge of the new score into the saved table, what the screen shows,
// and the file written back, byte for byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <map>

#include "fixtures/game/frame_rig.h"
#include "fixtures/loader/loader_rig.h"
#include "game/frame/top_ten.h"
#include "support/endings.h"

namespace {

using frametest::Ending;
using frametest::Rig;

constexpr const char* kToday = "01-02-1990";
constexpr const char* kPlayer = "ANNA      ";

pc::MachineConfig onTheSecondOfJanuary() {
    pc::MachineConfig config;
    config.startTime = {1990, 1, 2, 12, 0, 0};
    return config;
}

// The entries of the fixture tables, by name: score and date.
const std::map<std::string, std::pair<int, std::string>>& fixtureEntries() {
    static const std::map<std::string, std::pair<int, std::string>> entries = {
        {"ZED       ", {90000, "01-02-1984"}}, {"YVES      ", {80000, "02-03-1984"}}, {"XAVI      ", {70000, "03-04-1984"}},
        {"WILL      ", {60000, "04-05-1984"}}, {"VERA      ", {50000, "05-06-1984"}}, {"URSU      ", {40000, "06-07-1984"}},
        {"TOM       ", {30000, "07-08-1984"}}, {"SAM       ", {20000, "08-09-1984"}}, {"ROSA      ", {10000, "09-10-1984"}},
        {"QUIN      ", {5000, "10-11-1984"}},
    };
    return entries;
}

// A table file as the game writes it: one quoted name, bare score and quoted date a line, CR LF
// after each, 0x1A at the end.
std::string tableFile(const std::vector<std::pair<std::string, std::pair<int, std::string>>>& lines) {
    std::string out;
    for (const auto& [name, entry] : lines) {
        out += "\"" + name + "\"," + std::to_string(entry.first) + ",\"" + entry.second + "\"\r\n";
    }
    return out + "\x1a";
}

class TopTen : public ::testing::Test {
protected:
    TopTen() : rig(onTheSecondOfJanuary()) {
        auto& g = rig.g;
        g.rankNames = {"Red", "White", "Blue", "Gray", "Black", "Champion"};
        g.state.rankIndex = 0;
        g.state.challengeLevel = "1";
        g.state.playerName = kPlayer;
        g.state.rgbMonitor = game::kFalse;
        rig.m.display.setScreenMode(0, 1);
        rig.m.display.setTextWidth(40);
    }

    Ending merge(float score) {
        rig.g.state.score = score;
        return rig.run([this] { game::MergeTopTen(rig.g, game::topTenColoursFor(rig.g)); });
    }

    Rig rig;
};

struct MergeCase {
    const char* label;
    const char* fixture;  // "" for no saved table yet
    float score;
    int playerPosition;              // 0: the player is not shown
    std::vector<std::string> names;  // the new table, best first ("ANNA      " is the player)
};

class TopTenMerge : public TopTen, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(TopTenMerge, EntersTheScoreInItsPlaceAndRewritesTheTable) {
    const MergeCase& c = GetParam();
    if (*c.fixture) rig.copyFixture(c.fixture, "RED1.SCR");

    ASSERT_EQ(merge(c.score).kind, Ending::Returned);

    std::vector<std::pair<std::string, std::pair<int, std::string>>> expected;
    for (const std::string& name : c.names) {
        expected.push_back({name, name == kPlayer ? std::pair<int, std::string>{static_cast<int>(c.score), kToday}
                                                  : fixtureEntries().at(name)});
    }
    EXPECT_EQ(rig.read("RED1.SCR"), tableFile(expected));
    EXPECT_FALSE(rig.exists("RED1.BKG"));

    // One screen line per table line from row 3; only the player's carries " *".
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string row = rig.row(static_cast<int>(i) + 3);
        EXPECT_EQ(row.substr(3, 10), expected[i].first) << "row " << i + 3;
        EXPECT_EQ(row.size() >= 2 && row.substr(row.size() - 2) == " *", static_cast<int>(i) + 1 == c.playerPosition)
            << row;
    }
    EXPECT_EQ(rig.row(static_cast<int>(expected.size()) + 3), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TopTenMerge,
    ::testing::Values(MergeCase{"NoTableYet", "", 1234, 1, {kPlayer}},
                      MergeCase{"TenHigherLeaveThePlayerOut",
                                "ten.scr",
                                100,
                                0,
                                {"ZED       ", "YVES      ", "XAVI      ", "WILL      ", "VERA      ", "URSU      ",
                                 "TOM       ", "SAM       ", "ROSA      ", "QUIN      "}},
                      MergeCase{"NineHigherPlaceThePlayerTenthEvenWithZero",
                                "nine.scr",
                                0,
                                10,
                                {"ZED       ", "YVES      ", "XAVI      ", "WILL      ", "VERA      ", "URSU      ",
                                 "TOM       ", "SAM       ", "ROSA      ", kPlayer}},
                      MergeCase{"AboveTheFifthDropsTheOldTenth",
                                "ten.scr",
                                55000,
                                5,
                                {"ZED       ", "YVES      ", "XAVI      ", "WILL      ", kPlayer, "VERA      ",
                                 "URSU      ", "TOM       ", "SAM       ", "ROSA      "}},
                      MergeCase{"BestOfAll",
                                "ten.scr",
                                100000,
                                1,
                                {kPlayer, "ZED       ", "YVES      ", "XAVI      ", "WILL      ", "VERA      ",
                                 "URSU      ", "TOM       ", "SAM       ", "ROSA      "}},
                      MergeCase{"MoreThanTenLinesAreCutToTen",
                                "twelve.scr",
                                1,
                                0,
                                {"ZED       ", "YVES      ", "XAVI      ", "WILL      ", "VERA      ", "URSU      ",
                                 "TOM       ", "SAM       ", "ROSA      ", "QUIN      "}}),
    [](const ::testing::TestParamInfo<MergeCase>& testCase) { return std::string(testCase.param.label); });

TEST_F(TopTen, AnEqualScoreGoesBelowEveryEntryHoldingIt) {
    rig.copyFixture("equal.scr", "RED1.SCR");
    ASSERT_EQ(merge(300).kind, Ending::Returned);
    EXPECT_EQ(rig.read("RED1.SCR"), "\"ZED       \",500,\"01-02-1984\"\r\n"
                                    "\"YVES      \",300,\"02-03-1984\"\r\n"
                                    "\"XAVI      \",300,\"03-04-1984\"\r\n"
                                    "\"ANNA      \",300,\"01-02-1990\"\r\n"
                                    "\"WILL      \",100,\"04-05-1984\"\r\n\x1a");
}

TEST_F(TopTen, LinesShowPlaceNameScoreAndDateInTheirColumns) {
    rig.copyFixture("ten.scr", "RED1.SCR");
    ASSERT_EQ(merge(55000).kind, Ending::Returned);
    EXPECT_EQ(rig.row(3), std::string(" 1 ") + "ZED       " + " " + "   90,000" + "    " + "01-02-1984");
    EXPECT_EQ(rig.row(7), std::string(" 5 ") + kPlayer + " " + "   55,000" + "    " + kToday + " *");
    EXPECT_EQ(rig.row(12), std::string("10 ") + "ROSA      " + " " + "   10,000" + "    " + "09-10-1984");
}

TEST_F(TopTen, ThePlayersLineIsHighlightedInTheMonitorsColours) {
    struct Colours {
        game::Int rgbMonitor;
        std::uint8_t text, highlight;
    };
    // Composite: 15 on 0, highlight 17 (blinking blue). RGB: 1 on 3, highlight 12 on 3.
    for (const Colours c : {Colours{game::kFalse, 0x0F, 0x81}, Colours{game::kTrue, 0x31, 0x3C}}) {
        rig.g.state.rgbMonitor = c.rgbMonitor;
        rig.copyFixture("nine.scr", "RED1.SCR");
        const game::TopTenColours colours = game::topTenColoursFor(rig.g);
        rig.m.display.setColour(colours.text, colours.background);
        ASSERT_EQ(merge(50).kind, Ending::Returned);
        EXPECT_EQ(rig.attributeAt(12, 4), c.highlight) << "player at 10";
        EXPECT_EQ(rig.attributeAt(11, 4), c.text) << "entry at 9";
    }
}

TEST_F(TopTen, EachRankAndChallengeLevelHasItsOwnTable) {
    struct NameCase {
        game::Int rankIndex;
        const char* challenge;
        const char* table;
    };
    for (const NameCase c : {NameCase{2, "1", "Blue1"}, NameCase{4, "3", "Black3"}, NameCase{5, "2", "Champio2"}}) {
        rig.g.state.rankIndex = c.rankIndex;
        rig.g.state.challengeLevel = c.challenge;
        EXPECT_EQ(game::tableName(rig.g), c.table);
        ASSERT_EQ(merge(10).kind, Ending::Returned);
        EXPECT_TRUE(rig.exists(std::string(c.table) + ".SCR"));
    }
}

// A score from 10,000,000 up is written in full: in "E" form, 1.234568E+07, it read back as
// 12,345,680. (On the screen it overflows its nine positions, "%12,345,678", as it should.)
TEST_F(TopTen, ALargeScoreReadsBackAsItself) {
    ASSERT_EQ(merge(12345678).kind, Ending::Returned);
    EXPECT_EQ(rig.read("RED1.SCR"), tableFile({{kPlayer, {12345678, kToday}}}));
    rig.g.state.playerName = "BERT      ";
    ASSERT_EQ(merge(1).kind, Ending::Returned);
    EXPECT_EQ(rig.read("RED1.SCR"), tableFile({{kPlayer, {12345678, kToday}}, {"BERT      ", {1, kToday}}}));
}

TEST_F(TopTen, ANewTableLeftOverFromAnInterruptedRunIsReplaced) {
    rig.copyFixture("nine.scr", "RED1.SCR");
    rig.write("RED1.BKG", "\"JUNK\",1,\"x\"\r\ngarbage");
    ASSERT_EQ(merge(100000).kind, Ending::Returned);
    EXPECT_FALSE(rig.exists("RED1.BKG"));
    const std::string table = rig.read("RED1.SCR");
    EXPECT_EQ(table.rfind("\"ANNA      \",100000,\"01-02-1990\"\r\n\"ZED       \"", 0), 0u) << table;
    EXPECT_EQ(table.find("JUNK"), std::string::npos);
}

// A table left only as its new file (a power cut between the delete of the saved table and the
// rename of the new one) is taken back as the saved table: its riders stay.
TEST_F(TopTen, ATableLeftOnlyAsItsNewFileIsTakenBack) {
    rig.copyFixture("nine.scr", "RED1.BKG");
    ASSERT_EQ(merge(55000).kind, Ending::Returned);
    EXPECT_FALSE(rig.exists("RED1.BKG"));
    EXPECT_EQ(rig.read("RED1.SCR"), tableFile({{"ZED       ", fixtureEntries().at("ZED       ")},
                                               {"YVES      ", fixtureEntries().at("YVES      ")},
                                               {"XAVI      ", fixtureEntries().at("XAVI      ")},
                                               {"WILL      ", fixtureEntries().at("WILL      ")},
                                               {kPlayer, {55000, kToday}},
                                               {"VERA      ", fixtureEntries().at("VERA      ")},
                                               {"URSU      ", fixtureEntries().at("URSU      ")},
                                               {"TOM       ", fixtureEntries().at("TOM       ")},
                                               {"SAM       ", fixtureEntries().at("SAM       ")},
                                               {"ROSA      ", fixtureEntries().at("ROSA      ")}}));
}

// A damaged saved table goes to the error screen and stays exactly as it was.
struct DamageCase {
    const char* label;
    const char* fixture;
    const char* notice;
};

class TopTenDamage : public TopTen, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(TopTenDamage, GoesToTheErrorScreenAndKeepsTheSavedTable) {
    const DamageCase& c = GetParam();
    rig.copyFixture(c.fixture, "RED1.SCR");
    rig.write("CHAIN.DAT", "-1,0,1,0,\"ANNA      \",2\r\n\x1a");
    std::string bottomRow;
    rig.later(1'000'000, [&] { bottomRow = rig.row(25); });
    rig.typeLater(testing_support::kEnter, 2'000'000);

    const Ending ending = merge(65000);

    EXPECT_TRUE(testing_support::stoppedOnError(ending, rig.notices, c.notice));
    EXPECT_EQ(bottomRow.rfind("error", 0), 0u) << bottomRow;
    EXPECT_EQ(rig.read("RED1.SCR"), frametest::readBytes(frametest::fixturePath(c.fixture)));
    EXPECT_TRUE(rig.exists("CHAIN.DAT"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TopTenDamage,
    ::testing::Values(DamageCase{"ScoreThatIsNotANumber", "damaged.scr", "Illegal function call in line "},
                      DamageCase{"LineCutShort", "short_line.scr", "Input past end in line "},
                      DamageCase{"QuoteInAName", "quote_in_name.scr", "Illegal function call in line "}),
    [](const ::testing::TestParamInfo<DamageCase>& testCase) { return std::string(testCase.param.label); });

// Sets or clears the immutable attribute of a file; false where the file system has none.
bool setImmutable(const std::filesystem::path& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

TEST_F(TopTen, ASavedTableThatCannotBeDeletedIsKeptAndTheNewOneDropped) {
    rig.copyFixture("ten.scr", "RED1.SCR");
    const auto saved = rig.folder() / "RED1.SCR";
    if (!setImmutable(saved, true)) GTEST_SKIP() << "no immutable files here";

    const Ending ending = merge(100000);
    setImmutable(saved, false);

    EXPECT_EQ(ending.kind, Ending::Returned);
    EXPECT_EQ(rig.read("RED1.SCR"), frametest::readBytes(frametest::fixturePath("ten.scr")));
    EXPECT_FALSE(rig.exists("RED1.BKG"));
}

}  // namespace

// ---- Whole runs ---------------------------------------------------------------------------------

namespace whole {

// The lines of a table file.
long tableLines(const std::optional<std::string>& table) {
    return table ? std::count(table->begin(), table->end(), '\n') : 0;
}

// A game over cut off by a power cut 100 ms after its F2, between the delete of the saved table
// and the rename of the new one, once left the table only as RED1.BKG; the next game over
// replaced that, and every earlier rider of the table was gone.
TEST(TopTenRun, APowerCutDuringTheRewriteLosesNoRider) {
    loadertest::PlayFolder folder;
    const loadertest::SystemRun cut = loadertest::runSystem(folder, "game_over_cut.script");
    ASSERT_TRUE(cut.result.poweredOff);
    ASSERT_EQ(cut.status, 0);
    ASSERT_EQ(cut.result.lastProgram, "bik1");

    // The first game's line was saved before the cut; the next game over adds its own.
    const loadertest::SystemRun next = loadertest::runSystem(folder, "game_over_again.script");
    EXPECT_EQ(next.status, 0);
    EXPECT_FALSE(next.result.poweredOff);
    EXPECT_GE(tableLines(folder.read("RED1.SCR")), 2) << folder.read("RED1.SCR").value_or("(no RED1.SCR)");
    EXPECT_FALSE(folder.read("RED1.BKG").has_value());
}

}  // namespace whole
