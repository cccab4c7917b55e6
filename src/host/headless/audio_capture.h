// AudioCapture: --audio-out, everything the speaker plays rendered in emulated time into a WAV
// file, so a headless run gives the same sound as the window, sample for sample.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/common/audio_renderer.h"
#include "services/machine.h"

namespace host {

class AudioCapture final : public pc::TimeSource {
public:
    // Creates the file at once; throws SetupError when it cannot.
    explicit AudioCapture(const std::string& path);
    ~AudioCapture() override;

    void attach(pc::Machine& machine);
    // Renders up to the end of the run, detaches and finishes the file. False when the file
    // could not be written completely.
    bool finish();

    pc::Micros nextEventUs() const override { return next_; }
    void onTime(pc::Micros now) override;

private:
    // Emulated time rendered in one piece: keeps the sample buffer small.
    static constexpr pc::Micros kChunkUs = 100'000;
    void renderUpTo(pc::Micros until);

    std::string path_;
    SpeakerRenderer renderer_;
    std::unique_ptr<WavWriter> wav_;
    std::vector<std::int16_t> samples_;
    pc::Machine* machine_ = nullptr;
    pc::Micros next_ = pc::kNever;
};

}  // namespace host
