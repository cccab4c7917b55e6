#include "loader/title_intro.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/machine.h"
#include "services/numbers.h"

namespace loader {

namespace {

// ---- Title screen -------------------------------------------------------------------------------

constexpr int kTitleLine = 1000;

// The frame's four stored lines, 36 characters each (code page 437 double-line box set); the
// middle line is used for rows 3 and 4.
const std::string kFrameTop = "\xC9" + std::string(34, '\xCD') + "\xBB";
const std::string kFrameTrademark = "\xBA" + std::string(25, ' ') + "tm" + std::string(7, ' ') + "\xBA";
const std::string kFrameMiddle = "\xBA" + std::string(34, ' ') + "\xBA";
const std::string kFrameBottom = "\xC8" + std::string(34, '\xCD') + "\xBC";

// The notice, rows 7 to 23. Lines 2, 4 and 6-11 stay blank: the credits go into rows 13-15.
constexpr std::array<std::string_view, 17> kNotice = {
    "Ride your bike around the walled arena,",
    " ",
    "lay energy barriers across the paths of",
    " ",
    "the homing missiles and outlast them.",
    " ",
    " ",
    " ",
    " ",
    " ",
    " ",
    "Arrows steer, F9 boosts, F10 lays a",
    "barrier, F1 pauses and F3 quits.",
    "Power pods refill your energy and halt",
    "the closing walls for a while.",
    "A joystick is set up from the menu.",
    "           Good luck, rider!",
};

constexpr bool noticeFits() {
    for (std::string_view line : kNotice) {
        if (line.empty() || line.size() > 39) return false;
    }
    return true;
}
static_assert(noticeFits(), "a notice line must fit 39 columns, or it would wrap");

struct Credit {
    int row, column;
    std::string_view label, name;  // every label ends at column 21
};
constexpr std::array<Credit, 3> kCredits = {{
    {15, 10, "Concept by: ", "Alvina T. Marsden"},
    {13, 7, "Programmed by: ", "Gideon P. Whitcomb"},
    {14, 4, "Documentation by: ", "Ira M. Caldwell"},
}};

std::string secondsOf(const std::string& timeText) { return timeText.substr(6, 2); }

// ---- Intro -------------------------------------------------------------------------------------

constexpr int kIntroLine = 6000;
constexpr int kToneLine = 6900;

// F10 during the intro: back to the start of the letters. Thrown by the key's handler, which
// therefore never returns, so its slot stays stopped and later presses are held back.
struct IntroSkip {};

// Where the skip may be thrown: only at the intro's own poll points inside the try that catches
// it. On the closing screen the skip would find nothing to catch it (the loader aborted), and
// inside another key's handler (F6's quit, F1) it would abandon that handler half done (the
// letters went to the quit's text screen): there a press does nothing.
struct SkipScope {
    bool armed = false;
    int handlersBelow = 0;  // handlers running when the intro began (F5's, from the menu)
};

// The menu keys whose handlers would change what has already been handed off (F2-F4), leave
// the screen in text mode (F7) or touch the monitor marker (F8).
constexpr std::array<int, 5> kMenuKeysOffDuringIntro = {2, 3, 4, 7, 8};
constexpr int kSkipKey = 10;

constexpr Int kBikeStep = 10;
constexpr Int kBikeY = 100;
constexpr int kBurstOriginX = 164, kBurstOriginY = 117;  // the burst centre (160, 109) moved by (4, 8)
constexpr int kBursts = 6;
constexpr int kLettersX = 80;
constexpr int kClosingLettersY = 140;
constexpr int kClosingPasses = 54001;  // a counter from -27000 to 27000
constexpr int kLettersPasses = 25;

struct Intro {
    Intro(Loader& loader, IntroWatcher* w) : l(loader), watcher(w) {}

    Loader& l;
    IntroWatcher* watcher;

    pc::ImageArray missileImage1{210};
    pc::ImageArray missileImage2{210};
    pc::ImageArray bikeImage{580};
    pc::ImageArray lettersImage{1202};

