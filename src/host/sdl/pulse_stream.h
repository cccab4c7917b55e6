// PulseStream: a playback stream on the desktop's sound server (pulseaudio, or PipeWire's pulse
// service), written from the program thread.
//
// Written where the samples are made, there is no audio thread: the window host writes what the
// speaker renderer produced at its own wake-ups, so a silent program costs nothing, and the
// server plays each sample a few milliseconds after its moment; what it holds beyond that is a
// look-ahead that covers a late wake-up (StreamWriter). When the speaker has been silent for a
// while the writes pause; the server's stream runs dry and waits, and the next sound starts it
// again.
//
// Every sample stands for a wall-clock moment (the pacer's), and the stream keeps each sound a
// cushion after its moment (StreamCushion): the first sound after a pause is put behind as much
// silence as that takes, so the writes that follow have the cushion's time to come, and while
// the sound goes on the server's own figure of how late it plays keeps it there, whatever the
// pace of the server's clock.
//
// The client library is loaded when the stream is opened (not when the program starts), and the
// connection is made on a thread of its own, so neither delays the first picture.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/sdl/stream_writer.h"

namespace host {

class PulseStream {
public:
    using Clock = std::chrono::steady_clock;

    // Starts loading the client library and connecting to the default server (null when this
    // build has no sound server support).
    static std::unique_ptr<PulseStream> open(int rateHz);
    ~PulseStream();
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    // Whether the connection is made and the stream takes samples; failed(): it never will (no
    // client library, no server, or the server went away).
    bool ready();
    bool failed() const;

    // Hands samples to the server (when ready); `lastDue` is the wall-clock moment the last of
    // them stands for, `ahead` what follows them if nothing changes. Silence after a pause is
    // left out until the next sound.
    void write(const std::int16_t* samples, std::size_t count, Clock::time_point lastDue, StreamWriter::LookAhead& ahead);
    // The program stops writing (a silence): the run-dry that follows is intended.
    void pause();

    // Underruns while sound was being written.
    long long underruns() const;
    // The mean delay from a sample's moment to the server's output of it, sampled a few times a
    // second while sound is written.
    double latencyMs() const;

    struct Impl;

private:
    explicit PulseStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace host
