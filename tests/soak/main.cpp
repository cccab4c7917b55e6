// prism_soak: a seeded random player through many whole games and hand-offs, in virtual time.
//
//   prism_soak [--seed N] [--runs N] [--minutes-per-run M] [--hang-seconds S] [--play DIR]
//              [--replays DIR] [--verbose]
//
// Run r plays with seed N + r, so `--seed N+r --runs 1` repeats it alone; --replays DIR keeps
// every session's replay there (PRZR --headless --replay FILE, run in the play folder, plays one
// again). Exit status 0 when
// every file read back well formed and every session ended normally, by the bound, or with the
// system's own notice; 1 when something did not; 3 on a hang (no end within the wall time).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "soak/soak_run.h"

namespace {

// Settings from the command line. When no seed is given, main() draws one.
struct Options {
    std::uint64_t seed = 0;
    bool seedGiven = false;
    int runs = 10;
    double minutes = 5;
    double hangSeconds = 0;  // 0: a default from the run's length
    std::string play = PRISM_PLAY_DIR;
    std::string replays;
    bool verbose = false;
};

// Returns false for an unknown option, a missing value, a number that cannot be converted or one
// out of range; o may then be partly filled in.
bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read the value as an
        // option. The tests below call it only after the name has matched; at the end of the list
        // it gives a null pointer and the chain ends in the final else.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        try {
            if (arg == "--verbose") {
                o.verbose = true;
            } else if (arg == "--seed" && (v = value())) {
                o.seed = std::stoull(v);
                o.seedGiven = true;
            } else if (arg == "--runs" && (v = value())) {
                o.runs = std::stoi(v);
            } else if (arg == "--minutes-per-run" && (v = value())) {
                o.minutes = std::stod(v);
            } else if (arg == "--hang-seconds" && (v = value())) {
                o.hangSeconds = std::stod(v);
            } else if (arg == "--play" && (v = value())) {
                o.play = v;
            } else if (arg == "--replays" && (v = value())) {
                o.replays = v;
            } else {
                return false;
            }
        } catch (const std::exception&) {
            return false;
        }
    }
    // 0 is allowed for the hang limit alone, where it asks for the default.
    return o.runs > 0 && o.minutes > 0 && o.hangSeconds >= 0;
}

