// Replays: the reader answers every input with a replay or an error naming one of its lines; what
// it accepts, the writer writes back and the reader reads the same; laid out, a replay puts the
// files it names into its scratch folder and nothing else; played back on a machine running a
// small program that reads keys, sticks and buttons, it ends (at its end or at a deadline).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_rig.h"
#include "host/common/host.h"
#include "host/common/play_folder.h"
#include "host/common/replay_file.h"
#include "host/common/replay_player.h"
#include "services/files.h"
#include "services/machine.h"
#include "services/runner.h"
#include "support/programs.h"

namespace {

using fuzzrig::check;
using fuzzrig::countLines;

// Reads every kind of input the replay plays, for ever.
void readAll(pc::Machine& m) {
    m.input.setButtonPolling(true);
    for (;;) {
        const std::string key = m.input.readKeyNoWait();
        if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 0x20) m.text.print(key);
        m.input.readStick(0);
        m.input.readButton(0);
        m.input.readButton(7);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = host::parseReplay(text);
    if (const auto* error = std::get_if<host::ReplayError>(&parsed)) {
        // What a replay lacks at its end is refused on the line after its last.
        fuzzrig::checkRefusal(error->line, error->message, countLines(text) + 1, "replay");
        return 0;
    }
    host::Replay replay = std::get<host::Replay>(std::move(parsed));

    const std::string written = host::formatReplay(replay);
    auto again = host::parseReplay(written);
    check(std::holds_alternative<host::Replay>(again), "the reader refuses what the writer wrote");
    check(host::formatReplay(std::get<host::Replay>(again)) == written, "read back, the replay is another");

    // No data folder here: the data files stay out.
    for (host::DataFileEntry& entry : replay.data) entry.identity.reset();
    host::ScratchFolder folder;
    try {
        host::layOutReplayFolder(replay, {}, folder.path());
    } catch (const host::SetupError& error) {
        fuzzrig::fail(std::string("a replay the reader accepted could not be laid out: ") + error.what());
    }
    std::set<std::string> expected, found;
    for (const host::PlayersFile& file : replay.files) expected.insert(file.name);
    for (const std::string& program : replay.programs) expected.insert(program);
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        found.insert(entry.path().filename().string());
    check(found == expected, "the folder holds other files than the replay names");

    pc::Machine machine(replay.machineConfig());
    machine.files.setFolder(folder.path());
    machine.setProgramFolder(folder.path().string());
    host::ReplayPlayer player(machine, replay);
    fuzzrig::Deadline deadline(2'000'000);
    const pc::Attachment playing = machine.attach(player), bounding = machine.attach(deadline);
    pc::ProgramTable programs;
    programs.add(replay.program, testing_support::programOf(readAll));
    const pc::RunResult result = pc::runSystem(machine, programs, replay.program);
    check(result.poweredOff, "the run ended otherwise than switched off");
    player.differences(result, machine);
    return 0;
}
