// The game's own work on the host: a whole scripted game in virtual time (loader, intro, game,
// game over), one pass of the game's tick loop, the missile's path scan, and the poll point that
// every service call and every busy-wait pass goes through.
//
// Counters: "emulated_s" is emulated seconds per wall second (kIsRate); "emulated_per_cpu_s" the
// same per second of the process's CPU time, which a loaded machine does not change;
// "wall_us_per_tick" and
// "emulated_ms_per_tick" describe a plain pass of the tick loop (no prompt, no crash sequence).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/game.h"
#include "game/play/missile.h"
#include "game/program.h"
#include "host/common/host.h"
#include "host/common/realtime_pacer.h"
#include "loader/loader.h"
#include "services/files.h"
#include "services/machine.h"
#include "services/runner.h"
#include "support/file_bytes.h"
#include "support/game_alone.h"
#include "support/keys.h"
#include "support/play_folder.h"
#include "support/time_sources.h"
#include "support/scratch_folder.h"

namespace {

// The process's CPU time so far, in seconds.
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

namespace fs = std::filesystem;
using WallClock = std::chrono::steady_clock;

using testing_support::kDown;
using testing_support::kEnter;
using testing_support::kLeft;
using testing_support::kRight;
using testing_support::kUp;
using testing_support::writeBytes;

// The game's player: from the moment the game starts, presses a key every `periodUs` of emulated
// time, round a fixed list, so every "Hit Key" is answered, the bike turns now and then, lives
// end and the game reaches its end. Idle before (the loader's screens belong to the script).
using Player = testing_support::Typist;

// The game, with `player` starting to play when it starts.
pc::ProgramFactory gameWith(Player& player) {
    return [&player](pc::Machine& m) {
        player.start();
        return game::makeGame(m);
    };
}

// ---- A whole game -------------------------------------------------------------------------------

// Sign-in, F5, the intro, a game played to its end by a player who keeps answering the prompts,
// then "3 - Quit". The run is deterministic: same clock, same keys, same game every time.
constexpr const char* kWholeGameScript = R"(wait-text "Input Player's name" 20s
type bench
key Enter
wait-text "Start the game" 20s
wait 500ms
key F5
wait-text "Game Over" 1200s
wait-text "Quit" 20s
key 3
wait 2s
)";

void BM_WholeScriptedGame(benchmark::State& state) {
    // The play folder's data files and monitor marker; a hand-off checks that the other
    // program's executable is in the folder.
    testing_support::ScratchFolder folder;
    testing_support::copyFiles(testing_support::kPlayFolderFiles, folder.path());
    testing_support::placePrograms(folder.path());
    writeBytes(folder.path() / "game.script", kWholeGameScript);

    host::Options options;
    options.headless = true;
    options.realTime = false;
    options.clock = pc::CalendarTime{1990, 1, 2, 13, 47, 25};
    options.script = (folder.path() / "game.script").string();

    double emulatedSeconds = 0, cpuSeconds = 0;
    std::int64_t gameTicks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every game starts from a first run: no player records, no tables, no hand-off file.
        for (const char* name : {"USER.DAT", "CHAIN.DAT", "STICK.DAT"}) fs::remove(folder.path() / name);
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            if (entry.path().extension() == ".SCR") fs::remove(entry.path());
        }
        state.ResumeTiming();
        const double cpuAtStart = processCpuSeconds();

        std::string failure;
        auto host = host::makeHeadlessHost(options, [&](const std::string& message) { failure = message; });
        pc::Machine machine(host::machineConfig(options));
        machine.files.setFolder(folder.path());
        machine.setProgramFolder(folder.path().string());
        machine.setNoticeSink([](const std::string&) {});
        host::HostedRun hosted(*host, machine);
        Player player(machine, {kEnter, kUp, kEnter, kRight, kEnter, kDown, kEnter, kLeft}, 1'500'000);
        const pc::Attachment playing = machine.attach(player);
        std::int64_t ticks = 0;
        const pc::Attachment counting = machine.onProgramTick([&ticks] { ++ticks; });
        pc::ProgramTable programs;
        programs.add("PRZR", loader::makeLoader);
        programs.add("bik1", gameWith(player));
        const int status = hosted.finish(pc::runSystem(machine, programs, "PRZR"));
        if (status != host::kExitNormal) {
            state.SkipWithError(("the scripted game ended with status " + std::to_string(status) + ": " + failure).c_str());
            break;
        }
        emulatedSeconds += static_cast<double>(machine.now()) / 1e6;
        gameTicks += ticks;
        cpuSeconds += processCpuSeconds() - cpuAtStart;
    }
    state.counters["emulated_s"] = benchmark::Counter(emulatedSeconds, benchmark::Counter::kIsRate);
    if (cpuSeconds > 0) state.counters["emulated_per_cpu_s"] = emulatedSeconds / cpuSeconds;
    state.counters["game_ticks"] = benchmark::Counter(static_cast<double>(gameTicks), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_WholeScriptedGame)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- One tick -----------------------------------------------------------------------------------

