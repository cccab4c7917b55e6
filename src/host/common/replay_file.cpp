/*
 * Turns replay text into a Replay and back, and computes the fingerprints and Base64 the format
 * needs. parseReplay hands the text to a Reader, which splits it into lines and words, dispatches
 * on the first word and moves from the start through the inputs to the end, never backwards. A
 * broken rule throws a Failure carrying the current line number, which parseReplay turns into a
 * returned ReplayError. The writers emit items in an order the Reader accepts, so a recording must
 * write the start text, then the inputs in order of time, then the end text.
 */
#include "host/common/replay_file.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <set>
#include <type_traits>

#include "host/common/host.h"
#include "host/common/play_folder.h"
#include "services/ascii.h"
#include "services/files.h"

namespace host {

namespace {

// The Reader compares against this and replayStartText writes it, so changing it makes existing
// replays unreadable.
constexpr std::string_view kMagic = "prism-racer";
// The index is the number held in HostInput::first, for reading and writing alike; reordering the
// names would turn recorded presses into presses of other buttons.
constexpr const char* kButtonNames[] = {"A1", "A2", "B1", "B2"};  // by JoyButton's number

// ---- Reading ----------------------------------------------------------------------------------

struct Failure {
    // Thrown by Reader::fail to leave any depth of parsing at once; parseReplay catches it.
    ReplayError error;
};

// The words of a line, split at blanks.
std::vector<std::string_view> wordsOf(std::string_view line) {
    // The words are views into the line, valid only as long as the text behind it. A run of blanks
    // counts as one separator, and a blank line gives no words.
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        // Trailing blanks leave end equal to at; adding that empty word would upset the word
        // counts the items check.
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// Changes only a to z, whatever the locale, to make a key under which user.dat and USER.DAT are
// the same name.
std::string upper(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Parses one text, once: read() moves the finished Replay out. Start items may come in any order,
// but stage_ only advances. The item methods take their fields from words_, which nextLine
// replaces for each line.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    Replay read() {
        nextLine();
        readVersion();
        while (nextLine()) {
            if (words_.empty() || words_[0].starts_with('#')) continue;
            item(words_[0]);
        }
        ++line_;  // what is still missing is missing at the end of the file
        // input() and end() run this check when they leave the start; here it covers a text that
        // stops before either. A missing end line is accepted.
        if (stage_ == Stage::Start) checkStartComplete();
        return std::move(replay_);
    }

private:
    enum class Stage { Start, Inputs, End };

    [[noreturn]] void fail(const std::string& message) const { throw Failure{{line_, message}}; }

    // Moves to the next line; false at the end of the text.
    bool nextLine() {
        if (at_ > text_.size() || (at_ == text_.size() && line_ > 0)) return false;
        // find gives npos when no newline is left; the minimum turns that into the end of the
        // text.
        const std::size_t end = std::min(text_.find('\n', at_), text_.size());
        std::string_view line = text_.substr(at_, end - at_);
        if (line.ends_with('\r')) line.remove_suffix(1);  // a copy that went through another system
        at_ = end + 1;
        ++line_;
        words_ = wordsOf(line);
        return true;
    }

    void readVersion() {
        if (words_.size() != 3 || words_[0] != kMagic || words_[1] != "replay") fail("not a Prism Racer replay");
        // A well-formed 2 passes here and gets the message about a newer format below, while 0 or
        // a word fails inside number().
        const std::int64_t version = number(words_[2], 1, 1'000'000, "the format version");
        if (version > kReplayVersion)
            fail("the replay is of format " + std::to_string(version) + ", newer than this Prism Racer reads (" +
                 std::to_string(kReplayVersion) + ")");
    }

    // Inputs, the end and the items after it check the stage themselves. What remains must be a
    // known start item, and that is tested before the stage, so a misspelt word is reported as
    // unknown rather than misplaced.
    void item(std::string_view keyword) {
        if (keyword == "key" || keyword == "stick" || keyword == "button") return input(keyword);
        if (keyword == "end") return end();
        if (keyword == "left" || keyword == "screen") return afterEnd(keyword);
        static constexpr std::string_view kStartItems[] = {"program", "clock", "game-port", "colour-adapter",
                                                           "timing",  "data",  "programs",  "file"};
        if (std::find(std::begin(kStartItems), std::end(kStartItems), keyword) == std::end(kStartItems))
            fail("unknown item \"" + std::string(keyword) + "\"");
        if (stage_ != Stage::Start) fail("\"" + std::string(keyword) + "\" belongs to the start, before the inputs");
        // data and file lines may repeat, one for each file, so they leave before the once-only
        // check; folderName refuses duplicate names instead.
        if (keyword == "data") return dataFile();
        if (keyword == "file") return playersFile();
        if (!seen_.insert(std::string(keyword)).second) fail("a second \"" + std::string(keyword) + "\" line");
        if (keyword == "program") {
            words(2, "program PRZR|bik1");
            if (!isProgramName(words_[1])) fail("the program is PRZR or bik1, not \"" + std::string(words_[1]) + "\"");
            // Stored in one fixed spelling whatever case the line used, as under "programs", where
            // the duplicate test can then compare exactly.
            replay_.program = pc::equalIgnoringCase(words_[1], "PRZR") ? "PRZR" : "bik1";
        } else if (keyword == "clock") {
            words(3, "clock YYYY-MM-DD HH:MM:SS");
            const auto clock = parseClock(std::string(words_[1]) + " " + std::string(words_[2]));
            if (!clock) fail("the clock is a date and time from 1980 to 2099 as YYYY-MM-DD HH:MM:SS");
            replay_.clock = *clock;
        } else if (keyword == "game-port") {
            replay_.gamePort = yesNo("game-port yes|no");
        } else if (keyword == "colour-adapter") {
            replay_.colourAdapter = yesNo("colour-adapter yes|no");
        } else if (keyword == "timing") {
            words(2, "timing FINGERPRINT");
            replay_.timing = fingerprint(words_[1]);
        } else if (keyword == "programs") {
            // A bare "programs" line is valid and leaves the list empty, which is also how
            // replayStartText writes an empty list.
            for (std::size_t i = 1; i < words_.size(); ++i) {
                if (!isProgramName(words_[i])) fail("\"" + std::string(words_[i]) + "\" is not PRZR or bik1");
                const std::string program = pc::equalIgnoringCase(words_[i], "PRZR") ? "PRZR" : "bik1";
                for (const std::string& p : replay_.programs)
                    if (p == program) fail(program + " is named twice");
                replay_.programs.push_back(program);
            }
        }
    }

    void checkStartComplete() {
        // "programs" is not demanded, nor are data and file lines; without them their lists stay
        // empty.
        static constexpr const char* kNeeded[] = {"program", "clock", "game-port", "colour-adapter", "timing"};
        for (const char* needed : kNeeded)
            if (!seen_.contains(needed)) fail("the start has no \"" + std::string(needed) + "\" line");
    }

    // A name of the play folder the replay lays out: a plain DOS name, not a program, named once.
    std::string folderName(std::string_view name) {
        if (!pc::isPlainDosName(name)) fail("\"" + std::string(name) + "\" is not a plain DOS file name");
        if (isProgramName(name)) fail(std::string(name) + " is a program, not a file a replay carries");
        // data and file lines share names_, so one name cannot be given both ways, and the limit
        // on files applies to the two together. Only the key is upper case; the name is returned
        // as it was spelt.
        if (!names_.insert(upper(name)).second) fail(std::string(name) + " is named twice");
        if (names_.size() > kReplayMaxFiles) fail("more than " + std::to_string(kReplayMaxFiles) + " files");
        return std::string(name);
    }

    void dataFile() {
        // The absent form has three words, so it is recognised before four are demanded.
        if (words_.size() == 3 && words_[2] == "absent") {
            replay_.data.push_back({folderName(words_[1]), std::nullopt});
            return;
        }
        words(4, "data NAME SIZE FINGERPRINT, or data NAME absent");
        DataFileEntry entry{folderName(words_[1]), FileIdentity{}};
        entry.identity->name = entry.name;
        entry.identity->size = static_cast<std::uint64_t>(number(words_[2], 0, kReplayMaxBytes, "the size"));
        entry.identity->fingerprint = fingerprint(words_[3]);
        replay_.data.push_back(std::move(entry));
    }

    void playersFile() {
        if (words_.size() != 3 && words_.size() != 4) fail("expected: file NAME SIZE BASE64");
        PlayersFile file{folderName(words_[1]), {}};
        if (!isPlayersFileName(file.name)) fail(file.name + " is not one of the files the programs write");
        const auto size = static_cast<std::size_t>(number(words_[2], 0, kReplayMaxFileBytes, "the size of a file"));
        // number() has capped each size at 4 MiB and the total is tested after every addition, so
        // the sum cannot overflow. Counting the declared size refuses too large a set before its
        // bytes are decoded.
        filesBytes_ += size;
        if (filesBytes_ > kReplayMaxFilesBytes)
            fail("the files together are larger than " + std::to_string(kReplayMaxFilesBytes) + " bytes");
        // An empty file has no fourth word, and size 0 then calls for 0 characters. Otherwise each
        // started group of 3 bytes takes 4 characters: 96 bytes need (96 + 2) / 3 * 4 = 128.
        const std::string_view encoded = words_.size() == 4 ? words_[3] : std::string_view{};
        // Checked before decoding: the text is exactly as long as the size says.
        if (encoded.size() != (size + 2) / 3 * 4) fail("the bytes of " + file.name + " do not match its size");
        auto bytes = base64Decode(encoded);
        // The length alone does not settle the size, since 94, 95 and 96 bytes all take 128
        // characters; only the decoded count tells them apart.
        if (!bytes || bytes->size() != size) fail("the bytes of " + file.name + " are not Base64 of its size");
        file.bytes = std::move(*bytes);
        replay_.files.push_back(std::move(file));
    }

    void input(std::string_view keyword) {
        if (stage_ == Stage::Start) checkStartComplete();
        if (stage_ == Stage::End) fail("an input after the end");
        // From the first input on, item() refuses start lines.
        stage_ = Stage::Inputs;
        words(4, keyword == "key"     ? "key TIME SCAN-CODE CHARACTER"
                 : keyword == "stick" ? "stick TIME AXIS VALUE"
                                      : "button TIME A1|A2|B1|B2 down|up");
        pc::HostInput in;
        in.atUs = time(words_[1]);
        if (keyword == "key") {
            in.kind = pc::HostInput::Kind::Key;
            in.first = static_cast<int>(number(words_[2], 0, 255, "the scan code"));
            in.second = static_cast<int>(number(words_[3], 0, 255, "the character"));
        } else if (keyword == "stick") {
            in.kind = pc::HostInput::Kind::Axis;
            in.first = static_cast<int>(number(words_[2], 0, 3, "the axis"));
            // -1 is the one negative value allowed, so it is matched as text before number(),
            // which refuses a minus sign.
            in.second = words_[3] == "-1" ? -1 : static_cast<int>(number(words_[3], 0, 255, "the axis value"));
        } else {
            in.kind = pc::HostInput::Kind::Button;
            // Stays -1 when no name matches. The comparison is exact, so a1 in lower case is
            // refused.
            in.first = -1;
            for (int b = 0; b < 4; ++b)
                if (words_[2] == kButtonNames[b]) in.first = b;
            if (in.first < 0) fail("the button is A1, A2, B1 or B2, not \"" + std::string(words_[2]) + "\"");
            if (words_[3] != "down" && words_[3] != "up") fail("a button goes down or up");
            in.second = words_[3] == "down" ? 1 : 0;
        }
        replay_.inputs.push_back(in);
    }

    void end() {
        if (stage_ == Stage::Start) checkStartComplete();
        if (stage_ == Stage::End) fail("a second end");
        stage_ = Stage::End;
        // Makes sure words_[1] and words_[2] exist before they are read; the exact count depends
        // on the third word and is checked with it.
        if (words_.size() < 3) fail("expected: end TIME off, or end TIME exit STATUS");
        ReplayEnd end;
        end.atUs = time(words_[1]);
        if (words_.size() == 3 && words_[2] == "off") {
            end.switchedOff = true;
        } else if (words_.size() == 4 && words_[2] == "exit") {
            end.status = static_cast<int>(number(words_[3], 0, 255, "the exit status"));
        } else {
            fail("expected: end TIME off, or end TIME exit STATUS");
        }
        replay_.end = end;
    }

    // Handles the lines that describe what the run left behind: the screen at most once, and each
    // left file once by name, ignoring case.
    void afterEnd(std::string_view keyword) {
        if (stage_ != Stage::End) fail("\"" + std::string(keyword) + "\" belongs after the end");
        if (keyword == "screen") {
            if (replay_.screen) fail("a second screen");
            words(2, "screen FINGERPRINT");
            replay_.screen = fingerprint(words_[1]);
            return;
        }
        words(4, "left NAME SIZE FINGERPRINT");
        if (!isPlayersFileName(words_[1]))
            fail("\"" + std::string(words_[1]) + "\" is not one of the files the programs write");
        // Kept apart from names_, because a file carried in at the start may also be among those
        // the run left.
        if (!leftNames_.insert(upper(words_[1])).second) fail(std::string(words_[1]) + " is named twice");
        if (leftNames_.size() > kReplayMaxFiles) fail("more than " + std::to_string(kReplayMaxFiles) + " files left");
        replay_.left.push_back({std::string(words_[1]),
                                static_cast<std::uint64_t>(number(words_[2], 0, kReplayMaxBytes, "the size")),
                                fingerprint(words_[3])});
    }

    // ---- Fields ----

    void words(std::size_t count, const char* form) const {
        if (words_.size() != count) fail(std::string("expected: ") + form);
    }

    bool yesNo(const char* form) const {
        words(2, form);
        if (words_[1] != "yes" && words_[1] != "no") fail(std::string("expected: ") + form);
        return words_[1] == "yes";
    }

    std::int64_t number(std::string_view text, std::int64_t least, std::int64_t most, const char* what) const {
        std::int64_t value = 0;
        // from_chars reports overflow through ec and stops at the first character that is not a
        // digit, so 12x is caught because end falls short of the text's end. It would accept a
        // minus sign, hence the separate test, which refuses -0 too. Both bounds are inclusive.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || text[0] == '-' || ec != std::errc() || end != text.data() + text.size() || value < least ||
            value > most)
            fail(std::string(what) + " is a whole number from " + std::to_string(least) + " to " + std::to_string(most) +
                 ", not \"" + std::string(text) + "\"");
        return value;
    }

