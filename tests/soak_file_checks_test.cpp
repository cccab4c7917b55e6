// The soak player's file checks: a folder as the programs leave it passes, and each kind of
// damage the checks are there for is reported against the file that holds it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "services/files.h"
#include "services/machine.h"
#include "shared/handoff_file.h"
#include "shared/player_records.h"
#include "soak/file_checks.h"
#include "support/file_bytes.h"
#include "support/lines.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// The name and the date get their quotes here, while the score goes in bare, so a caller can
// damage that field alone: passing "\"x\"" as the score yields a quoted string where a number
// belongs. The name is not padded either. Callers give all ten characters, except the case that
// wants a short name.
std::string topTenLine(const std::string& name, const std::string& score, const std::string& date = "05-17-1986") {
    return "\"" + name + "\"," + score + ",\"" + date + "\"\r\n";
}

// A play folder's own files as the programs write them: two players, the second handed to the
// game with a joystick, its settings file, and a Red table of two lines.
class SoakFolder {
public:
    // The player and hand-off files come from the shared code on a machine of its own, so the
    // checks meet the layout that code really writes; the table is put together by hand. The order
    // matters: a player must be on file before the hand-off can carry that player's record number.
    SoakFolder() {
        pc::Machine m;
        m.files.setFolder(path());
        shared::HandOffSettings settings;
        for (const char* name : {"ANNA", "BERT"}) {
            const std::string padded = shared::paddedPlayerName(name);
            const shared::PlayerLookup lookup = shared::lookUpPlayer(m, padded);
            const shared::PlayerRecord record{padded, -1, -1, 250, 2, 1, "* No Date "};
            shared::savePlayer(m, lookup.playerCount, lookup.recordNumber, record);
            // Overwritten on each pass, so BERT, the last name, is the one handed over. The file's
            // header takes the place of record 1, which makes ANNA record 2 and BERT record 3; the
            // hand-off lines in the tests below rely on these numbers.
            settings = {-1, -1, 2, 1, padded, lookup.recordNumber};
        }
        // The same values go into the hand-off's second line and into STICK.DAT, so the two files
        // agree in an undamaged folder.
        calibration = {0, 1, 0, 4, 0, ">", 170, 0, "<", 85, 1, "<", 85, 1, ">", 170};
        shared::writeHandOffFile(m, settings, calibration);
        m.files.open("STICK.DAT", 1, pc::FileMode::Output);
        shared::writeCalibrationLine(m.files, 1, calibration);
        m.files.close(1);
        write("RED2.SCR", topTenLine("BERT      ", "1250") + topTenLine("ANNA      ", "300") + "\x1a");
        write("RGB", "\x1a");
    }
    const fs::path& path() const { return scratch_.path(); }
    void write(const std::string& name, const std::string& bytes) const {
        testing_support::writeBytes(path() / name, bytes);
    }
    std::string read(const std::string& name) const { return testing_support::readBytes(path() / name); }
    shared::JoystickCalibration calibration;

private:
    testing_support::ScratchFolder scratch_;
};

using testing_support::joined;

// The baseline for the damage cases: if the untouched folder already gave a problem, a case below
// could match the wrong one. The players are listed in record order with their padding kept, and
// the closing 1A byte of a table does not count as a line.
TEST(SoakFileChecks, FilesAsTheProgramsWriteThemPass) {
    SoakFolder folder;
    const soak::FolderCheck check = soak::checkPlayFolder(folder.path(), true);
    EXPECT_TRUE(check.problems.empty()) << joined(check.problems);
    EXPECT_EQ(check.facts.players, (std::vector<std::string>{"ANNA      ", "BERT      "}));
    EXPECT_EQ(check.facts.tableLines.at("RED2.SCR"), 2);
}