// Ends the run after enough ticks.
struct EnoughTicks {};

// Runs `game` until its tick listener throws EnoughTicks. False, with the benchmark skipped, when
// the game ended before the listener had counted `wanted` ticks.
bool runToEnoughTicks(benchmark::State& state, testing_support::GameAlone& game, const std::int64_t& counted,
                      std::int64_t wanted) {
    try {
        game.run();
    } catch (const EnoughTicks&) {}
    if (counted >= wanted) return true;
    state.SkipWithError("the game ended before enough ticks had run");
    return false;
}

// The game alone, started at challenge level `range(0)`, until `kTicks` passes of its tick loop
// have run. Only plain passes count: the time between two tick marks that are less than
// kPlainTickUs of emulated time apart (prompts, crash sequences and level set-ups are longer).
void BM_GameTick(benchmark::State& state) {
    constexpr std::int64_t kTicks = 400;
    constexpr pc::Micros kPlainTickUs = 150'000;
    const int challengeLevel = static_cast<int>(state.range(0));

    std::int64_t plainTicks = 0;
    double wallUs = 0, emulatedMs = 0;
    for (auto _ : state) {
        testing_support::GameAlone game(challengeLevel);
        pc::Machine& machine = game.machine();

        std::int64_t counted = 0;
        double runWallUs = 0;
        WallClock::time_point lastWall;
        pc::Micros lastEmulated = -1;
        const pc::Attachment timing = machine.onProgramTick([&] {
            const WallClock::time_point wall = WallClock::now();
            const pc::Micros emulated = machine.now();
            if (lastEmulated >= 0 && emulated - lastEmulated < kPlainTickUs) {
                runWallUs += std::chrono::duration<double, std::micro>(wall - lastWall).count();
                emulatedMs += static_cast<double>(emulated - lastEmulated) / 1e3;
                ++counted;
                if (counted == kTicks) throw EnoughTicks{};
            }
            lastEmulated = emulated;
            lastWall = WallClock::now();
        });
        if (!runToEnoughTicks(state, game, counted, kTicks)) break;
        plainTicks += counted;
        wallUs += runWallUs;
        state.SetIterationTime(runWallUs / 1e6);
    }
    if (plainTicks > 0) {
        state.counters["wall_us_per_tick"] = wallUs / static_cast<double>(plainTicks);
        state.counters["emulated_ms_per_tick"] = emulatedMs / static_cast<double>(plainTicks);
    }
    state.SetItemsProcessed(plainTicks);
}

