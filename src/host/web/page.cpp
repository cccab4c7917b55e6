/*
 * Carries data between the C++ host and the script object Module.prismPage. The JavaScript bodies
 * in the unnamed namespace exchange plain numbers and heap addresses; the functions below them
 * unpack flat int records and flag bits into structs. No state is kept here between calls. Waiting
 * and storing suspend the C++ stack until the page's promise settles, while the rest run
 * synchronously.
 */
#include "host/web/page.h"

#include <emscripten.h>

#include <climits>

namespace host::page {

namespace {

constexpr int kMaxKeys = 64;
constexpr int kMaxControllers = 4;
// Offsets within a record: 0 is the gamepad flag, 1 to 4 the axes, 5 to 8 the buttons.
constexpr int kControllerInts = 9;  // gamepad, four axes, four buttons

// clang-format off
EM_JS(int, pageTakeKeys, (int* out, int max), {
    return Module.prismPage.takeKeys(HEAP32, out >> 2, max);
});
EM_JS(int, pageReadControllers, (int* out, int max), {
    return Module.prismPage.readControllers(HEAP32, out >> 2, max);
});
// subarray is a view of the program's memory, not a copy, so the pixels hold only until the caller
// next writes its buffer. It spans the whole picture even when few rows changed.
EM_JS(void, pagePresent, (const std::uint8_t* rgba, int width, int height, int top, int rows), {
    Module.prismPage.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, top, rows);
});
EM_JS(int, pageAudioRate, (), {
    return Module.prismPage.audioRate();
});
// HEAP16 is indexed in samples, so the byte address is halved (1000 becomes 500). slice copies,
// which lets the caller reuse its buffer at once.
EM_JS(void, pagePlay, (const std::int16_t* samples, int count), {
    Module.prismPage.play(HEAP16.slice(samples >> 1, (samples >> 1) + count));
});
EM_JS(double, pageAudioUnderruns, (), {
    return Module.prismPage.audioUnderruns();
});
EM_JS(double, pageAudioLatencyMs, (), {
    return Module.prismPage.audioLatencyMs();
});
EM_ASYNC_JS(int, pageWait, (int ms), {
    return await Module.prismPage.wait(ms) ? 1 : 0;
});
EM_ASYNC_JS(void, pageStore, (), {
    await Module.prismPage.storePlayersFiles();
});
EM_JS(int, pageRequests, (), {
    return Module.prismPage.requests();
});
EM_JS(void, pageScreenText, (const char* utf8), {
    Module.prismPage.screenText(UTF8ToString(utf8));
});
EM_JS(void, pageSay, (const char* text), {
    Module.prismPage.say(UTF8ToString(text));
});
EM_JS(void, pageFinished, (int status, const char* statsJson), {
    Module.prismPage.finished(status, UTF8ToString(statsJson));
});
// clang-format on

}  // namespace

std::vector<KeyPress> takeKeys() {
    // Three ints a key: usage, modifier bits, character. The limit passed to the page counts keys,
    // not ints, and the returned count must stay within it.
    int raw[kMaxKeys * 3];
    const int count = pageTakeKeys(raw, kMaxKeys);
    std::vector<KeyPress> keys;
    for (int i = 0; i < count; ++i) {
        const int* k = raw + 3 * i;
        keys.push_back({k[0], (k[1] & 1) != 0, (k[1] & 2) != 0, static_cast<char32_t>(k[2])});
    }
    return keys;
}

std::vector<ControllerReading> readControllers() {
    int raw[kMaxControllers * kControllerInts];
    const int count = pageReadControllers(raw, kMaxControllers);
    std::vector<ControllerReading> controllers;
    for (int i = 0; i < count; ++i) {
        const int* c = raw + kControllerInts * i;
        ControllerReading r;
        r.gamepad = c[0] != 0;
        // INT_MIN marks a missing axis and becomes -1 without passing through axisToPort.
        for (std::size_t a = 0; a < 4; ++a) r.axes[a] = c[1 + a] == INT_MIN ? -1 : axisToPort(c[1 + a]);
        for (std::size_t b = 0; b < 4; ++b) r.buttons[b] = c[5 + b] != 0;
        controllers.push_back(r);
    }
    return controllers;
}

void present(const std::uint8_t* rgba, int width, int height, int top, int rows) {
    pagePresent(rgba, width, height, top, rows);
}

int audioRateHz() { return pageAudioRate(); }

void play(const std::int16_t* samples, int count) {
    if (count > 0) pagePlay(samples, count);
}

long long audioUnderruns() { return static_cast<long long>(pageAudioUnderruns()); }

double audioLatencyMs() { return pageAudioLatencyMs(); }

bool waitForInput(int ms) { return pageWait(ms) != 0; }

void storePlayersFiles() { pageStore(); }

Requests requests() {
    const int flags = pageRequests();
    // The bits are independent: flags of 3 raise both requests.
    return {.powerOff = (flags & 1) != 0, .screenText = (flags & 2) != 0};
}

void giveScreenText(const std::string& utf8) { pageScreenText(utf8.c_str()); }

void say(const std::string& text) { pageSay(text.c_str()); }

void finished(int status, const std::string& statsJson) { pageFinished(status, statsJson.c_str()); }

}  // namespace host::page
