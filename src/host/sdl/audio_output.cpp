#include "host/sdl/audio_output.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "host/common/audio_renderer.h"
#include "host/sdl/audio_queue.h"
#include "host/sdl/pulse_stream.h"

namespace host {

namespace {
// After this much exact silence the writes to the sound server pause until the next sound.
constexpr std::size_t kPauseAfterSamples = AudioOutput::kSampleRateHz / 20;

// SDL's device (when there is no sound server): a small device buffer, as it is delay too (256
// samples are 5.3 ms).
constexpr int kBufferSamples = 256;
// The pacer renders every 2 ms (96 samples), the card takes one buffer at a time: the queue keeps
// one buffer and a millisecond of margin at its lowest. A burst may take it a few steps higher
// before the oldest samples are dropped, and it never holds more than 100 ms.
constexpr std::size_t kStepSamples = AudioOutput::kSampleRateHz / 500;
constexpr std::size_t kCapacitySamples = AudioOutput::kSampleRateHz / 10;

// The sound server is spoken to directly unless SDL is told to use another audio driver.
bool serverWanted() {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    return driver == nullptr || *driver == '\0' || std::strcmp(driver, "pulseaudio") == 0 ||
           std::strcmp(driver, "pulse") == 0;
}
}  // namespace

// SDL's audio device: a callback on SDL's audio thread drains a short queue.
struct SdlDevice {
    SDL_AudioDeviceID device = 0;
    int bufferSamples = kBufferSamples;
    std::optional<AudioQueue> queue;

    static void callback(void* self, Uint8* stream, int bytes) {
        auto* d = static_cast<SdlDevice*>(self);
        d->queue->pop(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(bytes) / sizeof(std::int16_t));
    }

    // False when no device could be opened (the message is printed).
    bool open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            std::fprintf(stderr, "no sound device (%s): running without sound\n", SDL_GetError());
            return false;
        }
        SDL_AudioSpec want{};
        want.freq = AudioOutput::kSampleRateHz;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = kBufferSamples;
        want.callback = &SdlDevice::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts for the card, and the callback sees exactly this format.
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device == 0) {
            std::fprintf(stderr, "no sound device (%s): running without sound\n", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        bufferSamples = have.samples > 0 ? have.samples : kBufferSamples;
        const auto buffer = static_cast<std::size_t>(bufferSamples);
        queue.emplace(kCapacitySamples, 2 * buffer + 4 * kStepSamples, buffer + kStepSamples, kStepSamples / 2);
        SDL_PauseAudioDevice(device, 0);
        return true;
    }

    void close() {
        if (device == 0) return;
        SDL_CloseAudioDevice(device);  // waits for a running callback
        device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

struct AudioOutput::Impl {
    SpeakerRenderer renderer{kSampleRateHz};
    RendererLookAhead lookAhead{renderer};
    bool opened = false;  // open() was called
    std::unique_ptr<PulseStream> server;
    SdlDevice device;
    std::vector<std::int16_t> scratch;
    pc::Micros renderedUntil = -1;
    bool writing = false;           // sound was written since the last pause
    std::size_t silentSamples = 0;  // exact silence written since the last sound
    // The server's figures, kept when it is closed.
    long long serverUnderruns = 0;
    double serverLatencyMs = 0;

    bool open() const { return server != nullptr || device.device != 0; }

    void close() {
        closeServer();
        device.close();
    }

    void closeServer() {
        if (server == nullptr) return;
        serverUnderruns = server->underruns();
        serverLatencyMs = server->latencyMs();
        server.reset();
    }

    // The server could not be reached: SDL's device instead.
    void fallBack() {
        server.reset();
        if (!device.open()) close();
    }

    void toServer(const std::int16_t* samples, std::size_t count, std::chrono::steady_clock::time_point lastDue) {
        const bool silent = StreamWriter::silent(samples, count);
        silentSamples = silent ? silentSamples + count : 0;
        writing = writing || !silent;
        server->write(samples, count, lastDue, lookAhead);
        if (writing && silentSamples >= kPauseAfterSamples) {
            writing = false;
            server->pause();
        }
    }
};

AudioOutput::AudioOutput() : impl_(std::make_unique<Impl>()) { impl_->scratch.reserve(kCapacitySamples); }

void AudioOutput::open() {
    Impl& a = *impl_;
    if (a.opened) return;
    a.opened = true;
    if (serverWanted()) a.server = PulseStream::open(kSampleRateHz);
    if (a.server == nullptr && !a.device.open()) a.close();
}

AudioOutput::~AudioOutput() { impl_->close(); }

bool AudioOutput::playing() const { return impl_->open(); }

pc::SpeakerSink& AudioOutput::sink() { return impl_->renderer; }

void AudioOutput::feed(pc::Micros now, std::chrono::steady_clock::time_point nowDue) {
    Impl& a = *impl_;
    if (a.server != nullptr && a.server->failed()) a.fallBack();
    if (now <= a.renderedUntil) return;
    a.renderedUntil = now;
    a.scratch.clear();
    a.renderer.render(now, a.scratch);
    if (a.scratch.empty()) return;
    if (a.server != nullptr) {
        // What sounds before the connection is made is not heard.
        if (a.server->ready()) a.toServer(a.scratch.data(), a.scratch.size(), nowDue);
    } else if (a.device.device != 0) {
        a.device.queue->push(a.scratch.data(), a.scratch.size());
    }
}

void AudioOutput::close() { impl_->close(); }

long long AudioOutput::underruns() const {
    const Impl& a = *impl_;
    if (a.server != nullptr) return a.server->underruns();
    return a.device.queue ? a.device.queue->underruns() : a.serverUnderruns;
}

double AudioOutput::latencyMs() const {
    const Impl& a = *impl_;
    if (a.server != nullptr) return a.server->latencyMs();
    if (!a.device.queue) return a.serverLatencyMs;
    return (a.device.queue->meanLevel() + a.device.bufferSamples) * 1000.0 / kSampleRateHz;
}

}  // namespace host
