// Automation scripts: the parser, then the parsed steps run against a small program that shows
// what is typed (and switches to a graphics mode on "g", back to text on "t"), so the screen
// reading of wait-text and expect-text sees text and graphics screens. The parser answers every
// input with a script or an error naming a line of it; a script runs to its end or to a failed
// check, never further. Screenshot and dump-screen steps are parsed but not run: their paths
// come from the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_rig.h"
#include "host/common/host.h"
#include "host/headless/script.h"
#include "host/headless/script_engine.h"
#include "services/machine.h"
#include "services/runner.h"
#include "support/programs.h"

namespace {

using fuzzrig::check;
using fuzzrig::countLines;

// Waits are cut so that one input runs in a bounded emulated time.
constexpr pc::Micros kLongestWaitUs = 200'000;
constexpr std::int64_t kLongestWaitTicks = 4;
constexpr std::size_t kMostSteps = 64;

// Shows what is typed; "g" switches to a graphics mode, "t" back to text.
void echo(pc::Machine& m) {
    for (;;) {
        const std::string key = m.input.readKeyNoWait();
        if (key == "g") {
            m.display.setScreenMode(1);
        } else if (key == "t") {
            m.display.setScreenMode(0);
        } else if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 0x20) {
            m.text.print(key);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    auto parsed = host::parseScript(source);
    if (const auto* error = std::get_if<host::ScriptError>(&parsed)) {
        fuzzrig::checkRefusal(error->line, error->message, countLines(source), "script");
        return 0;
    }
    host::Script script = std::get<host::Script>(std::move(parsed));
    host::Script runnable;
    int lastLine = 0;
    for (host::ScriptStep& step : script.steps) {
        check(step.line > lastLine && step.line <= countLines(source), "steps out of line order");
        lastLine = step.line;
        if (step.op == host::ScriptOp::Screenshot || step.op == host::ScriptOp::DumpScreen) continue;
        if (step.op == host::ScriptOp::Wait || step.op == host::ScriptOp::WaitText) {
            host::ScriptDuration& d = step.duration;
            check(d.amount >= 0, "a negative duration");
            d.amount = std::min<std::int64_t>(d.amount, d.ticks ? kLongestWaitTicks : kLongestWaitUs);
        }
        if (step.op == host::ScriptOp::Stick)
            check(step.x >= 0 && step.x <= 255 && step.y >= 0 && step.y <= 255, "an axis out of range");
        // Long texts are typed 50 ms a key: keep them short as well.
        if (step.keys.size() > 16) step.keys.resize(16);
        if (runnable.steps.size() < kMostSteps) runnable.steps.push_back(std::move(step));
    }

    pc::MachineConfig config;
    config.gamePort = true;
    pc::Machine machine(config);
    host::Console console(machine);
    host::ScriptEngine engine(console, std::move(runnable), {});
    // Every step takes at most a wait's worth of time and some key presses.
    fuzzrig::Deadline deadline(static_cast<pc::Micros>(kMostSteps) * 1'000'000 + 10'000'000);
    const pc::Attachment engineAttached = machine.attach(engine), deadlineAttached = machine.attach(deadline);
    pc::ProgramTable programs;
    programs.add("ECHO", testing_support::programOf(echo));
    const pc::RunResult result = pc::runSystem(machine, programs, "ECHO");
    check(!deadline.reached(), "the script did not end");
    check(result.poweredOff && (result.exitStatus == host::kExitNormal || result.exitStatus == host::kExitCheckFailed),
          "the run ended with status " + std::to_string(result.exitStatus));
    return 0;
}
