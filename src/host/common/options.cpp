#include <cctype>
#include <charconv>
#include <ctime>
#include <iostream>
#include <string_view>

#include "host/common/host.h"

namespace host {

namespace {

// A fixed-width decimal field of "YYYY-MM-DD HH:MM:SS".
bool digitsAt(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::optional<pc::CalendarTime> parseClock(std::string_view text) {
    pc::CalendarTime t;
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    if (!digitsAt(text, 0, 4, t.year) || !digitsAt(text, 5, 2, t.month) || !digitsAt(text, 8, 2, t.day) ||
        !digitsAt(text, 11, 2, t.hour) || !digitsAt(text, 14, 2, t.minute) || !digitsAt(text, 17, 2, t.second))
        return std::nullopt;
    // The dates DOS can hold.
    if (t.year < 1980 || t.year > 2099 || t.month < 1 || t.month > 12) return std::nullopt;
    static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int days = kDaysInMonth[t.month - 1] + (t.month == 2 && isLeapYear(t.year) ? 1 : 0);
    if (t.day < 1 || t.day > days || t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
    return t;
}

pc::CalendarTime localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    pc::CalendarTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    // A leap second reads as the last ordinary one.
    t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return t;
}

}  // namespace

const char* optionsUsage() {
    return "options:\n"
           "  --headless             no window, no audio device; virtual time unless --real-time\n"
           "  --real-time            pace emulated time to the wall clock\n"
           "  --script FILE          drive the machine from a script\n"
           "  --clock \"YYYY-MM-DD HH:MM:SS\"  the date and time the machine starts with\n"
           "  --joystick             a game port is present\n"
           "  --no-colour-adapter    only a monochrome adapter\n"
           "  --audio-out FILE.wav   also write everything the speaker plays\n"
           "  --stats FILE.json      write run statistics at exit\n"
           "  --final-screen FILE    write the last screen at exit (text, or PNG for FILE.png)\n"
           "  --scale N              window scale factor (1-16)\n"
           "  --fullscreen           start in full screen\n";
}

std::variant<Options, std::string> parseOptions(int argc, const char* const* argv) {
    Options options;
    bool realTimeAsked = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The value of an option that takes one; empty when it is missing.
        auto value = [&](std::string& out) -> std::optional<std::string> {
            if (i + 1 >= argc || std::string_view(argv[i + 1]).empty())
                return std::string(arg) + " needs a value";
            out = argv[++i];
            return std::nullopt;
        };
        std::optional<std::string> error;
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--real-time") {
            realTimeAsked = true;
        } else if (arg == "--script") {
            error = value(options.script);
        } else if (arg == "--clock") {
            std::string text;
            error = value(text);
            if (!error) {
                options.clock = parseClock(text);
                if (!options.clock)
                    error = "--clock wants a date and time from 1980 to 2099 as \"YYYY-MM-DD HH:MM:SS\", not \"" +
                            text + "\"";
            }
        } else if (arg == "--joystick") {
            options.joystick = true;
        } else if (arg == "--no-colour-adapter") {
            options.noColourAdapter = true;
        } else if (arg == "--audio-out") {
            error = value(options.audioOut);
        } else if (arg == "--stats") {
            error = value(options.statsFile);
        } else if (arg == "--final-screen") {
            error = value(options.finalScreen);
        } else if (arg == "--scale") {
            std::string text;
            error = value(text);
            if (!error) {
                int n = 0;
                const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
                if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > 16)
                    error = "--scale wants a whole number from 1 to 16, not \"" + text + "\"";
                else
                    options.scale = n;
            }
        } else if (arg == "--fullscreen") {
            options.fullscreen = true;
        } else if (arg.starts_with("-")) {
            error = "unknown option " + std::string(arg);
        } else {
            error = "the programs take no arguments: \"" + std::string(arg) + "\"";
        }
        if (error) return *error;
    }
    options.realTime = !options.headless || realTimeAsked;
    return options;
}

pc::MachineConfig machineConfig(const Options& options) {
    pc::MachineConfig config;
    config.startTime = options.clock ? *options.clock : localTimeNow();
    config.colourAdapter = !options.noColourAdapter;
    config.gamePort = options.joystick;
    return config;
}

MessageSink stderrSink() {
    return [](const std::string& message) { std::cerr << message << '\n'; };
}

}  // namespace host
