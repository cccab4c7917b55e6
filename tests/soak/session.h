// What a soak session is made of besides its player, shared with the sweeps: the play folder
// laid out for it, and the bound that switches the machine off. No window, no sound, virtual
// time: a session's time sources are all that drive it.
#pragma once

#include <filesystem>
#include <functional>

#include "services/machine.h"

namespace soak {

// The folder a session plays in: the play folder's data files (what the programs only read),
// the monitor marker the play folder starts with, and the two programs (a hand-off looks for the
// other program's file).
void layOutFolder(const std::filesystem::path& from, const std::filesystem::path& to);

// Switches the machine off at `atUs`, as closing the window does, with exit status `status`;
// `progress`, when given, is told the emulated time every second.
class Bound final : public pc::TimeSource {
public:
    Bound(pc::Micros atUs, int status, std::function<void(pc::Micros)> progress = {});
    pc::Micros nextEventUs() const override;
    void onTime(pc::Micros now) override;

private:
    pc::Micros atUs_;
    int status_;
    std::function<void(pc::Micros)> progress_;
    pc::Micros nextProgressUs_;
};

}  // namespace soak
