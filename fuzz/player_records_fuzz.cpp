// The player records file USER.DAT as both programs use it: the loader's sign-in lookup, the
// game's best-score update, and the whole round of a sign-in, the loader's save and the game's
// update on the same file.
//
// Input: bytes 0-1 the record number the game was handed (low byte first), bytes 2-5 the score
// (an IEEE single), bytes 6-15 the player's name, the rest the file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz_rig.h"
#include "services/files.h"
#include "services/machine.h"
#include "services/records.h"
#include "shared/player_records.h"
#include "support/scratch_folder.h"
#include "support/file_readers.h"

namespace {

using fuzzrig::check;
using fuzzrig::fail;
constexpr std::size_t kHeadBytes = 16;

// The name as the loader lets it be typed: no control characters, no double quote.
std::string typedName(std::string_view raw) {
    std::string name(raw);
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '"') c = ' ';
    }
    return shared::paddedPlayerName(name);
}

int storedCount(std::string_view file) {
    // A header cut short reads as zeros past the end of the file.
    const auto byte = [&file](std::size_t i) { return i < file.size() ? static_cast<std::uint8_t>(file[i]) : 0; };
    return static_cast<std::int16_t>(byte(0) | byte(1) << 8);
}

void checkLookup(std::string_view file, const std::string& name) {
    const testing_support::LookupParse parsed = testing_support::parseLookUpPlayer(file, name);
    check(fuzzrig::isMachineError(parsed.error), "lookup: unknown error " + std::to_string(parsed.error));
    if (parsed.error != 0) return;
    const shared::PlayerLookup& l = parsed.lookup;
    const int count = storedCount(file);
    if (l.found) {
        check(shared::isPlayerRecord(l.recordNumber, count), "lookup: found outside the player records");
        check(l.playerCount == count, "lookup: the count changed for a player on file");
        check(l.found->playerName == name, "lookup: found another name");
    } else {
        check(l.playerCount == count + 1 && l.recordNumber == count + 2, "lookup: a new player's numbers are wrong");
    }
}

// The update may only touch the score and date of a player record; everything else stays as it
// was, byte for byte, whatever the outcome.
void checkBestScore(std::string_view file, int recordNumber, float score) {
    const testing_support::BestScoreParse parsed = testing_support::parseBestScoreUpdate(file, recordNumber, score);
    check(fuzzrig::isMachineError(parsed.error), "update: unknown error " + std::to_string(parsed.error));
    const std::string& after = parsed.bytesAfter;
    if (!parsed.written) {
        check(after == file, "update: the file changed though nothing was written");
        return;
    }
    check(parsed.error == 0, "update: written, then an error");
    check(shared::isPlayerRecord(recordNumber, storedCount(file)), "update: wrote a record that is no player's");
    const std::size_t start = static_cast<std::size_t>(recordNumber - 1) * shared::kPlayerRecordLength;
    const std::size_t end = start + shared::kPlayerRecordLength;
    check(after.size() == std::max(file.size(), end), "update: the file has a wrong length");
    for (std::size_t i = 0; i < after.size(); ++i) {
        const std::size_t inRecord = i - start;
        if (i >= start && i < end && ((inRecord >= 14 && inRecord < 18) || inRecord >= 22)) continue;
        const char before = i < file.size() ? file[i] : '\0';
        if (after[i] != before) fail("update: byte " + std::to_string(i) + " changed");
    }
    check(after.compare(start + 14, 4, pc::encodeReal(score)) == 0, "update: the score is not the new one");
}

// Sign-in, the loader's save and the game's update, in that order on one file: the saved player
// is found again at the same record and the best score lands there.
void checkRound(std::string_view file, const std::string& name) {
    std::string after;
    int stage = 0;
    const int error = testing_support::runOnScratchFile(
        shared::kPlayerRecordsFileName, file,
        [&](pc::Machine& m) {
            const shared::PlayerLookup first = shared::lookUpPlayer(m, name);
            stage = 1;
            shared::PlayerRecord record =
                first.found.value_or(shared::PlayerRecord{name, -1, 0, 0.0f, 1, 0, std::string(shared::kNoDateText)});
            shared::savePlayer(m, first.playerCount, first.recordNumber, record);
            const shared::PlayerLookup second = shared::lookUpPlayer(m, name);
            check(second.found.has_value() && second.recordNumber == first.recordNumber &&
                      second.playerCount == first.playerCount,
                  "round: the saved player is not found again where it was saved");
            m.files.close(1);
            check(shared::updateBestScore(m, first.recordNumber, std::numeric_limits<float>::max()),
                  "round: the best score of the saved player was not written");
            stage = 2;
        },
        &after);
    check(fuzzrig::isMachineError(error), "round: unknown error " + std::to_string(error));
    check(stage != 1, "round: error " + std::to_string(error) + " after a good sign-in");
    if (stage == 0) return;
    check(!after.empty(), "round: the file is gone");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzzrig::Split in = fuzzrig::splitHead(data, size, kHeadBytes);
    const auto* head = reinterpret_cast<const std::uint8_t*>(in.head.data());
    const int recordNumber = static_cast<std::int16_t>(head[0] | head[1] << 8);
    float score = 0;
    std::memcpy(&score, head + 2, sizeof score);
    if (!std::isfinite(score)) score = 0;  // the game's scores are always finite
    const std::string name = typedName(std::string_view(in.head).substr(6, 10));

    checkLookup(in.rest, name);
    checkBestScore(in.rest, recordNumber, score);
    checkRound(in.rest, name);
    return 0;
}
