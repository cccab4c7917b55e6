// SpeakerRenderer: turns the speaker's time-stamped output changes into 16-bit mono samples.
//
// The square wave is band-limited (each edge is a windowed-sinc step, so high divisors do not
// alias into a whistle), gate switches ramp briefly instead of clicking, and a gentle DC blocker
// keeps the signal centred. Rendering is driven by emulated time: render(t) produces every
// sample up to emulated time t, so the window host (in real time) and the WAV capture (in
// virtual time) produce the same sound.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "services/speaker.h"

namespace host {

class SpeakerRenderer final : public pc::SpeakerSink {
public:
    explicit SpeakerRenderer(int sampleRateHz = 48000);
    ~SpeakerRenderer() override;
    void speakerChanged(pc::Micros at, pc::SpeakerOutput output) override;
    // Appends the samples from the last rendered time up to emulated time `until`.
    void render(pc::Micros until, std::vector<std::int16_t>& out);
    int sampleRateHz() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Collects everything the speaker plays into a 16-bit mono WAV file.
class WavWriter {
public:
    WavWriter(std::string path, int sampleRateHz);
    ~WavWriter();  // finishes the file
    void append(const std::vector<std::int16_t>& samples);
    bool ok() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace host
