// The player records file USER.DAT: creation, lookup, saving and the best-score update.
#include <gtest/gtest.h>

#include "services/files.h"
#include "services/machine.h"
#include "shared/player_records.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"
#include "support/file_readers.h"

#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

// A fixture that cannot be opened gives an empty string, so the comparison in the test fails.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(PRISM_FIXTURES_DIR) + "/files/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The two count bytes and 30 filler bytes make 32, the size of a player record. The header thus
// takes the place of record 1, and record n starts at byte 32 * (n - 1).
std::string header(std::int16_t count, char filler = '\0') { return pc::encodeInteger(count) + std::string(30, filler); }

// Builds the 32 bytes of one record: name 10, sound 2, joystick 2, score 4, challenge 2, skill 2,
// date 10. The name is padded or cut to fit, but the date is used as given and has to be 10
// characters long.
std::string player(const std::string& name, float score = 0, const std::string& date = "* No Date ",
                   std::int16_t sound = -1, std::int16_t joystick = 0, std::int16_t challenge = 1, std::int16_t skill = 0) {
    std::string r = name;
    r.resize(10, ' ');
    r += pc::encodeInteger(sound) + pc::encodeInteger(joystick) + pc::encodeReal(score) + pc::encodeInteger(challenge) +
         pc::encodeInteger(skill) + date;
    return r;
}

// updateBestScore writes the machine's date into the record, so the clock is fixed for the result
// to match the stored fixture byte for byte.
pc::MachineConfig onJanuarySecond1984() {
    pc::MachineConfig config;
    config.startTime = {1984, 1, 2, 10, 0, 0};
    return config;
}

class PlayerRecordsTest : public ::testing::Test, protected testing_support::ScratchMachine {
protected:
    PlayerRecordsTest() : ScratchMachine(onJanuarySecond1984()) {}
    // The check sits in SetUp because a fatal assertion returns from its function, which a
    // constructor does not allow.
    void SetUp() override { ASSERT_FALSE(scratch.path().empty()); }
};

// Follows a new player through the three steps in order. The lookup answers record 2 and a count
// of 1 while the file still says 0; savePlayer then writes that count together with the record.
TEST_F(PlayerRecordsTest, CreateSaveAndUpdateGiveTheExpectedFile) {
    const std::string anna = shared::paddedPlayerName("ANNA");
    const auto lookup = shared::lookUpPlayer(machine, anna);
    EXPECT_EQ(lookup, (shared::PlayerLookup{2, 1, std::nullopt}));
    EXPECT_EQ(bytesOf("USER.DAT"), std::string(32, '\0'));  // created with a count of 0

    const shared::PlayerRecord record{anna, -1, 0, 0.0f, 2, 1, std::string(shared::kNoDateText)};
    shared::savePlayer(machine, lookup.playerCount, lookup.recordNumber, record);
    EXPECT_EQ(bytesOf("USER.DAT"), header(1) + player("ANNA", 0, "* No Date ", -1, 0, 2, 1));

    EXPECT_TRUE(shared::updateBestScore(machine, 2, 1250.0f));
    EXPECT_EQ(bytesOf("USER.DAT"), fixture("user_anna.dat"));
}

// BOB stands in records 2 and 4 with different scores, so the 500 shows which one was taken. The
// file has a lower-case name, so the lookup must find it whatever its case.
TEST_F(PlayerRecordsTest, LookupFindsTheFirstEqualNameAndWritesNothing) {
    const std::string file =
        header(3) + player("BOB", 500, "03-04-1985", 0, -1, 3, 2) + player("ANNA", 7) + player("BOB", 900);
    put("user.dat", file);
    auto lookup = shared::lookUpPlayer(machine, "BOB       ");
    EXPECT_EQ(lookup.recordNumber, 2);
    EXPECT_EQ(lookup.playerCount, 3);
    ASSERT_TRUE(lookup.found);
    EXPECT_EQ(*lookup.found, (shared::PlayerRecord{"BOB       ", 0, -1, 500.0f, 3, 2, "03-04-1985"}));
    // The lookup leaves file 1 open, so it is closed before the next lookup.
    machine.files.close(1);

    // A new name gets the record after the last; the count grows only in memory.
    lookup = shared::lookUpPlayer(machine, shared::paddedPlayerName("CLARA"));
    EXPECT_EQ(lookup, (shared::PlayerLookup{5, 4, std::nullopt}));
    machine.files.close(1);
    // Leading blanks distinguish names; the name field is 10 characters at most.
    lookup = shared::lookUpPlayer(machine, shared::paddedPlayerName(" ANNA"));
    // The answer is 5 again because CLARA was never saved and the file still counts 3 players.
    // ANNA in record 3 does not match a name with a leading blank.
    EXPECT_EQ(lookup.recordNumber, 5);
    machine.files.closeAll();
    EXPECT_EQ(shared::paddedPlayerName("ANNA "), "ANNA      ");
    EXPECT_EQ(shared::paddedPlayerName("ABCDEFGHIJK"), "ABCDEFGHIJ");
    EXPECT_EQ(bytesOf("user.dat"), file);
}

