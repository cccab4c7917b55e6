#include "shared/player_records.h"

#include "services/files.h"
#include "services/machine.h"
#include "shared/handoff_file.h"

namespace shared {

namespace {

// The two views of the record buffer.
struct PlayerFields {
    pc::FieldRef playerName, soundOn, joystickOn, highScore, challengeLevel, skillLevel, highScoreDate;
};

PlayerFields playerFields(pc::Files& files, int number) {
    const auto f = files.defineFields(number, {10, 2, 2, 4, 2, 2, 10});
    return {f[0], f[1], f[2], f[3], f[4], f[5], f[6]};
}

pc::FieldRef countField(pc::Files& files, int number) { return files.defineFields(number, {2, 30})[0]; }

PlayerRecord decode(pc::Machine& machine, const PlayerFields& f) {
    const pc::Files& files = machine.files;
    PlayerRecord r;
    r.playerName = files.field(f.playerName);
    r.soundOn = pc::decodeInteger(machine, files.field(f.soundOn));
    r.joystickOn = pc::decodeInteger(machine, files.field(f.joystickOn));
    r.highScore = pc::decodeReal(machine, files.field(f.highScore));
    r.challengeLevel = pc::decodeInteger(machine, files.field(f.challengeLevel));
    r.skillLevel = pc::decodeInteger(machine, files.field(f.skillLevel));
    r.highScoreDate = files.field(f.highScoreDate);
    return r;
}

}  // namespace

std::string paddedPlayerName(std::string_view typed) {
    std::string name(typed.substr(0, kPlayerNameWidth));
    name.resize(kPlayerNameWidth, ' ');
    return name;
}

bool isPlayerRecord(int record, int playerCount) { return record >= kFirstPlayerRecord && record <= playerCount + 1; }

// ---- Loader, sign-in ---------------------------------------------------------------------------

void ensurePlayerRecords(pc::Machine& machine, int number) {
    pc::Files& files = machine.files;
    const int error = files.tryOpen(kPlayerRecordsFileName, number, pc::FileMode::Input);
    if (error == 0) {
        files.close(number);
        return;
    }
    // Only a missing file is created: an existing file that fails to open for another reason
    // would otherwise be replaced by an empty one, losing every player.
    if (error != pc::kFileNotFound) machine.raise(error);
    // The random open creates the empty file itself. Created for output and closed first, it
    // held the end byte 0x1A, which a power cut before the header's write left to be read as a
    // count of 26 players: 26 records of zeros came before the next player. Empty, it reads as 0.
    files.open(kPlayerRecordsFileName, number, pc::FileMode::Random, kPlayerRecordLength);
    files.setField(countField(files, number), pc::encodeInteger(0));
    files.writeRecord(number, kHeaderRecord);
    files.close(number);
    // The existence test again; now a failure is an error of its own.
    files.open(kPlayerRecordsFileName, number, pc::FileMode::Input);
    files.close(number);
}

void openPlayerRecords(pc::Machine& machine, int number) {
    machine.files.open(kPlayerRecordsFileName, number, pc::FileMode::Random, kPlayerRecordLength);
}

std::int16_t readPlayerCount(pc::Machine& machine, int number) {
    pc::Files& files = machine.files;
    files.readRecord(number, kHeaderRecord);
    return pc::decodeInteger(machine, files.field(countField(files, number)));
}

PlayerLookup findPlayer(pc::Machine& machine, std::string_view paddedName, std::int16_t playerCount, int number) {
    // A damaged header must not make a record number leave 16 bits or point at the header.
    if (playerCount < 0 || playerCount > kMaxPlayerCount) machine.raise(pc::kBadRecordNumber);
    if (playerCount == 0) return {kFirstPlayerRecord, 1, std::nullopt};
    pc::Files& files = machine.files;
    const std::string name = paddedPlayerName(paddedName);
    const PlayerFields fields = playerFields(files, number);
    for (int record = kFirstPlayerRecord; record <= playerCount + 1; ++record) {
        files.readRecord(number, record);
        if (files.field(fields.playerName) == name) {
            return {static_cast<std::int16_t>(record), playerCount, decode(machine, fields)};
        }
    }
    // A full file has no record number left for a new player; the players on it still sign in.
    if (playerCount == kMaxPlayerCount) machine.raise(pc::kBadRecordNumber);
    return {static_cast<std::int16_t>(playerCount + 2), static_cast<std::int16_t>(playerCount + 1), std::nullopt};
}

PlayerLookup lookUpPlayer(pc::Machine& machine, std::string_view paddedName, int number) {
    ensurePlayerRecords(machine, number);
    openPlayerRecords(machine, number);
    const std::int16_t playerCount = readPlayerCount(machine, number);
    return findPlayer(machine, paddedName, playerCount, number);
}

PlayerRecord readPlayerRecord(pc::Machine& machine, int record, int number) {
    machine.files.readRecord(number, record);
    return decode(machine, playerFields(machine.files, number));
}

// ---- Loader, "Start the game" ------------------------------------------------------------------

void writePlayerCount(pc::Machine& machine, std::int16_t playerCount, int number) {
    pc::Files& files = machine.files;
    files.readRecord(number, kHeaderRecord);
    files.setField(countField(files, number), pc::encodeInteger(playerCount));
    files.writeRecord(number, kHeaderRecord);
}

void writePlayerRecord(pc::Machine& machine, std::int16_t recordNumber, std::int16_t playerCount,
                       const PlayerRecord& record, int number) {
    if (!isPlayerRecord(recordNumber, playerCount)) machine.raise(pc::kBadRecordNumber);
    pc::Files& files = machine.files;
    const PlayerFields f = playerFields(files, number);
    files.setField(f.playerName, record.playerName);
    files.setField(f.soundOn, pc::encodeInteger(record.soundOn));
    files.setField(f.joystickOn, pc::encodeInteger(record.joystickOn));
    files.setField(f.highScore, pc::encodeReal(record.highScore));
    files.setField(f.challengeLevel, pc::encodeInteger(record.challengeLevel));
    files.setField(f.skillLevel, pc::encodeInteger(record.skillLevel));
    files.setField(f.highScoreDate, record.highScoreDate);
    files.writeRecord(number, recordNumber);
}

void savePlayer(pc::Machine& machine, std::int16_t playerCount, std::int16_t recordNumber, const PlayerRecord& record,
                int number) {
    // The record first, then the count that makes it a player: stopped in between (a power cut,
    // the quit key), the header counted a record that was never written, a player of zeros;
    // now a record beyond the count is left, which the next new player's record replaces.
    writePlayerRecord(machine, recordNumber, playerCount, record, number);
    writePlayerCount(machine, playerCount, number);
    machine.files.close(number);
}

// ---- Game, end of a game -----------------------------------------------------------------------

bool updateBestScore(pc::Machine& machine, int recordNumber, float score, int number) {
    pc::Files& files = machine.files;
    if (files.tryOpen(kPlayerRecordsFileName, number, pc::FileMode::Input) != 0) return false;
    files.close(number);
    openPlayerRecords(machine, number);
    // A record number from the hand-off file that is not a player record of this file (the
    // header, 0, a negative number, or beyond the players) is skipped rather than written.
    if (!isPlayerRecord(recordNumber, readPlayerCount(machine, number))) {
        files.close(number);
        return false;
    }
    files.readRecord(number, recordNumber);
    const PlayerFields f = playerFields(files, number);
    const bool better = pc::decodeReal(machine, files.field(f.highScore)) <= score;
    if (better) {
        files.setField(f.highScore, pc::encodeReal(score));
        files.setField(f.highScoreDate, machine.dateText());
        files.writeRecord(number, recordNumber);
    }
    files.close(number);
    return better;
}

}  // namespace shared
