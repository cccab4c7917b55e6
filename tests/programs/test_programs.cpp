/*
 * Builds the table of small programs that a run starts by name. Each entry wraps a function that
 * gets the machine and works through it, by drawing, polling for keys or letting emulated time
 * pass. The four screen functions run in a fixed order under one entry and on one machine, so a
 * later one starts from the display state the earlier one left. KEYS alone also writes outside the
 * machine, into the caller's log.
 */
#include "programs/test_programs.h"

#include <memory>

#include "support/programs.h"

namespace testprograms {

namespace {

using testing_support::programOf;

// The key that ends the wait is used up here, so each screen needs a key of its own.
void waitForKey(pc::Machine& m) {
    while (m.input.readKeyNoWait().empty()) {}
}

// The loop has no exit, so an exception thrown out of one of the two calls is what ends it. Pass 0
// marks a tick too: ticks follow the 1st, 51st and 101st busy pass.
[[noreturn]] void spin(pc::Machine& m) {
    for (int pass = 0;; ++pass) {
        m.busyPass();
        if (pass % 50 == 0) m.markProgramTick();
    }
}

// Each screen prints its title last, so a script that waits for the title sees it complete.
void text80(pc::Machine& m) {
    pc::Display& d = m.display;
    pc::Text& t = m.text;
    d.setScreenMode(0);
    d.setTextWidth(80);
    d.setColour(15, 1);
    d.clearScreen();
    t.moveCursor(2, 1);
    // Every foreground on black, then every background behind yellow.
    for (int colour = 0; colour < 16; ++colour) {
        d.setColour(colour, 0);
        t.print("#");
    }
    d.setColour(14, 0);
    t.newLine();
    for (int colour = 0; colour < 8; ++colour) {
        d.setColour(14, colour);
        t.print("B");
    }
    d.setColour(15, 0);
    t.newLine();
    // Blinking (foreground 16-31) and the double-line box characters.
    d.setColour(28, 0);
    t.print("BLINK");
    d.setColour(7, 0);
    t.print(" \xC9\xCD\xBB\xBA\xC8\xBC");
    t.moveCursor(25, 1);
    t.print("ROW 25");
    d.setColour(15, 1);
    t.moveCursor(1, 1);
    t.print("80 COLUMNS");
}

void text40(pc::Machine& m) {
    pc::Display& d = m.display;
    pc::Text& t = m.text;
    // Only the width changes here: the text mode itself is the one text80 set, so this screen has
    // to come after it.
    d.setTextWidth(40);
    d.setColour(10, 4);
    d.clearScreen();
    d.setColour(0, 7);
    t.moveCursor(12, 15);
    t.print("GREY CELL");
    d.setColour(10, 4);
    t.moveCursor(1, 1);
    t.print("40 COLUMNS");
}

void mode1(pc::Machine& m) {
    pc::Display& d = m.display;
    pc::Text& t = m.text;
    pc::Graphics& g = m.graphics;
    d.setScreenMode(1);
    d.setColour(1, 0);  // blue background, palette 0 (green, red, brown)
    // The boxes span x 40 to 70, 80 to 110 and 120 to 150, leaving nine background columns between
    // neighbours.
    for (int colour = 1; colour <= 3; ++colour) g.fillBox(40 * colour, 40, 40 * colour + 30, 90, colour);
    g.drawLine(0, 199, 319, 100, 3);
    // Palette 1 with high intensity (light cyan, light magenta, white) over grey: the pixels
    // already drawn change colour at once.
    d.setColour(8, 1);
    t.moveCursor(2, 2);
    t.print("MODE 1");
}

void mode2(pc::Machine& m) {
    pc::Display& d = m.display;
    pc::Text& t = m.text;
    d.setScreenMode(2);
    m.graphics.drawLine(0, 0, 639, 199, 1);
    m.graphics.fillBox(600, 10, 630, 30, 1);
    t.moveCursor(3, 5);
    t.print("MODE 2");
}

}  // namespace

// The KEYS entry keeps the pointer, not a copy of the log, so the log must outlive the table's
// use. Null turns logging off.
pc::ProgramTable programTable(Log* log) {
    pc::ProgramTable table;
    table.add("MODES", programOf([](pc::Machine& m) {
                  for (auto* screen : {&text80, &text40, &mode1, &mode2}) {
                      screen(m);
                      waitForKey(m);
                  }
              }));
    table.add("KEYS", programOf([log](pc::Machine& m) {
                  m.display.clearScreen();
                  for (;;) {
                      const std::string key = m.input.readKeyNoWait();
                      if (key.empty()) continue;
                      if (log != nullptr) {
                          // Key and time are added together, so equal indexes belong together.
                          // Escape is logged before the return and ends the list.
                          log->keys.push_back(key);
                          log->keyTimesUs.push_back(m.now());
                      }
                      if (key == "\x1B") return;
                      if (key.size() == 1 && key[0] >= ' ') m.text.print(key);
                  }
              }));
    table.add("SPIN", programOf([](pc::Machine& m) { spin(m); }));
    table.add("STOPPER", programOf([](pc::Machine& m) {
                  m.text.printLine("STOPPING");
                  m.setLine(40);
                  m.stopProgram();
              }));
    table.add("LATE", programOf([](pc::Machine& m) {
                  m.display.clearScreen();
                  while (m.now() < 1'234'000) m.busyPass();
                  m.text.print("READY");
                  spin(m);
              }));
    table.add("FIRST", programOf([](pc::Machine& m) {
                  m.text.printLine("FIRST");
                  m.handOff("SECOND");
              }));
    table.add("SECOND", programOf([](pc::Machine& m) {
                  m.text.printLine("SECOND");
                  waitForKey(m);
              }));
    table.add("BEEPER", programOf([](pc::Machine& m) {
                  m.sound.beep();
                  spin(m);
              }));
    return table;
}

}  // namespace testprograms
