#include "host/sdl/pulse_stream.h"

#if defined(PRISM_HAVE_PULSE)

#include <dlfcn.h>
#include <pulse/pulseaudio.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "host/sdl/stream_writer.h"

namespace host {

namespace {

// The client library's functions this stream uses, looked up when it is loaded (a table laid
// out by hand, which the formatter would fold into one column).
// clang-format off
#define PRISM_PULSE_FUNCTIONS(F)                                                                                  \
    F(pa_mainloop_new) F(pa_mainloop_get_api) F(pa_mainloop_iterate) F(pa_mainloop_wakeup) F(pa_mainloop_free)  \
    F(pa_context_new) F(pa_context_connect) F(pa_context_get_state) F(pa_context_disconnect) F(pa_context_unref) \
    F(pa_stream_new) F(pa_stream_connect_playback) F(pa_stream_get_state) F(pa_stream_write)                     \
    F(pa_stream_set_underflow_callback) F(pa_stream_update_timing_info) F(pa_stream_get_timing_info)             \
    F(pa_timeval_load) F(pa_stream_disconnect) F(pa_stream_unref) F(pa_operation_unref)
// clang-format on

struct Api {
#define PRISM_PULSE_POINTER(name) decltype(&::name) name = nullptr;
    PRISM_PULSE_FUNCTIONS(PRISM_PULSE_POINTER)
#undef PRISM_PULSE_POINTER

    // Null when the library or one of its functions is missing. The library stays loaded.
    static const Api* load() {
        static const Api* const api = []() -> const Api* {
            void* library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
            if (library == nullptr) return nullptr;
            static Api loaded;
            bool complete = true;
#define PRISM_PULSE_LOOKUP(name)                                              \
    loaded.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
    complete = complete && loaded.name != nullptr;
            PRISM_PULSE_FUNCTIONS(PRISM_PULSE_LOOKUP)
#undef PRISM_PULSE_LOOKUP
            return complete ? &loaded : nullptr;
        }();
        return api;
    }
};

using Clock = PulseStream::Clock;
using Ms = std::chrono::duration<double, std::milli>;

// What the server is asked to hold (it asks for that much); with it the server gives the stream's
// sink a block of 3 ms (half of what is left after two requests of 2 ms). It takes up to a
// quarter of a second, as a program that stalled writes what it missed at once: what it holds
// beyond the cushion is then left out of the writes (StreamCushion).
constexpr Ms kServerTarget{10};
constexpr Ms kServerMost{250};
constexpr Ms kRequest{2};
// After an underrun the server waits for this much before it plays on.
constexpr Ms kPrebuffer{4};
// How often the server is asked how late it plays while sound is written: often enough that a
// drift of a few parts in ten thousand moves the sound by a fraction of a millisecond between two
// answers.
constexpr auto kTimingInterval = std::chrono::milliseconds(250);

}  // namespace

struct PulseStream::Impl {
    const Api* pa = nullptr;  // set with the main loop, on the connecting thread
    pa_sample_spec spec{};
    pa_buffer_attr attributes{};
    pa_mainloop* mainloop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;

    // The connecting thread owns everything above until it sets `connected` or `failed`; then
    // the program thread does.
    std::thread connecting;
    std::atomic<bool> connected{false};
    std::atomic<bool> failed{false};
    std::atomic<bool> cancel{false};
    std::mutex startingUp;  // the library and the main loop coming, against the destructor
    bool joined = false;

    // Program thread only (the library's callbacks run inside dispatch()), but for the sink's
    // block that the first timing answer gives the writer on the connecting thread.
    StreamWriter writer;
    double latencySumMs = 0;
    long long latencySamples = 0;
    Clock::time_point nextTiming{};
    bool timingAsked = false;
    bool sinkKnown = false;       // the first timing answer came
    long long timingAskedAt = 0;  // the writer's generation() when the pending answer was asked for

    explicit Impl(int rateHz)
        : writer(rateHz,
                 [this](const std::int16_t* samples, std::size_t count, std::size_t back) { send(samples, count, back); }) {
        spec.format = PA_SAMPLE_S16NE;
        spec.rate = static_cast<std::uint32_t>(rateHz);
        spec.channels = 1;
        const auto bytes = [this](Ms ms) { return static_cast<std::uint32_t>(samplesIn(ms) * sizeof(std::int16_t)); };
        attributes.maxlength = bytes(kServerMost);
        attributes.tlength = bytes(kServerTarget);
        attributes.prebuf = bytes(kPrebuffer);
        attributes.minreq = bytes(kRequest);
        attributes.fragsize = static_cast<std::uint32_t>(-1);
    }

