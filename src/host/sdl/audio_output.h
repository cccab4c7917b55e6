// AudioOutput: the sound card. Plays what the speaker renderer produces in real time.
//
// The pacer step renders the speaker up to the current emulated time and feeds the samples to a
// short queue; the device's callback (its own thread) only drains that queue. When no audio
// device can be opened the machine runs silently.
#pragma once

#include <memory>

#include "services/machine.h"

namespace host {

class AudioOutput {
public:
    static constexpr int kSampleRateHz = 48000;
    // Opens the default device and connects the renderer to the machine's speaker.
    explicit AudioOutput(pc::Machine& machine);
    ~AudioOutput();  // closes the device and disconnects from the speaker
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool playing() const;
    // Renders everything up to the machine's current time into the queue (program thread).
    void feed();
    // Stops the device and disconnects from the speaker; the figures stay readable.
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
