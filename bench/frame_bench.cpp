// Decoding one frame of each adapter mode to RGB: the cost a host pays for every frame shown, on
// the RGB monitor and on the composite monitor (a whole new frame, and a frame where one line
// changed, as when the game moves a sprite).
#include <benchmark/benchmark.h>

#include <random>

#include "host/common/composite_decoder.h"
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

// Two memories that differ on every line, shown in turn: every frame is decoded whole.
void decodeComposite(benchmark::State& state, int mode, int columns) {
    static const pc::VideoMemory other = [] {
        pc::VideoMemory m = busyMemory();
        for (int i = 0; i < pc::kVideoMemoryBytes; ++i) m.data()[i] = static_cast<std::uint8_t>(~m.data()[i]);
        return m;
    }();
    pc::Frame frame;
    frame.mode = mode;
    frame.textColumns = columns;
    frame.colourSelect = 0x31;
    host::CompositeDecoder decoder;
    bool flip = false;
    for (auto _ : state) {
        frame.memory = flip ? &other : &busyMemory();
        flip = !flip;
        benchmark::DoNotOptimize(decoder.decode(frame).pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CompositeText40(benchmark::State& state) { decodeComposite(state, 0, 40); }
void BM_CompositeText80(benchmark::State& state) { decodeComposite(state, 0, 80); }
void BM_CompositeMode1(benchmark::State& state) { decodeComposite(state, 1, 40); }
void BM_CompositeMode2(benchmark::State& state) { decodeComposite(state, 2, 80); }

void BM_CompositeMode1OneLine(benchmark::State& state) {
    pc::VideoMemory memory = busyMemory();
    pc::Frame frame;
    frame.memory = &memory;
    frame.mode = 1;
    frame.textColumns = 40;
    frame.colourSelect = 0x31;
    host::CompositeDecoder decoder;
    decoder.decode(frame);
    std::uint8_t value = 0;
    for (auto _ : state) {
        memory.set(pc::graphicsRowOffset(100) + 40, ++value);
        benchmark::DoNotOptimize(decoder.decode(frame).pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_DecodeText40);
BENCHMARK(BM_DecodeText80);
BENCHMARK(BM_DecodeMode1);
BENCHMARK(BM_DecodeMode2);
BENCHMARK(BM_CompositeText40);
BENCHMARK(BM_CompositeText80);
BENCHMARK(BM_CompositeMode1);
BENCHMARK(BM_CompositeMode2);
BENCHMARK(BM_CompositeMode1OneLine);

}  // namespace
