// The note services: the music arithmetic, queue timing in emulated time, and errors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "services/machine.h"
#include "support/speaker_recorder.h"

namespace {

using testing_support::off;
using testing_support::on;
using testing_support::SpeakerChange;
using testing_support::SpeakerRecorder;
using Changes = std::vector<SpeakerChange>;
using pc::music::unitsToUs;

// Divisors come from the rounded frequency and are cut down to a whole number: note 49 gives
// 1193180 / 1047 = 1139.6, so 1139, where the unrounded 1046.5 Hz would give 1140.
TEST(MusicArithmetic, NoteFrequenciesAndDivisors) {
    struct Case {
        int note, frequencyHz;
        std::uint32_t divisor;
    };
    // Halves round up: note 49 is 4186 / 4 = 1046.5 Hz, note 25 is 261.625 Hz.
    const Case cases[] = {{1, 65, 18356},  {2, 69, 17292},  {4, 78, 15297},   {12, 123, 9700},  {13, 131, 9108},
                          {25, 262, 4554}, {34, 440, 2711}, {49, 1047, 1139}, {50, 1109, 1075}, {84, 7902, 150}};
    for (const Case& c : cases) {
        EXPECT_EQ(pc::music::noteFrequencyHz(c.note), c.frequencyHz) << "note " << c.note;
        EXPECT_EQ(pc::music::divisorForHz(c.frequencyHz), c.divisor) << "note " << c.note;
    }
}

TEST(MusicArithmetic, NoteLengthsAndArticulation) {
    struct Length {
        int tempo, length, units;
    };
    // The expected lengths fit 139776 / (tempo x length) with the fraction dropped: 120 x 4 gives
    // 291.2, so 291, and 255 x 64 gives 8.56, so 8 and not 9.
    for (const Length& c : {Length{120, 4, 291}, {255, 64, 8}, {32, 1, 4368}, {120, 64, 18}, {255, 1, 548}})
        EXPECT_EQ(pc::music::noteUnits(c.tempo, c.length), c.units) << c.tempo << " x " << c.length;

    using pc::Articulation;
    struct Split {
        int units;
        Articulation articulation;
        int sound, rest;
    };
    // Sound takes 3/4 of a staccato note, 7/8 of a normal one and all of a legato one. Sound and
    // rest are cut down separately, so a unit can vanish: 291 staccato is 218.25 and 72.75, giving
    // 218 + 72 = 290. A sound is at least one unit, as the one-unit staccato note shows.
    const Split splits[] = {{8, Articulation::Staccato, 6, 2},    {8, Articulation::Normal, 7, 1},
                            {8, Articulation::Legato, 8, 0},      {291, Articulation::Staccato, 218, 72},
                            {291, Articulation::Normal, 254, 36}, {1, Articulation::Staccato, 1, 0},
                            {3, Articulation::Normal, 2, 0}};
    for (const Split& c : splits) {
        const auto split = pc::music::splitNote(c.units, c.articulation);
        EXPECT_EQ(split.soundUnits, c.sound) << c.units;
        EXPECT_EQ(split.restUnits, c.rest) << c.units;
    }
    // 2048 timer clocks a unit, 32 units a clock tick.
    EXPECT_EQ(unitsToUs(32), pc::clockTickTimeUs(1));
}

struct SoundFixture : ::testing::Test {
    explicit SoundFixture(pc::MachineConfig config = {}) : m(config), recording(m.sound.speaker().attach(rec)) {}
    // When the next service call's own step is over.
    pc::Micros afterPoll() const { return m.now() + m.timing().pollPoint; }
    // The order of these members matters: the attachment is made from the machine's speaker and
    // the recorder, so both must be built before it, and it is released before either of them
    // goes.
    pc::Machine m;
    SpeakerRecorder rec;
    pc::Attachment recording;
};

TEST(Sound, MusicStringsPlayInEmulatedTime) {
    struct Case {
        const char* music;
        Changes changes;         // times in units after the call's step
        std::int64_t returnsAt;  // units after the call's step
    };
    const auto u = [](std::int64_t units) { return unitsToUs(units); };
    // A foreground call returns when its last entry starts, not when it ends. In the first case
    // the closing rest starts at 8 + 6 = 14 units; in the legato case there are no rest entries,
    // so the call returns as the last note starts at 24 and the tone ends later, at 32.
    const Case cases[] = {
        // The game's entry-run sound: the second note starts 8 units after the first, which has
        // fully sounded (6 units of tone, 2 of silence) by then.
        {"MF l64 t255 ms n1 n4", {on(0, 18356), off(u(6)), on(u(8), 15297), off(u(14))}, 14},
        {"t120 l4 mn n34", {on(0, 2711), off(u(254))}, 254},
        // Legato notes of the same pitch join; a rest is silence for a whole note.
        {"ML T255 L64 N34 N34 N0 N34", {on(0, 2711), off(u(16)), on(u(24), 2711), off(u(32))}, 24},
        // Background: the call returns at once and the notes play on.
        {"mb l64 t255 n1 n1", {on(0, 18356), off(u(7)), on(u(8), 18356), off(u(15))}, 0},
        {"  M B  L 64 T 255 N 1  ", {on(0, 18356), off(u(7))}, 0},
    };
    for (const Case& c : cases) {
        // A new machine for each string keeps the tempo, length and mode set by one case out of
        // the next.
        pc::Machine machine;
        SpeakerRecorder recorder;
        const pc::Attachment recorderAttached = machine.sound.speaker().attach(recorder);
        const pc::Micros t0 = machine.now() + machine.timing().pollPoint;
        machine.sound.playMusic(c.music);
        EXPECT_EQ(machine.now() - t0, u(c.returnsAt)) << c.music;
        // One second is about 582 units, enough for the longest case (254 units and its rest) to
        // finish before the changes are compared.
        machine.charge(1000000);
        for (auto& change : recorder.changes) change.at -= t0;
        EXPECT_EQ(recorder.changes, c.changes) << c.music;
        EXPECT_EQ(machine.sound.queuedEntries(), 0u);
    }
}

TEST_F(SoundFixture, SettingsPersistBetweenCallsUntilTheProgramRestarts) {
    m.sound.playMusic("mb t60 l8 ms");
    m.sound.playMusic("n49");
    EXPECT_EQ(m.sound.queuedEntries(), 2u);  // tone and rest, queued in the background
    EXPECT_EQ(m.sound.capacity(), pc::Sound::kBackgroundCapacity);
    // The settings are held by reference on purpose: the checks after resetForProgram read the
    // same object again and must see its new values.
    const auto& s = m.sound.musicSettings();
    EXPECT_TRUE(s.musicBackground);
    EXPECT_EQ(s.tempo, 60);
    EXPECT_EQ(s.noteLength, 8);
    EXPECT_EQ(s.articulation, pc::Articulation::Staccato);

    m.sound.stopAll();
    EXPECT_EQ(m.sound.queuedEntries(), 0u);
    EXPECT_FALSE(m.sound.speaker().output().sounding);
    m.sound.resetForProgram();
    EXPECT_FALSE(s.musicBackground);
    EXPECT_EQ(s.tempo, 120);
    EXPECT_EQ(s.noteLength, 4);
    EXPECT_EQ(s.articulation, pc::Articulation::Normal);
    EXPECT_EQ(m.sound.capacity(), pc::Sound::kForegroundCapacity);
}

// Two ticks are 2 x 32 = 64 units. The beep's own step passes while the tone still sounds, so it
// adds nothing to the return time. The beep (1193180 / 800 Hz, divisor 1491) follows without a
// gap, so no off is recorded between the two.
TEST_F(SoundFixture, ForegroundToneAndBeepWaitForTheSoundingEntry) {
    const pc::Micros t0 = afterPoll();
    m.sound.playTone(1000, 2);  // 64 units
    EXPECT_EQ(m.now(), t0);     // returns once started
    m.sound.beep();             // waits for the tone, then starts at once
    EXPECT_EQ(m.now(), t0 + unitsToUs(64));
    m.charge(1000000);
    EXPECT_EQ(rec.changes, (Changes{on(t0, 1193), on(t0 + unitsToUs(64), 1491), off(t0 + unitsToUs(64 + 128))}));
}

TEST_F(SoundFixture, QueueRunningDryKeepsTheMachinesBits) {
    m.outPort(0x61, 0xF0);
    m.sound.playTone(1000, 1);
    // The tone sets only the two low gate bits, 0xF0 | 3 = 0xF3. When the queue empties they are
    // cleared again and the upper bits stay as the program wrote them.
    EXPECT_EQ(m.inPort(0x61), 0xF3);
    m.charge(100000);
    EXPECT_EQ(m.inPort(0x61), 0xF0);
}

TEST_F(SoundFixture, DurationZeroSilencesASoundingToneAtOnce) {
    for (const char* mode : {"MF", "MB"}) {
        m.sound.playMusic(mode);
        m.sound.playTone(440, 100);
        m.sound.playTone(880, 100);  // foreground: waits; background: queued
        m.charge(20000);
        ASSERT_TRUE(m.sound.speaker().output().sounding) << mode;
        // Clearing the record leaves only what the zero duration causes. The 20 seconds charged
        // below exceed both tones together (200 ticks, about 11 seconds), so a tone left in the
        // queue would show up as an extra change.
        rec.changes.clear();
        const pc::Micros t = afterPoll();
        m.sound.playTone(440, 0);
        EXPECT_EQ(m.now(), t);
        EXPECT_EQ(m.sound.queuedEntries(), 0u);
        m.charge(20000000);
        EXPECT_EQ(rec.changes, (Changes{off(t)})) << mode;
    }
}

// Requests that take no time at all, so that the queue fills faster than it plays.
struct FastRequests : SoundFixture {
    // Static because the result is passed to the base constructor, before this object's own part
    // exists. With a step of 1 microsecond, 256 requests take far less than one 32-unit tone
    // (about 55 ms), so no entry finishes while the queue fills.
    static pc::MachineConfig config() {
        pc::MachineConfig c;
        c.timing.pollPoint = 1;
        return c;
    }
    FastRequests() : SoundFixture(config()) {}
};

TEST_F(FastRequests, BackgroundQueueHolds256AndThe257thWaitsForAnEntryToFinish) {
    std::vector<pc::Micros> tickTimes;
    m.addClockHook([&] { tickTimes.push_back(m.now()); });
    m.sound.playMusic("MB");
    const pc::Micros t0 = afterPoll();
    // Neighbouring tones must differ in pitch: equal ones would join into one sound and their
    // starts could not be counted.
    const auto toneHz = [](int i) { return i % 2 ? 2000.0 : 1000.0; };
    for (int i = 0; i < 256; ++i) {
        const pc::Micros expected = afterPoll();
        m.sound.playTone(toneHz(i), 1);
        ASSERT_EQ(m.now(), expected) << "tone " << i + 1 << " should not wait";
    }
    EXPECT_EQ(m.sound.queuedEntries(), 256u);
    // The sounding entry counts towards the 256. Request 257 (i = 256) therefore returns at 32 x 1
    // units, when the first tone ends, and request 300 at 32 x 44.
    for (int i = 256; i < 300; ++i) {
        m.sound.playTone(toneHz(i), 1);
        // Each further request returns the moment an entry finishes and makes room.
        ASSERT_EQ(m.now(), t0 + unitsToUs(32 * (i - 255))) << "tone " << i + 1;
        ASSERT_EQ(m.sound.queuedEntries(), 256u);
    }
    m.charge(30000000);
    // 300 starts and one final off: each tone replaces the one before it without silence between
    // them.
    ASSERT_EQ(rec.changes.size(), 301u);
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(rec.changes[i], on(t0 + unitsToUs(32 * i), pc::music::divisorForHz(static_cast<int>(toneHz(i)))));
    }
    EXPECT_EQ(rec.changes.back(), off(t0 + unitsToUs(32 * 300)));
    // The clock tick keeps its own rate under all this.
    for (std::size_t i = 0; i < tickTimes.size(); ++i) ASSERT_EQ(tickTimes[i], pc::clockTickTimeUs(i + 1));
    EXPECT_GT(tickTimes.size(), 300u);
}

