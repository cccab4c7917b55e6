#include "soak/session.h"

#include <algorithm>
#include <fstream>

namespace soak {

namespace fs = std::filesystem;

namespace {
constexpr pc::Micros kSecondUs = 1'000'000;

// The play folder's data files: what the programs only read.
constexpr const char* kDataFiles[] = {"GAME1.GME", "MSLX",     "MSL2",    "HBIK1",    "VBIK1",    "POWERPOD",
                                      "MIS1.SAV",  "MIS2.SAV", "BIK.SAV", "LTTR.SAV", "COMP.SAV"};
}  // namespace

void layOutFolder(const fs::path& from, const fs::path& to) {
    for (const char* name : kDataFiles) fs::copy_file(from / name, to / name);
    if (fs::exists(from / "RGB")) fs::copy_file(from / "RGB", to / "RGB");
    for (const char* program : {"PRZR", "bik1"}) std::ofstream(to / program) << "";
}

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
