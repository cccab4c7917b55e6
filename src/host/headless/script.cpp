/*
 * Turns a script's text into a list of steps. loadScript reads the file and hands the text to
 * parseScript, which cuts it into lines and gives each one that isn't blank or a comment to a
 * LineReader; parseLine then picks the arguments off in order, according to the command word. Key
 * names and typed characters become scan code and character pairs here, and screen texts become
 * code page bytes, so bad input is found before any step runs. The first ScriptError ends parsing
 * and comes back as a value with its line number.
 */
#include "host/headless/script.h"

#include <array>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/common/png_writer.h"
#include "services/ascii.h"
#include "services/codepage.h"

namespace host {

using pc::equalIgnoringCase;

namespace {

// The US keyboard: the scan code of the key that types each printable ASCII character, with or
// without Shift (index: character - 0x20).
constexpr std::array<std::uint8_t, 95> kAsciiScanCodes = {
    57, 2,  40, 4,  5,  6,  8,  40, 10, 11, 9,  13, 51, 12, 52, 53,  //  !"#$%&'()*+,-./
    11, 2,  3,  4,  5,  6,  7,  8,  9,  10, 39, 39, 51, 13, 52, 53,  // 0123456789:;<=>?
    3,  30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // @ABCDEFGHIJKLMNO
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 7,  12,  // PQRSTUVWXYZ[\]^_
    41, 30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // `abcdefghijklmno
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 41,      // pqrstuvwxyz{|}~
};

struct NamedKey {
    const char* name;
    KeyPress press;
};

// Matched without regard to case, before single characters are tried. Space needs a name because a
// word cannot hold a blank. Keys that type nothing have character 0.
constexpr NamedKey kNamedKeys[] = {
    {"F1", {59, 0}},        {"F2", {60, 0}},   {"F3", {61, 0}},     {"F4", {62, 0}},     {"F5", {63, 0}},
    {"F6", {64, 0}},        {"F7", {65, 0}},   {"F8", {66, 0}},     {"F9", {67, 0}},     {"F10", {68, 0}},
    {"Up", {72, 0}},        {"Down", {80, 0}}, {"Left", {75, 0}},   {"Right", {77, 0}},  {"Enter", {28, 13}},
    {"Backspace", {14, 8}}, {"Tab", {15, 9}},  {"Escape", {1, 27}}, {"Space", {57, 32}},
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A script line being taken apart. Errors are thrown as ScriptError and caught per script.
class LineReader {
public:
    // Keeps a view, not a copy: the text must outlive the reader.
    LineReader(std::string_view text, int line) : text_(text), line_(line) {}

    [[noreturn]] void fail(const std::string& message) const { throw ScriptError{line_, message}; }

    void skipBlanks() {
        while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
    }
    // Skips blanks first, so after a false result pos_ stands on the next argument.
    bool atEnd() {
        skipBlanks();
        return pos_ >= text_.size() || text_[pos_] == '#';
    }
    // A run of non-blank characters, taken as it stands. Only a key name may start with "#"
    // (the "#" key); anywhere else it starts a comment.
    std::string word(const char* what, bool hashAllowed = false) {
        skipBlanks();
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !isBlank(text_[pos_])) ++pos_;
        // A word counts as missing at the end of the line and where a comment begins. A "#"
        // further inside a word is kept, as in shot#1.png.
        if (pos_ == start || (text_[start] == '#' && !hashAllowed)) fail(std::string("missing ") + what);
        return std::string(text_.substr(start, pos_ - start));
    }
    // A quoted text ("..." with \" and \\) or, if `bareAllowed`, a word.
    std::string quoted(const char* what, bool bareAllowed) {
        skipBlanks();
        if (pos_ >= text_.size() || text_[pos_] != '"') {
            if (bareAllowed) return word(what);
            fail(std::string("missing ") + what + " in double quotes");
        }
        std::string out;
        for (++pos_; pos_ < text_.size(); ++pos_) {
            const char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return out;
            }
            // A backslash escapes just a quote or another backslash; before anything else it
            // stands for itself. So "a\"b" gives a"b, while "out\new.txt" keeps its backslash.
            if (c == '\\' && pos_ + 1 < text_.size() && (text_[pos_ + 1] == '"' || text_[pos_ + 1] == '\\')) ++pos_;
            out += text_[pos_];
        }
        // The loop ran off the line without meeting an unescaped quote.
        fail(std::string("the closing quote of ") + what + " is missing");
    }
    int integer(const char* what, int low, int high) {
        const std::string w = word(what);
        int value = 0;
        const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
        // The number must fill the whole word, so "12x" fails although from_chars reads 12 from
        // it.
        if (ec != std::errc() || end != w.data() + w.size() || value < low || value > high)
            fail(std::string(what) + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                 ", not \"" + w + "\"");
        return value;
    }
    // Splits the word into leading digits and a unit: 250ms becomes 250 and "ms", stored as 250000
    // microseconds. Ticks are stored unconverted, since their time depends on the clock when the
    // step runs.
    ScriptDuration duration() {
        const std::string w = word("duration");
        ScriptDuration d;
        d.written = w;
        std::size_t digits = 0;
        while (digits < w.size() && std::isdigit(static_cast<unsigned char>(w[digits]))) ++digits;
        const std::string_view unit = std::string_view(w).substr(digits);
        std::int64_t amount = 0;
        // Up to about eleven days: enough for any run, far from overflowing.
        const bool numberOk =
            digits > 0 && digits <= 9 && std::from_chars(w.data(), w.data() + digits, amount).ec == std::errc();
        if (numberOk && unit == "ms") {
            d.amount = amount * 1000;
        } else if (numberOk && unit == "s") {
            d.amount = amount * 1000000;
        } else if (numberOk && unit == "t") {
            d.amount = amount;
            d.ticks = true;
        } else {
            fail("a duration is a whole number with ms, s or t (clock ticks), like 250ms, 2s or 18t, not \"" + w + "\"");
        }
        // Nine digits of milliseconds stay just below this limit, so only seconds can pass it:
        // 1000000s is the longest accepted. Even 999999999s fits in 64 bits before the test. Ticks
        // are held by the digit limit alone.
        if (!d.ticks && d.amount > 1'000'000'000'000) fail("the duration " + w + " is too long");
        return d;
    }
    // The rest of the line after the command word's separating blank, as written.
    std::string rest() {
        // Takes off a single blank, so further ones belong to the text: "type", two blanks and
        // "hi" type a blank and then hi. Trailing blanks are kept too.
        if (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
        const std::string out(text_.substr(pos_));
        pos_ = text_.size();
        return out;
    }
    // Rejects leftover arguments but lets blanks and a comment pass.
    void end() {
        if (!atEnd()) fail("unexpected \"" + std::string(text_.substr(pos_)) + "\" at the end of the line");
    }
    int line() const { return line_; }

private:
    std::string_view text_;
    int line_;
    std::size_t pos_ = 0;
};

// A text to find on the screen, as code page 437 bytes.
std::string screenBytes(const LineReader& reader, const std::string& text) {
    // An empty text would be found in every row, making the check meaningless.
    if (text.empty()) reader.fail("the text to look for is empty");
    std::string bytes;
    for (const char32_t c : pc::utf8ToCodePoints(text)) {
        const auto code = pc::unicodeToCp437(c);
        if (!code) reader.fail("\"" + text + "\" holds a character the screen cannot show");
        bytes += static_cast<char>(*code);
    }
    // Measured after conversion, one byte to a screen cell; the UTF-8 text may be longer than 80
    // bytes.
    if (bytes.size() > 80) reader.fail("\"" + text + "\" is longer than a screen row");
    return bytes;
}

// Builds the step for one line, with `in` standing just behind the command word. Command words are
// matched exactly, in lower case. Errors leave through in.fail, so a step that is returned has
// passed its checks.
ScriptStep parseLine(LineReader& in, const std::string& command) {
    ScriptStep step;
    step.line = in.line();
    if (command == "type") {
        step.op = ScriptOp::Type;
        const std::string text = in.rest();
        if (text.empty()) in.fail("type needs a text");
        // One press for each code point; a single character without a key rejects the whole line.
        for (const char32_t c : pc::utf8ToCodePoints(text)) {
            const auto press = keyTyping(c);
            if (!press) in.fail("\"" + text + "\" holds a character no key types");
            step.keys.push_back(*press);
        }
        // rest() has taken the line to its end, "#" included, so there is nothing left for end()
        // to check.
        return step;
    }
    if (command == "key") {
        step.op = ScriptOp::Key;
        // The "#" is allowed here so that "key #" presses that key instead of starting a comment.
        const std::string name = in.word("key name", true);
        const auto press = keyNamed(name);
        if (!press) in.fail("unknown key \"" + name + "\"");
        step.keys.push_back(*press);
    } else if (command == "wait") {
        step.op = ScriptOp::Wait;
        step.duration = in.duration();
    } else if (command == "wait-text") {
        step.op = ScriptOp::WaitText;
        step.written = in.quoted("the text", false);
        step.text = screenBytes(in, step.written);
        if (in.atEnd()) {
            // The "60s" is what the failure message quotes, so it must agree with
            // kDefaultWaitTextLimitUs.
            step.duration = {kDefaultWaitTextLimitUs, false, "60s"};
        } else {
            step.duration = in.duration();
        }
    } else if (command == "expect-text") {
        step.op = ScriptOp::ExpectText;
        step.row = in.integer("row", 1, 25);
        step.column = in.integer("column", 1, 80);
        step.written = in.quoted("the text", false);
        step.text = screenBytes(in, step.written);
        // The column is 1-based: three characters from column 78 end at 77 + 3 = 80 and fit, from
        // column 79 they don't. The engine compares within a single row, so a text running past it
        // could not match.
        if (step.column - 1 + static_cast<int>(step.text.size()) > 80)
            in.fail("\"" + step.written + "\" does not fit in the row from column " + std::to_string(step.column));
    } else if (command == "stick") {
        step.op = ScriptOp::Stick;
        const std::string which = in.word("joystick A or B");
        if (equalIgnoringCase(which, "A")) {
            step.stick = 0;
        } else if (equalIgnoringCase(which, "B")) {
            step.stick = 1;
        } else {
            in.fail("the joystick is A or B, not \"" + which + "\"");
        }
        step.x = in.integer("x", 0, 255);
        step.y = in.integer("y", 0, 255);
    } else if (command == "button") {
        step.op = ScriptOp::Button;
        const std::string which = in.word("button");
        static constexpr std::pair<const char*, pc::JoyButton> kButtons[] = {
            {"A1", pc::JoyButton::A1}, {"A2", pc::JoyButton::A2}, {"B1", pc::JoyButton::B1}, {"B2", pc::JoyButton::B2}};
        bool known = false;
        for (const auto& [name, button] : kButtons) {
            if (equalIgnoringCase(which, name)) {
                step.button = button;
                known = true;
            }
        }
        if (!known) in.fail("the button is A1, A2, B1 or B2, not \"" + which + "\"");
        const std::string state = in.word("down or up");
        if (equalIgnoringCase(state, "down")) {
            // For "up" the step keeps its default, down = false.
            step.down = true;
        } else if (!equalIgnoringCase(state, "up")) {
            in.fail("a button goes down or up, not \"" + state + "\"");
        }
    } else if (command == "screenshot") {
        step.op = ScriptOp::Screenshot;
        step.path = in.quoted("file name", true);
        if (!isPngPath(step.path)) in.fail("a screenshot is a .png file, not \"" + step.path + "\"");
        if (!in.atEnd()) {
            const std::string form = in.word("raw");
            // Unlike joystick, button and state names, this word must be in lower case.
            if (form != "raw")
                in.fail("a screenshot is the monitor's picture, or the adapter's pixels with raw, not \"" + form + "\"");
            step.raw = true;
        }
    } else if (command == "dump-screen") {
        step.op = ScriptOp::DumpScreen;
        step.path = in.quoted("file name", true);
        // A quoted name can be empty (""), which quoted() lets through.
        if (step.path.empty()) in.fail("missing file name");
    } else {
        in.fail("unknown command \"" + command + "\"");
    }
    // Shared by all commands except type, which returned above.
    in.end();
    return step;
}

}  // namespace

std::optional<KeyPress> keyTyping(char32_t character) {
    if (character == '\t') return KeyPress{15, 9};
    const auto code = pc::unicodeToCp437(character);
    if (!code) return std::nullopt;
    // The table covers 0x20 to 0x7E, hence both bounds. "A" is 65, index 33, scan code 30; "a" is
    // 97, index 65, and gives 30 as well. Only the character tells the two presses apart.
    if (*code >= 0x20 && *code < 0x7F) return KeyPress{kAsciiScanCodes[*code - 0x20u], *code};
    return KeyPress{0, *code};
}

std::optional<KeyPress> keyNamed(std::string_view name) {
    for (const NamedKey& key : kNamedKeys)
        if (equalIgnoringCase(name, key.name)) return key.press;
    const std::u32string characters = pc::utf8ToCodePoints(name);
    // More than one code point is an unknown name, not a text to type. A tab character is refused
    // here; the key goes by its name, Tab.
    if (characters.size() == 1 && characters[0] != '\t') return keyTyping(characters[0]);
    return std::nullopt;
}

std::variant<Script, ScriptError> parseScript(std::string_view source) {
    Script script;
    int lineNumber = 0;
    // The second condition lets an empty source through for one pass, which adds no step and gives
    // an empty script. A final newline does not start another line.
    while (!source.empty() || lineNumber == 0) {
        ++lineNumber;
        const std::size_t newline = source.find('\n');
        // Without a newline, find returns npos and substr takes all that is left.
        std::string_view line = source.substr(0, newline);
        source = newline == std::string_view::npos ? std::string_view{} : source.substr(newline + 1);
        // Accepts files with CRLF line ends; otherwise the "\r" would become part of a typed text
        // or a last argument.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        try {
            LineReader in(line, lineNumber);
            // Blank and comment lines add no step but have been counted, so error lines match the
            // file.
            if (in.atEnd()) continue;
            const std::string command = in.word("command");
            script.steps.push_back(parseLine(in, command));
        } catch (const ScriptError& error) {
            return error;
        }
    }
    return script;
}

std::variant<Script, std::string> loadScript(const std::string& path) {
    std::error_code ec;
    // Tested apart because opening a folder as a stream can succeed on some systems. With the
    // error code overload a missing path doesn't throw; it goes on to the open below, which
    // reports it.
    if (std::filesystem::is_directory(path, ec)) return path + ": cannot read the script (a folder)";
    std::ifstream in(path, std::ios::binary);
    if (!in) return path + ": cannot read the script";
    std::ostringstream text;
    // An empty file sets the fail bit of `text`, not of `in`, and so is parsed as an empty script.
    text << in.rdbuf();
    if (in.bad()) return path + ": cannot read the script";
    auto parsed = parseScript(text.str());
    if (auto* error = std::get_if<ScriptError>(&parsed))
        return path + ":" + std::to_string(error->line) + ": " + error->message;
    return std::get<Script>(std::move(parsed));
}

}  // namespace host
