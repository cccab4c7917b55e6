// How much faster than real time a headless run goes: a program that does nothing but
// busy-wait (the game's DelayLoop, the intro's pauses) for ten emulated seconds, on the headless
// host in virtual time. The "emulated_s" rate is emulated seconds per wall second.
#include <benchmark/benchmark.h>

#include "host/common/host.h"
#include "services/machine.h"
#include "services/runner.h"
#include "support/programs.h"

namespace {

constexpr pc::Micros kRunUs = 10'000'000;

void busyWait(pc::Machine& m) {
    while (m.now() < kRunUs) m.busyWait(100);
}

void BM_HeadlessBusyWait(benchmark::State& state) {
    pc::ProgramTable programs;
    programs.add("BUSY", testing_support::programOf(busyWait));
    host::Options options;
    options.headless = true;
    options.realTime = false;
    options.clock = pc::CalendarTime{};
    double emulatedSeconds = 0;
    for (auto _ : state) {
        auto host = host::makeHeadlessHost(options, {});
        pc::Machine machine(host::machineConfig(options));
        benchmark::DoNotOptimize(host::runHosted(*host, machine, programs, "BUSY").status);
        emulatedSeconds += static_cast<double>(machine.now()) / 1e6;
    }
    state.counters["emulated_s"] = benchmark::Counter(emulatedSeconds, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_HeadlessBusyWait)->Unit(benchmark::kMillisecond);

}  // namespace
