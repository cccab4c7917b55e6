// AudioCapture: --audio-out, everything the speaker plays rendered in emulated time into a WAV
// file, so a headless run gives the same sound as the window, sample for sample.
//
// The runner hangs its sink on the speaker and the capture itself (a time source that renders
// one chunk at a time, keeping the sample buffer small) on the machine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/common/audio_renderer.h"
#include "host/common/wav_writer.h"
#include "services/machine.h"

namespace host {

class AudioCapture final : public pc::TimeSource {
public:
    // Creates the file at once; throws SetupError when it cannot.
    explicit AudioCapture(const std::string& path);

    // The run starts at emulated time `now`.
    void start(pc::Micros now);
    pc::SpeakerSink& sink() { return renderer_; }
    // Renders up to `now`, the end of the run, and finishes the file. False when the file could
    // not be written completely.
    bool finish(pc::Micros now);

    pc::Micros nextEventUs() const override { return next_; }
    void onTime(pc::Micros now) override;

private:
    // Emulated time rendered in one piece.
    static constexpr pc::Micros kChunkUs = 100'000;
    void renderUpTo(pc::Micros until);

    SpeakerRenderer renderer_;
    std::unique_ptr<WavWriter> wav_;
    std::vector<std::int16_t> samples_;
    pc::Micros next_ = pc::kNever;
};

}  // namespace host
