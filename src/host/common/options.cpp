/*
 * Turns the command line into an Options value, and prints the option list, from the same table.
 * parseOptions walks the arguments, finds each one's row by name and lets the row's apply function
 * write into the Options; rules that involve several options are checked only after the walk,
 * because options may come in any order. The listing runs the other way: optionsList wraps each
 * row's help text into columns, and optionsUsage indents the result under a heading. machineConfig
 * then turns the accepted options into the state the machine starts with. Refusals travel back as
 * message strings.
 */
#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "host/common/host.h"
#include "host/common/option_table.h"

namespace host {

namespace {

// A fixed-width decimal field of "YYYY-MM-DD HH:MM:SS".
bool digitsAt(std::string_view text, std::size_t at, std::size_t count, int& value) {
    // The length is checked before any character is read, because indexing a string_view does no
    // check of its own.
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        // isdigit is undefined for negative values, so a byte above 127 must go through unsigned
        // char first. After a refusal value may hold part of a number, so callers must drop it.
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        // Each digit shifts the earlier ones one place: "1987" passes through 1, 19 and 198 to
        // 1987.
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Century years are leap years only when 400 divides them: 2000 is one, 1900 is not.
bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

pc::CalendarTime localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct, where plain localtime would hand out a shared
    // one.
    localtime_r(&now, &local);
    pc::CalendarTime t;
    // tm counts years from 1900 and months from 0, so 99 and 11 become 1999 and 12.
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    // A leap second reads as the last ordinary one.
    t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return t;
}

// How most options are taken: a switch turns its field on, a file option keeps the name.
std::optional<std::string> turnOn(bool& field) {
    field = true;
    // An empty optional means the option was accepted, so a table row can return this call's
    // result as its own.
    return std::nullopt;
}
std::optional<std::string> keep(std::string& field, const std::string& value) {
    // A repeated option overwrites the earlier value, so the last one on the command line counts.
    field = value;
    return std::nullopt;
}

// Every host option, in the order --help, the manual page and the docs list them. Adding an
// option is one entry here (and its field in Options).
const OptionSpec kOptionTable[] = {
    {"--headless", "", "no window, no audio device; virtual time unless --real-time", OptionHosts::both,
     [](Options& o, const std::string&) { return turnOn(o.headless); }},
    {"--real-time", "", "pace emulated time to the wall clock (the default with a window)", OptionHosts::both,
     [](Options& o, const std::string&) { return turnOn(o.realTime); }},
    {"--script", "FILE", "drive the machine from a script; the run ends when the script ends", OptionHosts::headless,
     [](Options& o, const std::string& v) { return keep(o.script, v); }, true},
    {"--clock", "\"YYYY-MM-DD HH:MM:SS\"",
     "the date and time of day the machine starts with, from 1980 to 2099 (default: the host's local time)",
     OptionHosts::both,
     [](Options& o, const std::string& v) -> std::optional<std::string> {
         // The field is set before the check. That does no harm, since parseOptions returns the
         // message of a refusal and drops the half-filled options.
         o.clock = parseClock(v);
         if (!o.clock)
             return "--clock wants a date and time from 1980 to 2099 as \"YYYY-MM-DD HH:MM:SS\", not \"" + v + "\"";
         return std::nullopt;
     },
     true},
    {"--joystick", "", "a game port is present (headless: fed by the script)", OptionHosts::both,
     [](Options& o, const std::string&) { return turnOn(o.joystick); }, true},
    {"--no-colour-adapter", "",
     "the machine has only a monochrome adapter: the colour memory does not keep what is written (to see "
     "the loader refuse to run)",
     OptionHosts::both, [](Options& o, const std::string&) { return turnOn(o.noColourAdapter); }, true},
    {"--audio-out", "FILE.wav", "also write everything the speaker plays, rendered in emulated time", OptionHosts::headless,
     [](Options& o, const std::string& v) { return keep(o.audioOut, v); }},
    {"--stats", "FILE.json",
     "at exit, one JSON object: emulatedSeconds, wallSeconds, cpuSeconds, clockTicks, gameTicks, "
     "tickPeriodMs {mean, stdev, min, max} (a program marks its own tick), framesPresented, "
     "presentIntervalMs {mean, stdev, max}, audioUnderruns, audioLatencyMs",
     OptionHosts::both, [](Options& o, const std::string& v) { return keep(o.statsFile, v); }},
    {"--final-screen", "FILE",
     "at exit, however the run ended: the 25 text rows as shown (UTF-8), or a screenshot when FILE ends "
     "in .png",
     OptionHosts::both, [](Options& o, const std::string& v) { return keep(o.finalScreen, v); }},
    {"--scale", "N", "window size as a multiple of the screen, 1 to 16 (default: the largest that fits the desktop)",
     OptionHosts::window,
     [](Options& o, const std::string& v) -> std::optional<std::string> {
         int n = 0;
         const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
         // from_chars stops at the first character it cannot use, so the end test refuses "3x",
         // where n is already 3. An empty or overflowing number is caught by ec, and "-1" parses
         // but falls to the range test.
         if (ec != std::errc() || end != v.data() + v.size() || n < 1 || n > 16)
             return "--scale wants a whole number from 1 to 16, not \"" + v + "\"";
         o.scale = n;
         return std::nullopt;
     }},
    {"--fullscreen", "", "start in full screen", OptionHosts::window,
     [](Options& o, const std::string&) { return turnOn(o.fullscreen); }},
    {"--monitor", "rgb|composite|auto",
     "the monitor on the adapter: rgb shows its pixels as they are, composite what a composite colour "
     "monitor made of them; auto (the default) is composite exactly when the play folder holds no marker "
     "file RGB, and follows the loader's F8 at once. Screenshots and --final-screen show what the monitor "
     "shows",
     OptionHosts::both,
     [](Options& o, const std::string& v) -> std::optional<std::string> {
         // The names must match exactly, in lower case: "RGB" is refused.
         static constexpr std::pair<std::string_view, MonitorChoice> kChoices[] = {
             {"rgb", MonitorChoice::Rgb}, {"composite", MonitorChoice::Composite}, {"auto", MonitorChoice::Auto}};
         for (const auto& [name, choice] : kChoices) {
             if (v == name) {
                 o.monitor = choice;
                 return std::nullopt;
             }
         }
         return "--monitor wants rgb, composite or auto, not \"" + v + "\"";
     }},
    {"--trace", "FILE",
     "write a line for each change of the speaker, program tick, frame shown and key, with its moment "
     "on the monotonic clock (what the benchmarks in bench/ time)",
     OptionHosts::window, [](Options& o, const std::string& v) { return keep(o.traceFile, v); }},
    {"--record", "FILE",
     "write a replay of the run to FILE as it goes: how the run started (the players' files with it) and "
     "every key, stick and button at its emulated time, through every hand-off. The launcher keeps the "
     "window's last 20 runs so",
     OptionHosts::both, [](Options& o, const std::string& v) { return keep(o.record, v); }},
    {"--replay", "FILE",
     "run the replay FILE again exactly, in a scratch play folder of its own (the play folder stays "
     "untouched): in the window at the pace it was played, until a key or closing the window ends it; with "
     "--headless at full speed. Refused when the data files or the timing differ from the recorded run's; "
     "status 3 when it went another way. The launcher's --replay last watches the latest run",
     OptionHosts::both, [](Options& o, const std::string& v) { return keep(o.replay, v); }},
    {"--replay-out", "DIR",
     "with --replay: at the end, copy the players' files the replay left (USER.DAT, the top-ten tables, "
     "...) into DIR, a new or empty folder",
     OptionHosts::both, [](Options& o, const std::string& v) { return keep(o.replayOut, v); }},
    {"--help", "", "print this list of options and exit", OptionHosts::both,
     [](Options& o, const std::string&) { return turnOn(o.help); }},
};

// Only the full name matches, with no abbreviations and no "--scale=2" form. The pointer leads
// into the static table, so callers may keep it.
const OptionSpec* findOption(std::string_view name) {
    for (const OptionSpec& spec : kOptionTable)
        if (spec.name == name) return &spec;
    return nullptr;
}

// Words of `text` filled into lines of at most `width` characters.
std::vector<std::string> fill(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t space = text.find(' ', at);
        // When no space is left, npos serves as the length and substr takes the rest of the text.
        const std::string_view word = text.substr(at, space == std::string_view::npos ? space : space - at);
        at = space == std::string_view::npos ? text.size() : space + 1;
        // Two spaces in a row give an empty word, which is dropped, so lines never hold double
        // spaces.
        if (word.empty()) continue;
        // The 1 is the space before the word. With width 54 and a line of 50, a word of 3 still
        // fits (50 + 1 + 3 = 54) and a word of 4 starts a new line. A word longer than the width
        // gets a line of its own, uncut.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
    }
    // The loop stores a line only when the next word overflows it, so the last one is stored here.
    // Empty text gives no lines.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

std::optional<pc::CalendarTime> parseClock(std::string_view text) {
    pc::CalendarTime t;
    // The length test must come first: it makes the fixed positions after it valid to read.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    if (!digitsAt(text, 0, 4, t.year) || !digitsAt(text, 5, 2, t.month) || !digitsAt(text, 8, 2, t.day) ||
        !digitsAt(text, 11, 2, t.hour) || !digitsAt(text, 14, 2, t.minute) || !digitsAt(text, 17, 2, t.second))
        return std::nullopt;
    // The dates DOS can hold.
    if (t.year < 1980 || t.year > 2099 || t.month < 1 || t.month > 12) return std::nullopt;
    static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month was checked just above, so the index stays within the table. February 2000 gets 28
    // + 1 = 29 days, February 2001 gets 28.
    const int days = kDaysInMonth[t.month - 1] + (t.month == 2 && isLeapYear(t.year) ? 1 : 0);
    // digitsAt accepts no sign, so the time fields cannot be negative and need only an upper
    // limit. Day 00 does get through it, hence the lower limit on the day.
    if (t.day < 1 || t.day > days || t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
    return t;
}

std::string clockText(const pc::CalendarTime& t) {
    char text[32];
    // Zero padding gives the fixed 19-character form, so for a valid time parseClock reads this
    // text back to the same values.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

// The span views the static table, so it and its rows stay valid for the whole run.
std::span<const OptionSpec> optionTable() { return kOptionTable; }

std::string optionHelpText(const OptionSpec& spec) {
    std::string text(spec.help);
    // The suffix becomes part of the text before it is wrapped, so it counts towards the line
    // width. Options for both hosts get none.
    if (spec.hosts == OptionHosts::headless) text += "; with --headless only";
    if (spec.hosts == OptionHosts::window) text += "; the window only (--headless ignores it)";
    return text;
}

std::string optionsList() {
    constexpr std::size_t kHelpColumn = 23;  // where the help text starts
    constexpr std::size_t kWidth = 77;       // the longest line, so that --help fits 80 columns
    std::string out;
    for (const OptionSpec& spec : kOptionTable) {
        std::string head(spec.name);
        if (!spec.argument.empty()) head += " " + std::string(spec.argument);
        // The help text gets the 77 - 23 = 54 columns right of the heads.
        const std::vector<std::string> lines = fill(optionHelpText(spec), kWidth - kHelpColumn);
        // The head is written together with the first help line, so a row without help text would
        // not be listed at all.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // At least two spaces must separate head and help. "--audio-out FILE.wav" has 20
            // characters and is padded with 3; "--monitor rgb|composite|auto" has 28 and takes a
            // line to itself.
            if (i == 0 && head.size() + 2 <= kHelpColumn) {
                out += head + std::string(kHelpColumn - head.size(), ' ');
            } else if (i == 0) {
                // A long head gets the help text on a line of its own.
                out += head + "\n" + std::string(kHelpColumn, ' ');
            } else {
                out += std::string(kHelpColumn, ' ');
            }
            out += lines[i] + "\n";
        }
    }
    return out;
}

std::string optionsUsage() {
    std::string out = "usage: PRZR [OPTION]...   (installed: prism-racer [OPTION]...)\n"
                      "The programs take no arguments; these host options change how the machine is\n"
                      "presented or driven, never what the programs do.\n\n";
    std::istringstream list(optionsList());
    // The indent of two brings the longest wrapped line from 77 to 79 columns, still within 80.
    for (std::string line; std::getline(list, line);) out += "  " + line + "\n";
    return out;
}

std::variant<Options, std::string> parseOptions(int argc, const char* const* argv) {
    Options options;
    options.realTime = false;  // until --real-time or the window asks for it
    // The rows given are remembered for the checks after the loop, which need the whole command
    // line.
    std::vector<const OptionSpec*> given;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const OptionSpec* spec = findOption(arg);
        if (spec == nullptr) {
            // A leading dash only chooses the message; both cases are refused.
            if (arg.starts_with("-")) return "unknown option " + std::string(arg);
            return "the programs take no arguments: \"" + std::string(arg) + "\"";
        }
        std::string value;
        if (!spec->argument.empty()) {
            // An empty value is refused because an empty string field stands for an option that
            // was not given, as the replay checks below read it.
            if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) return std::string(arg) + " needs a value";
            // Moving i on keeps the loop from reading the value as an option.
            value = argv[++i];
        }
        if (auto error = spec->apply(options, value)) return *error;
        given.push_back(spec);
    }
    // The window neither runs scripts nor captures audio: refuse rather than ignore them.
    if (!options.headless && !options.help)
        for (const OptionSpec* spec : given)
            if (spec->hosts == OptionHosts::headless) return std::string(spec->name) + " works with --headless only";
    // This waits until the loop is over, so --replay-out may also stand before --replay.
    if (!options.replayOut.empty() && options.replay.empty()) return std::string("--replay-out goes with --replay");
    if (!options.replay.empty())
        for (const OptionSpec* spec : given)
            if (spec->replayDecides)
                return std::string(spec->name) + " does not go with --replay: the replay starts and drives the machine "
                                                 "as the recorded run did";
    // Headless runs in virtual time unless --real-time asks for the wall clock; a window always
    // keeps to it.
    if (!options.headless) options.realTime = true;
    return options;
}

pc::MachineConfig machineConfig(const Options& options) {
    pc::MachineConfig config;
    // Without --clock the time is read at each call, so two calls can give different start times.
    config.startTime = options.clock ? *options.clock : localTimeNow();
    config.colourAdapter = !options.noColourAdapter;
    config.gamePort = options.joystick;
    return config;
}

MessageSink stderrSink() {
    // The lambda captures nothing, so the sink may outlive this call.
    return [](const std::string& message) { std::cerr << message << '\n'; };
}

}  // namespace host