    Int bikeX = 0, missileX = 0, missileY = 0, trailColour = 0, lettersRow = 0;
    Int burstSize = 0, burstCount = 0, sparksPerBurst = 0, sparkPhase = 0, sparkDx = 0, sparkDy = 0;
    Int introBackground = 0, introPalette = 0, speakerSaved = 0, speakerOnValue = 0;
    Int toneDivisor = 0;  // handed to the timer as an unsigned 16-bit count
    bool setUpDone = false;
    SkipScope skip;

    void phase(IntroPhase p) {
        if (watcher) watcher->phaseBegins(p);
    }
};

// Sounds toneDivisor on the speaker, unless the sound is off.
void playTone(Intro& in) {
    Loader& l = in.l;
    l.step(kToneLine);
    if (l.state.soundOn == 0) return;
    const auto divisor = static_cast<std::uint16_t>(in.toneDivisor);
    const auto saved = static_cast<std::uint8_t>(in.speakerSaved);
    l.m.outPort(0x61, saved);  // speaker off
    l.m.outPort(0x43, 0xB6);   // channel 2, low then high byte, square wave, binary
    l.m.outPort(0x42, static_cast<std::uint8_t>(divisor & 0xFF));
    l.m.outPort(0x42, static_cast<std::uint8_t>(divisor >> 8));
    l.m.outPort(0x61, static_cast<std::uint8_t>(in.speakerOnValue));  // gate and speaker on
}

// Set-up steps 6 and 7: the pictures and the graphics screen.
void loadPicturesAndScreen(Intro& in) {
    Loader& l = in.l;
    l.step(kIntroLine + 60);
    l.m.graphics.loadImageFile("MIS1.sav", in.missileImage1);
    l.m.graphics.loadImageFile("MIS2.sav", in.missileImage2);
    l.m.graphics.loadImageFile("bik.sav", in.bikeImage);
    l.m.graphics.loadImageFile("lttr.sav", in.lettersImage);
    l.step(kIntroLine + 70);
    l.m.display.setScreenMode(1, 0);
    l.m.display.setColour(in.introBackground, in.introPalette);
    in.setUpDone = true;
}

void setUp(Intro& in) {
    Loader& l = in.l;
    in.phase(IntroPhase::SetUp);
    l.step(kIntroLine);
    for (int key : kMenuKeysOffDuringIntro) l.m.input.setKeyTrap(key, pc::TrapMode::Off);
    l.step(kIntroLine + 10);
    l.m.text.setKeyLine(false);
    l.step(kIntroLine + 20);
    if (l.state.rgbMonitor != 0) {
        in.introBackground = 9;
        in.introPalette = 0;
    } else {
        in.introBackground = 16;
        in.introPalette = 1;
    }
    l.step(kIntroLine + 30);
    l.m.display.clearScreen();
    l.step(kIntroLine + 40);
    in.speakerSaved = l.m.inPort(0x61);
    in.speakerOnValue = static_cast<Int>(in.speakerSaved | 3);
    l.step(kIntroLine + 50);
    l.m.input.setKeyHandler(kSkipKey, [&in] {
        // This handler is the one running on top of the intro's own steps, inside a try that
        // catches the skip.
        if (in.skip.armed && in.l.m.input.runningHandlers() == in.skip.handlersBelow + 1) throw IntroSkip{};
    });
    l.m.input.setKeyTrap(kSkipKey, pc::TrapMode::On);
    loadPicturesAndScreen(in);
}

// The bike rides in from the left, the missile dives at it; ends when the missile reaches the
// bike's row (on the 27th pass).
void bikeAndMissile(Intro& in) {
    Loader& l = in.l;
    auto& g = l.m.graphics;
    in.phase(IntroPhase::BikeAndMissile);
    l.step(kIntroLine + 100);
    in.missileX = -6;
    in.missileY = 0;
    in.burstSize = 5;
    for (in.bikeX = 0; in.bikeX <= 262; in.bikeX = static_cast<Int>(in.bikeX + kBikeStep)) {
        l.step(kIntroLine + 110);
        in.missileX = static_cast<Int>(in.missileX + 6);
        in.missileY = static_cast<Int>(in.missileY + 3);
        in.trailColour = (80 < in.bikeX && in.bikeX < 240) ? 3 : 2;
        g.putImage(in.bikeX, kBikeY, in.bikeImage, pc::PutAction::Copy);
        g.putImage(in.missileX, in.missileY, in.missileImage1, pc::PutAction::Xor);
        g.putImage(in.missileX, in.missileY, in.missileImage2, pc::PutAction::Xor);
        in.toneDivisor = 20000;
        playTone(in);
        l.step(kIntroLine + 120);
        g.putImage(in.bikeX + 1, kBikeY, in.bikeImage, pc::PutAction::Copy);
        g.putImage(in.missileX, in.missileY, in.missileImage2, pc::PutAction::Xor);
        g.putImage(in.missileX, in.missileY, in.missileImage1, pc::PutAction::Xor);
        l.step(kIntroLine + 130);
        if (in.missileY + 19 >= kBikeY) return;
        g.fillBox(in.bikeX + 10, 101, in.bikeX, 116, in.trailColour);
        in.toneDivisor = static_cast<Int>(0xA240);  // 41536, stored as -24000
        playTone(in);
    }
}

// The letters rise through the bright backgrounds 8 to 16, one tone higher each step.
void letters(Intro& in) {
    Loader& l = in.l;
    in.phase(IntroPhase::Letters);
    l.step(kIntroLine + 200);
    in.lettersRow = 10;
    for (int colour = 8; colour <= 16; ++colour) {
        l.step(kIntroLine + 210);
        l.m.display.setColour(colour);
        l.m.busyWait(kLettersPasses);
        l.m.graphics.putImage(kLettersX, 10 * in.lettersRow, in.lettersImage, pc::PutAction::Copy);
        in.lettersRow = static_cast<Int>(in.lettersRow - 1);
        in.toneDivisor = static_cast<Int>(25000 - 700 * in.lettersRow);
        playTone(in);
    }
}

// One ray from the pen by (sparkDx, sparkDy) in colour 0; the pen stays where it was.
void drawRay(Intro& in) {
    if (in.watcher) in.watcher->ray(in.sparkDx, in.sparkDy);
    in.l.m.graphics.drawPath("c0;nm+=" + pc::Graphics::variableReference(0) + ",=" + pc::Graphics::variableReference(1),
                             {&in.sparkDx, &in.sparkDy});
}

// Six bursts of sparks, sizes 5 to 30, from under the letters. burstSize, burstCount and
// sparkPhase carry on where they were after a skip: the interrupted burst starts afresh.
void bursts(Intro& in) {
    Loader& l = in.l;
    in.phase(IntroPhase::Bursts);
    l.step(kIntroLine + 300);
    l.m.display.setColour(in.introBackground, in.introPalette);
    for (;;) {
        l.step(kIntroLine + 310);
        if (in.watcher) in.watcher->burstBegins(in.burstSize);
        l.m.graphics.clearPoint(kBurstOriginX, kBurstOriginY);
        in.sparksPerBurst = pc::roundToInteger(l.m, static_cast<float>(in.burstSize) + 17.5f);
        for (int spark = 1; spark <= in.sparksPerBurst; ++spark) {
            l.step(kIntroLine + 320);
            in.toneDivisor = pc::roundToInteger(l.m, 16000.0f * l.m.randomReal() + 16000.0f);
            playTone(in);
            l.step(kIntroLine + 330);
            in.sparkPhase = static_cast<Int>(in.sparkPhase + 1);
            const float size = static_cast<float>(in.burstSize);
            in.sparkDx = pc::roundToInteger(l.m, 9.0f * size * (l.m.randomReal() - 0.5f));
            in.sparkDy = pc::roundToInteger(l.m, -7.0f * size * l.m.randomReal());
            l.step(kIntroLine + 340);
            drawRay(in);
            const Int offset = in.sparkPhase == 4 ? 2 : -2;
            in.sparkDx = static_cast<Int>(in.sparkDx + offset);
            in.sparkDy = static_cast<Int>(in.sparkDy + offset);
            drawRay(in);
            if (in.sparkPhase == 4) in.sparkPhase = 0;
        }
        l.step(kIntroLine + 350);
        in.burstCount = static_cast<Int>(in.burstCount + 1);
        if (in.burstCount >= kBursts) return;
        in.burstSize = static_cast<Int>(in.burstSize + 5);
    }
}

[[noreturn]] void closingScreen(Intro& in) {
    Loader& l = in.l;
    auto& t = l.m.text;
    in.phase(IntroPhase::Closing);
    // The closing screen always ends with the game: the skip is no longer armed here.
    l.step(kIntroLine + 400);
    t.moveCursor(1, 4);
    t.print("Meridian Ledger Press Ltd. presents");
    l.m.outPort(0x61, static_cast<std::uint8_t>(in.speakerSaved));  // the speaker falls silent
    t.newLine();
    l.step(kIntroLine + 420);
    t.moveCursor(22, 19);
    t.printLine("by:");
    t.moveCursor(24, 7);
    t.print("Bluestream Software Workshop");
    l.step(kIntroLine + 430);
    l.m.graphics.putImage(kLettersX, kClosingLettersY, in.lettersImage, pc::PutAction::Copy);
    l.step(kIntroLine + 440);
    l.m.busyWait(kClosingPasses);
    l.step(kIntroLine + 450);
    l.m.handOff("bik1");
}

}  // namespace

void showTitleScreen(Loader& l) {
    auto& d = l.m.display;
    auto& t = l.m.text;
    l.step(kTitleLine);
    t.moveCursor(1, 3);
    d.setColour(9, 0, 0);
    l.step(kTitleLine + 10);
    const std::array<const std::string*, 5> frame = {&kFrameTop, &kFrameTrademark, &kFrameMiddle, &kFrameMiddle,
                                                     &kFrameBottom};
    for (int row = 1; row <= 5; ++row) {
        t.moveCursor(row, 3);
        t.print(*frame[static_cast<std::size_t>(row - 1)]);
    }
    l.step(kTitleLine + 20);
    d.setColour(12);
    t.moveCursor(3, 16);
    t.print("Prism Racer");
    l.step(kTitleLine + 30);
    d.setColour(15);
    t.moveCursor(7, 1);
    for (std::string_view line : kNotice) t.printLine(line);
    l.step(kTitleLine + 40);
    for (const Credit& credit : kCredits) {
        t.moveCursor(credit.row, credit.column);
        t.print(credit.label);
        d.setColour(10);
        t.print(credit.name);
        d.setColour(15);
    }
    // Shown for five changes of the clock's seconds: four to five seconds; no key shortens it.
    l.step(kTitleLine + 50);
    std::string noted = secondsOf(l.m.timeText());
    for (int change = 0; change < 5; ++change) {
        for (;;) {
            l.step(kTitleLine + 60);
            const std::string now = secondsOf(l.m.timeText());
            if (now != noted) {
                noted = now;
                break;
            }
        }
    }
}

namespace {

// Arms the skip for the steps of one try block; disarmed however the block is left.
class ArmedSkip {
public:
    explicit ArmedSkip(SkipScope& scope) : scope_(scope) { scope_.armed = true; }
    ~ArmedSkip() { scope_.armed = false; }
    ArmedSkip(const ArmedSkip&) = delete;
    ArmedSkip& operator=(const ArmedSkip&) = delete;

private:
    SkipScope& scope_;
};

}  // namespace

void playIntro(Loader& l, IntroWatcher* watcher) {
    Intro in(l, watcher);
    in.skip.handlersBelow = l.m.input.runningHandlers();
    try {
        const ArmedSkip armed(in.skip);
        setUp(in);
        bikeAndMissile(in);
    } catch (const IntroSkip&) {
        // A press while the pictures were still loading would leave the letters nothing to draw
        // on: finish the set-up first.
        if (!in.setUpDone) loadPicturesAndScreen(in);
        // The bike's run sets the first burst's size; skipped before it began, the bursts would
        // grow from 0 to 25 instead of from 5 to 30.
        if (in.burstSize == 0) in.burstSize = 5;
    }
    // F10 fires at most once, so this runs at most twice.
    for (;;) {
        try {
            const ArmedSkip armed(in.skip);
            letters(in);
            bursts(in);
            break;
        } catch (const IntroSkip&) {}
    }
    closingScreen(in);
}

}  // namespace loader
