// Small programs that exist only for the tests: they run on the machine like the loader and the
// game, so a scripted headless run can be checked against something simple and known.
#pragma once

#include <string>
#include <vector>

#include "services/machine.h"
#include "services/runner.h"

namespace testprograms {

// What the programs record for the tests to look at.
struct Log {
    // Every non-empty readKeyNoWait result of KEYS, with the emulated time it was read.
    std::vector<std::string> keys;
    std::vector<pc::Micros> keyTimesUs;
};

// The test programs:
//   MODES   draws a screen in each mode, waiting for a key after each: "80 COLUMNS" (text,
//           colours, blinking, box characters), "40 COLUMNS", "MODE 1" (boxes in the three
//           colours of a palette and printed text), "MODE 2"; then ends.
//   KEYS    reads the keyboard until Escape, showing each character on row 1 and logging it.
//   SPIN    busy-waits for ever, marking a program tick every 50 passes.
//   STOPPER prints "STOPPING" and stops (status 1).
//   LATE    busy-waits until 1234 ms of emulated time have passed, prints "READY", spins.
//   FIRST   prints "FIRST" and hands the machine over to SECOND.
//   SECOND  prints "SECOND" and waits for a key, then ends.
//   BEEPER  beeps once, then spins.
pc::ProgramTable programTable(Log* log = nullptr);

}  // namespace testprograms
