// Input: trapped keys and buttons, the keyboard buffer, function key texts and the game port.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "services/machine.h"

namespace {

using pc::JoyButton;
using pc::TrapMode;

std::uint8_t scanOfKey(int key) {
    static const std::uint8_t arrows[] = {pc::scan::kUp, pc::scan::kLeft, pc::scan::kRight, pc::scan::kDown};
    return key <= 10 ? static_cast<std::uint8_t>(pc::scan::kF1 + key - 1) : arrows[key - 11];
}

void tick(pc::Machine& m) { m.advanceTo(pc::clockTickTimeUs(m.clockTicks() + 1)); }

// ---- The trap state machine ----------------------------------------------------------------------

// One step of an event sequence: a key press, a trap switch (itself a service call, so it starts
// with a poll point) or a bare poll point.
struct Step {
    enum Kind { Press, On, Off, Stop, Poll } kind;
    int key = 0;
};
Step press(int key) { return {Step::Press, key}; }
Step on(int key) { return {Step::On, key}; }
Step off(int key) { return {Step::Off, key}; }
Step stop(int key) { return {Step::Stop, key}; }
Step poll() { return {Step::Poll, 0}; }

struct TrapCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> calls;  // handler calls, by key number, in order
};

TEST(InputTraps, EventSequences) {
    const TrapCase cases[] = {
        {"three F1 presses while stopped give one call once it is on again",
         {on(1), stop(1), press(1), press(1), press(1), poll(), poll(), on(1), poll(), poll(), poll()},
         {1}},
        {"switching off discards a press that arrived while stopped",
         {on(1), stop(1), press(1), off(1), on(1), poll(), poll()},
         {}},
        {"a press while off is ignored, not remembered", {press(3), on(3), poll(), poll()}, {}},
        {"stopping an idle trap records presses for later", {stop(4), press(4), poll(), on(4), poll()}, {4}},
        {"presses while pending are not counted", {on(2), press(2), press(2), poll(), poll()}, {2}},
        {"one event per poll point, in order of occurrence",
         {on(1), on(11), on(14), press(14), press(1), press(11), poll(), poll(), poll(), poll()},
         {14, 1, 11}},
        // The poll point that starts each switch delivers the first queued event (3, then 2).
        {"a stopped slot gives up its place in the queue",
         {on(1), on(2), on(3), press(3), press(1), press(2), stop(1), on(1), poll(), poll()},
         {3, 2, 1}},
        {"a slot switched off leaves the queue",
         {on(5), on(6), on(7), press(7), press(5), press(6), off(5), poll(), poll()},
         {7, 6}},
    };
    for (const auto& c : cases) {
        pc::Machine m;
        std::vector<int> calls;
        for (int key = 1; key <= 14; ++key) m.input.setKeyHandler(key, [&calls, key] { calls.push_back(key); });
        for (const Step& s : c.steps) {
            switch (s.kind) {
                case Step::Press: m.input.hostKeyPress(scanOfKey(s.key), 0); break;
                case Step::On: m.input.setKeyTrap(s.key, TrapMode::On); break;
                case Step::Off: m.input.setKeyTrap(s.key, TrapMode::Off); break;
                case Step::Stop: m.input.setKeyTrap(s.key, TrapMode::Stop); break;
                case Step::Poll: m.poll(); break;
            }
        }
        EXPECT_EQ(calls, c.calls) << c.name;
    }
}

TEST(InputTraps, OtherKeysRunInsideAHandlerButItsOwnWaitsForItsReturn) {
    pc::Machine m;
    std::vector<std::string> log;
    m.input.setKeyHandler(1, [&] { log.push_back("F1"); });
    m.input.setKeyHandler(2, [&] {
        log.push_back("F2 begins");
        if (log.size() == 1) {
            m.input.hostKeyPress(pc::scan::kF1, 0);
            m.input.hostKeyPress(pc::scan::kF1 + 1, 0);
            m.poll();  // the handler's next step
            m.poll();
        }
        log.push_back("F2 ends");
    });
    m.input.setKeyTrap(1, TrapMode::On);
    m.input.setKeyTrap(2, TrapMode::On);
    m.input.hostKeyPress(pc::scan::kF1 + 1, 0);
    m.poll();
    EXPECT_EQ(log, (std::vector<std::string>{"F2 begins", "F1", "F2 ends"}));
    // The F2 press made during its own handler is delivered once it has returned.
    m.poll();
    m.poll();
    EXPECT_EQ(log, (std::vector<std::string>{"F2 begins", "F1", "F2 ends", "F2 begins", "F2 ends"}));
}

