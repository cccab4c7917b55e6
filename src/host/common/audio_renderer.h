// SpeakerRenderer: turns the speaker's time-stamped output changes into 16-bit mono samples.
//
// The square wave is band-limited (each edge is a windowed-sinc step, so high divisors do not
// alias into a whistle), gate switches ramp briefly instead of clicking, and a gentle DC blocker
// keeps the signal centred. Rendering is driven by emulated time: render(t) produces every
// sample up to emulated time t, so the window host (in real time) and the WAV capture (in
// virtual time) produce the same sound.
//
// The output lags the speaker by half the step's length (kLatencySamples, about 0.33 ms at
// 48 kHz). Tones above kMaxAudibleHz are rendered as silence.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/common/wav_writer.h"
#include "services/speaker.h"

namespace host {

class SpeakerRenderer final : public pc::SpeakerSink {
public:
    static constexpr int kLatencySamples = 16;
    static constexpr double kMaxAudibleHz = 20000;

    // Throws std::invalid_argument for a rate that is not positive.
    explicit SpeakerRenderer(int sampleRateHz = 48000);
    // A copy carries on from the same point: a look ahead at what follows if the speaker stays
    // as it is, leaving the original as it was.
    SpeakerRenderer(const SpeakerRenderer& other);
    SpeakerRenderer& operator=(const SpeakerRenderer&) = delete;
    ~SpeakerRenderer() override;
    void speakerChanged(pc::Micros at, pc::SpeakerOutput output) override;
    // Appends the samples from the last rendered time up to emulated time `until` (every sample
    // whose time is before `until`). However the calls are spaced, the samples are the same.
    void render(pc::Micros until, std::vector<std::int16_t>& out);
    // Appends the next `count` samples, whatever emulated time they reach: the same samples as
    // render() gives for them when no further change comes.
    void renderMore(std::size_t count, std::vector<std::int16_t>& out);
    int sampleRateHz() const;
    // How many changes the speaker has handed over so far.
    long long changesReceived() const;

private:
    void renderTo(std::int64_t end, std::vector<std::int16_t>& out);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace host
