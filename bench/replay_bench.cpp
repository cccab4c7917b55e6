// Replays: how fast a replay plays back headless, and what a replay costs in bytes. The replay is
// the whole game of the window fixture (tests/fixtures/replays/whole_game: recorded in the real
// window, 71 emulated seconds through both hand-offs), played through the session as
// `PRZR --headless --replay FILE` plays it, in a scratch folder of its own.
//
// Counters: "emulated_s" is emulated seconds per wall second (kIsRate); "start_bytes" is the
// replay's start (the machine, the data files' fingerprints, the players' files) and
// "input_bytes_per_min" what the inputs add per emulated minute of play.
#include <benchmark/benchmark.h>

#include <string>
#include <variant>

#include "game/game.h"
#include "host/common/host.h"
#include "host/common/play_folder.h"
#include "host/common/replay_file.h"
#include "host/common/session.h"
#include "loader/loader.h"
#include "services/runner.h"

namespace {

const std::string kReplay = std::string(PRISM_FIXTURES_DIR) + "/replays/whole_game/run.replay";

void BM_ReplayWholeGameHeadless(benchmark::State& state) {
    pc::ProgramTable programs;
    programs.add("PRZR", loader::makeLoader);
    programs.add("bik1", game::makeGame);
    host::Options options;
    options.headless = true;
    options.realTime = false;
    options.replay = kReplay;
    const auto text = host::readWholeFile(kReplay);
    const auto parsed = host::parseReplay(text ? *text : std::string());
    if (!std::holds_alternative<host::Replay>(parsed) || !std::get<host::Replay>(parsed).end) {
        state.SkipWithError("the fixture replay cannot be read");
        return;
    }
    const host::Replay& replay = std::get<host::Replay>(parsed);
    double emulatedSeconds = 0;
    for (auto _ : state) {
        try {
            host::Session session(options, "PRZR", PRISM_PLAY_DIR);
            const auto headless = host::makeHeadlessHost(options, {});
            if (session.run(*headless, programs, {}) != 0) state.SkipWithError("the replay went another way");
        } catch (const host::SetupError& error) {
            state.SkipWithError(error.what());
            return;
        }
        emulatedSeconds += static_cast<double>(replay.end->atUs) / 1e6;
    }
    std::size_t inputBytes = 0;
    for (const pc::HostInput& input : replay.inputs) inputBytes += host::replayInputLine(input).size();
    state.counters["emulated_s"] = benchmark::Counter(emulatedSeconds, benchmark::Counter::kIsRate);
    state.counters["start_bytes"] = static_cast<double>(host::replayStartText(replay).size());
    state.counters["input_bytes_per_min"] =
        static_cast<double>(inputBytes) / (static_cast<double>(replay.end->atUs) / 60e6);
}

BENCHMARK(BM_ReplayWholeGameHeadless)->Unit(benchmark::kMillisecond);

}  // namespace