TEST(InputTraps, AHandlerThatSwitchesItsOwnTrapOnIsStillNotEnteredTwice) {
    pc::Machine m;
    int depth = 0, maxDepth = 0, calls = 0;
    m.input.setKeyHandler(9, [&] {
        ++calls;
        maxDepth = std::max(maxDepth, ++depth);
        m.input.setKeyTrap(9, TrapMode::On);
        m.input.hostKeyPress(pc::scan::kF1 + 8, 0);
        m.poll();
        --depth;
    });
    m.input.setKeyTrap(9, TrapMode::On);
    m.input.hostKeyPress(pc::scan::kF1 + 8, 0);
    m.poll();
    EXPECT_EQ(calls, 1);
    m.poll();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(maxDepth, 1);
}

TEST(InputTraps, AHandlerMayReplaceItsOwnRegistrationWhileItRuns) {
    pc::Machine m;
    std::vector<std::string> log;
    // Captures too large for std::function's inline buffer, so a handler destroyed while running
    // would be read after it was freed (the sanitizer build reports that).
    const std::string first(64, 'a'), second(64, 'b');
    m.input.setKeyHandler(7, [&m, &log, first, second] {
        m.input.setKeyHandler(7, [&log, second] { log.push_back(second); });
        log.push_back(first);
    });
    m.input.setKeyTrap(7, TrapMode::On);
    for (int i = 0; i < 2; ++i) {
        m.input.hostKeyPress(pc::scan::kF1 + 6, 0);
        m.poll();
    }
    EXPECT_EQ(log, (std::vector<std::string>{first, second}));
}

struct SkipToPhaseTwo {};

TEST(InputTraps, AHandlerThatThrowsLeavesItsSlotStoppedAsIfItNeverReturned) {
    pc::Machine m;
    int skips = 0, others = 0;
    m.input.setKeyHandler(10, [&] {
        ++skips;
        throw SkipToPhaseTwo{};
    });
    m.input.setKeyHandler(6, [&] { ++others; });
    m.input.setKeyTrap(10, TrapMode::On);
    m.input.setKeyTrap(6, TrapMode::On);
    m.input.hostKeyPress(pc::scan::kF10, 0);
    EXPECT_THROW(m.poll(), SkipToPhaseTwo);
    EXPECT_EQ(skips, 1);

    // Later presses are held back (still taken from the keyboard), other keys keep working.
    m.input.hostKeyPress(pc::scan::kF10, 0);
    m.input.hostKeyPress(pc::scan::kF1 + 5, 0);
    m.poll();
    m.poll();
    EXPECT_EQ(skips, 1);
    EXPECT_EQ(others, 1);
    EXPECT_EQ(m.input.readKeyNoWait(), "");
    // Switching the trap on again delivers the press it held.
    m.input.setKeyTrap(10, TrapMode::On);
    EXPECT_THROW(m.poll(), SkipToPhaseTwo);
    EXPECT_EQ(skips, 2);
}

TEST(InputTraps, AHandOffFromAHandlerLeavesNoTrapsForTheNextProgram) {
    pc::Machine m;
    m.acceptEveryProgram();
    int f1Calls = 0, f2Calls = 0;
    m.input.setKeyHandler(1, [&] { ++f1Calls; });
    m.input.setKeyHandler(2, [&] { ++f2Calls; });
    m.input.setKeyHandler(5, [&] {
        // The hand-off's own poll point delivers F2; F1 is still queued when the machine resets.
        m.input.hostKeyPress(pc::scan::kF1 + 1, 0);
        m.input.hostKeyPress(pc::scan::kF1, 0);
        m.handOff("bik1");
    });
    for (int key : {1, 2, 5}) m.input.setKeyTrap(key, TrapMode::On);
    m.input.hostKeyPress(pc::scan::kF1 + 4, 0);
    EXPECT_THROW(m.poll(), pc::HandOff);

    // The queued F1 is gone, and F1 and F5 now reach the key buffer.
    EXPECT_EQ(f2Calls, 1);
    m.poll();
    EXPECT_EQ(f1Calls, 0);
    m.input.hostKeyPress(pc::scan::kF1 + 4, 0);
    EXPECT_EQ(m.input.readKeyNoWait(), std::string("\0\x3F", 2));
}

