// Input: the keyboard buffer, trapped keys and buttons, and the game port.
//
// Keys and buttons arrive from the host at any time between two program steps (the "keyboard
// interrupt" and the clock tick). A press of a trappable key whose slot is on (stopped or not)
// never reaches the buffer: it marks the slot pending. Handlers run only at poll points, one
// event per poll point (Machine::poll calls deliverOne).
//
// Trap slots: keys 1-10 = F1-F10 (scan codes 59-68), 11 up (72), 12 left (75), 13 right (77),
// 14 down (80); buttons at trigger numbers 0 (A1), 2 (B1), 4 (A2), 6 (B2).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace pc {

class Machine;

enum class TrapMode { Off, On, Stop };

// Joystick buttons by their port 0x201 bit: A1 bit 4, A2 bit 5, B1 bit 6, B2 bit 7.
enum class JoyButton { A1 = 0, A2 = 1, B1 = 2, B2 = 3 };

// PC scan codes the programs and hosts name.
namespace scan {
constexpr std::uint8_t kEscape = 1, kBackspace = 14, kTab = 15, kEnter = 28, kSpace = 57;
constexpr std::uint8_t kF1 = 59, kF10 = 68;
constexpr std::uint8_t kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                       kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83;
}  // namespace scan

class Input {
public:
    explicit Input(Machine& machine);

    // ---- Trapped keys and buttons --------------------------------------------------------------
    void setKeyHandler(int key, std::function<void()> handler);   // key 1-14, else error 5
    void setKeyTrap(int key, TrapMode mode);
    void setButtonHandler(int button, std::function<void()> handler);  // 0, 2, 4, 6
    void setButtonTrap(int button, TrapMode mode);
    void setButtonPolling(bool on);

    // ---- Keyboard -----------------------------------------------------------------------------
    // "" when no key waits; one character; or character 0 and the scan code.
    std::string readKeyNoWait();
    // The text an untrapped F1-F10 press delivers (up to 15 characters; empty: 0 + scan code).
    void setFunctionKeyText(int key, std::string text);

    // ---- Game port ----------------------------------------------------------------------------
    // Axis 0 samples all four axes and returns A x; 1-3 return A y, B x, B y of that sample.
    int readStick(int axis);
    // Odd n: -1 while held; even n: the latch, cleared by the read. Needs button polling on.
    int readButton(int n);
    bool gamePortPresent();

    // ---- Machine side --------------------------------------------------------------------------
    // Delivers at most one event: takes the first deliverable slot, stops it, runs its handler
    // and, when the handler returns, lets the slot run again. Returns whether a handler ran.
    bool deliverOne();
    // Button polling, run on every clock tick.
    void onClockTick();
    // Everything back to power-on: traps off without handlers, polling off, latches clear,
    // buffer kept (the keyboard belongs to the machine, not to the program).
    void resetForProgram();

    // ---- Host side ----------------------------------------------------------------------------
    // One press (auto-repeats are further presses): scan code and code page 437 character
    // (0 for keys without one).
    void hostKeyPress(std::uint8_t scanCode, std::uint8_t character);
    void hostAxis(int axis, int value);   // axis 0-3 (A x, A y, B x, B y), value 0-255
    void hostButton(JoyButton button, bool held);
    bool keyBufferEmpty() const;

private:
    Machine& machine_;
};

}  // namespace pc
