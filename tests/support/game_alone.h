// The game alone on a machine, as the tick benchmarks and the tick period test run it: a scratch
// copy of the play folder (its data files and its monitor marker), a hand-off file for a challenge
// level (keyboard, sound on, skill 0), and a player who keeps pressing keys so that the game goes
// on: every prompt answered, the bike turning now and then, and "1" at the end menu starting the
// game again. An hour of emulated time at most.
#pragma once

#include <vector>

#include "services/attachment.h"
#include "services/machine.h"
#include "services/runner.h"
#include "support/scratch_folder.h"
#include "support/time_sources.h"

namespace testing_support {

class GameAlone {
public:
    explicit GameAlone(int challengeLevel);
    pc::Machine& machine() { return machine_; }
    // Runs the game until it ends or the machine is switched off (the hour is up, or a listener
    // of the game's ticks has seen enough); what else a listener throws passes through.
    pc::RunResult run();

private:
    ScratchFolder folder_;
    pc::Machine machine_;
    Typist player_;
    Deadline deadline_;
    std::vector<pc::Attachment> attached_;
};

}  // namespace testing_support