// The steady clock does not jump when the system time is set, which would otherwise fake or hide a
// hang.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ends the process when a run takes longer than its wall time: a program that loops without
// letting emulated time pass never reaches the bound.
class Watchdog {
public:
    // The thread runs for the whole life of the object and idles between runs; start() and done()
    // mark the stretch it has to time.
    Watchdog(double limitSeconds, double minutes) : limit_(limitSeconds), minutes_(minutes), thread_([this] { watch(); }) {}
    // Waits for the thread to notice the flag, about 200 ms at worst. Destroying a thread that has
    // not been joined would terminate the process.
    ~Watchdog() {
        stop_ = true;
        thread_.join();
    }
    void start(std::uint64_t seed) {
        // Seed, start time and flag change under one lock, so the thread cannot pair a new run
        // with the old start time.
        std::lock_guard lock(mutex_);
        seed_ = seed;
        started_ = std::chrono::steady_clock::now();
        running_ = true;
    }
    void done() {
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    // The run updates this while the watching thread reads it without the mutex, through atomic
    // loads.
    soak::Progress progress;

private:
    void watch() {
        while (!stop_) {
            // Sleeps before taking the lock, so start() and done() are not held up by the pause. A
            // hang is noticed up to about 200 ms after the limit.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            std::lock_guard lock(mutex_);
            if (!running_ || secondsSince(started_) < limit_) continue;
            std::fprintf(stdout,
                         "HANG: seed %llu: no end after %.1f s of wall time (session %d, %.1f s of emulated time "
                         "into it); repeat with --seed %llu --runs 1 --minutes-per-run %g\n",
                         static_cast<unsigned long long>(seed_), limit_, progress.session.load(),
                         static_cast<double>(progress.sessionEmulatedUs.load()) / 1e6,
                         static_cast<unsigned long long>(seed_), minutes_);
            // _Exit() does not promise to flush the streams, so the report could be lost without
            // this.
            std::fflush(stdout);
            // Ends the process without running destructors or exit handlers: the main thread is
            // still stuck in its run and cannot be stopped or joined.
            std::_Exit(3);
        }
    }
    double limit_;
    double minutes_;
    std::mutex mutex_;
    std::uint64_t seed_ = 0;
    std::chrono::steady_clock::time_point started_;
    bool running_ = false;
    // Atomic because the destructor sets it without the mutex.
    std::atomic<bool> stop_{false};
    // Must stay the last member: members are built in the order of declaration, and the thread
    // uses the mutex and the flags as soon as it starts.
    std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: prism_soak [--seed N] [--runs N] [--minutes-per-run M] [--hang-seconds S] [--play DIR] "
                     "[--replays DIR] [--verbose]\n");
        return 2;
    }
    // A drawn seed stays below 1,000,000,000 and is printed below, so the session can be repeated.
    if (!o.seedGiven) o.seed = std::random_device{}() % 1000000000u;
    std::error_code ec;
    // create_directories() also returns false when the folder already exists; only a set ec means
    // failure.
    if (!o.replays.empty() && !std::filesystem::create_directories(o.replays, ec) && ec) {
        std::fprintf(stderr, "prism_soak: cannot make the folder %s\n", o.replays.c_str());
        return 2;
    }
    // Far more than a run needs even under the sanitizers.
    const double hangSeconds = o.hangSeconds > 0 ? o.hangSeconds : 120 + 60 * o.minutes;
    std::printf("prism_soak: seed %llu, %d runs of %.2f emulated minutes\n", static_cast<unsigned long long>(o.seed),
                o.runs, o.minutes);
    // Puts the seed out before the first run, even when the output goes to a pipe or file.
    std::fflush(stdout);

    // The limit applies to one run, not to the whole program: by default 120 + 60 * 5 = 420 s
    // each.
    Watchdog watchdog(hangSeconds, o.minutes);
    const auto start = std::chrono::steady_clock::now();
    // Holds just the sums taken below. Problems stay with their own run and are counted as failed
    // runs.
    soak::RunReport total;
    int failedRuns = 0;
    long long sessions = 0, returnStarts = 0, knownFaults = 0;
    for (int r = 0; r < o.runs; ++r) {
        soak::RunOptions run;
        run.seed = o.seed + static_cast<std::uint64_t>(r);
        run.minutes = o.minutes;
        run.playFolder = o.play;
        run.replayFolder = o.replays;
        run.verbose = o.verbose;
        // Restarts the clock for this run. done() follows straight after the run, so printing its
        // report is not timed.
        watchdog.start(run.seed);
        const auto runStart = std::chrono::steady_clock::now();
        const soak::RunReport report = soak::runSoak(run, &watchdog.progress);
        watchdog.done();
        sessions += report.sessions;
        returnStarts += report.returnStarts;
        total.emulatedUs += report.emulatedUs;
        total.handOffsToGame += report.handOffsToGame;
        total.handOffsToLoader += report.handOffsToLoader;
        total.counts += report.counts;
        total.endings.normal += report.endings.normal;
        total.endings.bound += report.endings.bound;
        // Indexing creates a missing notice with a count of 0, so the first run to see it needs no
        // special case.
        for (const auto& [notice, n] : report.endings.notices) total.endings.notices[notice] += n;
        for (const auto& [status, n] : report.endings.otherStatus) total.endings.otherStatus[status] += n;

        // Emulated time is in microseconds, so 60e6 make a minute: 300,000,000 print as 5.0.
        std::printf("run %d seed %llu: %d sessions (%d returns), %.1f emulated min, %lld games, %d+%d hand-offs, "
                    "%.1f s wall: %s\n",
                    r, static_cast<unsigned long long>(run.seed), report.sessions, report.returnStarts,
                    static_cast<double>(report.emulatedUs) / 60e6, static_cast<long long>(report.counts.games),
                    report.handOffsToGame, report.handOffsToLoader, secondsSince(runStart),
                    report.problems.empty() ? "ok" : "PROBLEMS");
        for (const auto& [notice, n] : report.endings.notices) std::printf("  notice (%dx): %s\n", n, notice.c_str());
        for (const std::string& p : report.problems) std::printf("  problem: %s\n", p.c_str());
        for (const std::string& p : report.knownFaults) std::printf("  known fault: %s\n", p.c_str());
        for (const std::string& p : report.powerCutNotes) std::printf("  after the power cut: %s\n", p.c_str());
        // Known faults are listed and counted, but they do not make the run fail; neither do
        // notices or the notes on a power cut.
        knownFaults += static_cast<long long>(report.knownFaults.size());
        if (!report.problems.empty()) {
            ++failedRuns;
            if (!report.keptFolder.empty()) std::printf("  folder kept in %s\n", report.keptFolder.c_str());
            std::printf("  repeat with: prism_soak --seed %llu --runs 1 --minutes-per-run %g\n",
                        static_cast<unsigned long long>(run.seed), o.minutes);
        }
        // Shows a finished run's lines at once, so they are not lost if a later run ends the
        // process through the watchdog.
        std::fflush(stdout);
    }

    const soak::PlayerCounts& c = total.counts;
    std::printf("\nsummary: %d runs, %lld sessions (%lld returns), %.2f emulated hours in %.1f s of wall time\n", o.runs,
                sessions, returnStarts, static_cast<double>(total.emulatedUs) / 3600e6, secondsSince(start));
    // endChoices counts from 0, so element 0 is menu choice 1.
    std::printf("  games over %lld; end menu 1/2/3: %lld/%lld/%lld; hand-offs PRZR->bik1 %d, bik1->PRZR %d\n",
                static_cast<long long>(c.games), static_cast<long long>(c.endChoices[0]),
                static_cast<long long>(c.endChoices[1]), static_cast<long long>(c.endChoices[2]), total.handOffsToGame,
                total.handOffsToLoader);
    std::printf("  keys %lld, names %lld, menu keys %lld, calibrations %lld, pauses %lld, F2 %lld, F3 %lld, "
                "stick moves %lld, button clicks %lld\n",
                static_cast<long long>(c.keys), static_cast<long long>(c.names), static_cast<long long>(c.menuKeys),
                static_cast<long long>(c.calibrations), static_cast<long long>(c.pauses),
                static_cast<long long>(c.gameOverKeys), static_cast<long long>(c.quitKeys),
                static_cast<long long>(c.stickMoves), static_cast<long long>(c.buttonClicks));
    std::printf("  scenes entered:");
    // Scene values index sceneVisits directly, so the loop runs over plain numbers and casts them
    // back for the name.
    for (int s = 0; s < soak::kSceneCount; ++s) {
        std::printf(" %s %lld", soak::sceneName(static_cast<soak::Scene>(s)), static_cast<long long>(c.sceneVisits[s]));
    }
    // The last number is how many different notices there were; the lines below give how often
    // each came.
    std::printf("\n  endings: normal %d, bound %d, with a notice %zu kinds\n", total.endings.normal, total.endings.bound,
                total.endings.notices.size());
    for (const auto& [notice, n] : total.endings.notices) std::printf("    %dx %s\n", n, notice.c_str());
    for (const auto& [status, n] : total.endings.otherStatus) std::printf("    %dx status %d\n", n, status);
    if (knownFaults > 0) std::printf("  known faults seen again: %lld (listed above)\n", knownFaults);
    // Counts runs, not problems: a run with five problems is one failure.
    std::printf("%d passed, %d failed\n", o.runs - failedRuns, failedRuns);
    return failedRuns == 0 ? 0 : 1;
}