TEST(Sound, ErrorsAbandonTheStringButEarlierNotesPlay) {
    const char* bad[] = {"MB T120 L64 N10 T31 N20",
                         "MB L64 N10 L65 N20",
                         "MB L64 N10 N85 N20",
                         "MB L64 N10 L0 N20",
                         "MB L64 N10 T256 N20",
                         "MB L64 N10 X N20",
                         "MB L64 N10 MQ N20",
                         "MB L64 N10 L N20",
                         "MB L64 N10 N99999999999999999999 N20",
                         "MB L64 N10 M"};
    // Each string plays N10 at tempo 120 and length 64, in most cases by the defaults of a new
    // machine. That is 18 units, of which 7/8 is 15.75, so the tone lasts 15. N20 must leave no
    // trace, because nothing after the faulty command is played.
    const std::uint32_t note10 = pc::music::divisorForHz(pc::music::noteFrequencyHz(10));
    for (const char* music : bad) {
        pc::Machine machine;
        SpeakerRecorder recorder;
        const pc::Attachment recorderAttached = machine.sound.speaker().attach(recorder);
        machine.setErrorHandler(true);
        const pc::Micros t0 = machine.now() + machine.timing().pollPoint;
        try {
            machine.sound.playMusic(music);
            ADD_FAILURE() << music << " raised nothing";
        } catch (const pc::MachineError& e) {
            EXPECT_EQ(e.number, pc::kIllegalFunctionCall) << music;
        }
        machine.charge(1000000);
        EXPECT_EQ(recorder.changes, (Changes{on(t0, note10), off(t0 + unitsToUs(15))})) << music;
    }
}

