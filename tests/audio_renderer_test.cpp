// The speaker renderer and the WAV capture: pitch, length, band limiting, clicks, and samples
// that do not depend on how rendering is paced.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "host/common/audio_renderer.h"
#include "services/machine.h"
#include "support/file_bytes.h"

namespace {

namespace fs = std::filesystem;
using Samples = std::vector<std::int16_t>;
constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// A scripted speaker: port writes at given emulated times, rendered in chunks of `chunkUs`
// (0: one call), with every change handed over before the chunk that covers it.
struct Script {
    std::vector<std::pair<pc::Micros, std::function<void(pc::SpeakerDevice&, pc::Micros)>>> steps;

    void tone(pc::Micros at, std::uint32_t divisor) {
        steps.push_back({at, [divisor](pc::SpeakerDevice& s, pc::Micros t) {
                             s.loadDivisor(t, divisor);
                             s.writeControl(t, s.readControl() | 3);
                         }});
    }
    void silence(pc::Micros at) {
        steps.push_back({at, [](pc::SpeakerDevice& s, pc::Micros t) { s.silence(t); }});
    }

    Samples render(pc::Micros untilUs, pc::Micros chunkUs = 0) const {
        pc::SpeakerDevice speaker;
        host::SpeakerRenderer renderer(kRate);
        const pc::Attachment rendererAttached = speaker.attach(renderer);
        Samples out;
        std::size_t next = 0;
        pc::Micros t = 0;
        while (t < untilUs) {
            t = chunkUs == 0 ? untilUs : std::min(untilUs, t + chunkUs);
            for (; next < steps.size() && steps[next].first <= t; ++next) steps[next].second(speaker, steps[next].first);
            renderer.render(t, out);
        }
        return out;
    }
};

double sampleTime(std::size_t index) { return static_cast<double>(index) / kRate; }

// Times (s) where the signal crosses zero going up, interpolated between samples.
std::vector<double> upwardCrossings(const Samples& s, std::size_t from, std::size_t to) {
    std::vector<double> times;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double frac = -s[i - 1] / static_cast<double>(s[i] - s[i - 1]);
            times.push_back(sampleTime(i - 1) + frac / kRate);
        }
    }
    return times;
}

// Power at one frequency (Goertzel over a Hann-windowed stretch).
double powerAt(const Samples& s, std::size_t from, std::size_t to, double hz) {
    const double w = 2 * kPi * hz / kRate;
    double s1 = 0, s2 = 0;
    const double n = static_cast<double>(to - from);
    for (std::size_t i = from; i < to; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(i - from) / n);
        const double s0 = s[i] * hann + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
}

int maxStep(const Samples& s, std::size_t from, std::size_t to) {
    int worst = 0;
    for (std::size_t i = from + 1; i < to; ++i) worst = std::max(worst, std::abs(s[i] - s[i - 1]));
    return worst;
}

