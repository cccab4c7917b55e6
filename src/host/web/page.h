// The web page as the web host sees it: the canvas, the sound, the keys and controllers the page
// has collected, the players' storage, and the page's requests. Each call crosses into the
// page's script (page/page.js), which keeps everything of the browser's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/game_port_feed.h"

namespace host::page {

// A key pressed on the page: its physical key (a USB usage number), whether Ctrl or Alt was held,
// and the character it typed (a Unicode code point, 0 for none).
struct KeyPress {
    int usbUsage = 0;
    bool ctrl = false, alt = false;
    char32_t character = 0;
};
// The keys pressed since the last call, in order.
std::vector<KeyPress> takeKeys();

// The controllers connected now, in the order they were connected, their axes from -32767 to
// 32767 (INT32_MIN where an axis is missing).
std::vector<ControllerReading> readControllers();

// Shows a picture (RGBA bytes, row by row) on the canvas, which takes its size; only `rows` rows
// from `top` changed since the last picture of that size.
void present(const std::uint8_t* rgba, int width, int height, int top, int rows);

// The sound: the rate the page plays at, and samples for it to play after those it has.
int audioRateHz();
void play(const std::int16_t* samples, int count);
// How often the page's sound ran dry, and the mean delay of its queue in milliseconds.
long long audioUnderruns();
double audioLatencyMs();

// Waits up to `ms` milliseconds without holding up the page; returns early, with true, when
// input arrives.
bool waitForInput(int ms);

// Stores the players' files of the play folder in the browser's storage and returns once the
// browser has them.
void storePlayersFiles();

// What the page asks of the run (checked between two steps of the program).
struct Requests {
    bool powerOff = false;    // the page wants the machine switched off (an import)
    bool screenText = false;  // the page wants the text on the screen (giveScreenText)
};
Requests requests();
void giveScreenText(const std::string& utf8);

// Shows a message of the run's to the player (the page's status line).
void say(const std::string& text);

// The run ended with `status`; `statsJson` holds its figures (the --stats object).
void finished(int status, const std::string& statsJson);

}  // namespace host::page
