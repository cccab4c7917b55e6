/*
 * Fills a session's folder with the files it needs, and provides the time source that reports
 * progress each second and ends the run by throwing at a set time.
 */
#include "soak/session.h"

#include <algorithm>

#include "support/play_folder.h"

namespace soak {

namespace fs = std::filesystem;

namespace {
constexpr pc::Micros kSecondUs = 1'000'000;

}  // namespace

void layOutFolder(const fs::path& from, const fs::path& to) {
    testing_support::copyFiles(testing_support::kDataFiles, to, from);
    if (fs::exists(from / "RGB")) fs::copy_file(from / "RGB", to / "RGB");
    testing_support::placePrograms(to);
}

// Without a progress function the next report is at kNever, so only the bound falls due and the
// empty progress_ is not called.
Bound::Bound(pc::Micros atUs, int status, std::function<void(pc::Micros)> progress)
    : atUs_(atUs), status_(status), progress_(std::move(progress)), nextProgressUs_(progress_ ? kSecondUs : pc::kNever) {}

pc::Micros Bound::nextEventUs() const { return std::min(atUs_, nextProgressUs_); }

void Bound::onTime(pc::Micros now) {
    if (now >= atUs_) {
        atUs_ = pc::kNever;
        throw pc::PowerOff{status_};
    }
    progress_(now);
    nextProgressUs_ = now + kSecondUs;
}

}  // namespace soak
