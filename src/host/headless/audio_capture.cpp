/*
 * Renders the speaker's sound piecewise into a WAV file. start sets the first event one chunk
 * ahead, each event renders up to its time and sets the next, and finish renders the remainder.
 */
#include "host/headless/audio_capture.h"

#include "host/common/host.h"

namespace host {

AudioCapture::AudioCapture(const std::string& path) : wav_(std::make_unique<WavWriter>(path, renderer_.sampleRateHz())) {
    if (!wav_->ok()) throw SetupError("cannot create the audio file " + path);
}

void AudioCapture::start(pc::Micros now) { next_ = now + kChunkUs; }

void AudioCapture::onTime(pc::Micros now) {
    renderUpTo(now);
    next_ = now + kChunkUs;
}

void AudioCapture::renderUpTo(pc::Micros until) {
    samples_.clear();
    renderer_.render(until, samples_);
    if (!samples_.empty()) wav_->append(samples_);
}

bool AudioCapture::finish(pc::Micros now) {
    if (!wav_) return true;  // finished before
    renderUpTo(now);
    // Asks for no more events, as the writer is about to go.
    next_ = pc::kNever;
    const bool ok = wav_->ok();
    wav_.reset();  // finishes the header
    return ok;
}

}  // namespace host
