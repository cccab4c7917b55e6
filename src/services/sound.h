// Sound: the note services (music strings, tones, the beep) over the speaker device.
//
// Notes go through a queue of (duration, divisor) entries in units of 2048 / kTimerInputHz s
// (~1.716 ms, 32 to a clock tick). In foreground mode the queue holds one entry and a request
// returns once its last entry has started; from the first background request on it holds 256
// and a request waits only while it is full. The queue is a TimeSource of the machine: entries
// start exactly when the previous one ends, in emulated time, and leave the 18.2 Hz clock tick
// alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "services/speaker.h"
#include "services/timing.h"

namespace pc {

class Machine;

enum class Articulation { Normal, Legato, Staccato };

// What the music strings set; kept for the whole program run.
struct MusicSettings {
    bool musicBackground = false;
    int noteLength = 4;  // 1/n of a whole note, 1-64
    int tempo = 120;     // quarter notes per minute, 32-255
    int octave = 4;      // 0-6; no command of the strings the programs use changes it
    Articulation articulation = Articulation::Normal;
};

// The music arithmetic.
namespace music {
// One queue unit is this many timer input clocks.
constexpr std::int64_t kUnitClocks = 2048;
// Emulated microseconds of `units` queue units (rounded down).
Micros unitsToUs(std::int64_t units);
// Note 1-84: F(k) / 2^(6 - octave), rounded half up.
int noteFrequencyHz(int note);
// kTimerInputHz div frequency.
std::uint32_t divisorForHz(int frequencyHz);
// D = 139,776 div (tempo x length number).
int noteUnits(int tempo, int noteLength);
struct NoteSplit {
    int soundUnits = 0;
    int restUnits = 0;
};
// Staccato 3/4 + 1/4, normal 7/8 + 1/8, legato the whole note; the tone lasts at least 1 unit.
NoteSplit splitNote(int units, Articulation articulation);
}  // namespace music

class Sound {
public:
    static constexpr std::size_t kForegroundCapacity = 1;
    static constexpr std::size_t kBackgroundCapacity = 256;

    explicit Sound(Machine& machine);
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Interprets a music string (MF MB MS ML MN, L n, T n, N n, blanks skipped; letters in
    // either case). Out-of-range numbers are error 5 and abandon the rest of the string.
    void playMusic(std::string_view music);
    // Frequency 37-32767 Hz, duration in clock ticks (0 <= d < 65536); 0 silences at once.
    void playTone(double frequencyHz, double durationTicks);
    // 800 Hz for 128 units.
    void beep();

    SpeakerDevice& speaker() { return speaker_; }
    const SpeakerDevice& speaker() const { return speaker_; }

    const MusicSettings& musicSettings() const { return settings_; }
    // Entries in the queue, the sounding one included.
    std::size_t queuedEntries() const;
    std::size_t capacity() const { return capacity_; }

    // Machine side: empties the queue and silences the speaker (end of a program).
    void stopAll();
    // Music settings and queue capacity back to their power-on values (start of a program).
    void resetForProgram();

private:
    class Queue;
    // Queues one entry (divisor 0: a rest) with the waiting rules of the current mode.
    void request(std::uint32_t units, std::uint32_t divisor);
    // Lets emulated time run to the end of the sounding entry.
    void waitForSoundingEntry();
    void playNote(int note);

    SpeakerDevice speaker_;
    Machine& machine_;
    std::unique_ptr<Queue> queue_;
    Attachment queueAttached_;
    MusicSettings settings_;
    std::size_t capacity_ = kForegroundCapacity;
};

}  // namespace pc
