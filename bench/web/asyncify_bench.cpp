// What Asyncify costs the browser edition. Whole sessions in virtual time (the title, a sign-in,
// the intro skipped, a game played to its game over by a player who rides every life into the
// top wall, the quit), timed in wall time, from a binary built two ways by cmake/web.cmake:
//
//   prism_asyncify_bench_plain    as any program is built
//   prism_asyncify_bench          as the page is (-sASYNCIFY), the machine putting its stack
//                                 aside every 2 ms of emulated time as the page's pacer does
//                                 (here the wait ends at once: the figure is Asyncify's own cost,
//                                 not the browser's timers')
//
//   node --no-experimental-fetch build-web/bench/prism_asyncify_bench_plain.js [SESSIONS]
//   node --no-experimental-fetch build-web/bench/prism_asyncify_bench.js [SESSIONS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/game.h"
#include "loader/loader.h"
#include "services/machine.h"
#include "services/runner.h"

#if defined(PRISM_BENCH_ASYNCIFY)
#include <emscripten.h>
// clang-format off
EM_ASYNC_JS(void, yieldToThePage, (), { await null; });
// clang-format on
#endif

namespace {

namespace fs = std::filesystem;

struct Press {
    pc::Micros at;
    std::uint8_t scanCode, character;
};

// The player: the name at 7 s (the title has gone), F5, F10 past the intro, then Enter and Up
// every 1.5 s (each life started and ridden into the wall) and, once the game is over, 3.
class Player final : public pc::TimeSource {
public:
    explicit Player(pc::Machine& machine) : machine_(machine) {
        pc::Micros t = 7'000'000;
        for (const char c : std::string("ANNA"))
            presses_.push_back({t += 100'000, kLetterScan[c - 'A'], static_cast<std::uint8_t>(c)});
        presses_.push_back({t += 100'000, 28, 13});
        presses_.push_back({t += 2'000'000, 63, 0});  // F5
        presses_.push_back({t += 2'000'000, 68, 0});  // F10
        for (int i = 0; i < 200; ++i) {
            presses_.push_back({t += 1'400'000, 28, 13});
            presses_.push_back({t += 100'000, 72, 0});  // Up
            presses_.push_back({t += 10'000, 4, '3'});
        }
    }
    pc::Micros nextEventUs() const override { return next_ < presses_.size() ? presses_[next_].at : pc::kNever; }
    void onTime(pc::Micros) override {
        const Press& p = presses_[next_++];
        machine_.input.hostKeyPress(p.scanCode, p.character);
    }

private:
    static constexpr std::uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    pc::Machine& machine_;
    std::vector<Press> presses_;
    std::size_t next_ = 0;
};

#if defined(PRISM_BENCH_ASYNCIFY)
// The page's pacer, without the waiting: the stack put aside and taken up again every 2 ms.
class Yielder final : public pc::TimeSource {
public:
    pc::Micros nextEventUs() const override { return next_; }
    void onTime(pc::Micros now) override {
        next_ = now + 2000;
        yieldToThePage();
    }

private:
    pc::Micros next_ = 0;
};
#endif

struct Session {
    double wallMs = 0;
    double emulatedSeconds = 0;
};

Session playSession(int n) {
    const fs::path folder = "/session" + std::to_string(n);
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator("/data")) fs::copy_file(entry.path(), folder / entry.path().filename());
    pc::ProgramTable programs;
    programs.add("PRZR", loader::makeLoader);
    programs.add("bik1", game::makeGame);
    pc::MachineConfig config;
    config.startTime = {1986, 5, 17, 9, 30, 0};
    pc::Machine machine(config);
    machine.files.setFolder(folder);
    machine.acceptEveryProgram();
    machine.setNoticeSink([](const std::string& notice) { std::fprintf(stderr, "%s\n", notice.c_str()); });
    Player player(machine);
    const pc::Attachment playing = machine.attach(player);
#if defined(PRISM_BENCH_ASYNCIFY)
    Yielder yielder;
    const pc::Attachment yielding = machine.attach(yielder);
#endif
    const auto start = std::chrono::steady_clock::now();
    pc::runSystem(machine, programs, "PRZR");
    Session s;
    s.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    s.emulatedSeconds = static_cast<double>(machine.now()) / 1e6;
    fs::remove_all(folder);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const int sessions = argc > 1 ? std::atoi(argv[1]) : 10;
    double wallMs = 0, emulated = 0;
    for (int i = 0; i < sessions; ++i) {
        const Session s = playSession(i);
        wallMs += s.wallMs;
        emulated += s.emulatedSeconds;
    }
#if defined(PRISM_BENCH_ASYNCIFY)
    const char* kind = "Asyncify, a yield every 2 ms";
#else
    const char* kind = "plain";
#endif
    std::printf("%s: %d sessions of %.1f emulated s: %.1f ms wall a session, %.0f emulated s per wall s\n", kind, sessions,
                emulated / sessions, wallMs / sessions, emulated / (wallMs / 1000));
    return 0;
}
