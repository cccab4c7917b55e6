/*
 * Plays a parsed script against the console as a time source. onTime runs steps one after another
 * until runStep returns false, which means the step has set next_ and wants to be called again
 * then. keysPressed_, waiting_ and deadline_ carry the current step's progress between those calls
 * and are cleared or set afresh for the next step. The run ends by a thrown PowerOff, with the
 * normal status after the last step or the check-failed status from fail.
 */
#include "host/headless/script_engine.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "host/common/png_writer.h"
#include "host/common/run_report.h"
#include "services/codepage.h"

namespace host {

namespace {

std::string trimmedRight(std::string text) {
    // For an all-blank text npos + 1 wraps to 0, and everything is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

ScriptEngine::ScriptEngine(Console& console, Script script, MessageSink messages, MonitorChoice monitor)
    : console_(console),
      script_(std::move(script)),
      messages_(std::move(messages)),
      monitor_(monitor),
      next_(console.now()) {}

// Steps that need no time run within one call, at the same emulated moment. next_ starts at the
// construction time, so the first step is due at once.
void ScriptEngine::onTime(pc::Micros now) {
    while (current_ < script_.steps.size()) {
        if (!runStep(script_.steps[current_], now)) return;
        ++current_;
        keysPressed_ = 0;
        waiting_ = false;
    }
    next_ = pc::kNever;
    throw pc::PowerOff{kExitNormal};
}

bool ScriptEngine::runStep(const ScriptStep& step, pc::Micros now) {
    switch (step.op) {
        case ScriptOp::Type:
        case ScriptOp::Key:
            // Tested before pressing, so the gap after the last key also passes before the step is
            // done. Two keys take three calls: press, press, done.
            if (keysPressed_ == step.keys.size()) return true;
            {
                const KeyPress& press = step.keys[keysPressed_++];
                console_.keyPress(press.scanCode, press.character);
            }
            next_ = now + kKeyPressGapUs;
            return false;
        case ScriptOp::Wait:
            // The second call ends the wait without comparing times: it relies on being called no
            // earlier than next_.
            if (waiting_) return true;
            waiting_ = true;
            next_ = step.duration.ticks ? pc::clockTickTimeUs(console_.clockTicks() + step.duration.amount)
                                        : now + step.duration.amount;
            return false;
        case ScriptOp::WaitText: {
            // The screen is looked at before the deadline, so a text that shows just at the limit
            // still counts.
            const auto& rows = screenRows();
            const bool shown = std::any_of(
                rows.begin(), rows.end(), [&](const std::string& row) { return row.find(step.text) != std::string::npos; });
            if (shown) return true;
            // Set on the first look only; later polls must not push the deadline back.
            if (!waiting_) {
                waiting_ = true;
                deadline_ = step.duration.ticks ? pc::clockTickTimeUs(console_.clockTicks() + step.duration.amount)
                                                : now + step.duration.amount;
            }
            if (now >= deadline_)
                fail(step, "\"" + step.written + "\" did not show within " + step.duration.written +
                               "; the screen shows:\n" + screenListing());
            // The last poll falls exactly on the deadline, not past it.
            next_ = std::min(now + kWaitTextPollUs, deadline_);
            return false;
        }
        case ScriptOp::ExpectText: {
            const std::string row = screenRows()[static_cast<std::size_t>(step.row - 1)];
            const std::size_t from = static_cast<std::size_t>(step.column - 1);
            // A row shorter than the column gives an empty text, which cannot match as the parser
            // refuses empty ones.
            const std::string found = from < row.size() ? row.substr(from, step.text.size()) : std::string();
            if (found != step.text)
                fail(step, "expected \"" + step.written + "\" at row " + std::to_string(step.row) + ", column " +
                               std::to_string(step.column) + " but found \"" + pc::cp437ToUtf8(found) + "\"; row " +
                               std::to_string(step.row) + " reads \"" + trimmedRight(pc::cp437ToUtf8(row)) + "\"");
            return true;
        }
        case ScriptOp::Stick:
            // Joystick A has axes 0 and 1, B has 2 and 3.
            console_.stickAxis(2 * step.stick, step.x);
            console_.stickAxis(2 * step.stick + 1, step.y);
            return true;
        case ScriptOp::Button: console_.button(step.button, step.down); return true;
        case ScriptOp::Screenshot:
        case ScriptOp::DumpScreen: {
            const bool picture = step.op == ScriptOp::Screenshot;
            const bool written = !picture   ? writeScreenText(step.path, console_)
                                 : step.raw ? writePng(step.path, monitor_.picture(console_.frame(), false))
                                            : writePng(step.path, monitor_.picture(console_));
            if (!written) fail(step, std::string(picture ? "screenshot" : "dump-screen") + " cannot write " + step.path);
            return true;
        }
    }
    return true;
}

const std::array<std::string, 25>& ScriptEngine::screenRows() { return reader_.read(console_.frame()); }

std::string ScriptEngine::screenListing() {
    std::string listing;
    const auto& rows = screenRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        char number[24];
        std::snprintf(number, sizeof number, "%2zu| ", i + 1);
        listing += number + trimmedRight(pc::cp437ToUtf8(rows[i])) + (i + 1 < rows.size() ? "\n" : "");
    }
    return listing;
}

// Does not return, so callers go on as if the check had passed. The message goes out before the
// throw ends the run.
void ScriptEngine::fail(const ScriptStep& step, const std::string& message) {
    if (messages_) messages_("script line " + std::to_string(step.line) + ": " + message);
    next_ = pc::kNever;
    throw pc::PowerOff{kExitCheckFailed};
}

}  // namespace host