TEST(InputTraps, NoDeliveryWhileTheErrorHandlerRuns) {
    pc::Machine m;
    int calls = 0;
    m.input.setKeyHandler(1, [&] { ++calls; });
    m.input.setKeyTrap(1, TrapMode::On);
    m.setErrorHandler(true);
    try {
        m.raise(pc::kFileNotFound);
    } catch (const pc::MachineError&) {
        m.input.hostKeyPress(pc::scan::kF1, 0);
        m.poll();
        EXPECT_EQ(calls, 0);
        m.resume();
    }
    m.poll();
    EXPECT_EQ(calls, 1);
}

TEST(InputTraps, ATrapWithoutHandlerHoldsItsPressUntilOneIsRegistered) {
    pc::Machine m;
    int calls = 0;
    m.input.setKeyTrap(12, TrapMode::On);
    m.input.hostKeyPress(pc::scan::kLeft, 0);
    m.poll();
    EXPECT_EQ(m.input.readKeyNoWait(), "");  // taken by the trap all the same
    m.input.setKeyHandler(12, [&] { ++calls; });
    m.poll();
    EXPECT_EQ(calls, 1);
}

TEST(InputTraps, BadKeyAndButtonNumbersAreError5) {
    pc::Machine m;
    auto& in = m.input;
    const std::function<void()> calls[] = {
        [&] { in.setKeyHandler(0, [] {}); },
        [&] { in.setKeyHandler(15, [] {}); },
        [&] { in.setKeyTrap(-1, TrapMode::On); },
        [&] { in.setKeyTrap(15, TrapMode::Off); },
        [&] { in.setButtonHandler(1, [] {}); },
        [&] { in.setButtonHandler(8, [] {}); },
        [&] { in.setButtonTrap(-2, TrapMode::On); },
        [&] { in.setButtonTrap(3, TrapMode::On); },
        [&] { in.setFunctionKeyText(0, "A"); },
        [&] { in.setFunctionKeyText(11, "A"); },
        [&] { in.readStick(4); },
        [&] { in.readStick(-1); },
        [&] { in.readButton(1); },  // before button polling is on
    };
    for (std::size_t i = 0; i < std::size(calls); ++i) EXPECT_EQ(m.trapErrors(calls[i]), pc::kIllegalFunctionCall) << i;
    in.setButtonPolling(true);
    EXPECT_EQ(m.trapErrors([&] { in.readButton(8); }), pc::kIllegalFunctionCall);
    EXPECT_EQ(m.trapErrors([&] { in.readButton(-1); }), pc::kIllegalFunctionCall);
    EXPECT_EQ(m.trapErrors([&] { in.readButton(7); }), 0);
}

// ---- Keyboard ------------------------------------------------------------------------------------

TEST(InputKeyboard, KeysReadAsOneCharacterOrZeroAndScanCode) {
    const struct {
        std::uint8_t scanCode, character;
        std::string reads;
    } cases[] = {
        {2, '1', "1"},
        {30, 'a', "a"},
        {pc::scan::kEnter, 13, "\r"},
        {pc::scan::kBackspace, 8, "\b"},
        {pc::scan::kF1 + 3, 0, std::string("\0\x3E", 2)},  // F4 with its trap off: 0 and 62
        {pc::scan::kHome, 0, std::string("\0\x47", 2)},
        {pc::scan::kDown, 0, std::string("\0\x50", 2)},
        {16, 0x82, "\x82"},  // a typed code page 437 character
    };
    pc::Machine m;
    for (const auto& c : cases) {
        m.input.hostKeyPress(c.scanCode, c.character);
        EXPECT_FALSE(m.input.keyBufferEmpty());
        const std::string read = m.input.readKeyNoWait();
        EXPECT_EQ(read, c.reads) << int(c.scanCode);
        // Byte-wise unsigned comparison puts every two-character code below " ".
        if (c.character == 0) {
            EXPECT_LT(read, " ");
        }
    }
    EXPECT_EQ(m.input.readKeyNoWait(), "");
    EXPECT_TRUE(m.input.keyBufferEmpty());
}

TEST(InputKeyboard, TrappedKeysNeverReachTheBufferWhateverTheirCharacter) {
    pc::Machine m;
    m.input.setKeyTrap(11, TrapMode::On);
    m.input.setKeyTrap(3, TrapMode::Stop);
    m.input.hostKeyPress(pc::scan::kUp, '8');  // the keypad 8 shares the up arrow's scan code
    m.input.hostKeyPress(pc::scan::kF1 + 2, 0);
    m.input.hostKeyPress(pc::scan::kRight, '6');  // right arrow's trap is off
    EXPECT_EQ(m.input.readKeyNoWait(), "6");
    EXPECT_EQ(m.input.readKeyNoWait(), "");
}

