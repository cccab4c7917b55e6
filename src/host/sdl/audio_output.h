// AudioOutput: the sound card. Plays what the speaker renderer produces in real time.
//
// The pacer step renders the speaker up to the current emulated time and hands the samples on:
// - to the desktop's sound server (PulseStream), written at once from the program thread, with
//   the writes paused while the speaker is silent: no audio thread, a few milliseconds of delay;
// - when there is no sound server (or SDL_AUDIODRIVER names another driver), to SDL's audio
//   device through a short queue that the device's callback (its own thread) drains.
// When neither can be opened the machine runs silently.
#pragma once

#include <chrono>
#include <memory>

#include "services/machine.h"

namespace host {

class AudioOutput {
public:
    static constexpr int kSampleRateHz = 48000;
    // Connects the renderer to the machine's speaker; what it renders is heard once open().
    explicit AudioOutput(pc::Machine& machine);
    ~AudioOutput();  // closes the device and disconnects from the speaker
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the sound server's stream, or SDL's device without one. Loading the sound's
    // libraries takes the dynamic loader's lock, which the window's own start-up needs too: the
    // host opens the sound once the first frame is shown.
    void open();
    bool playing() const;
    // Renders everything up to the machine's current time and hands it on (program thread);
    // `nowDue` is the wall-clock moment the machine's current time stands for.
    void feed(std::chrono::steady_clock::time_point nowDue);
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
