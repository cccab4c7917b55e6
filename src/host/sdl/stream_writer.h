// StreamWriter: what the program writes to the sound server, and when, apart from the server's
// protocol (PulseStream speaks that).
//
// The server plays as soon as it has samples, whatever moments they stand for. So the first sound
// after a pause is put behind as much silence as makes it heard the cushion after its own moment
// (the silence before it in the pacer's step is left out), and the writes that follow are
// fitted to the cushion (StreamCushion).
//
// Every write also carries a look-ahead: what the speaker goes on to play if nothing changes
// (the renderer, run on from a copy). The server plays it only when the program's next write is
// late, and then it is nearly always what the program would have written: while the program
// thread sleeps late or stalls, its program does not run and cannot change the speaker. So a
// late wake-up is not heard at all, where without the look-ahead the server ran dry whenever one
// came later than the cushion. The next write compares its samples with the look-ahead the
// server holds: when they agree and the speaker has not changed since the look-ahead began, what
// is left of it stands and only its far end is added (sent again from the sample the cushion
// moved, when it moved one); otherwise the server's copy is written over from the first sample
// that differs, with a new look-ahead behind. The server takes a write that goes back for what
// it has not played yet. The cushion, not the
// look-ahead, sets how late the sound is heard.
//
// When the program stops writing (a silence) the server's stream runs dry on purpose: that
// run-dry is no underrun. Nor is one after a silent write: nothing heard is lost. A sound that
// starts again while the server still plays what was written goes on in the same stream, placed
// by its samples; one after the run-dry is placed anew. After an underrun (a stall longer than
// the look-ahead) the server waits for a few milliseconds of sound and plays on from where it
// ran dry, later by the time it was dry: the sound is not placed anew (silence put in front of
// the next write would be a second gap), the cushion widens and the writes take the rest of the
// delay out.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "host/common/audio_renderer.h"
#include "host/sdl/stream_cushion.h"

namespace host {

class StreamWriter {
public:
    using Clock = StreamCushion::Clock;
    using Ms = StreamCushion::Ms;
    // Hands `count` samples to the server, written over the last `back` samples sent before.
    using Send = std::function<void(const std::int16_t* samples, std::size_t count, std::size_t back)>;

    // What follows the samples of the last write if the speaker stays as it is.
    class LookAhead {
    public:
        virtual ~LookAhead() = default;
        // Starts again from the end of the last write's samples.
        virtual void restart() = 0;
        // Appends the next `count` samples.
        virtual void next(std::size_t count, std::vector<std::int16_t>& out) = 0;
        // No change of the speaker has come since it started: one on its way at the end of
        // the last write is in no write's samples yet, but it makes the look-ahead untrue.
        virtual bool upToDate() const = 0;
    };

    // Long enough for the stalls measured in play (27 ms), short enough that a new look-ahead
    // costs little to render.
    static constexpr Ms kLookAhead{32};

    StreamWriter(int rateHz, Send send);

    // Hands a pacer step's samples on; `due` is the wall-clock moment the last of them stands for.
    void write(const std::int16_t* samples, std::size_t count, Clock::time_point due, Clock::time_point now,
               LookAhead& ahead);
    // The program stops writing (a silence): the run-dry that follows is intended.
    void pause();
    // No sound has been written since the last pause: silent steps are only counted.
    bool paused() const { return paused_; }
    // The server ran dry.
    void underflow(Clock::time_point now);
    // The server's figure for the last write's last sample, asked for when `generation()` was
    // `askedAt`: an answer from before the last start or underrun, or one that comes while
    // nothing plays, is no longer true (false: the answer was passed over).
    bool heardLate(Ms late, long long askedAt);

    // Counts the sound's starts and underruns.
    long long generation() const { return generation_; }
    long long underruns() const { return underruns_; }
    Clock::time_point lastDue() const { return lastDue_; }
    // The look-ahead the server holds beyond the last write.
    Ms lookAheadHeld() const { return duration(ahead_.size()); }
    StreamCushion& cushion() { return cushion_; }

    static bool silent(const std::int16_t* samples, std::size_t count);

private:
    // Puts the first sound (the step is not silent) behind its silence.
    void start(const std::int16_t*& samples, std::size_t& count, Clock::time_point due, Clock::time_point now);
    // A sound after a pause, while the server still plays what was written: the silent steps
    // passed over are put back in front of it.
    bool goesOn(Clock::time_point now) const;
    Ms duration(std::size_t samples) const { return Ms(static_cast<double>(samples) / samplesPerMs_); }

    double samplesPerMs_;
    Send send_;
    StreamCushion cushion_;
    bool paused_ = true;
    bool lastWriteSounded_ = false;
    long long generation_ = 0;
    long long underruns_ = 0;
    std::size_t passedOver_ = 0;  // silent samples since the pause
    Clock::time_point lastDue_{};
    std::vector<std::int16_t> zeros_;
    std::vector<std::int16_t> joined_;
    std::vector<std::int16_t> fitted_;
    // The look-ahead the server holds beyond the last write, as rendered (the cushion's moves
    // apply to the writes' own samples only).
    std::vector<std::int16_t> ahead_;
    std::vector<std::int16_t> outgoing_;
};

// The speaker renderer's look-ahead: a copy of it run on.
class RendererLookAhead final : public StreamWriter::LookAhead {
public:
    explicit RendererLookAhead(const SpeakerRenderer& renderer) : renderer_(renderer) {}
    void restart() override {
        copy_.emplace(renderer_);
        changesSeen_ = renderer_.changesReceived();
    }
    void next(std::size_t count, std::vector<std::int16_t>& out) override {
        if (!copy_) restart();
        copy_->renderMore(count, out);
    }
    bool upToDate() const override { return copy_ && changesSeen_ == renderer_.changesReceived(); }

private:
    const SpeakerRenderer& renderer_;
    std::optional<SpeakerRenderer> copy_;
    long long changesSeen_ = 0;
};

}  // namespace host
