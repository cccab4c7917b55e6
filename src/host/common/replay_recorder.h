// ReplayRecorder: writes the replay of a run as it goes (--record): the start before the first
// program runs, every host input as the machine takes it, and the end once the run is over. Each
// input is written through at once, so a run that ends in a crash leaves its replay up to the
// crash.
#pragma once

#include <array>
#include <fstream>
#include <string>

#include "host/common/host.h"
#include "host/common/replay_file.h"
#include "services/attachment.h"
#include "services/machine.h"
#include "services/runner.h"

namespace host {

class ReplayRecorder {
public:
    // Writes the start of the run about to begin on `machine` from `firstProgram`: the machine's
    // configuration, the data files, programs and players' files of its folder. Throws
    // SetupError when the file cannot be written or the players' files are more than a replay
    // carries.
    ReplayRecorder(std::string path, const pc::Machine& machine, const std::string& firstProgram);

    // Takes down the machine's host inputs until the handle is dropped. A stick or button
    // input that changes nothing is left out.
    [[nodiscard]] pc::Attachment listen(pc::Machine& machine);

    // Writes the end: how the run ended, the players' files it left and the final screen.
    // False when the replay could not be written whole (a full disk), with `message` set.
    bool finish(const pc::RunResult& result, const pc::Machine& machine, std::string& message);

private:
    void take(const pc::HostInput& input);
    void write(const std::string& text);

    std::string path_;
    std::ofstream out_;
    // What the sticks and buttons were last set to; unknown at first.
    std::array<int, 4> axes_;
    std::array<int, 4> buttons_;
};

}  // namespace host
