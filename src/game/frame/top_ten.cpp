#include "game/frame/top_ten.h"

#include <cctype>
#include <cmath>

#include "services/input.h"
#include "services/machine.h"
#include "services/numbers.h"
#include "shared/players_files.h"

namespace game {

namespace {

constexpr int kSavedTable = 1;  // file numbers
constexpr int kNewTable = 2;
constexpr int kTableLines = 10;
constexpr int kFirstTableRow = 3;
constexpr int kScoreColumn = 15;

// Whether `text` is a number item as the file form writes one: an optional sign, digits with an
// optional decimal point, an optional exponent; blanks around it are allowed.
bool IsNumberText(const std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto skipBlanks = [&] {
        while (i < n && text[i] == ' ') ++i;
    };
    auto digits = [&] {
        const std::size_t start = i;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        return i - start;
    };
    skipBlanks();
    if (i < n && (text[i] == '-' || text[i] == '+')) ++i;
    std::size_t mantissa = digits();
    if (i < n && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        ++i;
        if (i < n && (text[i] == '-' || text[i] == '+')) ++i;
        if (digits() == 0) return false;
    }
    skipBlanks();
    return i == n;
}

struct Entry {
    std::string name;
    float score = 0;
    std::string date;
};

// Opens the saved table; false when there is none yet. Any other failure (the file is there but
// cannot be read) goes on to the error screen, so a table that exists is never replaced by one
// that lacks its entries.
bool openSavedTable(Game& g, const std::string& name) {
    g.m.setErrorHandler(true);
    try {
        g.m.files.open(name, kSavedTable, pc::FileMode::Input);
        return true;
    } catch (const pc::MachineError& error) {
        if (error.number != pc::kFileNotFound) throw;
        g.m.resume();
        return false;
    }
}

Entry readEntry(Game& g) {
    Entry entry;
    entry.name = g.m.files.readString(kSavedTable);
    const std::string score = g.m.files.readString(kSavedTable);
    entry.date = g.m.files.readString(kSavedTable);
    // A damaged line must not become a score of 0 in the rewritten table: refuse it, and the
    // saved table stays as it was.
    if (!IsNumberText(score)) g.m.raise(pc::kIllegalFunctionCall);
    // Nor may a name or date holding a double quote: written back between quotes, it could not
    // be read again, and every later game over at this rank would end on the error screen.
    if (entry.name.find('"') != std::string::npos || entry.date.find('"') != std::string::npos) {
        g.m.raise(pc::kIllegalFunctionCall);
    }
    entry.score = static_cast<float>(pc::parseNumber(score));
    if (!std::isfinite(entry.score)) g.m.raise(pc::kOverflow);
    return entry;
}

// One line of the table at the cursor: place, name, score from column 15, date.
void showLine(Game& g, int position, const std::string& name, float score, const std::string& date) {
    auto& t = g.m.text;
    t.printFormatted("## ", {static_cast<double>(position)});
    t.print(name);
    t.tabTo(kScoreColumn);
    t.printFormatted("#,###,###    ", {static_cast<double>(score)});
    t.print(date);
}

void enterPlayer(Game& g, const TopTenColours& colours, int position) {
    auto& d = g.m.display;
    auto& t = g.m.text;
    g.step(7150);
    const std::string today = g.m.dateText();
    t.moveCursor(position + kFirstTableRow - 1, 1);
    d.setColour(colours.highlight);
    showLine(g, position, g.state.playerName, g.state.score, today);
    t.printLine(" *");
    d.setColour(colours.text);
    g.m.files.writeItems(kNewTable, {g.state.playerName, g.state.score, today});
}

void copyEntry(Game& g, int position, const Entry& entry) {
    g.step(7160);
    showLine(g, position, entry.name, entry.score, entry.date);
    g.m.text.newLine();
    g.m.files.writeItems(kNewTable, {entry.name, entry.score, entry.date});
}

// Replaces the saved table by the new one. The delete of the old file and the rename of the new
// one are one operation of the file service, with no time between them: a key's handler (F3
// would end the game, F2 would merge again with no saved table) or a power cut can never find
// the rank without its table. When the saved table exists but cannot be replaced, it is kept
// and the new one dropped, instead of retrying the rename without end.
void replaceSavedTable(Game& g, const std::string& saved, const std::string& fresh) {
    g.step(7190);
    g.m.setErrorHandler(true);
    try {
        g.m.files.replaceFile(fresh, saved);
    } catch (const pc::MachineError&) {
        g.m.resume();
        g.step(7192);
        try {
            g.m.files.deleteFile(fresh);
        } catch (const pc::MachineError&) {
            g.m.resume();  // a stray new table is replaced by the next game over
        }
    }
}

// A table left only as its new file (a rewrite cut off between the end of the saved table and
// the naming of the new one, by a machine that could not do both at once) is taken back as the
// saved table, never replaced. The rename fails harmlessly when there is no new file (53) or
// the saved table is there (58); any other failure goes on to the error screen, so the left
// table is never overwritten.
void takeBackLeftTable(Game& g, const std::string& saved, const std::string& fresh) {
    g.m.setErrorHandler(true);
    try {
        g.m.files.renameFile(fresh, saved);
    } catch (const pc::MachineError& error) {
        if (error.number != pc::kFileNotFound && error.number != pc::kFileAlreadyExists) throw;
        g.m.resume();
    }
}

}  // namespace

TopTenColours TopTenColoursFor(const Game& g) {
    if (g.state.rgbMonitor != kFalse) return {.text = 1, .background = 3, .highlight = 12};
    return {.text = 15, .background = 0, .highlight = 17};
}

std::string TableName(const Game& g) {
    return g.rankNames[static_cast<std::size_t>(g.state.rankIndex)].substr(0, 7) + g.state.challengeLevel;
}

void MergeTopTen(Game& g, const TopTenColours& colours) {
    g.step(7100);
    const std::string name = TableName(g);
    const std::string saved = name + ".SCR";
    const std::string fresh = name + ".BKG";
    takeBackLeftTable(g, saved, fresh);
    // Output replaces a new table left over from an interrupted game over.
    g.m.files.open(fresh, kNewTable, pc::FileMode::Output);
    int position = 1;
    g.m.text.moveCursor(kFirstTableRow, 1);
    bool placed = false;

    g.step(7110);
    if (openSavedTable(g, saved)) {
        for (;;) {
            g.step(7120);
            if (position > kTableLines) break;
            if (g.m.files.atEndOfFile(kSavedTable)) break;
            const Entry entry = readEntry(g);
            // An equal score goes below every entry that already holds it.
            if (!placed && g.state.score > entry.score) {
                enterPlayer(g, colours, position);
                ++position;
                placed = true;
            }
            if (position <= kTableLines) {
                copyEntry(g, position, entry);
                ++position;
            }
        }
    }
    g.step(7140);
    if (position <= kTableLines && !placed) {
        enterPlayer(g, colours, position);
        ++position;
        placed = true;
    }
    g.step(7180);
    g.m.files.closeAll();
    replaceSavedTable(g, saved, fresh);
}

int CheckSavedTable(pc::Machine& machine, std::string_view name) {
    return shared::readerError(machine, [&] {
        Game g(machine);
        machine.files.open(name, kSavedTable, pc::FileMode::Input);
        for (int line = 1; line <= kTableLines && !machine.files.atEndOfFile(kSavedTable); ++line) readEntry(g);
    });
}

}  // namespace game
