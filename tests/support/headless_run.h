// The system on the headless host, in-process, as the executables run it: the machine the
// options ask for on a folder, the host wired to it by the runner, and the host's messages and
// the machine's stop and error notices collected.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/host.h"
#include "services/machine.h"
#include "services/runner.h"

namespace testing_support {

class HeadlessRun {
public:
    // `folder`: the machine's current folder (empty: the process's). Throws host::SetupError as
    // the host does (an unreadable script, an audio file that cannot be created).
    HeadlessRun(const host::Options& options, const std::filesystem::path& folder);
    HeadlessRun(const HeadlessRun&) = delete;
    HeadlessRun& operator=(const HeadlessRun&) = delete;

    pc::Machine& machine() { return machine_; }

    // Wires the host to the machine now: what is attached afterwards acts after the host's
    // parts at the same instant (a script's key goes before a rig's).
    void startHost();
    // The exit status of a run that something no program may throw left: a process would abort.
    static constexpr int kEscaped = 134;

    // Runs the programs from `first` (wiring the host first, unless startHost did) until one ends
    // or the machine is switched off, and lets the host finish. Something no program may throw
    // ends the run with kEscaped and a message.
    host::HostedResult run(const pc::ProgramTable& programs, const std::string& first);

    // Host messages and notices, in the order they came.
    std::vector<std::string> messages;

private:
    std::unique_ptr<host::Host> host_;
    pc::Machine machine_;
    std::optional<host::HostedRun> hosted_;
};

// Copies the script `source` to `to` with every placeholder of `values` in it replaced by its
// value (the folder a script writes its screen files to, say). False when the script is missing
// or empty.
bool copyScript(const std::filesystem::path& source, const std::filesystem::path& to,
                const std::map<std::string, std::string>& values);

}  // namespace testing_support