TEST_F(SoundFixture, ToneRequestsOutOfRangeAreError5) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double frequencyHz, durationTicks;
        bool ok;
    };
    // The limits apply to the value as given: 36.9 fails although it would round to 37, and
    // 65535.9 passes because it is below 65536. NaN compares false with everything, so a range
    // check has to be written to reject it. A zero duration does not excuse a bad frequency.
    const Case cases[] = {{36, 1, false},      {36.9, 1, false},     {37, 1, true},     {32767, 1, true},
                          {32768, 1, false},   {-440, 1, false},     {nan, 1, false},   {440, -1, false},
                          {440, 65536, false}, {440, 65535.9, true}, {440, nan, false}, {36, 0, false}};
    m.setErrorHandler(true);
    for (const Case& c : cases) {
        bool raised = false;
        try {
            m.sound.playMusic("MB");
            m.sound.playTone(c.frequencyHz, c.durationTicks);
        } catch (const pc::MachineError& e) {
            raised = true;
            EXPECT_EQ(e.number, pc::kIllegalFunctionCall);
            // Ends the handling of this error, so that the next case starts outside an error
            // handler.
            m.resume();
        }
        EXPECT_EQ(raised, !c.ok) << c.frequencyHz << " Hz, " << c.durationTicks << " ticks";
        // Accepted tones can last very long; without this they would still be in the queue when
        // the next case begins.
        m.sound.stopAll();
    }
}

