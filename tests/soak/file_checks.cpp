/*
 * Turns the files of a play folder into a list of problem texts and a set of facts to compare with
 * a later look. Checker::folder() goes through the directory once, picks a check by upper-cased
 * file name and hands it the file's bytes; the checks add to one shared result instead of stopping
 * at the first problem. The record number and name from the hand-off file are kept aside until the
 * listing is done, because directory order is unspecified and they must be matched against the
 * player records. compareFacts() works on two such fact sets and reads no file itself.
 */
#include "soak/file_checks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>

#include "services/ascii.h"
#include "services/files.h"
#include "services/machine.h"
#include "services/numbers.h"
#include "shared/handoff_file.h"
#include "shared/player_records.h"
#include "support/file_bytes.h"
#include "support/file_readers.h"
#include "support/scratch_folder.h"

namespace soak {

namespace fs = std::filesystem;

namespace {

using testing_support::readBytes;

// "MM-DD-YYYY" with a month and a day that exist on some calendar.
bool isDateText(const std::string& text) {
    // The length is tested first, so the fixed positions read here and below exist.
    if (text.size() != 10 || text[2] != '-' || text[5] != '-') return false;
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u}) {
        // isdigit() is undefined for a negative char, hence the cast. Once these eight places hold
        // digits, stoi() below cannot throw.
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    const int month = std::stoi(text.substr(0, 2));
    const int day = std::stoi(text.substr(3, 2));
    // The day is not checked against the month: "02-31-1986" passes, "13-01-1986" and "02-32-1986"
    // do not.
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// A stored 1 is refused, although C++ would take it as true.
bool isFlag(int value) { return value == 0 || value == -1; }

// A text from a file as a message can show it: bytes outside printable ASCII as \xNN.
std::string shown(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            // Byte 26 becomes \x1A: 26 >> 4 is 1, and 26 & 15 is 10, the digit A. The unsigned
            // loop variable keeps bytes from 128 up from turning into negative indexes.
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The top-ten table names the game can form: the first seven letters of a rank name and the
// challenge digit.
const std::set<std::string>& tableNames() {
    // Built on the first call and shared by later ones: six ranks times three levels give 18
    // names, from RED1 to CHAMPIO3.
    static const std::set<std::string> names = [] {
        std::set<std::string> all;
        for (const char* rank : {"RED", "WHITE", "BLUE", "GRAY", "BLACK", "CHAMPIO"}) {
            for (char level : {'1', '2', '3'}) all.insert(std::string(rank) + level);
        }
        return all;
    }();
    return names;
}

// Files that belong in a play folder besides the top-ten tables.
const std::set<std::string>& knownFiles() {
    // Upper case, because folder() upper-cases a name before looking it up here.
    static const std::set<std::string> names = {"PRZR",     "BIK1",     "GAME1.GME", "MSLX",      "MSL2",     "HBIK1",
                                                "VBIK1",    "POWERPOD", "MIS1.SAV",  "MIS2.SAV",  "BIK.SAV",  "LTTR.SAV",
                                                "COMP.SAV", "RGB",      "USER.DAT",  "CHAIN.DAT", "STICK.DAT"};
    return names;
}

// Serves a single look at one folder: problems, facts and the remembered hand-off record pile up
// in it and are not reset.
class Checker {
public:
    explicit Checker(bool cleanEnd) : cleanEnd_(cleanEnd) {}

    // Only records the problem. A check that cannot sensibly go on after it has to return by
    // itself.
    void fail(const std::string& problem) { result.problems.push_back(problem); }

    void playerRecords(const std::string& bytes) {
        // Starts out of range, so a count that was not read cannot pass for an empty file's 0.
        int count = -1;
        std::vector<shared::PlayerRecord> records;
        const int error = testing_support::runOnScratchFile(shared::kPlayerRecordsFileName, bytes, [&](pc::Machine& m) {
            shared::openPlayerRecords(m);
            count = shared::readPlayerCount(m);
            // The header takes a record of its own, so the last player is record count + 1: a
            // count of 3 ends at record 4. The second bound keeps a damaged header with a huge
            // count from driving the loop far past the largest table.
            for (int r = shared::kFirstPlayerRecord; r <= count + 1 && r <= shared::kMaxPlayerCount + 1; ++r) {
                records.push_back(shared::readPlayerRecord(m, r));
            }
        });
        if (error != 0) {
            fail("USER.DAT: reading it stopped with error " + std::to_string(error) + " (" +
                 std::string(pc::errorText(error)) + ")");
            return;
        }
        if (count < 0 || count > shared::kMaxPlayerCount) {
            fail("USER.DAT: header count " + std::to_string(count) + " out of range");
            return;
        }
        // The count's records must all be there. An empty file (created, its header not yet
        // written) reads as no players; whole records beyond the count are a new player's save
        // cut short before the count took it in, which the next new player's record replaces.
        const std::size_t expected = static_cast<std::size_t>(count + 1) * shared::kPlayerRecordLength;
        const bool whole = bytes.size() % shared::kPlayerRecordLength == 0;
        // With a count of 3, four record lengths are needed: five pass, three or four and a half
        // do not. There is no return here, so the records that were read are still checked one by
        // one.
        if (!bytes.empty() && (bytes.size() < expected || !whole)) {
            fail("USER.DAT: header count " + std::to_string(count) + " needs " + std::to_string(expected) +
                 " bytes, the file has " + std::to_string(bytes.size()));
        }
        std::set<std::string> seen;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const shared::PlayerRecord& r = records[i];
            const std::string where = "USER.DAT record " + std::to_string(i + 2) + " (\"" + shown(r.playerName) + "\"): ";
            // insert() reports false in second when the name is already in the set, so the later
            // of two equal records gets the message.
            if (!seen.insert(r.playerName).second) fail(where + "the name is on file twice");
            if (!isFlag(r.soundOn) || !isFlag(r.joystickOn)) fail(where + "a flag is neither 0 nor -1");
            if (r.challengeLevel < 1 || r.challengeLevel > 3) fail(where + "challenge level out of range");
            if (r.skillLevel < 0 || r.skillLevel > 4) fail(where + "skill level out of range");
            // isfinite() is needed besides the sign test, since a NaN is not below 0 and would
            // slip through.
            if (!std::isfinite(r.highScore) || r.highScore < 0) fail(where + "high score is not a score");
            // The placeholder for no date is cut to the width of the date field before the
            // comparison, as a longer text could not equal the field.
            if (r.highScoreDate != shared::kNoDateText.substr(0, shared::kDateWidth) && !isDateText(r.highScoreDate)) {
                fail(where + "date \"" + shown(r.highScoreDate) + "\" is not a date");
            }
            // Added even when the record has problems: the position in this list stands for the
            // record number, and handOffMatchesRecords() and compareFacts() both count on that.
            result.facts.players.push_back(r.playerName);
        }
    }

    // The score is read as text like the other two fields, so a damaged one can be quoted in the
    // message instead of being lost in a conversion.
    void topTen(const std::string& name, const std::string& bytes) {
        struct Line {
            std::string name, score, date;
        };
        std::vector<Line> lines;
        const int error = testing_support::runOnScratchFile(name, bytes, [&](pc::Machine& m) {
            m.files.open(name, 1, pc::FileMode::Input);
            // Read one line more than a table may hold, so an eleventh line shows.
            while (lines.size() <= 10 && !m.files.atEndOfFile(1)) {
                Line line;
                line.name = m.files.readString(1);
                line.score = m.files.readString(1);
                line.date = m.files.readString(1);
                lines.push_back(line);
            }
        });
        if (error != 0) {
            fail(name + ": reading it stopped with error " + std::to_string(error) + " (" +
                 std::string(pc::errorText(error)) + ")");
            return;
        }
        if (lines.empty()) fail(name + ": no lines");
        if (lines.size() > 10) fail(name + ": more than ten lines");
        // Lets the first line pass the order test with any finite score. Equal neighbours pass
        // too: 500, 300, 300 is in order, 300, 500 is not.
        double previous = INFINITY;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            const std::string where = name + " line " + std::to_string(i + 1) + ": ";
            if (l.name.size() != shared::kPlayerNameWidth)
                fail(where + "name \"" + shown(l.name) + "\" is not 10 characters");
            if (!isDateText(l.date)) fail(where + "date \"" + shown(l.date) + "\" is not a date");
            // Admits plain and exponent forms such as "1.5E+07", with spaces around them. Text
            // with other characters never reaches parseNumber(); it becomes a NaN, which the one
            // test below refuses together with negative scores.
            const bool numeric = !l.score.empty() && l.score.find_first_not_of("0123456789.+-E ") == std::string::npos;
            const double score = numeric ? pc::parseNumber(l.score) : NAN;
            if (!std::isfinite(score) || score < 0) {
                fail(where + "score \"" + shown(l.score) + "\" is not a score");
                // Leaves previous at the last readable score, so one bad line does not cause a
                // second message about the next line's order.
                continue;
            }
            if (score > previous) fail(where + "score " + l.score + " is above the line before it");
            previous = score;
        }
        // Counted whether or not the lines were good; the reading loop caps the number at 11. A
        // table whose reading stopped with an error gets no entry.
        result.facts.tableLines[name] = static_cast<int>(lines.size());
    }

    // Both programs' readers are tried on the same bytes. A failure in the loader's is noted and
    // the check goes on, because the fields examined below come from the game's reader; without
    // those there is nothing to examine.
    void handOff(const std::string& bytes) {
        const testing_support::LoaderHandOffParse loader = testing_support::parseLoaderHandOff(bytes);
        if (loader.error != 0 || !loader.read) {
            fail("CHAIN.DAT: the loader's reader stopped with error " + std::to_string(loader.error));
        }
        const testing_support::GameHandOffParse game = testing_support::parseGameHandOff(bytes);
        if (game.error != 0) {
            fail("CHAIN.DAT: the game's reader stopped with error " + std::to_string(game.error));
            return;
        }
        const shared::GameHandOff& h = game.handOff;
        if (!isFlag(h.soundOn) || !isFlag(h.joystickOn)) fail("CHAIN.DAT: a flag is neither 0 nor -1");
        if (h.challengeLevel != "1" && h.challengeLevel != "2" && h.challengeLevel != "3") {
            fail("CHAIN.DAT: challenge level \"" + shown(h.challengeLevel) + "\"");
        }
        if (h.skillLevel < 0 || h.skillLevel > 4) fail("CHAIN.DAT: skill level " + std::to_string(h.skillLevel));
        if (h.playerName.size() != shared::kPlayerNameWidth) fail("CHAIN.DAT: name \"" + shown(h.playerName) + "\"");
        // With the joystick off, the calibration line is not checked beyond having been read.
        if (h.joystickOn != 0) handOffCalibration(game.calibration);
        // Kept for handOffMatchesRecords(), as USER.DAT may come later in the listing.
        handOffRecord_ = h.recordNumber;
        handOffName_ = h.playerName;
    }

    void stick(const std::string& bytes) {
        const testing_support::CalibrationParse parse = testing_support::parseCalibrationLine(bytes);
        if (parse.error != 0) {
            fail("STICK.DAT: the reader stopped with error " + std::to_string(parse.error));
            return;
        }
        // calibration() returns nothing, so success is seen from the problem count: if it has not
        // grown, the file holds a usable calibration.
        const std::size_t before = result.problems.size();
        calibration("STICK.DAT", parse.calibration);
        result.facts.calibration = result.problems.size() == before;
    }

    // A calibration the loader finished: a stick's two axes, a button pair of that stick, and a
    // test per direction on one of its axes.
    void calibration(const std::string& where, const shared::JoystickCalibration& c) {
        // The axes must form a pair: 0,1 or 2,3. A mix such as 0,3 is refused, and the check ends
        // there because the button pairs depend on which stick it is.
        const bool stickA = c.stickAxisX == 0 && c.stickAxisY == 1;
        const bool stickB = c.stickAxisX == 2 && c.stickAxisY == 3;
        if (!stickA && !stickB) {
            fail(where + ": stick axes " + std::to_string(c.stickAxisX) + "," + std::to_string(c.stickAxisY));
            return;
        }
        // Either button of the pair may be the barrier, so both orders are listed. For the first
        // stick 0,4 and 4,0 pass; 0,0 and 0,6 do not.
        const std::set<std::pair<int, int>> pairs =
            stickA ? std::set<std::pair<int, int>>{{0, 4}, {4, 0}} : std::set<std::pair<int, int>>{{2, 6}, {6, 2}};
        if (!pairs.count({c.barrierButton, c.boostButton})) fail(where + ": buttons do not belong to the stick");
        const std::pair<int, const std::string*> tests[] = {
            {c.rightAxis, &c.rightOp}, {c.leftAxis, &c.leftOp}, {c.upAxis, &c.upOp}, {c.downAxis, &c.downOp}};
        for (const auto& [axis, op] : tests) {
            // For the stick on axes 2,3 an up test on axis 1 is refused, while one on axis 2
            // passes: a direction is not tied to a particular axis of its stick.
            if (axis != c.stickAxisX && axis != c.stickAxisY) fail(where + ": a test reads another stick's axis");
            if (*op != "<" && *op != ">") fail(where + ": comparison \"" + *op + "\"");
        }
    }

    // Line 2 of the hand-off file is the calibration as the loader held it: all zeros before any
    // calibration, and fields of a calibration left half-way (F5 during it) mixed with the last
    // complete one. Only each field's own range is certain.
    void handOffCalibration(const shared::JoystickCalibration& c) {
        for (int axis : {c.stickAxisX, c.stickAxisY, c.rightAxis, c.leftAxis, c.upAxis, c.downAxis}) {
            if (axis < 0 || axis > 3) fail("CHAIN.DAT line 2: axis " + std::to_string(axis));
        }
        for (int button : {c.barrierButton, c.boostButton}) {
            if (button != 0 && button != 2 && button != 4 && button != 6) {
                fail("CHAIN.DAT line 2: button " + std::to_string(button));
            }
        }
        for (const std::string* op : {&c.rightOp, &c.leftOp, &c.upOp, &c.downOp}) {
            // An empty comparison is accepted here, unlike in calibration(), as it is what a line
            // from before any calibration holds.
            if (!op->empty() && *op != "<" && *op != ">") fail("CHAIN.DAT line 2: comparison \"" + *op + "\"");
        }
    }

    // The hand-off file names a record of the player records file, holding that player.
    void handOffMatchesRecords() {
        // 0 means no player to look up: the file says so, or no hand-off file was read to its end.
        if (handOffRecord_ == 0) return;
        const auto& players = result.facts.players;
        const int index = handOffRecord_ - shared::kFirstPlayerRecord;
        // A record number below the first player's gives a negative index, which has to be caught
        // before the cast to size_t below. If USER.DAT could not be read, the list is empty and a
        // nonzero record number is reported here as well.
        if (index < 0 || index >= static_cast<int>(players.size())) {
            fail("CHAIN.DAT: record number " + std::to_string(handOffRecord_) + " is not a player record");
        } else if (players[static_cast<std::size_t>(index)] != handOffName_) {
            fail("CHAIN.DAT: record " + std::to_string(handOffRecord_) + " holds \"" +
                 shown(players[static_cast<std::size_t>(index)]) + "\", not \"" + shown(handOffName_) + "\"");
        }
    }

    void folder(const fs::path& path) {
        std::error_code ec;
        bool records = false;
        // When the folder cannot be opened, ec is set and the iterator equals the end, so the loop
        // body does not run and the failure is reported after it.
        for (const auto& entry : fs::directory_iterator(path, ec)) {
            const std::string name = pc::asciiUpper(entry.path().filename().string());
            const fs::path ext = fs::path(name).extension();
            const std::string stem = fs::path(name).stem().string();
            // The stem must be a known table: "red1.scr" is read as RED1.SCR, while a .SCR file
            // with another stem falls through to the unknown files.
            if (ext == ".SCR" && tableNames().count(stem)) {
                topTen(name, readBytes(entry.path()));
            } else if (ext == ".BKG" && tableNames().count(stem)) {
                // After a power cut the file is accepted without a look at its contents.
                if (cleanEnd_) fail(name + ": a new top-ten table left behind after a clean end");
            } else if (name == "USER.DAT") {
                playerRecords(readBytes(entry.path()));
                records = true;
            } else if (name == "CHAIN.DAT") {
                handOff(readBytes(entry.path()));
            } else if (name == "STICK.DAT") {
                stick(readBytes(entry.path()));
            } else if (!knownFiles().count(name)) {
                fail(name + ": a file the programs never write");
            }
        }
        if (ec) fail("cannot list the folder: " + ec.message());
        // Has to wait for the end of the loop, when both files have been seen. Without USER.DAT
        // there is no list to match against.
        if (records) handOffMatchesRecords();
    }

    FolderCheck result;

private:
    bool cleanEnd_;
    int handOffRecord_ = 0;
    std::string handOffName_;
};

}  // namespace

