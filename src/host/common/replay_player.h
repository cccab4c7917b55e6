// Playing a replay back (--replay): reading it, checking that it can run exactly here, laying out
// a scratch play folder of its own, giving the machine the recorded inputs at their emulated
// times, and after the run telling whether it went as the recorded run did.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "host/common/replay_file.h"
#include "services/machine.h"
#include "services/runner.h"

namespace host {

// Reads the replay file `path`: throws SetupError naming the file and the line that is wrong.
Replay loadReplay(const std::string& path);

// What keeps the replay from running exactly as it was recorded, with the data files of
// `dataFolder` and this timing table: one line for each data file that differs, and for the
// timing table. Empty when it may run.
std::vector<std::string> replayMismatches(const Replay& replay, const std::filesystem::path& dataFolder,
                                          const pc::MachineTiming& timing);

// Lays out the empty folder `folder` as the recorded run found its play folder: the data files
// copied from `dataFolder`, the players' files as recorded, and the programs (empty stand-ins: a
// hand-off only looks for the other program's file). Throws SetupError when it cannot.
void layOutReplayFolder(const Replay& replay, const std::filesystem::path& dataFolder, const std::filesystem::path& folder);

// The time source that plays the inputs back: every input at its recorded emulated time (those
// of one time together, in their order), and the end where the recorded run ended. A replay cut
// short (no end line) runs on for kRunOnUs after its last input.
class ReplayPlayer final : public pc::TimeSource {
public:
    static constexpr pc::Micros kRunOnUs = 10'000'000;

    ReplayPlayer(pc::Machine& machine, const Replay& replay);
    pc::Micros nextEventUs() const override;
    void onTime(pc::Micros now) override;

    // The run was switched off before the replay's end: the viewer ended it.
    bool endedEarly(const pc::RunResult& result) const;
    // After the run: how it went another way than the recorded run (its end, the players' files
    // it left, the final screen). Empty when it ended exactly as recorded, or when there is
    // nothing to compare with (ended early, or no end recorded).
    std::vector<std::string> differences(const pc::RunResult& result, const pc::Machine& machine) const;

private:
    enum class Stop { None, AtEnd, Overran, RanOut };

    pc::Machine& machine_;
    const Replay& replay_;
    std::size_t next_ = 0;
    pc::Micros endUs_;
    Stop stop_ = Stop::None;
};

}  // namespace host
