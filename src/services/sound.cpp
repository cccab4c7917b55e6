#include "services/sound.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "services/ascii.h"
#include "services/machine.h"

namespace pc {

// ---- The music arithmetic ------------------------------------------------------------------

namespace music {

Micros unitsToUs(std::int64_t units) { return units * kUnitClocks * 1000000 / kTimerInputHz; }

int noteFrequencyHz(int note) {
    // The top octave; lower octaves halve it.
    static constexpr int kTopOctaveHz[12] = {4186, 4435, 4699, 4978, 5274, 5588, 5920, 6272, 6645, 7040, 7459, 7902};
    const int octave = (note - 1) / 12;
    const int step = (note - 1) % 12;
    const int shift = 6 - octave;
    if (shift == 0) return kTopOctaveHz[step];
    return (kTopOctaveHz[step] + (1 << (shift - 1))) >> shift;
}

std::uint32_t divisorForHz(int frequencyHz) {
    return static_cast<std::uint32_t>(kTimerInputHz) / static_cast<std::uint32_t>(frequencyHz);
}

int noteUnits(int tempo, int noteLength) { return 139776 / (tempo * noteLength); }

NoteSplit splitNote(int units, Articulation articulation) {
    switch (articulation) {
        case Articulation::Legato: return {units, 0};
        case Articulation::Staccato: return {std::max(1, 3 * units / 4), units / 4};
        case Articulation::Normal: break;
    }
    return {std::max(1, 7 * units / 8), units / 8};
}

}  // namespace music

// ---- The queue -------------------------------------------------------------------------------

// The note queue, the sounding entry at its front. Entry end times are counted from an anchor
// (the start of the first entry after the queue was idle) in whole units, so a long run of
// notes never drifts from the unit grid.
class Sound::Queue final : public TimeSource {
public:
    struct Entry {
        std::uint32_t units;
        std::uint32_t divisor;  // 0: a rest
    };

    explicit Queue(SpeakerDevice& speaker) : speaker_(speaker) {}

    Micros nextEventUs() const override { return entries_.empty() ? kNever : endUs_; }
    void onTime(Micros now) override { finishDue(now); }

    std::size_t size() const { return entries_.size(); }
    Micros soundingEndUs() const { return endUs_; }

    // Adds an entry; when the queue is idle it starts at `now`.
    void push(Entry entry, Micros now) {
        entries_.push_back(entry);
        if (entries_.size() > 1) return;
        anchorUs_ = now;
        unitsSinceAnchor_ = 0;
        start(now);
    }

    // Ends every entry whose time is up; the next one starts exactly where its predecessor ends.
    void finishDue(Micros now) {
        while (!entries_.empty() && endUs_ <= now) {
            const Micros end = endUs_;
            entries_.pop_front();
            if (entries_.empty()) {
                speaker_.silence(end);
                return;
            }
            // Keep the arithmetic small over hours of background music.
            if (unitsSinceAnchor_ > kReanchorUnits) {
                anchorUs_ = end;
                unitsSinceAnchor_ = 0;
            }
            start(end);
        }
    }

    void clear(Micros now) {
        entries_.clear();
        speaker_.silence(now);
    }

private:
    static constexpr std::int64_t kReanchorUnits = std::int64_t{1} << 20;

    void start(Micros at) {
        const Entry& e = entries_.front();
        unitsSinceAnchor_ += e.units;
        endUs_ = anchorUs_ + music::unitsToUs(unitsSinceAnchor_);
        if (e.divisor == 0) {
            speaker_.silence(at);
        } else {
            speaker_.loadDivisor(at, e.divisor);
            speaker_.writeControl(at, speaker_.readControl() | SpeakerDevice::kGateBits);
        }
    }