TEST(SoakFileChecks, EachDamageIsReportedAgainstItsFile) {
    // Scores fall from 1000 to 100, and the eleventh line added below scores 0, so the order stays
    // right and only the number of lines is wrong.
    const std::string ten = [] {
        std::string lines;
        for (int i = 10; i >= 1; --i) lines += topTenLine("ANNA      ", std::to_string(i * 100));
        return lines;
    }();
    struct Case {
        const char* what;
        const char* file;
        std::string bytes;     // empty: the file is removed
        const char* expected;  // a word of the problem
    };
    SoakFolder reference;
    const std::string records = reference.read("USER.DAT");
    std::string countThree = records;
    countThree[0] = 3;  // MbfInteger 3: one record more than the file holds
    // Records are 32 bytes long, so byte 64 is the start of BERT's record. Ten characters replace
    // ten, which leaves the length of the file and every later offset unchanged.
    std::string twice = records;
    twice.replace(64, 10, "ANNA      ");
    // ANNA's record starts at byte 32 and holds the challenge level 18 bytes in; the fixture saved
    // a 2 there.
    std::string badLevel = records;
    badLevel[32 + 18] = 7;
    // The sizes expected for USER.DAT count the header as one record: three players need (3 + 1) *
    // 32 = 128 bytes, two need (2 + 1) * 32 = 96. Hand-off cases about the first line start with
    // 0,0, with which no calibration line has to follow; those starting with -1,-1 need one.
    const Case cases[] = {
        {"count above the records", "USER.DAT", countThree, "needs 128 bytes"},
        {"a torn last record", "USER.DAT", records.substr(0, 80), "needs 96 bytes"},
        {"a name on file twice", "USER.DAT", twice, "twice"},
        {"challenge level 7", "USER.DAT", badLevel, "challenge level"},
        {"eleven lines", "RED2.SCR", ten + topTenLine("ANNA      ", "0") + "\x1a", "more than ten"},
        {"rising scores", "RED2.SCR", topTenLine("ANNA      ", "10") + topTenLine("BERT      ", "20") + "\x1a",
         "above the line"},
        {"a score that is no number", "RED2.SCR", topTenLine("ANNA      ", "\"x\"") + "\x1a", "not a score"},
        {"a short name", "RED2.SCR", topTenLine("ANNA", "10") + "\x1a", "not 10 characters"},
        {"a torn line", "RED2.SCR", "\"ANNA      \",10", "error 62"},
        {"a table of no rank", "PINK2.SCR", topTenLine("ANNA      ", "10"), "never write"},
        {"a hand-off without its second line", "CHAIN.DAT", "-1,-1,2,1,\"BERT      \",3\r\n\x1a", "error 62"},
        {"a hand-off naming no player", "CHAIN.DAT", "0,0,2,1,\"BERT      \",9\r\n\x1a", "not a player record"},
        {"a hand-off naming another player", "CHAIN.DAT", "0,0,2,1,\"ANNA      \",3\r\n\x1a", "holds"},
        {"a hand-off with challenge 4", "CHAIN.DAT", "0,0,4,1,\"BERT      \",3\r\n\x1a", "challenge"},
        {"a hand-off calibration with a button 3", "CHAIN.DAT",
         "-1,-1,2,1,\"BERT      \",3\r\n0,1,3,4,0,\">\",170,0,\"\",0,0,\"\",0,0,\"\",0\r\n\x1a", "button 3"},
        {"a comparison that is none", "STICK.DAT", "0,1,0,4,0,\"=\",170,0,\"<\",85,1,\"<\",85,1,\">\",170\r\n\x1a",
         "comparison"},
        {"buttons of the other stick", "STICK.DAT", "0,1,2,6,0,\">\",170,0,\"<\",85,1,\"<\",85,1,\">\",170\r\n\x1a",
         "buttons"},
        {"a new table left behind", "RED2.BKG", topTenLine("ANNA      ", "10"), "left behind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case keeps one damage from showing up in the next.
        SoakFolder folder;
        folder.write(c.file, c.bytes);
        const std::vector<std::string> problems = soak::checkPlayFolder(folder.path(), true).problems;
        // This has to come before front(), which is undefined on an empty vector. A failure here
        // leaves the whole test, so the cases after it do not run.
        ASSERT_FALSE(problems.empty());
        EXPECT_NE(problems.front().find(c.expected), std::string::npos) << joined(problems);
    }
}

TEST(SoakFileChecks, AHandOffMayCarryACalibrationNeverMadeOrLeftHalfWay) {
    // The leading -1,-1 makes the check read the second line. In the hand-off it accepts
    // unfinished values, though a button number such as 3 is still refused, as the damage cases
    // show.
    for (const char* line2 :
         {"0,0,0,0,0,\"\",0,0,\"\",0,0,\"\",0,0,\"\",0", "2,3,6,2,2,\">\",170,0,\"<\",85,1,\"<\",85,1,\">\",170"}) {
        SCOPED_TRACE(line2);
        SoakFolder folder;
        folder.write("CHAIN.DAT", std::string("-1,-1,2,1,\"BERT      \",3\r\n") + line2 + "\r\n\x1a");
        const std::vector<std::string> problems = soak::checkPlayFolder(folder.path(), true).problems;
        EXPECT_TRUE(problems.empty()) << joined(problems);
    }
}

// What a power cut or a quit between two writes of USER.DAT leaves is read whole by both
// programs: a file created but not yet given its header reads as no players, and a record
// written but not yet counted is replaced by the next new player's.
TEST(SoakFileChecks, PlayerRecordsCutBetweenTheirWritesStillPass) {
    SoakFolder reference;
    const std::string records = reference.read("USER.DAT");
    // The second variant appends a copy of ANNA's record while the header still counts two
    // players. The name is then in the file twice, yet this is no duplicate, because records
    // beyond the count are not players.
    for (const std::string& bytes : {std::string(), records + records.substr(32, 32)}) {
        SoakFolder folder;
        folder.write("USER.DAT", bytes);
        folder.write("CHAIN.DAT", "0,0,2,1,\"ANNA      \",2\r\n\x1a");
        const soak::FolderCheck check = soak::checkPlayFolder(folder.path(), true);
        // With no players on file, record 2 belongs to nobody, so a complaint about CHAIN.DAT is
        // allowed, though not demanded. With the uncounted record ANNA is still record 2, and any
        // problem fails the test.
        const bool handOffToNobody = bytes.empty();
        for (const std::string& p : check.problems) {
            EXPECT_TRUE(handOffToNobody && p.find("CHAIN.DAT") != std::string::npos) << p;
        }
    }
}

TEST(SoakFileChecks, ANewTableIsNoFaultAfterAPowerCut) {
    SoakFolder folder;
    // The damage cases write this same file and expect a problem; only the second argument of the
    // check differs.
    folder.write("RED2.BKG", topTenLine("ANNA      ", "10"));
    EXPECT_TRUE(soak::checkPlayFolder(folder.path(), false).problems.empty());
}

TEST(SoakFileChecks, ASessionMayNotLosePlayersOrTableLines) {
    // The facts are the players in record order, the number of lines in each table and whether
    // there is a calibration. Growth is fine, but a player must keep the same position, since
    // hand-offs refer to players by record number: swapping ANNA and BERT loses nobody and is
    // still reported.
    const soak::FolderFacts before{{"ANNA      ", "BERT      "}, {{"RED2.SCR", 4}, {"BLUE1.SCR", 10}}, true};
    struct Case {
        const char* what;
        soak::FolderFacts after;
        const char* expected;
    };
    const Case cases[] = {
        {"one more player, one more line",
         {{"ANNA      ", "BERT      ", "CARL      "}, {{"RED2.SCR", 5}, {"BLUE1.SCR", 10}}, true},
         nullptr},
        {"a player gone", {{"ANNA      "}, {{"RED2.SCR", 4}, {"BLUE1.SCR", 10}}, true}, "lost players"},
        {"a player moved", {{"BERT      ", "ANNA      "}, {{"RED2.SCR", 4}, {"BLUE1.SCR", 10}}, true}, "held"},
        {"a table shorter", {{"ANNA      ", "BERT      "}, {{"RED2.SCR", 3}, {"BLUE1.SCR", 10}}, true}, "RED2.SCR lost"},
        {"a table gone", {{"ANNA      ", "BERT      "}, {{"RED2.SCR", 4}}, true}, "BLUE1.SCR lost"},
        {"the calibration gone", {{"ANNA      ", "BERT      "}, {{"RED2.SCR", 4}, {"BLUE1.SCR", 10}}, false}, "calibration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> problems = soak::compareFacts(before, c.after);
        // A null expectation means that no problem may be found. It needs its own branch because
        // find() must not be given a null pointer.
        if (c.expected == nullptr) {
            EXPECT_TRUE(problems.empty()) << joined(problems);
        } else {
            ASSERT_FALSE(problems.empty());
            EXPECT_NE(problems.front().find(c.expected), std::string::npos) << problems.front();
        }
    }
}

}  // namespace