TEST(InputKeyboard, TheBufferHoldsFifteenKeysAndDropsTheRest) {
    pc::Machine m;
    const std::string typed = "abcdefghijklmnopq";  // 17 presses
    for (const char c : typed) m.input.hostKeyPress(30, static_cast<std::uint8_t>(c));
    std::string read;
    for (std::string k; !(k = m.input.readKeyNoWait()).empty();) read += k;
    EXPECT_EQ(read, typed.substr(0, pc::Input::kKeyBufferKeys));
    // Room again after reading.
    m.input.hostKeyPress(30, 'z');
    EXPECT_EQ(m.input.readKeyNoWait(), "z");
}

TEST(InputKeyboard, FunctionKeyTextsComeOutOneCharacterPerRead) {
    pc::Machine m;
    m.input.setFunctionKeyText(2, "RUN\r");
    m.input.setFunctionKeyText(3, "0123456789ABCDEFGH");  // cut to 15
    m.input.hostKeyPress(pc::scan::kF1 + 1, 0);
    m.input.hostKeyPress(30, 'x');
    m.input.hostKeyPress(pc::scan::kF1 + 2, 0);
    m.input.hostKeyPress(pc::scan::kF1, 0);  // F1 has no text
    std::vector<std::string> reads;
    for (std::string k; !(k = m.input.readKeyNoWait()).empty();) reads.push_back(k);
    std::vector<std::string> expected = {"R", "U", "N", "\r", "x"};
    for (const char c : std::string("0123456789ABCDE")) expected.emplace_back(1, c);
    expected.push_back(std::string("\0\x3B", 2));
    EXPECT_EQ(reads, expected);

    // Emptied again, the key reads as 0 and its scan code.
    m.input.setFunctionKeyText(2, "");
    m.input.hostKeyPress(pc::scan::kF1 + 1, 0);
    EXPECT_EQ(m.input.readKeyNoWait(), std::string("\0\x3C", 2));
}

// ---- Game port -----------------------------------------------------------------------------------

TEST(InputGamePort, StickReadsComeFromTheLastSample) {
    pc::Machine m;
    EXPECT_EQ(m.input.readStick(1), 0);  // no sample yet
    m.input.hostAxis(0, 10);
    m.input.hostAxis(1, 20);
    m.input.hostAxis(2, 300);            // past the scale
    EXPECT_EQ(m.input.readStick(1), 0);  // still the power-on sample
    EXPECT_EQ(m.input.readStick(0), 10);
    m.input.hostAxis(1, 99);
    EXPECT_EQ(m.input.readStick(1), 20);
    EXPECT_EQ(m.input.readStick(2), 255);
    EXPECT_EQ(m.input.readStick(3), 0);  // joystick B's y never answered
    // A stick that stops answering keeps its last values.
    m.input.hostAxis(0, -1);
    EXPECT_EQ(m.input.readStick(0), 10);
    EXPECT_EQ(m.input.readStick(1), 99);
}

TEST(InputGamePort, ServiceCallsChargeTheirCost) {
    pc::Machine m;
    const pc::MachineTiming& t = m.timing();
    const struct {
        const char* name;
        std::function<void()> call;
        pc::Micros costUs;
    } cases[] = {
        {"readStick(0)", [&] { m.input.readStick(0); }, t.pollPoint + t.stickSample},
        {"readStick(1)", [&] { m.input.readStick(1); }, t.pollPoint},
        {"readKeyNoWait", [&] { m.input.readKeyNoWait(); }, t.pollPoint + t.keyRead},
    };
    for (const auto& c : cases) {
        const pc::Micros before = m.now();
        c.call();
        EXPECT_EQ(m.now() - before, c.costUs) << c.name;
    }
}

TEST(InputGamePort, PresenceFollowsTheMachine) {
    pc::Machine without;
    EXPECT_FALSE(without.input.gamePortPresent());
    pc::MachineConfig config;
    config.gamePort = true;
    pc::Machine with(config);
    EXPECT_TRUE(with.input.gamePortPresent());
}

