#include "host/headless/audio_capture.h"

#include "host/common/host.h"

namespace host {

AudioCapture::AudioCapture(const std::string& path)
    : path_(path), wav_(std::make_unique<WavWriter>(path, renderer_.sampleRateHz())) {
    if (!wav_->ok()) throw SetupError("cannot create the audio file " + path);
}

AudioCapture::~AudioCapture() {
    if (machine_ != nullptr) {
        machine_->sound.speaker().removeSink(&renderer_);
        machine_->removeTimeSource(this);
    }
}

void AudioCapture::attach(pc::Machine& machine) {
    machine_ = &machine;
    machine.sound.speaker().addSink(&renderer_);
    machine.addTimeSource(this);
    next_ = machine.now() + kChunkUs;
}

void AudioCapture::onTime(pc::Micros now) {
    renderUpTo(now);
    next_ = now + kChunkUs;
}

void AudioCapture::renderUpTo(pc::Micros until) {
    samples_.clear();
    renderer_.render(until, samples_);
    if (!samples_.empty()) wav_->append(samples_);
}

bool AudioCapture::finish() {
    if (!wav_) return true;  // finished before
    if (machine_ != nullptr) {
        renderUpTo(machine_->now());
        machine_->sound.speaker().removeSink(&renderer_);
        machine_->removeTimeSource(this);
        machine_ = nullptr;
    }
    next_ = pc::kNever;
    const bool ok = wav_->ok();
    wav_.reset();  // finishes the header
    return ok;
}

}  // namespace host
