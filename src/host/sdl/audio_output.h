// AudioOutput: the sound card. Plays what the speaker renderer produces in real time.
//
// The runner hangs the output's sink on the speaker; the pacer step renders the speaker up to the
// current emulated time and feeds the samples to a short queue; the device's callback (its own
// thread) only drains that queue. When no audio device can be opened the machine runs silently.
#pragma once

#include <memory>

#include "services/speaker.h"

namespace host {

class AudioOutput {
public:
    static constexpr int kSampleRateHz = 48000;
    // Opens the default device.
    AudioOutput();
    ~AudioOutput();  // closes the device
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool playing() const;
    // What hears the speaker's changes (while playing).
    pc::SpeakerSink& sink();
    // Renders everything up to emulated time `now` into the queue (program thread).
    void feed(pc::Micros now);
    // Stops the device; the figures stay readable.
    void close();

    long long underruns() const;
    // Mean delay from rendering a sample to handing it to the sound card, including one
    // device buffer.
    double latencyMs() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace host
