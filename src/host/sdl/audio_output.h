// AudioOutput: the sound card. Plays what the speaker renderer produces in real time.
//
// The runner hangs the output's sink (the speaker renderer) on the speaker; the pacer step
// renders up to the current emulated time and hands the samples on:
// - to the desktop's sound server (PulseStream), written at once from the program thread, with
//   the writes paused while the speaker is silent: no audio thread, a few milliseconds of delay,
//   and a look-ahead in the server that covers a late wake-up;
// - when there is no sound server (or SDL_AUDIODRIVER names another driver), to SDL's audio
//   device through a short queue that the device's callback (its own thread) drains.
// When neither can be opened the machine runs silently.
#pragma once

#include <chrono>
#include <memory>

#include "services/speaker.h"

namespace host {

class AudioOutput {
public:
    static constexpr int kSampleRateHz = 48000;
    // Nothing is heard until open().
    AudioOutput();
    ~AudioOutput();  // closes the sound
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the sound server's stream, or SDL's device without one. Loading the sound's
    // libraries takes the dynamic loader's lock, which the window's own start-up needs too: the
    // host opens the sound once the first frame is shown.
    void open();
    // Whether the sound is open and heard.
    bool playing() const;
    // What hears the speaker's changes.
    pc::SpeakerSink& sink();
    // Renders everything up to emulated time `now` and hands it on (program thread); `nowDue` is
    // the wall-clock moment `now` stands for.
    void feed(pc::Micros now, std::chrono::steady_clock::time_point nowDue);
    // Closes the sound; the figures stay readable.
    void close();

    long long underruns() const;
    // The mean delay from a sample's moment to the sound server's output of it; through SDL's
    // device, from rendering it to handing it to the card, with one device buffer.
    double latencyMs() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace host