    // Emulated times never go back.
    pc::Micros time(std::string_view text) {
        // Inputs and the end line share lastTimeUs_, so the end cannot come before the last input.
        // Equal times pass, as several inputs may fall in the same microsecond.
        const pc::Micros t = number(text, 0, kReplayMaxTimeUs, "the time");
        if (t < lastTimeUs_) fail("the time goes back (" + std::to_string(lastTimeUs_) + " before it)");
        lastTimeUs_ = t;
        return t;
    }

    std::uint64_t fingerprint(std::string_view text) const {
        std::uint64_t value = 0;
        // Base 16 takes letters of either case but no 0x prefix. Sixteen digits fill exactly 64
        // bits, so a text of the right length cannot overflow.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
        if (text.size() != 16 || ec != std::errc() || end != text.data() + text.size())
            fail("a fingerprint is 16 hexadecimal digits, not \"" + std::string(text) + "\"");
        return value;
    }

    // Not owned: the caller's text must outlive the Reader, and words_ points into it too.
    std::string_view text_;
    std::size_t at_ = 0;
    int line_ = 0;
    std::vector<std::string_view> words_;
    Stage stage_ = Stage::Start;
    Replay replay_;
    std::set<std::string> seen_;       // start items given once
    std::set<std::string> names_;      // data and players' files, upper case
    std::set<std::string> leftNames_;  // files left
    std::size_t filesBytes_ = 0;
    pc::Micros lastTimeUs_ = 0;
};

// ---- Writing ----------------------------------------------------------------------------------

std::string identityText(const FileIdentity& identity) {
    // Size before fingerprint is the order in which both dataFile() and afterEnd() read them.
    return std::to_string(identity.size) + " " + fingerprintText(identity.fingerprint);
}

}  // namespace

