// MachineTiming: what each piece of work costs in emulated time, in microseconds.
//
// The programs are paced by the work they do, as they were on a 4.77 MHz PC running an
// interpreter: every step, every drawing, every busy-wait pass takes time. All such costs live
// in this one table, so the game's speed can be tuned in one place. The figures approximate the
// original machine: an interpreted statement takes most of a millisecond, an empty counting
// loop pass about 55, a pixel read through the video BIOS about 60.
//
// Every service call charges at least `pollPoint`, so a loop that keeps asking the machine for
// something (a key, a button, the time of day) always lets emulated time pass.
#pragma once

#include <cstdint>

namespace pc {

using Micros = std::int64_t;

// The 8253 timer's input clock: the clock tick and the speaker's tones are divided from it.
constexpr std::int64_t kTimerInputHz = 1193180;

struct MachineTiming {
    // One program step: the poll point that starts every service call and every program step.
    // With the game data's delay base this paces a game tick to kGameTickPeriodMs.
    Micros pollPoint = 740;
    // One pass of an empty counting loop (the game's DelayLoop, the intro's pauses).
    Micros busyPass = 55;
    // One IN or OUT instruction issued by a program's own low-level code.
    Micros portAccess = 2;
    // Reading the keyboard buffer once (on top of the poll point).
    Micros keyRead = 150;
    // Writing one character to the screen: text modes, and graphics modes (glyph drawn).
    Micros textChar = 120;
    Micros graphicsChar = 350;
    // Clearing the screen.
    Micros clearScreen = 8000;
    // Graphics primitives: a fixed part per call and a part per pixel or per byte touched.
    Micros drawCallBase = 300;
    Micros perLinePixel = 12;  // line and circle pixels
    Micros perBoxByte = 3;     // filled boxes, per frame-buffer byte touched
    Micros perImageByte = 25;  // putImage and captureImage, per image byte
    // One pixel read through the video BIOS (used by low-level routines without a poll point).
    Micros biosPixelRead = 60;
    // Opening, closing, reading or writing a file item or record.
    Micros fileOperation = 2000;
    // A joystick sample of all four axes (the timed port loop).
    Micros stickSample = 1200;
    // Copying one screen row inside video memory (the game's wall routine).
    Micros rowCopy = 40;
};

// The game's tick period that these costs give with the shipped game data, at challenge levels
// 1, 2 and 3, in emulated milliseconds: the mean of the plain passes of the tick loop (no prompt,
// crash sequence or level set-up). The one place these figures are written: the design and
// performance notes point here, and a test plays the game at each level and holds it to them.
inline constexpr double kGameTickPeriodMs[] = {63.3, 46.5, 30.0};

}  // namespace pc
