/*
 * Each public event method passes through line(), which writes one text row with the event name,
 * wall time in nanoseconds and emulated time. Rows gather in a buffer owned by the object, so the
 * tail of a trace reaches the file only when the object is destroyed.
 */
#include "host/common/event_trace.h"

#include "host/common/host.h"

namespace host {

namespace {
// Lines are kept in a large stdio buffer: a trace must not add a system call per event.
constexpr std::size_t kBufferBytes = 1 << 16;
}  // namespace

EventTrace::EventTrace(const std::string& path) : file_(std::fopen(path.c_str(), "w")), buffer_(kBufferBytes, '\0') {
    if (file_ == nullptr) throw SetupError("cannot write the trace file " + path);
    // setvbuf has to precede any output, and the stream goes on using this storage, so buffer_
    // must not be resized while the file is open.
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
}

// Closing flushes the last rows out of buffer_, which still exists here because members are
// destroyed after the destructor body.
EventTrace::~EventTrace() { std::fclose(file_); }

void EventTrace::line(const char* event, Clock::time_point wall, pc::Micros at, const std::string& rest) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wall.time_since_epoch()).count();
    std::fprintf(file_, "%s %lld %lld%s%s\n", event, static_cast<long long>(ns), static_cast<long long>(at),
                 rest.empty() ? "" : " ", rest.c_str());
}

void EventTrace::speaker(Clock::time_point due, pc::Micros at, const pc::SpeakerOutput& output) {
    line("speaker", due, at, std::to_string(output.sounding ? 1 : 0) + " " + std::to_string(output.divisor));
}

void EventTrace::tick(Clock::time_point wall, pc::Micros at) { line("tick", wall, at); }
void EventTrace::frame(Clock::time_point wall, pc::Micros at) { line("frame", wall, at); }
void EventTrace::key(Clock::time_point wall, pc::Micros at) { line("key", wall, at); }
void EventTrace::program(Clock::time_point wall, pc::Micros at) { line("program", wall, at); }

}  // namespace host
