// Input: the keyboard buffer, trapped keys and buttons, and the game port.
//
// Keys and buttons arrive from the host at any time between two program steps (the "keyboard
// interrupt" and the clock tick). A press of a trappable key whose slot is on (stopped or not)
// never reaches the buffer: it marks the slot pending. Handlers run only at poll points, one
// event per poll point (Machine::poll calls deliverOne).
//
// Trap slots: keys 1-10 = F1-F10 (scan codes 59-68), 11 up (72), 12 left (75), 13 right (77),
// 14 down (80); buttons at trigger numbers 0 (A1), 2 (B1), 4 (A2), 6 (B2).
//
// A slot has three flags, on, stopped and pending, and a handler. It is deliverable when it is
// on, not stopped, pending, has a handler and its handler is not already running; the delivery
// queue holds exactly the deliverable slots, in the order they became deliverable. A handler
// runs with its slot stopped; when it returns the slot runs again (if still on). A handler that
// never returns (it throws: a hand-off, a restart, the intro's skip key, an error) leaves its slot
// stopped until the program switches it on again.
//
// Everything here runs on the program's thread: the host feeds keys, buttons and axes from its
// time source (inside Machine::charge), so the slot flags and the queue need no lock.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "services/attachment.h"
#include "services/timing.h"

namespace pc {

class Machine;

enum class TrapMode { Off, On, Stop };

// Joystick buttons by their port 0x201 bit: A1 bit 4, A2 bit 5, B1 bit 6, B2 bit 7.
enum class JoyButton { A1 = 0, A2 = 1, B1 = 2, B2 = 3 };

// One input as it came in from the host side, at the emulated time it came: what a record of the
// run keeps to play it again (a replay).
struct HostInput {
    enum class Kind : std::uint8_t { Key, Axis, Button };
    Micros atUs = 0;
    Kind kind = Kind::Key;
    int first = 0;   // key: scan code; axis: 0-3; button: the JoyButton's number
    int second = 0;  // key: code page 437 character; axis: -1 (not answering) or 0-255; button: 1 held
};

// PC scan codes the programs and hosts name.
namespace scan {
constexpr std::uint8_t kEscape = 1, kBackspace = 14, kTab = 15, kEnter = 28, kSpace = 57;
constexpr std::uint8_t kF1 = 59, kF10 = 68;
constexpr std::uint8_t kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80, kPageDown = 81,
                       kInsert = 82, kDelete = 83;
}  // namespace scan

class Input {
public:
    // The BIOS keyboard buffer holds 15 keys; presses beyond that are dropped.
    static constexpr int kKeyBufferKeys = 15;
    static constexpr std::size_t kFunctionKeyTextMax = 15;

    explicit Input(Machine& machine);

    // ---- Trapped keys and buttons --------------------------------------------------------------
    void setKeyHandler(int key, std::function<void()> handler);  // key 1-14, else error 5
    void setKeyTrap(int key, TrapMode mode);
    void setButtonHandler(int button, std::function<void()> handler);  // 0, 2, 4, 6, else error 5
    // On also clears the button's latch and switches button polling on; off switches polling off
    // when no button trap remains on.
    void setButtonTrap(int button, TrapMode mode);
    void setButtonPolling(bool on);

    // ---- Keyboard -----------------------------------------------------------------------------
    // "" when no key waits; one character; or character 0 and the scan code.
    std::string readKeyNoWait();
    // The text an untrapped F1-F10 press delivers, one character per read (key 1-10, else
    // error 5; longer texts are cut to 15 characters; empty: 0 + scan code).
    void setFunctionKeyText(int key, std::string text);

    // ---- Game port ----------------------------------------------------------------------------
    // Axis 0 samples all four axes and returns A x; 1-3 return A y, B x, B y of that sample.
    // 4 or more (or negative) is error 5.
    int readStick(int axis);
    // Odd n: -1 while held; even n: the latch, cleared by the read. Needs button polling on;
    // n outside 0-7 is error 5.
    int readButton(int n);
    bool gamePortPresent();

