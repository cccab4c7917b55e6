/*
 * Writes a replay in three stages: the start in the constructor, the inputs as the machine reports
 * them, and the end in finish. The start is a snapshot of the machine's configuration and folder,
 * so both must be set before the recorder is made, and the programs must not have run yet. All
 * text goes through one stream whose error state persists, so finish can tell whether any earlier
 * write failed.
 */
#include "host/common/replay_recorder.h"

#include <climits>

#include "host/common/host.h"
#include "host/common/play_folder.h"
#include "services/ascii.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// The start of a run: the machine, the first program and what its folder holds.
Replay startOf(const pc::Machine& machine, const std::string& firstProgram) {
    if (!isProgramName(firstProgram)) throw SetupError("only a run of PRZR or bik1 can be recorded");
    Replay r;
    r.program = pc::equalIgnoringCase(firstProgram, "PRZR") ? "PRZR" : "bik1";
    r.clock = machine.config().startTime;
    r.gamePort = machine.config().gamePort;
    r.colourAdapter = machine.config().colourAdapter;
    r.timing = timingFingerprint(machine.timing());

    const fs::path& folder = machine.files.folder();
    for (const std::string_view name : dataFileNames()) {
        // A data file that isn't there is still listed, without an identity, so that playback can
        // tell "was missing" from "not in the replay".
        DataFileEntry entry{std::string(name), std::nullopt};
        if (const auto path = findInFolder(folder, name)) {
            const auto bytes = readWholeFile(*path);
            if (!bytes) throw SetupError("cannot read the data file " + path->string() + " to record it");
            entry.identity = identityOf(entry.name, *bytes);
        }
        r.data.push_back(std::move(entry));
    }
    r.programs =
        machine.acceptsEveryProgram() ? std::vector<std::string>{"PRZR", "bik1"} : programsIn(machine.programFolder());

    std::size_t total = 0;
    for (std::string& name : playersFileNames(folder)) {
        auto bytes = readWholeFile(folder / name);
        if (!bytes) throw SetupError("cannot read " + (folder / name).string() + " to record it");
        total += bytes->size();
        // The limits are tested before the file is added: when r.files already holds
        // kReplayMaxFiles, this one would be one too many. The total already includes this file's
        // bytes.
        if (r.files.size() == kReplayMaxFiles || bytes->size() > kReplayMaxFileBytes || total > kReplayMaxFilesBytes)
            throw SetupError("the play folder holds more than a replay carries (" + std::to_string(kReplayMaxFiles) +
                             " files of " + std::to_string(kReplayMaxFileBytes) + " bytes, " +
                             std::to_string(kReplayMaxFilesBytes) + " bytes in all): " + name);
        r.files.push_back({std::move(name), std::move(*bytes)});
    }
    return r;
}

}  // namespace

ReplayRecorder::ReplayRecorder(std::string path, const pc::Machine& machine, const std::string& firstProgram)
    : path_(std::move(path)) {
    // With INT_MIN as the last value, a first input of 0 still counts as a change and is written.
    axes_.fill(INT_MIN);
    buttons_.fill(INT_MIN);
    // The snapshot is taken before the file is opened, because opening truncates it: if the
    // snapshot throws, an existing file at path_ keeps its contents.
    const Replay start = startOf(machine, firstProgram);
    out_.open(path_, std::ios::binary | std::ios::trunc);
    write(replayStartText(start));
    // One test covers both the opening and the writing, since a failed open makes the write fail
    // too.
    if (!out_) throw SetupError("cannot write the replay " + path_);
}

pc::Attachment ReplayRecorder::listen(pc::Machine& machine) {
    // The callback holds `this`, so the recorder must outlive the returned handle and stay where
    // it is.
    return machine.input.onHostInput([this](const pc::HostInput& input) { take(input); });
}

void ReplayRecorder::take(const pc::HostInput& input) {
    if (input.kind != pc::HostInput::Kind::Key) {
        // The mask keeps the index within the four slots, and sticks and buttons have separate
        // arrays. Values 0, 1, 1, 0 on one slot write three lines; key inputs skip this and are
        // all written.
        int& last = (input.kind == pc::HostInput::Kind::Axis ? axes_ : buttons_)[static_cast<std::size_t>(input.first & 3)];
        if (last == input.second) return;
        last = input.second;
    }
    write(replayInputLine(input));
}

void ReplayRecorder::write(const std::string& text) {
    out_ << text;
    out_.flush();
}

bool ReplayRecorder::finish(const pc::RunResult& result, const pc::Machine& machine, std::string& message) {
    Replay end;
    // Nothing charges time once the run is over, so now is when it ended (the switch-off too).
    end.end = ReplayEnd{machine.now(), result.poweredOff, result.poweredOff ? 0 : result.exitStatus};
    end.left = playersFileIdentities(machine.files.folder());
    end.screen = screenFingerprint(machine.adapter.frame(machine.now()));
    write(replayEndText(end));
    out_.close();
    // Tested after close, so that a failure while flushing the last bytes counts as well.
    if (out_) return true;
    message = "cannot write the replay " + path_ + " whole (the disk may be full)";
    return false;
}

}  // namespace host