struct TempFolder {
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "prism_audio_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

std::uint32_t le(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

TEST(WavCapture, AKnownToneHasItsPitchAndLength) {
    TempFolder folder;
    const fs::path wav = folder.path / "tone.wav";
    pc::Machine m;
    host::SpeakerRenderer renderer(kRate);
    const pc::Attachment rendererAttached = m.sound.speaker().attach(renderer);
    const pc::Micros start = m.now() + m.timing().pollPoint;
    m.sound.playMusic("MB");
    m.sound.playTone(440, 16);  // 512 units, divisor 2711
    m.charge(1200000);
    {
        host::WavWriter writer(wav.string(), kRate);
        Samples samples;
        renderer.render(m.now(), samples);
        writer.append(samples);
        ASSERT_TRUE(writer.finish());
    }

    const std::string bytes = testing_support::readBytes(wav);
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(le(bytes, 4, 4), bytes.size() - 8);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le(bytes, 16, 4), 16u);
    EXPECT_EQ(le(bytes, 20, 2), 1u);  // PCM
    EXPECT_EQ(le(bytes, 22, 2), 1u);  // mono
    EXPECT_EQ(le(bytes, 24, 4), 48000u);
    EXPECT_EQ(le(bytes, 28, 4), 96000u);
    EXPECT_EQ(le(bytes, 32, 2), 2u);
    EXPECT_EQ(le(bytes, 34, 2), 16u);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    const std::uint32_t dataBytes = le(bytes, 40, 4);
    ASSERT_EQ(dataBytes, bytes.size() - 44);
    // Every sample before the end of the run, 1.2 s and one poll point.
    EXPECT_EQ(dataBytes / 2, static_cast<std::uint32_t>((m.now() * kRate + 999999) / 1000000));
    Samples s(dataBytes / 2);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>(le(bytes, 44 + 2 * i, 2));

    // Length: from the first to the last loud sample.
    std::size_t first = s.size(), last = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (std::abs(s[i]) > 3000) {
            first = std::min(first, i);
            last = i;
        }
    }
    ASSERT_LT(first, last);
    const double expectedStart = start / 1e6;
    const double expectedLength = pc::music::unitsToUs(512) / 1e6;
    EXPECT_NEAR(sampleTime(first), expectedStart, 0.002);
    EXPECT_NEAR(sampleTime(last) - sampleTime(first), expectedLength, 0.003);

    // Pitch: upward zero crossings well inside the tone.
    const auto crossings = upwardCrossings(s, first + kRate / 50, last - kRate / 50);
    ASSERT_GT(crossings.size(), 300u);
    const double hz = (crossings.size() - 1) / (crossings.back() - crossings.front());
    EXPECT_NEAR(hz, 1193180.0 / 2711, 0.05);
}

TEST(WavCapture, UnwritablePathFailsCleanly) {
    TempFolder folder;
    host::WavWriter writer((folder.path / "no" / "such" / "dir.wav").string(), kRate);
    EXPECT_FALSE(writer.ok());
    writer.append(Samples(100, 1));
    EXPECT_FALSE(writer.finish());
}

TEST(SpeakerRenderer, SamplesDoNotDependOnHowRenderingIsPaced) {
    // The engine sweep, as the game plays it: every 3 ms the gate closes for 8 us and reopens
    // with the next divisor; pauses, a gate left off, and a tone above hearing.
    Script script;
    pc::Micros t = 1000;
    for (int round = 0; round < 3; ++round) {
        for (std::uint32_t d = 7850; d >= 2150; d -= 150, t += 3000) {
            script.silence(t);
            script.tone(t + 8, d);
        }
        script.silence(t);
        t += 40000;
        script.tone(t, 30);
        t += 20000;
        script.tone(t, 41536);
        t += 60000;
    }
    const pc::Micros until = t + 50000;
    const Samples whole = script.render(until);
    EXPECT_EQ(whole.size(), static_cast<std::size_t>((until * kRate + 999999) / 1000000));
    EXPECT_EQ(script.render(until, 2000), whole);
    EXPECT_EQ(script.render(until, 997), whole);
    EXPECT_EQ(script.render(until, 7), whole);  // shorter than a sample
}

