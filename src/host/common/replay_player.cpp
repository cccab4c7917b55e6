/*
 * Reads a replay, checks it against the data files and timing table at hand, lays out a folder for
 * it, and feeds its inputs back to a machine. The free functions work before the run, and the
 * first thing that goes wrong while reading or laying out throws SetupError, whereas mismatches
 * are gathered into a list. During the run, the machine asks ReplayPlayer for its next event time
 * and calls it back when that time comes. The cursor next_ walks through the inputs, and stop_
 * records why the player ended the run. The comparison afterwards depends on stop_, so it belongs
 * after the run.
 */
#include "host/common/replay_player.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "host/common/host.h"
#include "host/common/play_folder.h"
#include "services/ascii.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// Six decimals show every microsecond, so two ends one microsecond apart still read differently:
// 1500000 gives "1.500000 s".
std::string secondsText(pc::Micros us) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f s", static_cast<double>(us) / 1e6);
    return text;
}

// The status is named only for a run that ended by itself; for a switch-off the argument is
// ignored.
std::string endText(bool switchedOff, int status, pc::Micros atUs) {
    return switchedOff ? "was switched off at " + secondsText(atUs)
                       : "ended at " + secondsText(atUs) + " with status " + std::to_string(status);
}

// Gives the first entry whose name matches in any case, or null when the replay doesn't list it.
// The pointer goes into replay.data, so it holds only while that replay stays alive and unchanged.
const DataFileEntry* findData(const Replay& replay, std::string_view name) {
    for (const DataFileEntry& entry : replay.data)
        if (pc::equalIgnoringCase(entry.name, name)) return &entry;
    return nullptr;
}

}  // namespace

Replay loadReplay(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    // The size is tested before the file is read, so an oversized file is refused without being
    // loaded. When the size can't be had, ec is set and the read below is skipped, ending in the
    // "cannot read" error.
    if (!ec && size > kReplayMaxBytes)
        throw SetupError("the replay " + path + " is larger than a replay can be (" + std::to_string(kReplayMaxBytes) +
                         " bytes)");
    const std::optional<std::string> text = ec ? std::nullopt : readWholeFile(path);
    if (!text) throw SetupError("cannot read the replay " + path);
    auto parsed = parseReplay(*text);
    if (const auto* error = std::get_if<ReplayError>(&parsed))
        throw SetupError("replay " + path + " line " + std::to_string(error->line) + ": " + error->message);
    return std::get<Replay>(std::move(parsed));
}

std::vector<std::string> replayMismatches(const Replay& replay, const fs::path& dataFolder,
                                          const pc::MachineTiming& timing) {
    std::vector<std::string> mismatches;
    for (const std::string_view name : dataFileNames()) {
        const DataFileEntry* recorded = findData(replay, name);
        std::optional<FileIdentity> here;
        if (const auto path = findInFolder(dataFolder, name)) {
            const auto bytes = readWholeFile(*path);
            // A file that is found but can't be read still counts as present, with size and
            // fingerprint 0. It is then not reported as missing, but as differing from a recorded
            // identity with other values.
            here = bytes ? identityOf(std::string(name), *bytes) : FileIdentity{std::string(name), 0, 0};
        }
        const std::string what = "the data file " + std::string(name);
        // The order of the branches matters: the last one reads `here` without a test, because the
        // branch before it has already taken the case where the file is recorded but absent. A
        // file absent both then and now matches none of them and is no mismatch.
        if (recorded == nullptr) {
            mismatches.push_back(what + " is not in the replay");
        } else if (!recorded->identity && here) {
            mismatches.push_back(what + " was missing when it was recorded");
        } else if (recorded->identity && !here) {
            mismatches.push_back(what + " is missing from " + dataFolder.string());
        } else if (recorded->identity &&
                   (recorded->identity->size != here->size || recorded->identity->fingerprint != here->fingerprint)) {
            mismatches.push_back(what + " differs");
        }
    }
    // The loop above goes by this build's names, so a name found only in the replay needs this
    // second pass.
    for (const DataFileEntry& entry : replay.data)
        if (!isDataFileName(entry.name))
            mismatches.push_back("the data file " + entry.name + " is not one of this build's");
    if (replay.timing != timingFingerprint(timing)) mismatches.push_back("the timing table differs");
    return mismatches;
}

void layOutReplayFolder(const Replay& replay, const fs::path& dataFolder, const fs::path& folder) {
    // Every name here passed the DOS name guard of the reader: none leaves the folder.
    for (const DataFileEntry& entry : replay.data) {
        // A data file the recorded run didn't have must stay absent here too, so that the programs
        // find the same folder.
        if (!entry.identity) continue;
        const auto from = findInFolder(dataFolder, entry.name);
        std::error_code ec;
        // Without an overwrite option, copy_file fails when the target exists, which is why the
        // folder has to start empty. The copy takes the name as spelled in the replay, not as
        // found in dataFolder.
        if (!from || !fs::copy_file(*from, folder / entry.name, ec))
            throw SetupError("cannot copy the data file " + entry.name + " into the replay's folder " + folder.string());
    }
    for (const PlayersFile& file : replay.files)
        if (!writeWholeFile(folder / file.name, file.bytes))
            throw SetupError("cannot write " + file.name + " into the replay's folder " + folder.string());
    for (const std::string& program : replay.programs)
        if (!writeWholeFile(folder / program, ""))
            throw SetupError("cannot write " + program + " into the replay's folder " + folder.string());
}

