#include "host/sdl/pulse_stream.h"

#if defined(PRISM_HAVE_PULSE)

#include <dlfcn.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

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
    F(pa_stream_disconnect) F(pa_stream_unref) F(pa_operation_unref)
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

// The cushion: 4 ms covers the program thread's wake-ups (every 2 ms pacer step while sound
// plays) on a quiet machine; each underrun adds 2 ms, up to 20 ms, and every 10 s of sound
// without one takes 1 ms off again.
constexpr Ms kLeastCushion{4};
constexpr Ms kMostCushion{20};
constexpr Ms kWiden{2};
constexpr Ms kNarrow{1};
constexpr auto kNarrowAfter = std::chrono::seconds(10);
// What the server is asked to hold at most (it asks for that much), and how late the newest
// sample may be heard before samples are left out: the cushion and a margin.
constexpr Ms kServerTarget{10};
constexpr Ms kLateMargin{6};
// The first sound after a pause can stand for a moment up to one long pacer step ahead.
constexpr Ms kMostSilenceBefore = kMostCushion + Ms{12};
constexpr auto kTimingInterval = std::chrono::seconds(1);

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

    // Program thread only (the library's callbacks run inside dispatch()).
    bool paused = true;
    bool restart = true;  // the next sound starts the server's stream
    bool lastWriteSounded = false;
    Ms cushion = kLeastCushion;
    Clock::time_point calmSince{};  // the last underrun or narrowing
    long long underruns = 0;
    long long dropped = 0;
    std::size_t excess = 0;       // samples to leave out of the next writes
    Clock::time_point lastDue{};  // what the newest sample written stands for
    double latencySumMs = 0;
    long long latencySamples = 0;
    Clock::time_point nextTiming{};
    bool timingAsked = false;
    bool timingCame = false;
    std::vector<std::int16_t> zeros;

    explicit Impl(int rateHz) {
        spec.format = PA_SAMPLE_S16NE;
        spec.rate = static_cast<std::uint32_t>(rateHz);
        spec.channels = 1;
        const auto bytes = [this](Ms ms) { return static_cast<std::uint32_t>(samplesIn(ms) * sizeof(std::int16_t)); };
        attributes.maxlength = bytes(4 * kServerTarget);
        attributes.tlength = bytes(kServerTarget);
        // After an underrun the server waits for the least cushion before it plays on.
        attributes.prebuf = bytes(kLeastCushion);
        attributes.minreq = bytes(kLeastCushion / 2);
        attributes.fragsize = static_cast<std::uint32_t>(-1);
        zeros.assign(samplesIn(kMostSilenceBefore), 0);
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

    static void onUnderflow(pa_stream*, void* self) {
        auto* s = static_cast<Impl*>(self);
        // The run-dry after a pause, or after the last sound's silent tail, is the intended one.
        if (s->paused || !s->lastWriteSounded) return;
        ++s->underruns;
        s->cushion = std::min(kMostCushion, s->cushion + kWiden);
        s->calmSince = Clock::now();
        s->restart = true;
    }

    void send(const std::int16_t* samples, std::size_t count) {
        pa->pa_stream_write(stream, samples, count * sizeof(std::int16_t), nullptr, 0, PA_SEEK_RELATIVE);
    }

    // The server plays as soon as it has samples, whatever moments they stand for: the first
    // sound is put behind enough silence that it is heard the cushion after its own moment. The
    // silence before it in `samples` is left out. False while all is silent.
    bool start(const std::int16_t*& samples, std::size_t& count, Clock::time_point due) {
        std::size_t first = 0;
        while (first < count && samples[first] == 0) ++first;
        if (first == count) return false;
        samples += first;
        count -= first;
        const Clock::time_point firstDue = due - durationOf(count - 1);
        const Ms wait = firstDue + std::chrono::duration_cast<Clock::duration>(cushion) - Clock::now();
        const std::size_t silence = wait.count() > 0 ? std::min(zeros.size(), samplesIn(wait)) : 0;
        if (silence > 0) send(zeros.data(), silence);
        restart = false;
        return true;
    }

    // About once a second while sound is written, the server says how much of the stream it
    // holds, and so how late the newest sample will be heard. Later than the cushion and a
    // margin (the server started late, or its clock runs slower than the wall clock) is left out
    // of the next writes, so the delay never creeps up during a long sound.
    void watchQueue() {
        const auto now = Clock::now();
        if (timingCame) {
            timingCame = false;
            const pa_timing_info* info = pa->pa_stream_get_timing_info(stream);
            if (info != nullptr && !info->write_index_corrupt && !info->read_index_corrupt) {
                const std::int64_t held = std::max<std::int64_t>(0, info->write_index - info->read_index) /
                                          static_cast<std::int64_t>(sizeof(std::int16_t));
                const Ms late = durationOf(static_cast<std::size_t>(held)) - (lastDue - now);
                latencySumMs += late.count() + static_cast<double>(info->sink_usec) / 1000.0;
                ++latencySamples;
                if (late > cushion + kLateMargin) excess = samplesIn(late - cushion);
            }
        }
        if (!timingAsked && now >= nextTiming) {
            if (pa_operation* op = pa->pa_stream_update_timing_info(stream, &Impl::onTiming, this)) {
                pa->pa_operation_unref(op);
                timingAsked = true;
            }
            nextTiming = now + kTimingInterval;
        }
        if (cushion > kLeastCushion && now - calmSince >= kNarrowAfter) {
            cushion = std::max(kLeastCushion, cushion - kNarrow);
            calmSince = now;
        }
    }

    static void onTiming(pa_stream*, int success, void* self) {
        auto* s = static_cast<Impl*>(self);
        s->timingCame = success != 0;
        s->timingAsked = false;
    }

    void write(const std::int16_t* samples, std::size_t count, Clock::time_point due) {
        if (paused) {
            // The run-dry that followed the pause is taken in as intended.
            dispatch(true);
            paused = false;
            calmSince = Clock::now();
        }
        if (failed) return;
        if (restart && !start(samples, count, due)) return;
        const std::size_t skip = std::min(excess, count);
        excess -= skip;
        dropped += static_cast<long long>(skip);
        if (count > skip) send(samples + skip, count - skip);
        lastWriteSounded = std::any_of(samples, samples + count, [](std::int16_t s) { return s != 0; });
        lastDue = due;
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

void PulseStream::write(const std::int16_t* samples, std::size_t count, Clock::time_point lastDue) {
    if (impl_->ready()) impl_->write(samples, count, lastDue);
}

void PulseStream::pause() {
    Impl& s = *impl_;
    s.paused = true;
    s.restart = true;
    s.excess = 0;  // the run-dry empties the server
}

long long PulseStream::underruns() const { return impl_->underruns; }
long long PulseStream::droppedSamples() const { return impl_->dropped; }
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
void PulseStream::write(const std::int16_t*, std::size_t, Clock::time_point) {}
void PulseStream::pause() {}
long long PulseStream::underruns() const { return 0; }
long long PulseStream::droppedSamples() const { return 0; }
double PulseStream::latencyMs() const { return 0; }
}  // namespace host

#endif
