// A replay: the record of one run of the system, enough to run it again exactly. The machine is
// deterministic: the same start (first program, clock, adapters, game port, files) and the same
// host inputs at the same emulated times give the same run, bit for bit, through every hand-off.
//
// A replay is a small text file, one item a line, written as the run goes (a run that ends in a
// crash leaves a replay of everything up to it):
//
//   prism-racer replay 1                      the format and its version
//   program PRZR                              the program started
//   clock 1986-05-17 09:30:00                 the start time the machine took
//   game-port no | colour-adapter yes         the host options that change what the programs do
//   timing 0123456789abcdef                   fingerprint of the timing table
//   data GAME1.GME 2270 0123456789abcdef      each data file: size and fingerprint, or "absent"
//   programs PRZR bik1                        the executables a hand-off finds
//   file USER.DAT 96 QUJD...                  each player's file at the start: size, Base64 bytes
//   key 1234567 28 13                         inputs: emulated time in microseconds, then a key
//   stick 1234567 0 128                         (scan code, character), an axis (0-3, -1 or 0-255)
//   button 1234567 A1 down                      or a button (A1 A2 B1 B2, down or up)
//   end 9876543 off | end 9876543 exit 1      switched off by the host, or the program's own end
//   left USER.DAT 96 0123456789abcdef         each player's file the run left: size, fingerprint
//   screen 0123456789abcdef                   fingerprint of the final screen
//
// Blank lines and lines starting with # are comments. The reader checks everything a damaged or
// hostile file could get wrong and names the line; it never touches a file itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/common/play_folder.h"
#include "services/display.h"
#include "services/input.h"
#include "services/machine.h"

namespace host {

constexpr int kReplayVersion = 1;

// Bounds of what a replay may carry: a player's file (USER.DAT holds at most 32767 records of 32
// bytes), the players' files together, how many, and the emulated time of a run (a century).
constexpr std::size_t kReplayMaxFileBytes = 4u << 20;
constexpr std::size_t kReplayMaxFilesBytes = 16u << 20;
constexpr std::size_t kReplayMaxFiles = 128;
constexpr pc::Micros kReplayMaxTimeUs = 100LL * 366 * 24 * 3600 * 1'000'000;
// The largest replay file a host reads.
constexpr std::uintmax_t kReplayMaxBytes = 256u << 20;

// A data file at the start: its identity, or absent.
struct DataFileEntry {
    std::string name;
    std::optional<FileIdentity> identity;  // nullopt: absent
    bool operator==(const DataFileEntry&) const = default;
};

// A player's file at the start, whole.
struct PlayersFile {
    std::string name;
    std::string bytes;
    bool operator==(const PlayersFile&) const = default;
};

// How the run ended: switched off by the host (a window closed, a script's end) or the
// program's own end with its exit status.
struct ReplayEnd {
    pc::Micros atUs = 0;
    bool switchedOff = false;
    int status = 0;  // of the program's own end
    bool operator==(const ReplayEnd&) const = default;
};

struct Replay {
    // The start.
    std::string program;
    pc::CalendarTime clock;
    bool gamePort = false;
    bool colourAdapter = true;
    std::uint64_t timing = 0;
    std::vector<DataFileEntry> data;
    std::vector<std::string> programs;
    std::vector<PlayersFile> files;
    // The run.
    std::vector<pc::HostInput> inputs;
    // The end, when the run reached one (a crash leaves none).
    std::optional<ReplayEnd> end;
    std::vector<FileIdentity> left;
    std::optional<std::uint64_t> screen;

    // The machine the run started on.
    pc::MachineConfig machineConfig() const;
};

struct ReplayError {
    int line = 0;  // 1-based; the line after the last when the file ends too soon
    std::string message;
};

// Reads a replay; an error names the first line that is wrong.
std::variant<Replay, ReplayError> parseReplay(std::string_view text);

// The writer, in the pieces a recording writes as the run goes: the start (everything up to
// the inputs), one input, the end (end, left and screen lines). formatReplay is all of them.
std::string replayStartText(const Replay& replay);
std::string replayInputLine(const pc::HostInput& input);
std::string replayEndText(const Replay& replay);
std::string formatReplay(const Replay& replay);

// Fingerprints the replay keeps: of the timing table (every cost in it), and of the final
// screen (video memory and every register the picture depends on).
std::uint64_t timingFingerprint(const pc::MachineTiming& timing);
std::uint64_t screenFingerprint(const pc::Frame& frame);

std::string fingerprintText(std::uint64_t fingerprint);

// Base64 (RFC 4648, with padding), as the replay carries files.
std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace host