    SpeakerDevice& speaker_;
    std::deque<Entry> entries_;
    Micros anchorUs_ = 0;
    std::int64_t unitsSinceAnchor_ = 0;
    Micros endUs_ = 0;
};

// ---- Sound -----------------------------------------------------------------------------------

Sound::Sound(Machine& machine)
    : machine_(machine), queue_(std::make_unique<Queue>(speaker_)), queueAttached_(machine_.attach(*queue_)) {}

Sound::~Sound() = default;

std::size_t Sound::queuedEntries() const { return queue_->size(); }

void Sound::waitForSoundingEntry() {
    machine_.advanceTo(queue_->soundingEndUs());
    // Inside another time source the machine only moves its clock on: end the entry here.
    queue_->finishDue(machine_.now());
}

void Sound::request(std::uint32_t units, std::uint32_t divisor) {
    if (settings_.musicBackground) {
        capacity_ = kBackgroundCapacity;
        if (units == 0) return;
        while (queue_->size() >= capacity_) waitForSoundingEntry();
        queue_->push({units, divisor}, machine_.now());
        return;
    }
    // Foreground: wait until nothing is queued behind the sounding entry, then let the new entry
    // follow it without a gap; the request is done once its entry sounds.
    while (queue_->size() > 1) waitForSoundingEntry();
    if (units == 0) {
        // Nothing to play: only the wait for the sounding entry remains.
        while (queue_->size() > 0) waitForSoundingEntry();
        return;
    }
    queue_->push({units, divisor}, machine_.now());
    while (queue_->size() > 1) waitForSoundingEntry();
}

void Sound::playNote(int note) {
    const int units = music::noteUnits(settings_.tempo, settings_.noteLength);
    if (note == 0) {
        request(static_cast<std::uint32_t>(units), 0);
        return;
    }
    const std::uint32_t divisor = music::divisorForHz(music::noteFrequencyHz(note));
    const music::NoteSplit split = music::splitNote(units, settings_.articulation);
    request(static_cast<std::uint32_t>(split.soundUnits), divisor);
    if (split.restUnits > 0) request(static_cast<std::uint32_t>(split.restUnits), 0);
}

namespace {

// Reads a music string: commands are letters, blanks anywhere are skipped.
class MusicReader {
public:
    explicit MusicReader(std::string_view text) : text_(text) {}

    static constexpr int kEnd = -1;

    // The next non-blank character, upper-cased; kEnd at the end.
    int next() {
        skipBlanks();
        if (pos_ >= text_.size()) return kEnd;
        return static_cast<unsigned char>(asciiUpper(text_[pos_++]));
    }

    // A decimal number; -1 when there is none. Long numbers saturate (they are out of range).
    long number() {
        skipBlanks();
        long value = -1;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            value = std::min(kSaturated, std::max(0L, value) * 10 + (text_[pos_] - '0'));
            ++pos_;
        }
        return value;
    }

private:
    static constexpr long kSaturated = 1000000;

    void skipBlanks() {
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

void Sound::playMusic(std::string_view musicString) {
    machine_.poll();
    MusicReader reader(musicString);
    // Reads a number in [low, high] or raises error 5 (a missing number included).
    const auto numberIn = [&](long low, long high) {
        const long n = reader.number();
        if (n < low || n > high) machine_.raise(kIllegalFunctionCall);
        return static_cast<int>(n);
    };
    for (int c = reader.next(); c != MusicReader::kEnd; c = reader.next()) {
        switch (c) {
            case 'M':
                switch (reader.next()) {
                    case 'F': settings_.musicBackground = false; break;
                    case 'B': settings_.musicBackground = true; break;
                    case 'S': settings_.articulation = Articulation::Staccato; break;
                    case 'L': settings_.articulation = Articulation::Legato; break;
                    case 'N': settings_.articulation = Articulation::Normal; break;
                    default: machine_.raise(kIllegalFunctionCall);
                }
                break;
            case 'L': settings_.noteLength = numberIn(1, 64); break;
            case 'T': settings_.tempo = numberIn(32, 255); break;
            case 'N': playNote(numberIn(0, 84)); break;
            default: machine_.raise(kIllegalFunctionCall);
        }
    }
}

void Sound::playTone(double frequencyHz, double durationTicks) {
    machine_.poll();
    // The negated comparisons also refuse NaN.
    if (!(frequencyHz >= 37 && frequencyHz <= 32767)) machine_.raise(kIllegalFunctionCall);
    if (!(durationTicks >= 0 && durationTicks < 65536)) machine_.raise(kIllegalFunctionCall);
    if (durationTicks == 0) {
        queue_->clear(machine_.now());
        return;
    }
    const auto units = static_cast<std::uint32_t>(std::min(65535L, std::lround(durationTicks * 32)));
    request(units, static_cast<std::uint32_t>(static_cast<double>(kTimerInputHz) / frequencyHz));
}

void Sound::beep() {
    machine_.poll();
    request(128, music::divisorForHz(800));
}

void Sound::stopAll() { queue_->clear(machine_.now()); }

void Sound::resetForProgram() {
    settings_ = MusicSettings{};
    capacity_ = kForegroundCapacity;
}

}  // namespace pc
