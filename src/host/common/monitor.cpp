#include "host/common/monitor.h"

namespace host {

Monitor::Monitor(MonitorChoice choice) : choice_(choice) {}

bool Monitor::composite(const Console& console) {
    switch (choice_) {
        case MonitorChoice::Rgb: return false;
        case MonitorChoice::Composite: return true;
        case MonitorChoice::Auto: break;
    }
    // Looking costs a scan of the folder: only when the folder's names may have changed.
    const std::uint64_t names = console.fileNameChanges();
    if (!looked_ || names != namesSeen_) {
        markerPresent_ = console.fileExists("RGB");
        namesSeen_ = names;
        looked_ = true;
    }
    return !markerPresent_;
}

const RgbImage& Monitor::picture(const pc::Frame& frame, bool composite) {
    if (!composite) {
        decodeFrame(frame, pixels_);
        return pixels_;
    }
    if (!decoder_) decoder_ = std::make_unique<CompositeDecoder>();
    return decoder_->decode(frame);
}

}  // namespace host
