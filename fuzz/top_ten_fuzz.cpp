// The game's top-ten merge: the saved table tableName.SCR is read line by line, the player's
// score is entered in its place and the table is rewritten through tableName.BKG. Whatever the
// saved table holds, the merge ends with one of the machine's errors; when it fails the saved
// table is left exactly as it was (a table is never lost), and when it succeeds the new table
// holds at most ten lines and the next game over can read it again.
//
// Input: byte 0 the rank (0-5), byte 1 the challenge level (1-3), bytes 2-5 the score (an IEEE
// single), bytes 6-15 the player's name, the rest the saved table.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_rig.h"
#include "game/frame/top_ten.h"
#include "game/program.h"
#include "services/ascii.h"
#include "services/files.h"
#include "services/machine.h"
#include "support/scratch_folder.h"

namespace {

using fuzzrig::check;
using fuzzrig::fail;

struct Merge {
    int error = 0;
    std::string saved;  // the saved table afterwards
    bool savedFound = false;
};

// One game over's merge on `folder`.
Merge merge(const fuzzrig::fs::path& folder, const game::GameState& state, const std::string& savedName) {
    pc::Machine m;
    m.files.setFolder(folder);
    m.beginProgram();
    game::Game g(m);
    g.state = state;
    g.rankNames = {"Red", "White", "Blue", "Gray", "Black", "Champion"};
    Merge result;
    try {
        m.setErrorHandler(true);
        try {
            game::MergeTopTen(g, game::topTenColoursFor(g));
        } catch (const pc::MachineError& error) {
            result.error = error.number;
            m.resume();
        }
    } catch (const pc::ProgramExit&) {
        fail("the merge ended the program");
    } catch (const pc::HandOff&) {
        fail("the merge handed off");
    } catch (const pc::PowerOff&) {
        fail("the merge switched the machine off");
    }
    m.files.shutdown();
    const auto path = folder / savedName;
    std::error_code ec;
    result.savedFound = fuzzrig::fs::is_regular_file(path, ec);
    if (result.savedFound) result.saved = fuzzrig::readBytes(path);
    return result;
}

// The entries of a table as the merge writes them: "name",score,"date" and CR LF each, then the
// end byte; a quoted text may hold anything but a double quote (line ends too). Empty when the
// table does not have that form.
std::optional<int> writtenEntries(const std::string& table) {
    std::size_t i = 0;
    auto quoted = [&] {
        if (i >= table.size() || table[i] != '"') return false;
        const std::size_t close = table.find('"', i + 1);
        if (close == std::string::npos) return false;
        i = close + 1;
        return true;
    };
    auto expect = [&](std::string_view what) {
        if (table.compare(i, what.size(), what) != 0) return false;
        i += what.size();
        return true;
    };
    int entries = 0;
    while (i < table.size() && table[i] != '\x1a') {
        if (!quoted() || !expect(",")) return std::nullopt;
        const std::size_t comma = table.find(',', i);
        if (comma == std::string::npos || comma == i || table.find('"', i) < comma) return std::nullopt;
        i = comma + 1;
        if (!quoted() || !expect("\r\n")) return std::nullopt;
        ++entries;
    }
    if (!expect("\x1a") || i != table.size()) return std::nullopt;
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzzrig::Split in = fuzzrig::splitHead(data, size, 16);
    const auto* head = reinterpret_cast<const std::uint8_t*>(in.head.data());

    game::GameState state;
    state.rankIndex = static_cast<game::Int>(head[0] % 6);
    state.challengeLevel = std::string(1, static_cast<char>('1' + head[1] % 3));
    std::memcpy(&state.score, head + 2, sizeof state.score);
    if (!std::isfinite(state.score)) state.score = 0;  // a game's score is always finite
    // The name as the loader lets it be typed: no control characters, no double quote.
    state.playerName = in.head.substr(6, 10);
    for (char& c : state.playerName) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '"') c = ' ';
    }

    static const char* const kRanks[] = {"Red", "White", "Blue", "Gray", "Black", "Champio"};
    // Files the game creates get upper-case names.
    const std::string savedName = pc::asciiUpper(kRanks[state.rankIndex] + state.challengeLevel + ".SCR");

    testing_support::ScratchFolder folder;
    check(!folder.path().empty(), "no scratch folder");
    fuzzrig::writeBytes(folder.path() / savedName, in.rest);

    const Merge first = merge(folder.path(), state, savedName);
    check(fuzzrig::isMachineError(first.error), "unknown error " + std::to_string(first.error));
    if (first.error != 0) {
        check(first.savedFound && first.saved == in.rest, "a failed merge changed or lost the saved table");
        return 0;
    }
    check(first.savedFound, "the merge lost the table");
    // A merge that succeeds writes the table in its own form.
    const std::optional<int> entries = writtenEntries(first.saved);
    check(entries.has_value(), "the merge wrote a table of another form: " + first.saved);
    check(*entries <= 10, "more than ten entries: " + first.saved);

    // The next game over reads what this one wrote.
    const Merge second = merge(folder.path(), state, savedName);
    check(second.error == 0,
          "the table the merge wrote cannot be read again (error " + std::to_string(second.error) + "): " + first.saved);
    const std::optional<int> entriesAgain = writtenEntries(second.saved);
    check(entriesAgain && *entriesAgain <= 10 && *entriesAgain >= *entries,
          "the second merge wrote a table of another form: " + second.saved);
    return 0;
}