// ---- ReplayPlayer ---------------------------------------------------------------------------------

ReplayPlayer::ReplayPlayer(pc::Machine& machine, const Replay& replay) : machine_(machine), replay_(replay) {
    // With an end at 5000000, a switch-off gives 5000000 exactly, while a program's own end gives
    // 5000001, leaving it room to finish at its time before the player steps in.
    if (replay.end) {
        // A program that should have ended at that time and still runs one microsecond later has
        // gone another way.
        endUs_ = replay.end->atUs + (replay.end->switchedOff ? 0 : 1);
    } else {
        // A last input at 3000000 gives 13000000; with no inputs at all the run lasts kRunOnUs
        // from time 0.
        endUs_ = (replay.inputs.empty() ? 0 : replay.inputs.back().atUs) + kRunOnUs;
    }
}

// Once the player has stopped the run it asks for no more events. Until then the next input comes
// first, and the end only when no input remains.
pc::Micros ReplayPlayer::nextEventUs() const {
    if (stop_ != Stop::None) return pc::kNever;
    return next_ < replay_.inputs.size() ? replay_.inputs[next_].atUs : endUs_;
}

void ReplayPlayer::onTime(pc::Micros now) {
    const auto& inputs = replay_.inputs;
    // Takes each input that is due, including those whose time has already passed, so inputs
    // sharing one time go out in a single call in file order. next_ moves on before the input is
    // delivered.
    while (next_ < inputs.size() && inputs[next_].atUs <= now) {
        const pc::HostInput& in = inputs[next_++];
        switch (in.kind) {
            case pc::HostInput::Kind::Key:
                machine_.input.hostKeyPress(static_cast<std::uint8_t>(in.first), static_cast<std::uint8_t>(in.second));
                break;
            case pc::HostInput::Kind::Axis: machine_.input.hostAxis(in.first, in.second); break;
            case pc::HostInput::Kind::Button:
                machine_.input.hostButton(static_cast<pc::JoyButton>(in.first), in.second != 0);
                break;
        }
    }
    // The end waits for the last input, even if that input is timed later than endUs_.
    if (next_ < inputs.size() || now < endUs_) return;
    // stop_ is set before the throw because the exception leaves this function, and endedEarly and
    // differences need it to tell the player's own switch-off from one made elsewhere.
    stop_ = !replay_.end ? Stop::RanOut : replay_.end->switchedOff ? Stop::AtEnd : Stop::Overran;
    throw pc::PowerOff{kExitNormal};
}

// A switch-off while stop_ is still None did not come from this player, which sets stop_ before it
// throws.
bool ReplayPlayer::endedEarly(const pc::RunResult& result) const { return result.poweredOff && stop_ == Stop::None; }

std::vector<std::string> ReplayPlayer::differences(const pc::RunResult& result, const pc::Machine& machine) const {
    if (!replay_.end || endedEarly(result)) return {};
    const ReplayEnd& end = *replay_.end;
    std::vector<std::string> found;
    // An overrun is handled apart: the player itself switched the machine off, so the result would
    // tell of a switch-off instead of a program still running. Otherwise the kind of end, the time
    // to the microsecond and, for a program's own end, the status must all agree.
    if (stop_ == Stop::Overran) {
        found.push_back("the recorded run " + endText(false, end.status, end.atUs) + "; the replay was still running");
    } else if (end.switchedOff != result.poweredOff || (!end.switchedOff && end.status != result.exitStatus) ||
               end.atUs != machine.now()) {
        found.push_back("the recorded run " + endText(end.switchedOff, end.status, end.atUs) + "; the replay " +
                        endText(result.poweredOff, result.exitStatus, machine.now()));
    }

    const std::vector<FileIdentity> left = playersFileIdentities(machine.files.folder());
    auto find = [](const std::vector<FileIdentity>& in, const std::string& name) {
        return std::find_if(in.begin(), in.end(), [&](const FileIdentity& f) { return f.name == name; });
    };
    // This pass finds recorded files that are missing or changed; the pass after it goes the other
    // way and finds files the recorded run did not leave.
    for (const FileIdentity& recorded : replay_.left) {
        const auto here = find(left, recorded.name);
        if (here == left.end()) {
            found.push_back(recorded.name + " is missing");
        } else if (!(*here == recorded)) {
            found.push_back(recorded.name + " differs");
        }
    }
    for (const FileIdentity& here : left)
        if (find(replay_.left, here.name) == replay_.left.end())
            found.push_back(here.name + " was not left by the recorded run");
    // The screen is compared only when the replay holds a fingerprint of it.
    if (replay_.screen && *replay_.screen != screenFingerprint(machine.adapter.frame(machine.now())))
        found.push_back("the final screen differs");
    return found;
}

}  // namespace host