    // ---- Machine side --------------------------------------------------------------------------
    // Delivers at most one event: takes the first deliverable slot, stops it, runs its handler
    // and, when the handler returns, lets the slot run again. Returns whether a handler ran.
    bool deliverOne();
    // How many handlers are running: the one delivered last and those it interrupted.
    int runningHandlers() const;
    // The trap of key 1-14 or of button 0, 2, 4, 6 as a host or a test sees it (no poll point;
    // other numbers read as neither): `taken` when a press is taken by the trap (it is on, or
    // stopped), `armed` when the press also runs a handler at a coming poll point (the trap is on
    // and not stopped, its handler is set and not running), `held` when it runs the handler once
    // the trap is switched on again (stopped by its program, not by its running handler).
    struct TrapView {
        bool taken = false;
        bool armed = false;
        bool held = false;
    };
    TrapView keyTrap(int key) const;
    TrapView buttonTrap(int button) const;
    // Button polling, run on every clock tick.
    void onClockTick();
    // The end of a program or a hand-off: traps off without handlers, polling off, latches clear,
    // function key texts empty, the delivery queue empty, the stick sample back to 0. The key
    // buffer is kept (keys typed stay in the machine's buffer, as they do under DOS), and so is
    // the host's state of the sticks and buttons.
    void resetForProgram();

    // ---- Host side ----------------------------------------------------------------------------
    // One press (auto-repeats are further presses): the physical key's scan code whatever the
    // modifiers, and the code page 437 character (0 for keys without one).
    void hostKeyPress(std::uint8_t scanCode, std::uint8_t character);
    // Axis 0-3 (A x, A y, B x, B y), value 0-255 (larger values count as 255). A negative value
    // means the axis does not answer (no stick connected): a sample keeps that axis's previous
    // value, so a missing stick reads 0. Every axis starts out not answering.
    void hostAxis(int axis, int value);
    void hostButton(JoyButton button, bool held);
    // Every host input, as it comes, goes to `listener` too (an axis value as the port keeps it:
    // -1 or 0-255), until the handle is dropped; an axis or button that does not exist is no input.
    Attachment onHostInput(std::function<void(const HostInput&)> listener);
    // No key waits for readKeyNoWait.
    bool keyBufferEmpty() const;

private:
    struct Slot {
        bool on = false;
        bool stopped = false;
        bool pending = false;
        bool running = false;  // its handler is on the stack
        std::function<void()> handler;
    };
    struct KeyStroke {
        std::uint8_t scanCode;
        std::uint8_t character;
    };
    static constexpr int kKeySlots = 14;
    static constexpr int kSlots = kKeySlots + 4;

    int keySlot(int key);        // slot index of key 1-14, else error 5
    int buttonSlot(int button);  // slot index of trigger 0, 2, 4, 6, else error 5
    void recordEvent(int slot);
    void applyMode(int slot, TrapMode mode);
    bool deliverable(int slot) const;
    TrapView viewOf(int slot) const;
    // Brings the slot's place in the queue in line with its flags.
    void refresh(int slot);
    bool anyButtonTrapOn() const;
    void announce(HostInput::Kind kind, int first, int second);

    Machine& machine_;

    std::array<Slot, kSlots> slots_{};
    std::deque<int> queue_;

    std::deque<KeyStroke> keyBuffer_;
    std::array<std::string, 10> functionKeyTexts_{};
    std::string expansion_;  // the rest of a function key text being read

    std::array<int, 4> hostAxes_{-1, -1, -1, -1};
    std::array<int, 4> sample_{};
    // Per button in trigger order (A1, B1, A2, B2): the host's state and the latch.
    std::array<bool, 4> held_{};
    std::array<bool, 4> latched_{};
    bool buttonPolling_ = false;
    AttachList<std::function<void(const HostInput&)>> inputListeners_;
};

}  // namespace pc