TEST(SpeakerRenderer, ACopyLooksAheadAsTheRendererGoesOnWithoutDisturbingIt) {
    // A tone sounding and a change still on its way (at the moment rendered up to): a copy run
    // on by a count of samples gives exactly what the original renders for those samples when no
    // other change comes, and the original goes on as if no copy had been made.
    pc::SpeakerDevice speaker;
    host::SpeakerRenderer renderer(kRate);
    const pc::Attachment rendererAttached = speaker.attach(renderer);
    speaker.loadDivisor(1000, 2711);
    speaker.writeControl(1000, speaker.readControl() | 3);
    Samples original;
    renderer.render(20000, original);
    speaker.loadDivisor(20000, 5423);
    Samples ahead;
    {
        host::SpeakerRenderer copy(renderer);
        copy.renderMore(1536, ahead);
        copy.renderMore(0, ahead);
        copy.renderMore(7, ahead);
    }
    ASSERT_EQ(ahead.size(), 1543U);
    const std::size_t from = original.size();
    // Up to the moment of the last look-ahead sample (sample n stands for n / kRate seconds).
    renderer.render(static_cast<pc::Micros>((from + ahead.size() - 1) * 1000000 / kRate + 1), original);
    ASSERT_EQ(original.size(), from + ahead.size());
    EXPECT_TRUE(std::equal(ahead.begin(), ahead.end(), original.begin() + static_cast<std::ptrdiff_t>(from)));
    // The change on its way is in the look-ahead: an octave lower than before it.
    EXPECT_LT(upwardCrossings(ahead, 0, 768).size(), upwardCrossings(original, from - 768, from).size());
}

TEST(SpeakerRenderer, HighTonesDoNotAlias) {
    // 7019 Hz: its 5th, 7th and 9th harmonics lie above 24 kHz and would fold back to
    // 12.9 kHz, 1.1 kHz and 15.2 kHz.
    Script script;
    script.tone(0, 170);
    const Samples s = script.render(1000000);
    const double f0 = 1193180.0 / 170;
    const double fundamental = powerAt(s, kRate / 4, 3 * kRate / 4, f0);
    for (int harmonic : {5, 7, 9}) {
        const double alias = std::fabs(kRate - std::fmod(harmonic * f0, kRate));
        const double db = 10 * std::log10(powerAt(s, kRate / 4, 3 * kRate / 4, alias) / fundamental);
        EXPECT_LT(db, -50) << "alias of harmonic " << harmonic << " at " << alias << " Hz";
    }
}

TEST(SpeakerRenderer, GateSwitchesRampInsteadOfClicking) {
    // 18.2 Hz: no edge of the wave falls between 100 and 105 ms, so only the gate moves.
    Script script;
    script.tone(100000, 65536);
    script.silence(105000);
    const Samples s = script.render(200000);
    int loudest = 0;
    for (std::int16_t v : s) loudest = std::max(loudest, std::abs(v));
    EXPECT_GT(loudest, 8000);
    EXPECT_LT(maxStep(s, 0, s.size()), 600);
}

TEST(SpeakerRenderer, BriefGateGapsOfAProgramToneAreInaudible) {
    Script steady, gapped;
    steady.tone(0, 1193);
    gapped.tone(0, 1193);
    for (pc::Micros t = 5000; t < 300000; t += 5000) {
        gapped.silence(t);
        gapped.tone(t + 8, 1193);
    }
    const Samples a = steady.render(300000);
    const Samples b = gapped.render(300000);
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    EXPECT_LT(worst, 500);
}

TEST(SpeakerRenderer, PitchChangesKeepThePhase) {
    // No shortened or lengthened half cycle where the divisor changes.
    Script script;
    script.tone(0, 2711);
    for (int i = 1; i < 40; ++i) script.tone(i * 7919, i % 2 ? 2400 : 2711);
    const Samples s = script.render(330000);
    const auto crossings = upwardCrossings(s, kRate / 100, s.size());
    const double shortest = 2400.0 / 1193180, longest = 2711.0 / 1193180;
    for (std::size_t i = 1; i < crossings.size(); ++i) {
        const double period = crossings[i] - crossings[i - 1];
        ASSERT_GT(period, shortest * 0.97) << "at " << crossings[i];
        ASSERT_LT(period, longest * 1.03) << "at " << crossings[i];
    }
}

TEST(SpeakerRenderer, TonesAboveHearingAreSilent) {
    Script script;
    script.tone(1000, 30);  // 39.8 kHz
    script.tone(50000, 1);  // 1.19 MHz
    const Samples s = script.render(100000);
    EXPECT_EQ(std::count(s.begin(), s.end(), 0), static_cast<long>(s.size()));
}

}  // namespace