TEST(Sound, ToneDurationsRoundToUnitsAndAreCutAt65535) {
    struct Case {
        double ticks;
        std::int64_t units;
    };
    // 0.5/32 of a tick rounds up to one unit; 0.4/32 rounds to nothing and plays nothing.
    const Case cases[] = {{1, 32}, {0.5, 16}, {0.5 / 32, 1}, {2047.99, 65535}, {65535, 65535}, {0.4 / 32, 0}};
    for (const Case& c : cases) {
        pc::Machine machine;
        SpeakerRecorder recorder;
        const pc::Attachment recorderAttached = machine.sound.speaker().attach(recorder);
        const pc::Micros t0 = machine.now() + machine.timing().pollPoint;
        machine.sound.playTone(1000, c.ticks);
        // 70000 units outlast the longest possible tone, so its off is always recorded.
        machine.charge(unitsToUs(70000));
        if (c.units == 0) {
            EXPECT_TRUE(recorder.changes.empty()) << c.ticks;
            continue;
        }
        EXPECT_EQ(recorder.changes, (Changes{on(t0, 1193), off(t0 + unitsToUs(c.units))})) << c.ticks;
    }
}

TEST_F(SoundFixture, ProgramWritesMixWithTheQueue) {
    // A program's own tone is cut off when a queued note ends, as on the PC.
    m.sound.playMusic("MB");
    m.sound.playTone(1000, 1);
    // Only the upper bits are kept, because the queued tone has both gate bits set at this moment.
    // The divisor then goes in low byte first: 0x20, 0x4E is 0x4E20 = 20000.
    const std::uint8_t kept = m.inPort(0x61) & ~3;
    m.outPort(0x43, 0xB6);
    m.outPort(0x42, 0x20);
    m.outPort(0x42, 0x4E);
    m.outPort(0x61, kept | 3);
    EXPECT_EQ(m.sound.speaker().output().divisor, 20000u);
    m.charge(100000);
    EXPECT_FALSE(m.sound.speaker().output().sounding);
}

}  // namespace
