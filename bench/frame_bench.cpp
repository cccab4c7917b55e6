// Decoding one frame of each adapter mode to RGB: the cost a host pays for every frame shown.
#include <benchmark/benchmark.h>

#include <random>

#include "host/common/frame_decoder.h"

namespace {

// Video memory full of varied bytes: every glyph, attribute and pixel value shows up.
const pc::VideoMemory& busyMemory() {
    static const pc::VideoMemory memory = [] {
        pc::VideoMemory m;
        std::mt19937 random(1);
        for (int i = 0; i < pc::kVideoMemoryBytes; ++i) m.data()[i] = static_cast<std::uint8_t>(random());
        return m;
    }();
    return memory;
}

void decode(benchmark::State& state, int mode, int columns) {
    pc::Frame frame;
    frame.memory = &busyMemory();
    frame.mode = mode;
    frame.textColumns = columns;
    frame.colourSelect = 0x31;
    host::RgbImage image;
    for (auto _ : state) {
        host::decodeFrame(frame, image);
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["pixels"] = static_cast<double>(image.pixels.size());
}

void BM_DecodeText40(benchmark::State& state) { decode(state, 0, 40); }
void BM_DecodeText80(benchmark::State& state) { decode(state, 0, 80); }
void BM_DecodeMode1(benchmark::State& state) { decode(state, 1, 40); }
void BM_DecodeMode2(benchmark::State& state) { decode(state, 2, 80); }

BENCHMARK(BM_DecodeText40);
BENCHMARK(BM_DecodeText80);
BENCHMARK(BM_DecodeMode1);
BENCHMARK(BM_DecodeMode2);

}  // namespace
