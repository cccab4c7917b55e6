// The player records file "USER.DAT": 32-byte records, numbered from 1.
//
//   record 1 (header)   bytes 0-1 playerCount (MbfInteger); bytes 2-31 unused, written back as
//                       read whenever the header is rewritten (zeros in a new file)
//   records 2..playerCount + 1, one per player, in order of first sign-in:
//     0  10  playerName      blank padded, upper case as typed
//    10   2  soundOn         MbfInteger flag
//    12   2  joystickOn      MbfInteger flag
//    14   4  highScore       MbfSingle
//    18   2  challengeLevel  MbfInteger 1..3
//    20   2  skillLevel      MbfInteger 0..4
//    22  10  highScoreDate   "MM-DD-YYYY", or "* No Date " before the first finished game
//
// The loader and the game call these steps in their own order, on the file number they chose:
//
//   Loader, sign-in (lookUpPlayer): ensurePlayerRecords, openPlayerRecords, readPlayerCount,
//     findPlayer; or lookUpPlayer for all four. The file stays open until the game starts.
//   Loader, "Start the game": writePlayerRecord, writePlayerCount, close; or savePlayer.
//   Game, end of a game: updateBestScore.
//
// Every failure is a machine error the caller handles as its own steps say, except where a
// step says it skips. Two faults of the file's plain design are mended here: a record number
// is a player record only within 2..playerCount + 1, so the header can never be overwritten by
// a player record (the game's update skips such a number, the loader's writes refuse it with
// error 63); and the loader refuses a header count that is negative or so large that a new
// player's record number would leave 16 bits (error 63 "Bad record number").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {
class Machine;
}

namespace shared {

inline constexpr std::string_view kPlayerRecordsFileName = "USER.DAT";
inline constexpr int kPlayerRecordLength = 32;
inline constexpr int kHeaderRecord = 1;
inline constexpr int kFirstPlayerRecord = 2;
// Player records are 2..32767, the record numbers a 16-bit integer holds: at most 32766 players.
// The loader writes that count when the player of record 32767 starts a game.
inline constexpr int kMaxPlayerCount = 32766;
inline constexpr std::size_t kDateWidth = 10;
// The date text of a player who has not finished a game (stored cut to "* No Date ").
inline constexpr std::string_view kNoDateText = "* No Date *";

struct PlayerRecord {
    std::string playerName;  // 10 characters
    std::int16_t soundOn = 0;
    std::int16_t joystickOn = 0;
    float highScore = 0;
    std::int16_t challengeLevel = 0;
    std::int16_t skillLevel = 0;
    std::string highScoreDate;  // 10 characters

    bool operator==(const PlayerRecord&) const = default;
};

struct PlayerLookup {
    std::int16_t recordNumber = 0;
    std::int16_t playerCount = 0;       // the count after the lookup (one more for a new player)
    std::optional<PlayerRecord> found;  // the stored record when the name was on file

    bool operator==(const PlayerLookup&) const = default;
};

// The typed name as the records hold it: its first 10 characters, padded with blanks.
std::string paddedPlayerName(std::string_view typed);

// Whether `record` is one of the player records of a file whose header says `playerCount`.
bool isPlayerRecord(int record, int playerCount);

// ---- Loader, sign-in ---------------------------------------------------------------------------

// The existence test: USER.DAT opened for input and closed. When it is missing (error 53) it is
// created (opened with 32-byte records, which creates it empty, a header with playerCount 0
// written as record 1, closed) and tested again. Any other failure to open it is
// raised: a file that exists but cannot be read is never replaced by an empty one.
void ensurePlayerRecords(pc::Machine& machine, int number = 1);
// Opens USER.DAT with 32-byte records as file `number`; it stays open.
void openPlayerRecords(pc::Machine& machine, int number = 1);
// Reads record 1 of the open file and returns its playerCount as stored.
std::int16_t readPlayerCount(pc::Machine& machine, int number = 1);
// Scans records 2..playerCount + 1 of the open file for the padded name, byte for byte; the
// first equal record is the player's. A name not on file gets record playerCount + 2 and the
// count grows by one (nothing is written). A playerCount below 0 or above kMaxPlayerCount is
// error 63, and so is a new name when the file already holds kMaxPlayerCount players (its record
// number would leave 16 bits); the players on file still sign in.
PlayerLookup findPlayer(pc::Machine& machine, std::string_view paddedName, std::int16_t playerCount, int number = 1);
// ensurePlayerRecords, openPlayerRecords, readPlayerCount and findPlayer in that order; the file
// stays open as `number`.
PlayerLookup lookUpPlayer(pc::Machine& machine, std::string_view paddedName, int number = 1);

// Reads and decodes record `record` of the open file (the buffer keeps it).
PlayerRecord readPlayerRecord(pc::Machine& machine, int record, int number = 1);

// ---- Loader, "Start the game" ------------------------------------------------------------------

// Reads record 1, replaces its first two bytes by playerCount (bytes 2-31 stay as read) and
// writes it back.
void writePlayerCount(pc::Machine& machine, std::int16_t playerCount, int number = 1);
// Fills all seven fields of the buffer from `record` (texts cut or padded to 10) and writes it
// as `recordNumber`; a number outside 2..playerCount + 1 is error 63.
void writePlayerRecord(pc::Machine& machine, std::int16_t recordNumber, std::int16_t playerCount,
                       const PlayerRecord& record, int number = 1);
// writePlayerRecord, then writePlayerCount (the count makes the record a player's: stopped in
// between, the file holds a record beyond its count, never a count without its record), then
// closes the file.
void savePlayer(pc::Machine& machine, std::int16_t playerCount, std::int16_t recordNumber, const PlayerRecord& record,
                int number = 1);

// ---- Game, end of a game -----------------------------------------------------------------------

// The best-score update: when USER.DAT cannot be opened for input, nothing happens. Otherwise
// the file is opened with 32-byte records; when `recordNumber` is a player record of it and its
// stored highScore is less than or equal to `score`, highScore and highScoreDate (today's date)
// are replaced and the record is written back, its other bytes exactly as read. The file is
// closed. Returns whether the record was written.
bool updateBestScore(pc::Machine& machine, int recordNumber, float score, int number = 1);

}  // namespace shared