// The save follows without opening the file again. Filling the header with 'x' would show up a
// header built anew instead of one written back.
TEST_F(PlayerRecordsTest, TheLookupLeavesTheFileOpenForTheSave) {
    put("USER.DAT", header(1, 'x') + player("ANNA", 300, "05-06-1984"));
    const auto lookup = shared::lookUpPlayer(machine, "ANNA      ");
    EXPECT_EQ(lookup.recordNumber, 2);
    // The player changes a setting in the menu and starts the game.
    shared::PlayerRecord record = *lookup.found;
    record.skillLevel = 4;
    shared::savePlayer(machine, lookup.playerCount, lookup.recordNumber, record);
    // The header's unused bytes are written back as read; the record is rewritten in place.
    EXPECT_EQ(bytesOf("USER.DAT"), header(1, 'x') + player("ANNA", 300, "05-06-1984", -1, 0, 1, 4));
    EXPECT_EQ(machine.files.tryOpen("X", 1, pc::FileMode::Output), 0);  // file 1 was closed
    machine.files.close(1);
}

// A count is refused when it is negative or above kMaxPlayerCount, and the file must come out
// unchanged. The files are closed after each refusal so that the next round can start afresh.
TEST_F(PlayerRecordsTest, ADamagedHeaderCountIsRefused) {
    for (const std::int16_t count : {-1, -32768, 32767}) {
        SCOPED_TRACE(count);
        put("USER.DAT", header(count));
        EXPECT_EQ(machine.trapErrors([&] { shared::lookUpPlayer(machine, "ANNA      "); }), pc::kBadRecordNumber);
        machine.files.closeAll();
        EXPECT_EQ(bytesOf("USER.DAT"), header(count));
    }
    // The last count that leaves room for a new record number.
    put("USER.DAT", header(32765));
    // A new name gets the count plus 2: 32765 gives 32767, the largest 16-bit integer. The file
    // holds only its header, so no record can match.
    const auto lookup = shared::lookUpPlayer(machine, "ANNA      ");
    EXPECT_EQ(lookup.recordNumber, 32767);
    EXPECT_EQ(lookup.playerCount, 32766);
    machine.files.closeAll();
}

// The loader writes the count 32766 when the player of record 32767 starts a game: such a file
// was refused at every sign-in, its players' included. A full file still signs its players in;
// only a new name finds no record number.
TEST_F(PlayerRecordsTest, AFullFileSignsItsPlayersIn) {
    put("USER.DAT", header(shared::kMaxPlayerCount) + player("ANNA", 300, "05-06-1984"));
    // ANNA is found, so no new number is needed and the count stays as it is. Saving it back must
    // therefore leave the file the same.
    const auto lookup = shared::lookUpPlayer(machine, "ANNA      ");
    EXPECT_EQ(lookup.recordNumber, 2);
    EXPECT_EQ(lookup.playerCount, shared::kMaxPlayerCount);
    ASSERT_TRUE(lookup.found.has_value());
    shared::savePlayer(machine, lookup.playerCount, lookup.recordNumber, *lookup.found);
    // EVE matches no record and would need number 32768, which a 16-bit integer cannot hold.
    EXPECT_EQ(machine.trapErrors([&] { shared::lookUpPlayer(machine, "EVE       "); }), pc::kBadRecordNumber);
    machine.files.closeAll();
    EXPECT_EQ(bytesOf("USER.DAT"), header(shared::kMaxPlayerCount) + player("ANNA", 300, "05-06-1984"));
}

TEST_F(PlayerRecordsTest, PlayerRecordWritesNeverReachTheHeader) {
    put("USER.DAT", header(1) + player("ANNA"));
    shared::openPlayerRecords(machine, 1);
    const shared::PlayerRecord eve{"EVE", -1, 0, 0, 1, 0, "* No Date "};
    // With one player only record 2 exists: 1 is the header, 0 and -1 lie before the file, and 3
    // is one past the last player.
    for (const std::int16_t record : {1, 0, -1, 3}) {
        SCOPED_TRACE(record);
        EXPECT_EQ(machine.trapErrors([&] { shared::writePlayerRecord(machine, record, 1, eve); }), pc::kBadRecordNumber);
    }
    machine.files.close(1);
    EXPECT_EQ(bytesOf("USER.DAT"), header(1) + player("ANNA"));
}