// Sets only what the replay records and leaves the other settings at their defaults. The timing is
// not applied, since a fingerprint can be compared but not turned back into a table.
pc::MachineConfig Replay::machineConfig() const {
    pc::MachineConfig config;
    config.startTime = clock;
    config.gamePort = gamePort;
    config.colourAdapter = colourAdapter;
    return config;
}

std::variant<Replay, ReplayError> parseReplay(std::string_view text) {
    try {
        // The Replay owns its strings, so the text need not outlive the call. Only a Failure
        // becomes an error; other exceptions, such as std::bad_alloc, pass through.
        return Reader(text).read();
    } catch (const Failure& failure) {
        return failure.error;
    }
}

std::string replayStartText(const Replay& r) {
    std::string out = std::string(kMagic) + " replay " + std::to_string(kReplayVersion) + "\n";
    out += "# A run of Prism Racer to watch again: prism-racer --replay FILE\n";
    out += "program " + r.program + "\n";
    out += "clock " + clockText(r.clock) + "\n";
    out += std::string("game-port ") + (r.gamePort ? "yes" : "no") + "\n";
    out += std::string("colour-adapter ") + (r.colourAdapter ? "yes" : "no") + "\n";
    out += "timing " + fingerprintText(r.timing) + "\n";
    for (const DataFileEntry& d : r.data)
        out += "data " + d.name + " " + (d.identity ? identityText(*d.identity) : std::string("absent")) + "\n";
    out += "programs";
    for (const std::string& p : r.programs) out += " " + p;
    out += "\n";
    for (const PlayersFile& f : r.files) {
        out += "file " + f.name + " " + std::to_string(f.bytes.size());
        if (!f.bytes.empty()) out += " " + base64Encode(f.bytes);
        out += "\n";
    }
    return out;
}