TEST(InputButtons, EachButtonHasItsLatchAndCurrentReading) {
    const struct {
        JoyButton button;
        int latch;
    } cases[] = {{JoyButton::A1, 0}, {JoyButton::B1, 2}, {JoyButton::A2, 4}, {JoyButton::B2, 6}};
    for (const auto& c : cases) {
        pc::Machine m;
        m.input.setButtonPolling(true);
        m.input.hostButton(c.button, true);
        EXPECT_EQ(m.input.readButton(c.latch + 1), -1) << c.latch;  // current state: no tick needed
        EXPECT_EQ(m.input.readButton(c.latch), 0) << c.latch;       // latched only by a tick
        tick(m);
        m.input.hostButton(c.button, false);
        EXPECT_EQ(m.input.readButton(c.latch + 1), 0) << c.latch;
        EXPECT_EQ(m.input.readButton(c.latch), -1) << c.latch;
        EXPECT_EQ(m.input.readButton(c.latch), 0) << c.latch;  // cleared by the read
        for (int other = 0; other < 8; other += 2) {
            if (other != c.latch) {
                EXPECT_EQ(m.input.readButton(other), 0) << c.latch << " " << other;
            }
        }
    }
}

TEST(InputButtons, LatchesAreSetOnlyWhilePollingIsOn) {
    pc::Machine m;
    m.input.hostButton(JoyButton::A1, true);
    tick(m);
    tick(m);
    m.input.setButtonPolling(true);
    EXPECT_EQ(m.input.readButton(0), 0);
    tick(m);
    EXPECT_EQ(m.input.readButton(0), -1);
}

TEST(InputButtons, ATrappedPressBecomesAnEventAndLeavesTheLatchClear) {
    pc::Machine m;
    int barriers = 0;
    m.input.setButtonHandler(4, [&] { ++barriers; });
    m.input.setButtonTrap(4, TrapMode::On);  // switches polling on
    m.input.hostButton(JoyButton::A2, true);
    m.poll();
    EXPECT_EQ(barriers, 0);  // seen only on a clock tick
    tick(m);
    m.poll();
    EXPECT_EQ(barriers, 1);
    EXPECT_EQ(m.input.readButton(4), 0);
    // Held on, the button is seen again on the next tick.
    tick(m);
    m.poll();
    EXPECT_EQ(barriers, 2);
    // Untrapped buttons still latch meanwhile.
    m.input.hostButton(JoyButton::B1, true);
    tick(m);
    EXPECT_EQ(m.input.readButton(2), -1);
}

TEST(InputButtons, SwitchingTrapsOnAndOffDrivesPolling) {
    pc::Machine m;
    m.input.hostButton(JoyButton::A1, true);
    m.input.setButtonPolling(true);
    tick(m);
    // Switching the trap on clears the latch set before.
    m.input.setButtonTrap(0, TrapMode::On);
    EXPECT_EQ(m.input.readButton(0), 0);
    m.input.setButtonTrap(2, TrapMode::On);
    m.input.setButtonTrap(0, TrapMode::Off);
    EXPECT_EQ(m.trapErrors([&] { m.input.readButton(1); }), 0);  // button 2's trap keeps polling on
    m.input.setButtonTrap(2, TrapMode::Off);
    EXPECT_EQ(m.trapErrors([&] { m.input.readButton(1); }), pc::kIllegalFunctionCall);
}

// ---- Program lifecycle ---------------------------------------------------------------------------

TEST(InputLifecycle, TheEndOfAProgramClearsTrapsButKeepsTypedKeys) {
    pc::Machine m;
    int calls = 0;
    m.input.setKeyHandler(1, [&] { ++calls; });
    m.input.setKeyTrap(1, TrapMode::On);
    m.input.setButtonHandler(0, [&] { ++calls; });
    m.input.setButtonTrap(0, TrapMode::On);
    m.input.setFunctionKeyText(2, "HELLO");
    m.input.hostAxis(1, 77);
    m.input.readStick(0);
    m.input.hostKeyPress(30, 'a');
    m.input.hostKeyPress(pc::scan::kF1, 0);  // queued for delivery
    m.input.hostButton(JoyButton::B1, true);
    tick(m);  // latches B1

    m.endOfProgram(/*restoreDisplay=*/false, /*lineBreak=*/false);

    EXPECT_EQ(m.input.readStick(1), 0);  // the next program starts without a sample

    m.poll();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(m.trapErrors([&] { m.input.readButton(1); }), pc::kIllegalFunctionCall);  // polling off
    m.input.setButtonPolling(true);
    EXPECT_EQ(m.input.readButton(2), 0);  // latch cleared
    m.input.hostKeyPress(pc::scan::kF1, 0);
    m.input.hostKeyPress(pc::scan::kF1 + 1, 0);
    EXPECT_EQ(m.input.readKeyNoWait(), "a");
    EXPECT_EQ(m.input.readKeyNoWait(), std::string("\0\x3B", 2));  // F1's trap is off
    EXPECT_EQ(m.input.readKeyNoWait(), std::string("\0\x3C", 2));  // F2's text is empty
}

}  // namespace