    ~Impl() {
        if (connecting.joinable()) {
            {
                const std::lock_guard<std::mutex> lock(startingUp);
                cancel = true;
                if (mainloop != nullptr) pa->pa_mainloop_wakeup(mainloop);
            }
            connecting.join();
        }
        if (mainloop == nullptr) return;
        if (stream != nullptr) {
            pa->pa_stream_disconnect(stream);
            pa->pa_stream_unref(stream);
        }
        if (context != nullptr) {
            pa->pa_context_disconnect(context);
            pa->pa_context_unref(context);
        }
        pa->pa_mainloop_free(mainloop);
    }

    std::size_t samplesIn(Ms ms) const { return static_cast<std::size_t>(ms.count() * spec.rate / 1000.0); }
    Clock::duration durationOf(std::size_t samples) const {
        return std::chrono::duration_cast<Clock::duration>(Ms(static_cast<double>(samples) * 1000.0 / spec.rate));
    }

    // ---- Connecting (its own thread) ----------------------------------------------------------

    void connect() {
        // Loading the library and its own libraries takes a few milliseconds: here, not on the
        // program thread.
        {
            const std::lock_guard<std::mutex> lock(startingUp);
            pa = Api::load();
            if (pa != nullptr && !cancel) mainloop = pa->pa_mainloop_new();
        }
        if (mainloop == nullptr) {
            failed = true;
            return;
        }
        context = pa->pa_context_new(pa->pa_mainloop_get_api(mainloop), "Prism Racer");
        if (context == nullptr || pa->pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            failed = true;
            return;
        }
        if (!waitFor([this] { return contextState(); })) return;
        stream = pa->pa_stream_new(context, "Prism Racer", &spec, nullptr);
        if (stream == nullptr) {
            failed = true;
            return;
        }
        pa->pa_stream_set_underflow_callback(stream, &Impl::onUnderflow, this);
        // The server fits its sink's delay to what the stream asks for.
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY);
        if (pa->pa_stream_connect_playback(stream, nullptr, &attributes, flags, nullptr, nullptr) < 0) {
            failed = true;
            return;
        }
        if (!waitFor([this] { return streamState(); })) return;
        // The sink's block sets the least cushion: asked for once now, then with every answer.
        askTiming();
        if (!waitFor([this] { return sinkKnown ? 1 : streamState() < 0 ? -1 : 0; })) return;
        connected = true;
    }

    // 1: ready, 0: not yet, -1: failed.
    int contextState() const {
        const pa_context_state_t state = pa->pa_context_get_state(context);
        return state == PA_CONTEXT_READY ? 1 : PA_CONTEXT_IS_GOOD(state) ? 0 : -1;
    }
    int streamState() const {
        const pa_stream_state_t state = pa->pa_stream_get_state(stream);
        return state == PA_STREAM_READY ? 1 : PA_STREAM_IS_GOOD(state) ? 0 : -1;
    }

    template <typename State>
    bool waitFor(State state) {
        for (;;) {
            const int s = state();
            if (s > 0) return true;
            if (s < 0 || cancel || pa->pa_mainloop_iterate(mainloop, 1, nullptr) < 0) {
                failed = true;
                return false;
            }
        }
    }

    // ---- Writing (program thread) -------------------------------------------------------------

    bool ready() {
        if (!joined && (connected || failed)) {
            connecting.join();
            joined = true;
        }
        return joined && connected && !failed;
    }

    // Sends what was written and takes in the server's messages (its requests, underruns,
    // timing); never waits. The library does neither anywhere else. One pass after a write
    // (what is left comes in with the next), or all that came during a pause.
    void dispatch(bool all) {
        while (pa->pa_mainloop_iterate(mainloop, 0, nullptr) > 0 && all) {}
        if (streamState() < 0) failed = true;
    }

    static void onUnderflow(pa_stream*, void* self) { static_cast<Impl*>(self)->writer.underflow(Clock::now()); }

    // Written over what was sent before from `back` samples before its end: the server keeps
    // what it played and takes the rest anew.
    void send(const std::int16_t* samples, std::size_t count, std::size_t back) {
        const auto offset = -static_cast<std::int64_t>(back * sizeof(std::int16_t));
        pa->pa_stream_write(stream, samples, count * sizeof(std::int16_t), nullptr, offset, PA_SEEK_RELATIVE);
    }

