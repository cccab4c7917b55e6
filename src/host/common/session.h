// Session: one run of the system as the host options ask, from the first program to the exit
// status. The machine is built from the options, or, for --replay, from the replay, in a scratch
// play folder of its own laid out from the recorded files and the data files (the player's own
// play folder is never touched); --record writes the replay of the run. Every host runs through
// here: main with the window or the headless host, and a browser edition the same way:
//
//   host::Session session(options, "PRZR", playFolder, programFolder);  // checks --replay: SetupError
//   std::unique_ptr<host::Host> host = ...;           // made after, so a bad replay opens nothing
//   const int status = session.run(*host, programs, host::stderrSink());
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/common/host.h"
#include "host/common/play_folder.h"
#include "host/common/replay_file.h"
#include "services/files.h"
#include "services/runner.h"

namespace host {

class Session {
public:
    // `playFolder` is where the programs keep their files and where the data files are found;
    // `programFolder` is where a hand-off finds the other program's executable (empty: the play
    // folder, as on the desktop; the browser edition keeps them apart). With --replay, reads the replay, checks it against those data files and
    // this build's timing table, and lays out its scratch folder; with --replay-out, checks that
    // the folder is new or empty. Throws SetupError with the reason when it cannot.
    Session(Options options, std::string firstProgram, std::filesystem::path playFolder = ".",
            std::filesystem::path programFolder = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The program the run starts with: the replay's, or the one asked for.
    const std::string& firstProgram() const { return first_; }

    // Runs the system on `host` and returns the exit status: the run's own, kExitCheckFailed
    // when a replay went another way than the recorded run, kExitBadOptions when the replay to
    // record or the replay's files could not be written. Host messages and the programs' notices
    // go to `messages`. Throws SetupError when the replay to record cannot be begun.
    int run(Host& host, const pc::ProgramTable& programs, const MessageSink& messages);

private:
    Options options_;
    std::string first_;
    std::filesystem::path playFolder_;
    std::filesystem::path programFolder_;
    std::optional<Replay> replay_;
    std::unique_ptr<ScratchFolder> scratch_;
};

}  // namespace host
