/*
 * Carries one run from the options to the exit status. The constructor does the checks that can
 * refuse a replay and prepares its scratch folder, so run can rely on replay_ and scratch_ being
 * set together or not at all. In run, the machine gets its folders first, then the recorder and
 * player are made, attached for the length of the run, and asked for their results before the host
 * finishes.
 */
#include "host/common/session.h"

#include <system_error>
#include <utility>

#include "host/common/play_folder.h"
#include "host/common/replay_player.h"
#include "host/common/replay_recorder.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// Puts "; " between the parts, so "a" and "b" give "a; b", and an empty list gives empty text.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

// --replay-out: a new folder, or an empty one, so that no file of a player's (their own play
// folder's, say) is ever replaced by the replay's.
void checkOutFolder(const std::string& dir) {
    std::error_code ec;
    // A path that doesn't exist is fine, as it is created later. If the lookup itself fails, the
    // check goes on to the next test, which refuses the folder.
    if (!fs::exists(dir, ec) && !ec) return;
    if (!fs::is_directory(dir, ec) || !fs::is_empty(dir, ec) || ec)
        throw SetupError("--replay-out wants a new or empty folder, and " + dir + " is not one");
}

// Replaces files of the same name and stops at the first failure, leaving those already copied in
// place.
bool copyPlayersFiles(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) return false;
    for (const std::string& name : playersFileNames(from)) {
        fs::copy_file(from / name, to / name, fs::copy_options::overwrite_existing, ec);
        if (ec) return false;
    }
    return true;
}

}  // namespace

// programFolder_ falls back to the member playFolder_, not the parameter, which has been moved
// from by then. This relies on playFolder_ being declared before programFolder_ in the class.
Session::Session(Options options, std::string firstProgram, fs::path playFolder, fs::path programFolder)
    : options_(std::move(options)),
      first_(std::move(firstProgram)),
      playFolder_(std::move(playFolder)),
      programFolder_(programFolder.empty() ? playFolder_ : std::move(programFolder)) {
    if (options_.replay.empty()) return;
    if (!options_.replayOut.empty()) checkOutFolder(options_.replayOut);
    replay_ = loadReplay(options_.replay);
    const std::vector<std::string> mismatches = replayMismatches(*replay_, playFolder_, pc::MachineTiming{});
    if (!mismatches.empty())
        throw SetupError("the replay " + options_.replay +
                         " was made with other data files or another timing table, so it cannot run exactly here: " +
                         joined(mismatches));
    scratch_ = std::make_unique<ScratchFolder>();
    if (scratch_->path().empty()) throw SetupError("cannot make a scratch folder for the replay");
    layOutReplayFolder(*replay_, playFolder_, scratch_->path());
    // The replay's program overrides the one the caller asked for.
    first_ = replay_->program;
}

Session::~Session() = default;

int Session::run(Host& host, const pc::ProgramTable& programs, const MessageSink& messages) {
    pc::MachineConfig config = replay_ ? replay_->machineConfig() : machineConfig(options_);
    // A replay starts on the machine the recorded run had, whatever gamepads this host has.
    if (!replay_) host.adjustConfig(config);
    pc::Machine machine(config);
    const fs::path folder = replay_ ? scratch_->path() : playFolder_;
    machine.files.setFolder(folder);
    // A hand-off looks for the other program's executable here (a replay's scratch folder holds
    // the stand-ins of the programs the recorded run had).
    machine.setProgramFolder((replay_ ? folder : programFolder_).string());
    machine.setNoticeSink(messages);

    std::optional<ReplayRecorder> recorder;
    // The recorder reads the machine's folders and configuration as it is constructed, so it has
    // to come after the folders are set and before the system runs.
    if (!options_.record.empty()) recorder.emplace(options_.record, machine, first_);
    std::optional<ReplayPlayer> player;
    if (replay_) player.emplace(machine, *replay_);

    HostedRun wiring(host, machine);
    pc::RunResult result;
    {
        // Both handles live only in this block, so listening and playback end before the results
        // are gathered. The recorder and player are declared outside it because they must outlive
        // the handles and are needed again below.
        const pc::Attachment listening = recorder ? recorder->listen(machine) : pc::Attachment{};
        const pc::Attachment playing = player ? machine.attach(*player) : pc::Attachment{};
        result = pc::runSystem(machine, programs, first_);
    }

    // Before the host finishes: the window may then hold the last screen until a key.
    bool unwritten = false, wentAnotherWay = false;
    if (recorder) {
        std::string message;
        if (!recorder->finish(result, machine, message)) {
            messages(message);
            unwritten = true;
        }
    }
    if (player) {
        // A replay without an end gives nothing to compare, so the user is told why the run
        // stopped. If the run was switched off before the player stopped it, the message is left
        // out.
        if (!replay_->end && !player->endedEarly(result))
            messages("the replay " + options_.replay + " has no end (the recorded run was cut short); it ran on " +
                     std::to_string(ReplayPlayer::kRunOnUs / 1'000'000) + " s after its last input");
        const std::vector<std::string> differences = player->differences(result, machine);
        if (!differences.empty()) {
            messages("the replay " + options_.replay + " went another way than the recorded run: " + joined(differences));
            wentAnotherWay = true;
        }
        // The files are copied out even when the replay went another way, so they can be looked
        // at.
        if (!options_.replayOut.empty() && !copyPlayersFiles(folder, options_.replayOut)) {
            messages("cannot copy the replay's files to " + options_.replayOut);
            unwritten = true;
        }
    }

    int status = wiring.finish(result);
    // The order sets which status wins: a replay that went another way replaces any status, while
    // an unwritten file changes only a normal one. When both happen, the result is
    // kExitCheckFailed.
    if (wentAnotherWay) status = kExitCheckFailed;
    if (unwritten && status == kExitNormal) status = kExitBadOptions;
    return status;
}

}  // namespace host
