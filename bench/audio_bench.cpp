// What the speaker renderer costs per second of sound, rendered in 2 ms steps as the window host
// does: one iteration is one second. The "sound_s" rate is seconds of sound per CPU second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "host/common/audio_renderer.h"
#include "services/speaker.h"

namespace {

constexpr pc::Micros kSecondUs = 1'000'000;
constexpr pc::Micros kStepUs = 2000;

// The programs' own tone routine: the gate closes, the divisor is loaded, the gate opens.
void programTone(pc::SpeakerDevice& speaker, pc::Micros at, std::uint32_t divisor) {
    speaker.writeControl(at, 0x30);
    speaker.writeMode(at + 2, 0xB6);
    speaker.writeData(at + 4, divisor & 0xFF);
    speaker.writeData(at + 6, (divisor >> 8) & 0xFF);
    speaker.writeControl(at + 8, 0x33);
}

// The sound server's look-ahead: 32 ms rendered anew on a copy after every step in which the
// speaker changed, as the window host's writes do.
constexpr std::size_t kLookAheadSamples = 1536;

// Renders one second per iteration; `toneEveryUs` > 0 plays the next tone of `divisors` that
// often, otherwise the first divisor sounds throughout.
void renderSeconds(benchmark::State& state, const std::vector<std::uint32_t>& divisors, pc::Micros toneEveryUs,
                   bool lookAhead = false) {
    pc::SpeakerDevice speaker;
    host::SpeakerRenderer renderer;
    const pc::Attachment rendererAttached = speaker.attach(renderer);
    std::vector<std::int16_t> samples;
    samples.reserve(512);
    std::vector<std::int16_t> ahead;
    long long changesSeen = -1;
    pc::Micros now = 0;
    std::size_t next = 0;
    programTone(speaker, now, divisors[next++ % divisors.size()]);
    pc::Micros nextTone = toneEveryUs > 0 ? toneEveryUs : kSecondUs * 1'000'000;
    for (auto _ : state) {
        const pc::Micros end = now + kSecondUs;
        while (now < end) {
            now += kStepUs;
            for (; nextTone + 8 <= now; nextTone += toneEveryUs)
                programTone(speaker, nextTone, divisors[next++ % divisors.size()]);
            samples.clear();
            renderer.render(now, samples);
            benchmark::DoNotOptimize(samples.data());
            if (lookAhead && renderer.changesReceived() != changesSeen) {
                changesSeen = renderer.changesReceived();
                host::SpeakerRenderer copy(renderer);
                ahead.clear();
                copy.renderMore(kLookAheadSamples, ahead);
                benchmark::DoNotOptimize(ahead.data());
            }
        }
    }
    state.counters["sound_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * renderer.sampleRateHz());
}

// The game's idle engine hum and the intro's low tones: divisor 41536, 28.7 Hz.
void BM_RenderLowTone(benchmark::State& state) { renderSeconds(state, {41536}, 0); }

// The highest music note: divisor 150, 7.95 kHz, about 16,000 edges a second.
void BM_RenderHighTone(benchmark::State& state) { renderSeconds(state, {150}, 0); }

// The pod's engine sweep (7850 down to 2150 in steps of 150), a new tone every millisecond.
void BM_RenderEngineSweep(benchmark::State& state) {
    std::vector<std::uint32_t> sweep;
    for (std::uint32_t d = 7850; d >= 2150; d -= 150) sweep.push_back(d);
    renderSeconds(state, sweep, 1000);
}

// The same with the sound server's look-ahead rendered anew at every step (a tone changes in
// each): the most the look-ahead costs.
void BM_RenderEngineSweepLookingAhead(benchmark::State& state) {
    std::vector<std::uint32_t> sweep;
    for (std::uint32_t d = 7850; d >= 2150; d -= 150) sweep.push_back(d);
    renderSeconds(state, sweep, 1000, true);
}

void BM_RenderSilence(benchmark::State& state) {
    pc::SpeakerDevice speaker;
    host::SpeakerRenderer renderer;
    const pc::Attachment rendererAttached = speaker.attach(renderer);
    std::vector<std::int16_t> samples;
    pc::Micros now = 0;
    for (auto _ : state) {
        for (const pc::Micros end = now + kSecondUs; now < end;) {
            now += kStepUs;
            samples.clear();
            renderer.render(now, samples);
            benchmark::DoNotOptimize(samples.data());
        }
    }
    state.counters["sound_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_RenderLowTone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderHighTone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderEngineSweep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderEngineSweepLookingAhead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderSilence)->Unit(benchmark::kMillisecond);

}  // namespace