std::string replayInputLine(const pc::HostInput& in) {
    const std::string at = std::to_string(in.atUs);
    switch (in.kind) {
        case pc::HostInput::Kind::Key:
            return "key " + at + " " + std::to_string(in.first) + " " + std::to_string(in.second) + "\n";
        case pc::HostInput::Kind::Axis:
            return "stick " + at + " " + std::to_string(in.first) + " " + std::to_string(in.second) + "\n";
        case pc::HostInput::Kind::Button:
            // The mask keeps the index within the four names, so 5 would be written as A2.
            return "button " + at + " " + kButtonNames[in.first & 3] + (in.second != 0 ? " down\n" : " up\n");
    }
    return {};
}

// The reader accepts left and screen lines only after an end line, so a Replay without an end must
// have neither if its text is to be read back.
std::string replayEndText(const Replay& r) {
    std::string out;
    if (r.end) {
        out += "end " + std::to_string(r.end->atUs) +
               (r.end->switchedOff ? std::string(" off") : " exit " + std::to_string(r.end->status)) + "\n";
    }
    for (const FileIdentity& f : r.left) out += "left " + f.name + " " + identityText(f) + "\n";
    if (r.screen) out += "screen " + fingerprintText(*r.screen) + "\n";
    return out;
}

std::string formatReplay(const Replay& r) {
    std::string out = replayStartText(r);
    // Written in stored order, without sorting: the inputs must already be in order of time for
    // parseReplay to accept the result.
    for (const pc::HostInput& in : r.inputs) out += replayInputLine(in);
    return out + replayEndText(r);
}