// The link leads to a file that exists and opens but fails when read at offset 0, where no memory
// is mapped. The link still being there afterwards shows that nothing was created in its place.
TEST_F(PlayerRecordsTest, AnUnreadableFileIsNeverReplaced) {
    if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc";
    // A USER.DAT that exists but fails to read (error 57) is reported, not created afresh.
    std::filesystem::create_symlink("/proc/self/mem", scratch.path() / "USER.DAT");
    EXPECT_EQ(machine.trapErrors([&] { shared::ensurePlayerRecords(machine); }), pc::kDeviceIoError);
    EXPECT_TRUE(std::filesystem::is_symlink(scratch.path() / "USER.DAT"));
}

struct UpdateCase {
    const char* what;
    std::string before;
    int record;
    float score;
    bool written;
    std::string after;  // empty: as before
};

TEST(BestScoreUpdate, Cases) {
    // The scratch machine's clock starts on 01-01-1984.
    const std::string today = "01-01-1984";
    // ANNA is record 2 with score 0 and no date; BOB is record 3 with 800.
    const std::string two = header(2) + player("ANNA") + player("BOB", 800, "07-07-1984", 0, -1, 3, 4);
    // A write needs a record from 2 to the count plus 1 and a score not below the stored one: for
    // BOB 800 is written and 799 is not. CARL's bytes are in the file as record 4, but a count of
    // 2 ends the players at record 3. In the last case the score equals the stored 5, so only the
    // date may change.
    const std::vector<UpdateCase> cases = {
        {"a first game sets a score of 0 and the date", two, 2, 0, true,
         header(2) + player("ANNA", 0, today) + player("BOB", 800, "07-07-1984", 0, -1, 3, 4)},
        {"a better score", two, 3, 900, true, header(2) + player("ANNA") + player("BOB", 900, today, 0, -1, 3, 4)},
        {"an equal score renews the date", two, 3, 800, true,
         header(2) + player("ANNA") + player("BOB", 800, today, 0, -1, 3, 4)},
        {"a lower score keeps the record", two, 3, 799, false, ""},
        {"record 1 is the header", two, 1, 1e6f, false, ""},
        {"record 0", two, 0, 1e6f, false, ""},
        {"a negative record", two, -1, 1e6f, false, ""},
        {"beyond the count", two + player("CARL"), 4, 1e6f, false, ""},
        {"a negative count has no players", header(-1) + player("ANNA"), 2, 1e6f, false, ""},
        {"the other bytes are written back as read",
         header(1) + std::string(14, '\x07') + pc::encodeReal(5) + std::string(4, '\x09') + "xxxxxxxxxx", 2, 5, true,
         header(1) + std::string(14, '\x07') + pc::encodeReal(5) + std::string(4, '\x09') + today},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = testing_support::parseBestScoreUpdate(c.before, c.record, c.score);
        // A refused update is no error: it reports 0 and shows only in written and in the
        // unchanged bytes.
        EXPECT_EQ(result.error, 0);
        EXPECT_EQ(result.written, c.written);
        EXPECT_EQ(result.bytesAfter, c.after.empty() ? c.before : c.after);
    }
}

// Unlike the lookup, the update must not create the file.
TEST_F(PlayerRecordsTest, WithoutTheFileTheUpdateIsSkippedSilently) {
    EXPECT_FALSE(shared::updateBestScore(machine, 2, 100));
    EXPECT_FALSE(machine.files.exists("USER.DAT"));
}

TEST(PlayerRecordsParsing, ArbitraryBytesNeverCrashNorTouchTheHeader) {
    // The fixed seed gives the same byte strings on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 50; ++i) {
        // Lengths from 0 to 199 cover an empty file, a header cut short and records that break off
        // in the middle.
        std::string bytes(random() % 200, '\0');
        for (char& c : bytes) c = static_cast<char>(random() % 4 == 0 ? random() % 3 : random());
        // Mostly small header counts: a large one is a scan of up to 32765 records.
        if (bytes.size() > 1 && i % 4 != 0) bytes[1] = static_cast<char>(random() % 2);
        const auto lookup = testing_support::parseLookUpPlayer(bytes, "ANNA      ");
        EXPECT_TRUE(lookup.error == 0 || lookup.error == pc::kBadRecordNumber) << lookup.error;
        if (lookup.error == 0) {
            EXPECT_GE(lookup.lookup.recordNumber, 2);
            // A new name gets exactly the grown count plus 1, as with record 5 and count 4; a name
            // that was found lies at or below that.
            EXPECT_LE(lookup.lookup.recordNumber, lookup.lookup.playerCount + 1);
        }
        // Gives -2 to 5, so numbers before the file, the header and possible players all come up.
        const int record = static_cast<int>(random() % 8) - 2;
        const auto update = testing_support::parseBestScoreUpdate(bytes, record, 1e9f);
        EXPECT_EQ(update.error, 0);
        // A file shorter than 32 bytes has only part of a header, so just the bytes it had are
        // compared.
        const std::size_t headerBytes = std::min<std::size_t>(32, bytes.size());
        EXPECT_EQ(update.bytesAfter.substr(0, headerBytes), bytes.substr(0, headerBytes));
    }
}

}  // namespace
