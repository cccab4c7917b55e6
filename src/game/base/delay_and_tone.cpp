#include "game/base/delay_and_tone.h"

#include "services/machine.h"

namespace game {

void DelayLoop(Game& g) { g.m.busyWait(g.state.delayCount); }

// The timer's channel 2 is programmed directly: control word 0xB6 (square wave, low byte then
// high byte), the divisor, then the speaker's gate bits on.
void PlayTone(Game& g) {
    g.m.poll();
    const auto divisor = static_cast<std::uint16_t>(g.speaker.toneDivisor);
    g.m.outPort(0x61, g.speaker.speakerSaved);
    g.m.outPort(0x43, 0xB6);
    g.m.outPort(0x42, static_cast<std::uint8_t>(divisor & 0xFF));
    g.m.outPort(0x42, static_cast<std::uint8_t>(divisor >> 8));
    g.m.outPort(0x61, g.speaker.speakerOnValue);
}

void SpeakerOff(Game& g) {
    g.m.poll();
    g.m.outPort(0x61, g.speaker.speakerSaved);
}

}  // namespace game