BENCHMARK(BM_GameTick)->DenseRange(1, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- Tick pacing in real time ------------------------------------------------------------------

// How closely the tick periods seen on the wall clock follow the emulated ones when the machine is
// paced to the wall clock as the window host paces it (RealTimePacer, stepping `range(0)` us, its
// pump just sleeping). The start-up runs in virtual time; pacing starts at the first tick, then
// kTicks plain passes at challenge level 3 are timed. "error_*" is wall period minus emulated
// period per tick, in ms. With range(1) = 1 each tick first waits (RealTimePacer::waitUntil) for
// the wall clock to reach its emulated time, as the window host's tick listener does, which takes
// the pacer's step out of the figure. One iteration takes several seconds of real time.
void BM_RealTimeTickPacing(benchmark::State& state) {
    constexpr std::int64_t kTicks = 150;
    constexpr pc::Micros kPlainTickUs = 150'000;
    const auto stepUs = static_cast<pc::Micros>(state.range(0));
    const bool syncAtMark = state.range(1) != 0;

    double sum = 0, sumSquares = 0, worst = 0;
    std::int64_t counted = 0;
    for (auto _ : state) {
        testing_support::GameAlone game(3);
        pc::Machine& machine = game.machine();
        std::unique_ptr<host::RealTimePacer> pacer;
        pc::Attachment pacing;

        std::int64_t runTicks = 0;
        WallClock::time_point lastWall;
        pc::Micros lastEmulated = -1;
        const pc::Attachment timing = machine.onProgramTick([&] {
            const pc::Micros emulated = machine.now();
            if (!pacer) {
                pacer = std::make_unique<host::RealTimePacer>(
                    emulated, [](std::chrono::microseconds maxWait) { std::this_thread::sleep_for(maxWait); }, stepUs);
                pacing = machine.attach(*pacer);
            }
            if (syncAtMark) pacer->waitUntil(emulated);
            const WallClock::time_point wall = WallClock::now();
            if (lastEmulated >= 0 && emulated - lastEmulated < kPlainTickUs) {
                const double error = std::chrono::duration<double, std::milli>(wall - lastWall).count() -
                                     static_cast<double>(emulated - lastEmulated) / 1e3;
                sum += error;
                sumSquares += error * error;
                worst = std::max(worst, std::abs(error));
                ++counted;
                if (++runTicks == kTicks) throw EnoughTicks{};
            }
            lastEmulated = emulated;
            lastWall = wall;
        });
        if (!runToEnoughTicks(state, game, runTicks, kTicks)) break;
    }
    if (counted > 0) {
        const double mean = sum / static_cast<double>(counted);
        state.counters["error_mean_ms"] = mean;
        state.counters["error_stdev_ms"] =
            std::sqrt(std::max(0.0, sumSquares / static_cast<double>(counted) - mean * mean));
        state.counters["error_max_ms"] = worst;
    }
}

BENCHMARK(BM_RealTimeTickPacing)
    ->Args({2000, 0})
    ->Args({500, 0})
    ->Args({2000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// ---- The path scan ------------------------------------------------------------------------------

// A missile scanning toward the bike on a clear screen, with counts (range(0), range(1)): the
// walk reads 9 pixels through the video service for every step.
void BM_ScanPath(benchmark::State& state) {
    pc::Machine machine;
    game::Game g(machine);
    machine.display.setScreenMode(1, 0);
    const auto countX = static_cast<game::Int>(state.range(0));
    const auto countY = static_cast<game::Int>(state.range(1));
    for (auto _ : state) {
        game::ScanPathArgs a;
        a.startX = 20;
        a.startY = 20;
        a.countX = countX;
        a.countY = countY;
        a.targetX = 300;
        a.targetY = 180;
        game::ScanPath(g, a);
        benchmark::DoNotOptimize(a);
    }
    state.SetItemsProcessed(state.iterations() * std::max(countX, countY));
}

BENCHMARK(BM_ScanPath)->Args({8, 0})->Args({8, 5})->Args({60, 40});

// ---- The poll point -----------------------------------------------------------------------------

// A poll point with no key, no button and no time source due: the floor under every service call
// and every pass of a busy-wait.
void BM_PollIdle(benchmark::State& state) {
    pc::Machine machine;
    for (auto _ : state) machine.poll();
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_PollIdle);

}  // namespace
