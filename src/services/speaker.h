// SpeakerDevice: channel 2 of the 8253 interval timer and the gate bits of port 0x61.
//
// A pure device model: every register write carries the emulated time at which it happens and
// takes effect at that time. The output is a square wave of kTimerInputHz / divisor Hz (a divisor of
// 0 counts as 65,536) heard only while both gate bits are set. Listeners receive each change of
// the output, time-stamped, and render it (window audio, WAV capture).
//
//   port 0x61 (read/write)  bit 0  timer channel 2 gate (the channel counts)
//                           bit 1  speaker data enable (the speaker follows the channel)
//                           bits 2-7 belong to the rest of the machine: kept as written
//   port 0x43 (write)       control word: bits 7-6 channel (10 = channel 2), bits 5-4 access
//                           (00 latch, 01 low byte only, 10 high byte only, 11 low then high),
//                           bits 3-1 mode, bit 0 BCD. The programs write 0xB6: channel 2, low
//                           then high byte, mode 3 (square wave), binary. Words for the other
//                           channels and latch commands do not concern the speaker.
//   port 0x42 (write)       divisor bytes in the access order of the last control word; the new
//                           divisor takes effect once the last byte of the count is written
//
// Channel 2 is always taken as a square-wave generator: the programs use no other mode.
#pragma once

#include <cstdint>

#include "services/attachment.h"
#include "services/timing.h"

namespace pc {

struct SpeakerOutput {
    bool sounding = false;          // both gate bits set
    std::uint32_t divisor = 65536;  // 1..65536
    bool operator==(const SpeakerOutput&) const = default;
};

class SpeakerSink {
public:
    virtual ~SpeakerSink() = default;
    // The output changes to `output` at emulated time `at` (never earlier than a previous call).
    // Only audible changes are reported: the gate opening or closing, and a new divisor while
    // the gate is open. A divisor loaded while silent arrives with the next opening.
    virtual void speakerChanged(Micros at, SpeakerOutput output) = 0;
};

class SpeakerDevice {
public:
    static constexpr std::uint8_t kGateBits = 0x03;
    // What port 0x61 holds at power-on besides the gate bits.
    static constexpr std::uint8_t kPowerOnControl = 0x30;

    std::uint8_t readControl() const { return control_; }
    void writeControl(Micros at, std::uint8_t value);
    void writeMode(Micros at, std::uint8_t value);
    void writeData(Micros at, std::uint8_t value);
    // Loads a whole divisor at once (the note services); 0 counts as 65,536.
    void loadDivisor(Micros at, std::uint32_t divisor);
    // Clears both gate bits, keeping the rest of the port.
    void silence(Micros at);

    SpeakerOutput output() const;
    double frequencyHz() const;

    // `sink` hears every change until the handle is dropped.
    Attachment attach(SpeakerSink& sink) { return sinks_.add(&sink); }

private:
    // Port 0x43 bits 5-4: how the count bytes are written to port 0x42.
    enum class Access : std::uint8_t { LowOnly = 1, HighOnly = 2, LowThenHigh = 3 };

    void notify(Micros at);

    std::uint8_t control_ = kPowerOnControl;
    std::uint32_t divisor_ = 65536;
    Access access_ = Access::LowThenHigh;
    bool expectHigh_ = false;
    std::uint8_t lowByte_ = 0;
    SpeakerOutput last_{};
    Micros lastAt_ = 0;
    AttachList<SpeakerSink*> sinks_;
};

}  // namespace pc
