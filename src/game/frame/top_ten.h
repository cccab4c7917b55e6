// The top-ten tables: one per rank and challenge level, saved as tableName.SCR and rewritten
// through tableName.BKG with the new score merged into its place.
#pragma once

#include <string>
#include <string_view>

#include "game/program.h"

namespace game {

// The colours of the game-over screen, by monitor type.
struct TopTenColours {
    Int text = 15;
    Int background = 0;
    Int highlight = 17;  // the player's lines
};

TopTenColours TopTenColoursFor(const Game& g);

// The first seven characters of the rank name followed by the challenge level: "Red1",
// "Black3", "Champio2".
std::string TableName(const Game& g);

// Shows the table from row 3 with the player's score entered in its place (at most ten
// lines, the player's line highlighted and marked " *") and saves it as tableName.SCR. The
// saved table is only replaced once the new one has been written completely; when the old file
// cannot be deleted it stays as it was.
void MergeTopTen(Game& g, const TopTenColours& colours);

// Reads the table `name` of `machine`'s folder as MergeTopTen reads a saved table, up to its
// tenth line: 0, or the number of the error that stops the reading. `machine` runs no program.
int CheckSavedTable(pc::Machine& machine, std::string_view name);

}  // namespace game
