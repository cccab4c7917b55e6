// What the fuzz targets share: a failed check that stops the fuzzer with a crash it reports, a
// scratch folder of data files, a player who keeps typing, and a deadline in emulated time so
// that a program waiting for something that never comes ends the run instead of hanging it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/screen_reader.h"
#include "time_sources.h"
#include "services/errors.h"
#include "services/machine.h"

namespace fuzzrig {

namespace fs = std::filesystem;

// A broken promise of the code under test: libFuzzer keeps the input that caused it.
[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}

inline void check(bool ok, const std::string& what) {
    if (!ok) fail(what);
}

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A valid data file of the test fixtures (tests/fixtures/game), read once.
inline std::string gameFixture(const std::string& name) {
    const fs::path path = fs::path(PRISM_FIXTURES_DIR) / "game" / name;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) fail("fixture missing: " + path.string());
    return readFile(path);
}

// The error numbers the machine raises: anything else coming out of a reader is a fault.
inline bool isMachineError(int number) {
    switch (number) {
        case 0:
        case pc::kIllegalFunctionCall:
        case pc::kOverflow:
        case pc::kOutOfMemory:
        case pc::kSubscriptOutOfRange:
        case pc::kDivisionByZero:
        case pc::kOutOfStringSpace:
        case pc::kBadFileNumber:
        case pc::kFileNotFound:
        case pc::kBadFileMode:
        case pc::kFileAlreadyOpen:
        case pc::kDeviceIoError:
        case pc::kFileAlreadyExists:
        case pc::kDiskFull:
        case pc::kInputPastEnd:
        case pc::kBadRecordNumber:
        case pc::kBadFileName:
        case pc::kTooManyFiles:
        case pc::kDiskWriteProtect:
        case pc::kDiskNotReady:
        case pc::kDiskMediaError:
            return true;
        default:
            return false;
    }
}

// The strings a program can hold never exceed 255 characters.
inline void checkStringLength(const std::string& text, const char* what) {
    check(text.size() <= pc::kMaxStringLength, std::string(what) + " longer than 255 characters");
}

// The screen's 25 rows, for a failure message.
inline std::string screen(const pc::Machine& m) {
    std::string out;
    for (const std::string& row : host::screenText(m)) out += row + "\n";
    return out;
}

using testing_support::Deadline;

// A player who presses the next of `keys` every `periodUs` of emulated time, round and round, and
// presses or lets go of every joystick button at the same time (a screen may wait for one).
class Typist final : public pc::TimeSource {
public:
    struct Key {
        std::uint8_t scanCode;
        std::uint8_t character;
    };
    Typist(pc::Machine& machine, std::vector<Key> keys, pc::Micros periodUs)
        : machine_(machine), keys_(std::move(keys)), periodUs_(periodUs), next_(periodUs) {}
    pc::Micros nextEventUs() const override { return next_; }
    void onTime(pc::Micros now) override {
        next_ = now + periodUs_;
        const Key key = keys_[index_++ % keys_.size()];
        machine_.input.hostKeyPress(key.scanCode, key.character);
        buttonsHeld_ = !buttonsHeld_;
        for (const pc::JoyButton b : {pc::JoyButton::A1, pc::JoyButton::A2, pc::JoyButton::B1, pc::JoyButton::B2}) {
            machine_.input.hostButton(b, buttonsHeld_);
        }
    }

private:
    pc::Machine& machine_;
    std::vector<Key> keys_;
    pc::Micros periodUs_;
    pc::Micros next_;
    std::size_t index_ = 0;
    bool buttonsHeld_ = false;
};

inline constexpr Typist::Key kEnter{28, 13}, kUp{72, 0}, kDown{80, 0}, kLeft{75, 0}, kRight{77, 0};
inline constexpr Typist::Key kF9{67, 0}, kF10{68, 0};

// Splits the input: the first `n` bytes (zeros where the input is shorter) and the rest.
struct Split {
    std::string head;
    std::string_view rest;
};
inline Split splitHead(const std::uint8_t* data, std::size_t size, std::size_t n) {
    const std::size_t taken = size < n ? size : n;
    Split s;
    s.head.assign(reinterpret_cast<const char*>(data), taken);
    s.head.resize(n, '\0');
    s.rest = std::string_view(reinterpret_cast<const char*>(data) + taken, size - taken);
    return s;
}

}  // namespace fuzzrig
