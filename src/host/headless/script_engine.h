// ScriptEngine: runs an automation script against the machine in emulated time, through the
// host's console.
//
// A TimeSource: each step runs at the emulated time the previous one left it, between two
// program steps, the way a person at the keyboard acts between two instructions. Every key
// press is followed by 50 ms before the next one, so programs see keys one at a time as they
// would from a typist. The end of the script switches the machine off (pc::PowerOff{0}); a
// failed check or a screen file that cannot be written reports the script line and what the
// screen showed, and switches the machine off with kExitCheckFailed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/common/host.h"
#include "host/common/monitor.h"
#include "host/common/screen_reader.h"
#include "host/headless/script.h"
#include "services/machine.h"

namespace host {

// Emulated time between a key press and the next script step.
constexpr pc::Micros kKeyPressGapUs = 50'000;
// How often wait-text looks at the screen, in emulated time.
constexpr pc::Micros kWaitTextPollUs = 10'000;

class ScriptEngine final : public pc::TimeSource {
public:
    // Screenshots show what `monitor` shows.
    ScriptEngine(Console& console, Script script, MessageSink messages, MonitorChoice monitor = MonitorChoice::Auto);
    pc::Micros nextEventUs() const override { return next_; }
    void onTime(pc::Micros now) override;

private:
    // Runs the current step; false when it needs time to pass first (next_ is then set).
    bool runStep(const ScriptStep& step, pc::Micros now);
    [[noreturn]] void fail(const ScriptStep& step, const std::string& message);
    std::string screenListing();
    // The screen's rows as the programs left them, read again only where the picture changed: a
    // wait-text that looks every 10 ms would otherwise spend most of a headless game reading
    // unchanged screens.
    const std::array<std::string, 25>& screenRows();

    Console& console_;
    Script script_;
    MessageSink messages_;
    Monitor monitor_;
    std::size_t current_ = 0;      // the step running or next to run
    std::size_t keysPressed_ = 0;  // of the current type/key step
    bool waiting_ = false;         // the current wait has been scheduled
    pc::Micros deadline_ = 0;      // of the current wait-text
    pc::Micros next_;
    ScreenReader reader_;
};

}  // namespace host
