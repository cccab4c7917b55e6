// Loader: the loader program's records and the machine it runs on.
//
// The loader's routines (start-up and main flow, title and intro, sign-in, options menu, game
// hand-off and quit, joystick calibration) are free functions over this one object.
#pragma once

#include "loader/state.h"

namespace pc {
class Machine;
}

namespace loader {

struct Loader {
    explicit Loader(pc::Machine& machine) : m(machine) {}

    pc::Machine& m;
    LoaderState state;
    LoaderTables tables;

    // Starts a numbered step: errors report `line`, and the step begins with a poll point.
    void step(int line);
};

}  // namespace loader