    void askTiming() {
        if (pa_operation* op = pa->pa_stream_update_timing_info(stream, &Impl::onTiming, this)) {
            pa->pa_operation_unref(op);
            timingAsked = true;
            timingAskedAt = writer.generation();
        }
    }

    // A few times a second while sound is written, the server says how much of the stream it
    // holds and how long its sink takes, and so how late the newest sample will be played: the
    // cushion keeps that where it should be.
    void watchQueue() {
        const auto now = Clock::now();
        if (!timingAsked && now >= nextTiming) {
            askTiming();
            nextTiming = now + kTimingInterval;
        }
    }

    static void onTiming(pa_stream*, int success, void* self) {
        auto* s = static_cast<Impl*>(self);
        s->timingAsked = false;
        if (success != 0) s->timingCame();
    }

    void timingCame() {
        const pa_timing_info* info = pa->pa_stream_get_timing_info(stream);
        if (info == nullptr) return;
        writer.cushion().setSinkBlock(Ms(static_cast<double>(info->configured_sink_usec) / 1000.0));
        sinkKnown = true;
        if (writer.paused() || !info->playing || info->write_index_corrupt || info->read_index_corrupt) return;
        // The server read its indexes at `timestamp` (on the same machine: the same wall clock);
        // its sink has played on since. The write index is the library's own, up to date.
        timespec realNow{};
        clock_gettime(CLOCK_REALTIME, &realNow);
        const double sinceAnswer = static_cast<double>(realNow.tv_sec) * 1e3 + realNow.tv_nsec / 1e6 -
                                   static_cast<double>(pa->pa_timeval_load(&info->timestamp)) / 1e3;
        const std::int64_t held = std::max<std::int64_t>(0, info->write_index - info->read_index) /
                                  static_cast<std::int64_t>(sizeof(std::int16_t));
        // The look-ahead beyond the program's last write is taken off.
        const Ms late = durationOf(static_cast<std::size_t>(held)) + Ms(static_cast<double>(info->sink_usec) / 1000.0) -
                        Ms(std::clamp(sinceAnswer, 0.0, 100.0)) - (writer.lastDue() - Clock::now()) -
                        writer.lookAheadHeld();
        if (!writer.heardLate(late, timingAskedAt)) return;
        latencySumMs += late.count();
        ++latencySamples;
    }

    void write(const std::int16_t* samples, std::size_t count, Clock::time_point due, StreamWriter::LookAhead& ahead) {
        if (writer.paused()) {
            // Silence after a pause is only counted.
            if (StreamWriter::silent(samples, count)) {
                writer.write(samples, count, due, Clock::now(), ahead);
                return;
            }
            // The run-dry that followed the pause is taken in while the writer still knows it
            // intended.
            dispatch(true);
        }
        if (failed) return;
        writer.write(samples, count, due, Clock::now(), ahead);
        dispatch(false);
        watchQueue();
    }
};

std::unique_ptr<PulseStream> PulseStream::open(int rateHz) {
    auto impl = std::make_unique<Impl>(rateHz);
    Impl* raw = impl.get();
    impl->connecting = std::thread([raw] { raw->connect(); });
    return std::unique_ptr<PulseStream>(new PulseStream(std::move(impl)));
}

PulseStream::PulseStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PulseStream::~PulseStream() = default;

bool PulseStream::ready() { return impl_->ready(); }
bool PulseStream::failed() const { return impl_->failed; }

void PulseStream::write(const std::int16_t* samples, std::size_t count, Clock::time_point lastDue,
                        StreamWriter::LookAhead& ahead) {
    if (impl_->ready()) impl_->write(samples, count, lastDue, ahead);
}

void PulseStream::pause() { impl_->writer.pause(); }

long long PulseStream::underruns() const { return impl_->writer.underruns(); }
double PulseStream::latencyMs() const {
    const Impl& s = *impl_;
    return s.latencySamples == 0 ? 0.0 : s.latencySumMs / static_cast<double>(s.latencySamples);
}

}  // namespace host

#else  // built without the client library's headers: the window host plays through SDL alone

namespace host {
struct PulseStream::Impl {};
std::unique_ptr<PulseStream> PulseStream::open(int) { return nullptr; }
PulseStream::PulseStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PulseStream::~PulseStream() = default;
bool PulseStream::ready() { return false; }
bool PulseStream::failed() const { return true; }
void PulseStream::write(const std::int16_t*, std::size_t, Clock::time_point, StreamWriter::LookAhead&) {}
void PulseStream::pause() {}
long long PulseStream::underruns() const { return 0; }
double PulseStream::latencyMs() const { return 0; }
}  // namespace host

#endif
