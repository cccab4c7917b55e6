#include "loader/sign_in.h"

#include "services/ascii.h"
#include "services/machine.h"
#include "shared/player_records.h"

namespace loader {

namespace {

constexpr int kRecordsFile = 1;
constexpr int kNameLength = 10;

constexpr char kBackspace = 8;
constexpr char kEnter = 13;
constexpr char kUnderscore = '_';

// The field's refusal: 1000 Hz for one clock tick.
void refuse(Loader& l) { l.m.sound.playTone(1000, 1); }

// The next key that yields exactly one character; cursor, function and the other extended keys
// (two characters) are passed over without a sound.
char readCharacter(Loader& l) {
    for (;;) {
        const std::string key = l.m.input.readKeyNoWait();
        if (key.size() == 1) return key[0];
    }
}

void eraseLastCharacter(Loader& l, std::string& typed) {
    auto& t = l.m.text;
    l.step(1140);
    t.moveCursor({}, t.cursorColumnNow() - 1);
    t.print(std::string(1, kUnderscore));
    t.moveCursor({}, t.cursorColumnNow() - 1);
    typed.pop_back();
}

void drawFrame(Loader& l) {
    auto& t = l.m.text;
    t.printLine(std::string(1, '\xC9') + pc::Text::repeatCharacter(37, 0xCD) + '\xBB');
    for (int row = 2; row <= 4; ++row) {
        t.moveCursor(row, 1);
        t.print("\xBA");
        t.moveCursor(row, 39);
        t.print("\xBA");
    }
    t.moveCursor(5, 1);
    t.printLine(std::string(1, '\xC8') + pc::Text::repeatCharacter(37, 0xCD) + '\xBC');
}

}  // namespace

std::string readNameField(Loader& l, int maxLength) {
    auto& t = l.m.text;
    l.step(1100);
    std::string typed;
    t.print(std::string(static_cast<std::size_t>(maxLength), kUnderscore));
    t.moveCursor({}, t.cursorColumnNow() - maxLength);
    for (;;) {
        l.step(1110);
        const char c = pc::asciiUpper(readCharacter(l));
        const auto code = static_cast<unsigned char>(c);
        if (c == kBackspace) {
            if (!typed.empty()) eraseLastCharacter(l, typed);
            continue;
        }
        if (c == kEnter) {
            t.print(pc::Text::blanks(maxLength - static_cast<int>(typed.size())));
            return typed;
        }
        // A double quote would end the name early in the hand-off and top-ten files, which
        // store it between double quotes: the field refuses it like a control character.
        if (code < ' ' || c == '"') {
            refuse(l);
            continue;
        }
        l.step(1120);
        typed += c;
        t.print(std::string(1, c));
        if (static_cast<int>(typed.size()) < maxLength) continue;

        // The field is full: only Backspace and Enter go on.
        for (;;) {
            l.step(1130);
            const char next = readCharacter(l);
            if (next == kBackspace) {
                eraseLastCharacter(l, typed);
                break;
            }
            if (next == kEnter) return typed;
            refuse(l);
        }
    }
}

void lookUpPlayer(Loader& l) {
    l.step(1200);
    LoaderState& s = l.state;
    const shared::PlayerLookup lookup = shared::lookUpPlayer(l.m, s.playerName, kRecordsFile);
    l.step(1210);
    s.recordNumber = lookup.recordNumber;
    s.playerCount = lookup.playerCount;
    if (!lookup.found) return;  // a new player keeps the settings the loader holds
    const shared::PlayerRecord& r = *lookup.found;
    s.joystickOn = r.joystickOn;
    s.highScore = r.highScore;
    s.soundOn = r.soundOn;
    s.challengeLevel = r.challengeLevel;
    s.skillLevel = r.skillLevel;
    s.highScoreDate = r.highScoreDate;
}

void signIn(Loader& l) {
    auto& d = l.m.display;
    auto& t = l.m.text;
    LoaderState& s = l.state;
    for (;;) {
        l.step(1000);
        d.clearScreen();
        d.setColour(9);
        drawFrame(l);

        l.step(1010);
        d.setColour(12);
        t.moveCursor(3, 16);
        t.print("Prism Racer");
        t.moveCursor(7, 1);
        d.setColour(10);
        t.print(" Input Player's name... ");
        d.setColour(15);

        if (s.skipNameEntry != 0) {
            // Back from a calibration: the player is signed in already.
            t.print(s.playerName);
            s.skipNameEntry = kFalse;
            return;
        }

        l.step(1020);
        const std::string typed = readNameField(l, kNameLength);
        t.newLine();
        s.playerName = (typed + std::string(kNameLength, ' ')).substr(0, kNameLength);
        if (typed.empty()) continue;

        l.step(1030);
        d.setColour(31);
        t.moveCursor(25, 1);
        t.print("Wait...");
        d.setColour(15);
        lookUpPlayer(l);
        return;
    }
}

}  // namespace loader
