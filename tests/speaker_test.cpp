// The speaker device: port 0x61's gate bits, the timer channel's divisor, and which changes
// reach the sinks.
#include <gtest/gtest.h>

#include "services/machine.h"
#include "support/speaker_recorder.h"

namespace {

using testing_support::off;
using testing_support::on;
using testing_support::SpeakerChange;
using testing_support::SpeakerRecorder;

struct SpeakerFixture : ::testing::Test {
    SpeakerFixture() : recording(m.sound.speaker().attach(rec)) {}
    // The programs' own tone routine: silence, mode, divisor, gate on.
    void programTone(std::uint16_t divisor, std::uint8_t kept) {
        m.outPort(0x61, kept);
        m.outPort(0x43, 0xB6);
        m.outPort(0x42, divisor & 0xFF);
        m.outPort(0x42, divisor >> 8);
        m.outPort(0x61, kept | 3);
    }
    pc::Machine m;
    SpeakerRecorder rec;
    pc::Attachment recording;
};

TEST_F(SpeakerFixture, ControlPortKeepsTheMachinesBitsAndSoundsOnlyWithBothGates) {
    struct Case {
        std::uint8_t written;
        bool sounding;
    };
    const Case cases[] = {{0x30, false}, {0x31, false}, {0x32, false}, {0x33, true},
                          {0xFC, false}, {0xFD, false}, {0xFF, true},  {0x4B, true}};
    for (const Case& c : cases) {
        m.outPort(0x61, c.written);
        EXPECT_EQ(m.inPort(0x61), c.written);
        EXPECT_EQ(m.sound.speaker().output().sounding, c.sounding) << int(c.written);
    }
}

TEST_F(SpeakerFixture, TimerGateWithoutSpeakerEnableStaysSilent) {
    const std::uint8_t kept = m.inPort(0x61);
    m.outPort(0x43, 0xB6);
    m.outPort(0x42, 0xA9);
    m.outPort(0x42, 0x04);
    m.outPort(0x61, kept | 1);
    EXPECT_FALSE(m.sound.speaker().output().sounding);
    EXPECT_TRUE(rec.changes.empty());
    m.outPort(0x61, kept | 3);
    EXPECT_EQ(rec.changes, (std::vector<SpeakerChange>{on(m.now(), 1193)}));
}

TEST_F(SpeakerFixture, DivisorBytesLowThenHigh) {
    struct Case {
        std::uint8_t low, high;
        std::uint32_t divisor;
    };
    const Case cases[] = {{0x00, 0x00, 65536}, {0x01, 0x00, 1}, {0x40, 0xA2, 41536}, {0xA9, 0x04, 1193}};
    for (const Case& c : cases) {
        m.outPort(0x43, 0xB6);
        m.outPort(0x42, c.low);
        m.outPort(0x42, c.high);
        EXPECT_EQ(m.sound.speaker().output().divisor, c.divisor);
        EXPECT_NEAR(m.sound.speaker().frequencyHz(), 1193180.0 / c.divisor, 1e-9);
    }
}

TEST_F(SpeakerFixture, OtherAccessModesAndChannels) {
    m.outPort(0x43, 0x96);  // channel 2, low byte only
    m.outPort(0x42, 0x80);
    EXPECT_EQ(m.sound.speaker().output().divisor, 0x80u);
    m.outPort(0x43, 0xA6);  // channel 2, high byte only
    m.outPort(0x42, 0x12);
    EXPECT_EQ(m.sound.speaker().output().divisor, 0x1200u);
    // A word for channel 0 or a latch command does not restart channel 2's byte order.
    m.outPort(0x43, 0xB6);
    m.outPort(0x42, 0x34);
    m.outPort(0x43, 0x36);
    m.outPort(0x43, 0x80);
    m.outPort(0x42, 0x12);
    EXPECT_EQ(m.sound.speaker().output().divisor, 0x1234u);
}

TEST_F(SpeakerFixture, SinksHearOnlyRealChangesAtTheTimeOfTheWrite) {
    const std::uint8_t kept = m.inPort(0x61);
    programTone(20000, kept);
    const pc::Micros firstOn = m.now();
    // The same tone again: the gate closes for a few microseconds and reopens.
    m.charge(5000);
    programTone(20000, kept);
    const pc::Micros gapOff = m.now() - 4 * m.timing().portAccess;
    const pc::Micros gapOn = m.now();
    // A new divisor while sounding: heard once, when the high byte lands (not at the low byte).
    m.outPort(0x43, 0xB6);
    m.outPort(0x42, 8000 & 0xFF);
    EXPECT_EQ(rec.changes.size(), 3u);
    m.outPort(0x42, 8000 >> 8);
    const pc::Micros newPitch = m.now();
    // Writing the same value again changes nothing.
    m.outPort(0x61, kept | 3);
    m.outPort(0x61, kept);
    const pc::Micros silenced = m.now();
    // A divisor loaded behind the closed gate arrives with the next opening.
    m.outPort(0x43, 0xB6);
    m.outPort(0x42, 0x00);
    m.outPort(0x42, 0x10);
    m.outPort(0x61, kept);
    m.outPort(0x61, kept | 3);
    EXPECT_EQ(rec.changes, (std::vector<SpeakerChange>{on(firstOn, 20000), off(gapOff), on(gapOn, 20000),
                                                       on(newPitch, 8000), off(silenced), on(m.now(), 0x1000)}));
}

TEST_F(SpeakerFixture, SinksNeverSeeTimeGoBack) {
    pc::SpeakerDevice& speaker = m.sound.speaker();
    speaker.loadDivisor(1000, 5000);
    speaker.writeControl(1000, 0x33);
    speaker.silence(900);
    EXPECT_EQ(rec.changes, (std::vector<SpeakerChange>{on(1000, 5000), off(1000)}));
}

}  // namespace
