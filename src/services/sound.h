// Sound: the note services (music strings, tones, the beep) over the speaker device.
//
// Notes go through a queue of (duration, divisor) entries in units of 2048 / 1,193,180 s
// (~1.716 ms, 32 to a clock tick). In foreground mode the queue holds one entry and a request
// returns once its last entry has started; from the first background request on it holds 256
// and a request waits only while it is full. The queue is a TimeSource of the machine: entries
// start exactly when the previous one ends, in emulated time, and leave the 18.2 Hz clock tick
// alone.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "services/speaker.h"
#include "services/timing.h"

namespace pc {

class Machine;

class Sound {
public:
    explicit Sound(Machine& machine);
    ~Sound();

    // Interprets a music string (MF MB MS ML MN, L n, T n, N n, blanks skipped; letters in
    // either case). Out-of-range numbers are error 5 and abandon the rest of the string.
    void playMusic(std::string_view music);
    // Frequency 37-32767 Hz, duration in clock ticks (0 <= d < 65536); 0 silences at once.
    void playTone(double frequencyHz, double durationTicks);
    // 800 Hz for 128 units.
    void beep();

    SpeakerDevice& speaker() { return speaker_; }
    const SpeakerDevice& speaker() const { return speaker_; }

    // Machine side: empties the queue and silences the speaker (end of a program).
    void stopAll();
    // Music settings and queue capacity back to their power-on values (start of a program).
    void resetForProgram();

private:
    class Queue;
    SpeakerDevice speaker_;
    Machine& machine_;
};

}  // namespace pc
