// What the fuzz targets share: a failed check that stops the fuzzer with a crash it reports, a
// scratch folder of data files, a player who keeps typing, and a deadline in emulated time so
// that a program waiting for something that never comes ends the run instead of hanging it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "services/errors.h"
#include "services/machine.h"
#include "support/file_bytes.h"
#include "support/time_sources.h"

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

using testing_support::readBytes;
using testing_support::writeBytes;

// A valid data file of the test fixtures (tests/fixtures/game), read once.
inline std::string gameFixture(const std::string& name) {
    const fs::path path = fs::path(PRISM_FIXTURES_DIR) / "game" / name;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) fail("fixture missing: " + path.string());
    return readBytes(path);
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
        case pc::kDiskMediaError: return true;
        default: return false;
    }
}

// The strings a program can hold never exceed 255 characters.
inline void checkStringLength(const std::string& text, const char* what) {
    check(text.size() <= pc::kMaxStringLength, std::string(what) + " longer than 255 characters");
}

// Whether a text read from a file could be written back between double quotes and read again
// the same: no double quote and no control byte (the end byte 0x1A among them would cut the file
// short). The loader refuses such characters in what it writes.
inline bool quotableText(std::string_view text) {
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || c == '"' || code == 0x7F) return false;
    }
    return true;
}

// The lines of a text as a reader numbers them: one more than its line breaks.
inline int countLines(std::string_view text) {
    int lines = 1;
    for (const char c : text) lines += c == '\n';
    return lines;
}

// A reader's refusal names a line of what it read (1 to `lastLine`) and says what is wrong there.
inline void checkRefusal(int line, const std::string& message, int lastLine, const std::string& of) {
    check(line >= 1 && line <= lastLine, "an error names no line of the " + of);
    check(!message.empty(), "an error without a message");
}

using testing_support::Deadline;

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
