#include "host/sdl/audio_output.h"

#include <SDL.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "host/common/audio_renderer.h"
#include "host/sdl/audio_queue.h"

namespace host {

namespace {
// A small device buffer: it is delay too (256 samples are 5.3 ms).
constexpr int kBufferSamples = 256;
// The pacer renders every 2 ms (96 samples), the card takes one buffer at a time: the queue keeps
// one buffer and a millisecond of margin at its lowest. A burst may take it a few steps higher
// before the oldest samples are dropped, and it never holds more than 100 ms.
constexpr std::size_t kStepSamples = AudioOutput::kSampleRateHz / 500;
constexpr std::size_t kCapacitySamples = AudioOutput::kSampleRateHz / 10;
}  // namespace

struct AudioOutput::Impl {
    SDL_AudioDeviceID device = 0;
    int bufferSamples = kBufferSamples;
    SpeakerRenderer renderer{kSampleRateHz};
    std::optional<AudioQueue> queue;
    std::vector<std::int16_t> scratch;
    pc::Micros renderedUntil = -1;
    bool subsystem = false;

    static void callback(void* self, Uint8* stream, int bytes) {
        auto* impl = static_cast<Impl*>(self);
        impl->queue->pop(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(bytes) / sizeof(std::int16_t));
    }

    void close() {
        if (device != 0) {
            SDL_CloseAudioDevice(device);  // waits for a running callback
            device = 0;
        }
        if (subsystem) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            subsystem = false;
        }
    }
};

AudioOutput::AudioOutput() : impl_(std::make_unique<Impl>()) {
    Impl& a = *impl_;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "no sound device (%s): running without sound\n", SDL_GetError());
        return;
    }
    a.subsystem = true;
    SDL_AudioSpec want{};
    want.freq = kSampleRateHz;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBufferSamples;
    want.callback = &Impl::callback;
    want.userdata = &a;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts for the card, and the callback sees exactly this format.
    a.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (a.device == 0) {
        std::fprintf(stderr, "no sound device (%s): running without sound\n", SDL_GetError());
        a.close();
        return;
    }
    a.bufferSamples = have.samples > 0 ? have.samples : kBufferSamples;
    const auto buffer = static_cast<std::size_t>(a.bufferSamples);
    a.queue.emplace(kCapacitySamples, 2 * buffer + 4 * kStepSamples, buffer + kStepSamples, kStepSamples / 2);
    a.scratch.reserve(kCapacitySamples);
    SDL_PauseAudioDevice(a.device, 0);
}

AudioOutput::~AudioOutput() { impl_->close(); }

bool AudioOutput::playing() const { return impl_->device != 0; }

pc::SpeakerSink& AudioOutput::sink() { return impl_->renderer; }

void AudioOutput::feed(pc::Micros now) {
    Impl& a = *impl_;
    if (a.device == 0) return;
    if (now <= a.renderedUntil) return;
    a.renderedUntil = now;
    a.scratch.clear();
    a.renderer.render(now, a.scratch);
    if (!a.scratch.empty()) a.queue->push(a.scratch.data(), a.scratch.size());
}

void AudioOutput::close() { impl_->close(); }

long long AudioOutput::underruns() const { return impl_->queue ? impl_->queue->underruns() : 0; }

double AudioOutput::latencyMs() const {
    const Impl& a = *impl_;
    if (!a.queue) return 0;
    return (a.queue->meanLevel() + a.bufferSamples) * 1000.0 / kSampleRateHz;
}

}  // namespace host
