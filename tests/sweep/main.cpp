// prism_sweep: the key sweep and the power-cut sweep (tests/sweep/sweep.h).
//
//   prism_sweep                      every trial of both sweeps
//   prism_sweep --keys N --cuts M    a seeded sample of N key trials and M power cuts
//   prism_sweep --seed S             the sample's seed (default 1)
//   prism_sweep --points P           poll points tried per span and key, at most (default 120)
//   prism_sweep --jobs J             trials run at once (default 1)
//   prism_sweep --only NAME          only this state or sequence (repeatable)
//   prism_sweep --key NAME           only this key, pressed even where no trap takes it
//                                    (repeatable): F1..F10, Up, Escape, x, A1, ...
//   prism_sweep --list               the spans: how many poll points, which keys are armed
//   prism_sweep --count              the figures of the sweep (states, keys, moments, trials,
//                                    power cuts) without running its trials
//   prism_sweep --trial ID           one trial, in this process, with what it showed
//   prism_sweep --play-folder DIR    where the data files come from (default: the build's)
//
// Exits 1 when a trial failed or a state was not reached.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sweep/sweep.h"

namespace {

void usage() {
    std::fprintf(
        stderr,
        "usage: prism_sweep [--keys N] [--cuts M] [--seed S] [--points P] [--jobs J] [--only NAME]... [--key NAME]...\n"
        "                   [--list] [--count] [--trial ID] [--play-folder DIR] [--verbose]\n");
}

}  // namespace

int main(int argc, char** argv) {
    sweep::Options options;
    options.playFolder = PRISM_PLAY_DIR;
    bool list = false;
    std::string trial;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        try {
            if (arg == "--keys" && hasValue) {
                options.keyTrials = std::stol(argv[++i]);
            } else if (arg == "--cuts" && hasValue) {
                options.cutTrials = std::stol(argv[++i]);
            } else if (arg == "--seed" && hasValue) {
                options.seed = std::stoull(argv[++i]);
            } else if (arg == "--points" && hasValue) {
                options.points = std::stoi(argv[++i]);
            } else if (arg == "--jobs" && hasValue) {
                options.jobs = std::stoi(argv[++i]);
            } else if (arg == "--only" && hasValue) {
                options.only.push_back(argv[++i]);
            } else if (arg == "--key" && hasValue) {
                options.keys.push_back(argv[++i]);
            } else if (arg == "--play-folder" && hasValue) {
                options.playFolder = argv[++i];
            } else if (arg == "--trial" && hasValue) {
                trial = argv[++i];
            } else if (arg == "--list") {
                list = true;
            } else if (arg == "--count") {
                options.countOnly = true;
            } else if (arg == "--verbose") {
                options.verbose = true;
            } else {
                usage();
                return 2;
            }
        } catch (const std::exception&) {
            usage();
            return 2;
        }
    }

    if (list) {
        for (const std::string& line : sweep::listSpans(options)) std::printf("%s\n", line.c_str());
        return 0;
    }
    if (!trial.empty()) {
        std::string details;
        const std::vector<std::string> problems = sweep::runTrial(options, trial, &details);
        std::printf("%s\n%s\n", trial.c_str(), details.c_str());
        for (const std::string& p : problems) std::printf("FAILED: %s\n", p.c_str());
        if (problems.empty()) std::printf("ended well\n");
        return problems.empty() ? 0 : 1;
    }

    const auto started = std::chrono::steady_clock::now();
    const sweep::Report report = sweep::runSweep(options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::string keys;
    for (const std::string& k : report.keys) keys += (keys.empty() ? "" : " ") + k;
    std::printf("sweep: seed %llu, %.0f s\n", static_cast<unsigned long long>(options.seed), seconds);
    std::printf("  keys: %d states, %zu keys (%s), %ld moments, %ld trials\n", report.states, report.keys.size(),
                keys.c_str(), report.moments, report.keyTrials);
    std::printf("  power cuts: %d sequences, %ld cuts\n", report.sequences, report.cuts);
    if (options.countOnly) return report.unreached.empty() ? 0 : 1;
    std::printf("  failed: %zu\n", report.failures.size());
    for (const std::string& f : report.failures) {
        std::printf("  %s\n", f.c_str());
        const std::string id = f.substr(0, f.find(": "));
        if (id.rfind("key:", 0) == 0 || id.rfind("cut:", 0) == 0)
            std::printf("    repeat: prism_sweep --trial %s\n", id.c_str());
    }
    return report.failures.empty() ? 0 : 1;
}
