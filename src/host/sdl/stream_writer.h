// StreamWriter: what the program writes to the sound server, and when, apart from the server's
// protocol (PulseStream speaks that).
//
// The server plays as soon as it has samples, whatever moments they stand for. So the first sound
// after a pause is put behind as much silence as makes it heard the cushion after its own moment
// (the silence before it in the pacer's step is left out), and the writes that follow are
// fitted to the cushion (StreamCushion). When the program stops writing (a silence) the server's
// stream runs dry on purpose: that run-dry is no underrun. Nor is one after a silent write:
// nothing heard is lost. After an underrun the server waits for a few milliseconds of sound and
// plays on from where it ran dry, later by the time it was dry: the sound is not placed anew
// (silence put in front of the next write would be a second gap, and the server may already
// play on from the writes that came meanwhile), the cushion widens and the writes take the
// rest of the delay out.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "host/sdl/stream_cushion.h"

namespace host {

class StreamWriter {
public:
    using Clock = StreamCushion::Clock;
    using Ms = StreamCushion::Ms;
    using Send = std::function<void(const std::int16_t* samples, std::size_t count)>;

    StreamWriter(int rateHz, Send send);

    // Hands a pacer step's samples on; `due` is the wall-clock moment the last of them stands for.
    void write(const std::int16_t* samples, std::size_t count, Clock::time_point due, Clock::time_point now);
    // The program stops writing (a silence): the run-dry that follows is intended.
    void pause();
    bool paused() const { return paused_; }
    // The server ran dry.
    void underflow(Clock::time_point now);
    // The server's figure for the newest sample written, asked for when `generation()` was
    // `askedAt`: an answer from before the last start or underrun, or one that comes while
    // nothing plays, is no longer true (false: the answer was passed over).
    bool heardLate(Ms late, long long askedAt);

    // Counts the sound's starts and underruns.
    long long generation() const { return generation_; }
    long long underruns() const { return underruns_; }
    Clock::time_point lastDue() const { return lastDue_; }
    StreamCushion& cushion() { return cushion_; }

private:
    // Puts the first sound behind its silence; false while all is silent.
    bool start(const std::int16_t*& samples, std::size_t& count, Clock::time_point due, Clock::time_point now);

    double samplesPerMs_;
    Send send_;
    StreamCushion cushion_;
    bool paused_ = true;
    bool restart_ = true;  // the next sound starts the server's stream
    bool lastWriteSounded_ = false;
    long long generation_ = 0;
    long long underruns_ = 0;
    Clock::time_point lastDue_{};
    std::vector<std::int16_t> zeros_;
    std::vector<std::int16_t> fitted_;
};

}  // namespace host