FolderCheck checkPlayFolder(const fs::path& folder, bool cleanEnd) {
    Checker checker(cleanEnd);
    checker.folder(folder);
    return checker.result;
}

// Growth is accepted throughout; only losses and moved players are reported.
std::vector<std::string> compareFacts(const FolderFacts& before, const FolderFacts& after) {
    std::vector<std::string> problems;
    if (after.players.size() < before.players.size()) {
        problems.push_back("USER.DAT lost players: " + std::to_string(before.players.size()) + " before, " +
                           std::to_string(after.players.size()) + " after");
    }
    // Compares the records both looks have. From A, B to A, B, C gives no problem; to B, A gives
    // two.
    for (std::size_t i = 0; i < before.players.size() && i < after.players.size(); ++i) {
        if (before.players[i] != after.players[i]) {
            problems.push_back("USER.DAT record " + std::to_string(i + 2) + " held \"" + before.players[i] + "\", now \"" +
                               after.players[i] + "\"");
        }
    }
    if (before.calibration && !after.calibration) problems.push_back("STICK.DAT lost its calibration");
    for (const auto& [name, lines] : before.tableLines) {
        const auto it = after.tableLines.find(name);
        // A table missing from the later look counts as 0 lines, so a deleted or unreadable file
        // shows up as the loss of all its lines.
        const int now = it == after.tableLines.end() ? 0 : it->second;
        if (now < lines) {
            problems.push_back(name + " lost lines: " + std::to_string(lines) + " before, " + std::to_string(now) +
                               " after");
        }
    }
    return problems;
}

}  // namespace soak