std::uint64_t timingFingerprint(const pc::MachineTiming& timing) {
    // Every cost counts, a new one too: the table is all whole numbers, with no padding.
    static_assert(std::has_unique_object_representations_v<pc::MachineTiming>);
    std::string bytes(sizeof timing, '\0');
    // The raw bytes are hashed, so reordering or resizing the fields changes what is fingerprinted
    // even when the costs stay the same.
    std::memcpy(bytes.data(), &timing, sizeof timing);
    return fingerprintOf(bytes);
}

std::uint64_t screenFingerprint(const pc::Frame& frame) {
    std::string bytes;
    // Without video memory only the registers below are hashed.
    if (frame.memory != nullptr) bytes.assign(reinterpret_cast<const char*>(frame.memory->data()), pc::kVideoMemoryBytes);
    // The comma keeps neighbouring values apart: 1 then 23 and 12 then 3 would otherwise both read
    // 123. The order is part of the fingerprint, so changing it would stop recorded screens from
    // matching.
    for (const int value : {frame.mode, frame.textColumns, frame.visualPage, int{frame.colourSelect},
                            int{frame.blinkEnabled}, int{frame.blinkVisible}, int{frame.colourBurst}})
        bytes += std::to_string(value) + ",";
    return fingerprintOf(bytes);
}

std::string fingerprintText(std::uint64_t fingerprint) {
    // Sixteen digits and the terminating zero. Leading zeros are kept because the reader demands
    // exactly 16 digits: 0xabc becomes 0000000000000abc.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(fingerprint));
    return text;
}

std::string base64Encode(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        // The cast to unsigned char stops bytes from 0x80 up from being sign-extended over the
        // rest of the group. Places past the end of the input count as zero.
        for (std::size_t k = 0; k < 3; ++k) group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        // n bytes give n + 1 characters, then padding. The single byte 0x4D makes the group
        // 0x4D0000, whose first two 6-bit values are 19 and 16, giving TQ==.
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    // The reverse of kAlphabet. '=' gives -1 like any other foreign character, so padding in the
    // wrong place is refused.
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding only at the very end: "xx==" or "xxx=".
        const std::size_t padding = last ? (text[i + 3] == '=' ? (text[i + 2] == '=' ? 2 : 1) : 0) : 0;
        // For TQ== the padding is 2 and the group becomes 0x4D0000: its low 16 bits are zero, and
        // one byte, 0x4D, comes out. TR== would make 0x4D1000 and is refused.
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const int v = k < 4 - padding ? value(text[i + k]) : 0;
            if (v < 0) return std::nullopt;
            group = group << 6 | static_cast<std::uint32_t>(v);
        }
        // The bits under the padding must be zero, so that every file has one spelling.
        if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0)) return std::nullopt;
        for (std::size_t k = 0; k < 3 - padding; ++k) out += static_cast<char>((group >> (16 - 8 * k)) & 0xFF);
    }
    return out;
}

}  // namespace host
