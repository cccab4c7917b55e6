#include "host/common/audio_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <stdexcept>

namespace host {

namespace {

// The step is spread over kTaps samples around its instant, which is why the output lags.
constexpr int kTaps = 2 * SpeakerRenderer::kLatencySamples;
// Sub-sample positions tabulated; positions in between are interpolated.
constexpr int kPhases = 64;
// Deposits reach at most kTaps + 1 samples ahead of the sample being emitted.
constexpr int kRingSize = 64;
static_assert(kRingSize > kTaps + 1 && (kRingSize & (kRingSize - 1)) == 0);
// The step's band edge, as a fraction of the sample rate: the stop band starts near Nyquist.
constexpr double kCutoff = 0.38;
// The square wave's height, as a fraction of full scale: room for the step's ripple and the
// DC blocker's sag on very low tones.
constexpr double kAmplitude = 0.4;
constexpr double kRampSeconds = 0.001;
constexpr double kDcCutoffHz = 3.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kNoEvent = std::numeric_limits<double>::infinity();

// A band-limited impulse (Blackman-windowed sinc) for each tabulated sub-sample position. Each
// row sums to 1, so the integrated step settles exactly at its height and never drifts.
struct StepKernel {
    std::array<std::array<float, kTaps>, kPhases + 1> rows{};

    StepKernel() {
        for (int p = 0; p <= kPhases; ++p) {
            const double frac = static_cast<double>(p) / kPhases;
            std::array<double, kTaps> h{};
            double sum = 0;
            for (int k = 0; k < kTaps; ++k) {
                const double d = k + 1 - frac;  // samples after the step's instant: (0, kTaps]
                const double x = d - kTaps / 2.0;
                const double sinc = x == 0 ? 2 * kCutoff : std::sin(2 * kPi * kCutoff * x) / (kPi * x);
                const double t = d / kTaps;
                const double window = 0.42 - 0.5 * std::cos(2 * kPi * t) + 0.08 * std::cos(4 * kPi * t);
                h[k] = sinc * window;
                sum += h[k];
            }
            for (int k = 0; k < kTaps; ++k) rows[p][k] = static_cast<float>(h[k] / sum);
        }
    }
};

const StepKernel& stepKernel() {
    static const StepKernel kernel;
    return kernel;
}

}  // namespace

// Times inside are in samples ("tau", sample n at tau = n) or emulated microseconds. The ideal
// output is a level that changes at edges, at gate ramp steps and nowhere else; every change is
// deposited as a band-limited step into a ring of upcoming sample deltas, and the output is
// the running sum of those deltas through the DC blocker. Each sample depends only on the speaker
// changes and its own index, never on how render calls were spaced.
struct SpeakerRenderer::Impl {
    struct Change {
        pc::Micros at;
        pc::SpeakerOutput output;
    };

    explicit Impl(int rateHz)
        : rate(rateHz),
          samplesPerUs(rateHz / 1e6),
          usPerSample(1e6 / rateHz),
          rampStep(1.0 / std::max(1.0, kRampSeconds * rateHz)),
          dcPole(std::exp(-2 * kPi * kDcCutoffHz / rateHz)),
          minAudibleDivisor(static_cast<std::uint32_t>(std::ceil(static_cast<double>(pc::kTimerInputHz) / kMaxAudibleHz))),
          kernel(stepKernel()) {
        halfPeriodUs = halfPeriodOf(current.divisor);
    }

    static double halfPeriodOf(std::uint32_t divisor) {
        return divisor * 1e6 / (2.0 * static_cast<double>(pc::kTimerInputHz));
    }

    bool audible() const { return current.divisor >= minAudibleDivisor; }
    bool edgesRun() const { return gain > 0 && audible(); }
    int sign() const { return (edgesDone & 1) ? -anchorSign : anchorSign; }
    double halfPeriodsAt(double us) const { return (us - anchorUs) / halfPeriodUs + anchorFraction; }
    double edgeTau(std::int64_t edge) const {
        return (anchorUs + (static_cast<double>(edge) - anchorFraction) * halfPeriodUs) * samplesPerUs;
    }

    void deposit(double tau, double delta) {
        const double whole = std::floor(tau);
        const auto first = static_cast<std::int64_t>(whole) + 1;
        const double position = (tau - whole) * kPhases;
        const int p = std::min(kPhases - 1, static_cast<int>(position));
        const auto w = static_cast<float>(position - p);
        const auto d = static_cast<float>(delta);
        const auto& a = kernel.rows[p];
        const auto& b = kernel.rows[p + 1];
        for (int k = 0; k < kTaps; ++k) ring[(first + k) & (kRingSize - 1)] += d * (a[k] + w * (b[k] - a[k]));
    }

    // Brings the deposited level to what gain and the wave's sign ask for at `tau`.
    void settleLevel(double tau) {
        const double want = gain * kAmplitude * sign();
        if (want == level) return;
        deposit(tau, want - level);
        level = want;
    }

    // Edges are only followed one by one while they can be heard; when they start to be, the
    // edge count catches up with the wave at `tau`.
    void trackEdges(double tau) {
        if (!edgesRun()) {
            edgesTracked = false;
            return;
        }
        if (edgesTracked) return;
        edgesDone = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(halfPeriodsAt(tau * usPerSample))));
        edgesTracked = true;
    }

    // A new divisor keeps the wave's phase: the anchor moves to the change.
    void apply(const Change& c) {
        const double us = static_cast<double>(c.at);
        const double x = halfPeriodsAt(us);
        const double whole = std::max(0.0, std::floor(x));
        if (static_cast<std::int64_t>(whole) & 1) anchorSign = -anchorSign;
        anchorFraction = std::clamp(x - whole, 0.0, 1.0);
        anchorUs = us;
        edgesDone = 0;
        current = c.output;
        halfPeriodUs = halfPeriodOf(current.divisor);
    }

    // Everything that happens from sample n up to (not including) sample n + 1.
    void segment(std::int64_t n) {
        double tau = static_cast<double>(n);
        const double target = current.sounding && audible() ? 1.0 : 0.0;
        if (gain < target) gain = std::min(target, gain + rampStep);
        else if (gain > target) gain = std::max(target, gain - rampStep);
        trackEdges(tau);
        settleLevel(tau);
        const double end = tau + 1;
        for (;;) {
            const double changeTau =
                pending.empty() ? kNoEvent : std::max(tau, static_cast<double>(pending.front().at) * samplesPerUs);
            const double edge = edgesTracked ? std::max(tau, edgeTau(edgesDone + 1)) : kNoEvent;
            if (edge <= changeTau) {
                if (edge >= end) return;
                ++edgesDone;
                tau = edge;
            } else {
                if (changeTau >= end) return;
                apply(pending.front());
                pending.pop_front();
                tau = changeTau;
                trackEdges(tau);
            }
            settleLevel(tau);
        }
    }

    std::int16_t emit(std::int64_t n) {
        float& slot = ring[static_cast<std::size_t>(n & (kRingSize - 1))];
        integral += slot;
        slot = 0;
        double y = integral - dcIn + dcPole * dcOut;
        if (std::fabs(y) < 1e-12) y = 0;  // no denormals in long silences
        dcIn = integral;
        dcOut = y;
        const long s = std::lround(y * 32767.0);
        return static_cast<std::int16_t>(std::clamp(s, -32768L, 32767L));
    }

    const int rate;
    const double samplesPerUs;
    const double usPerSample;
    const double rampStep;
    const double dcPole;
    const std::uint32_t minAudibleDivisor;
    const StepKernel& kernel;

    std::deque<Change> pending;
    long long received = 0;
    std::int64_t nextSample = 0;
    pc::SpeakerOutput current{};

    // The square wave: (t - anchorUs) / halfPeriodUs + anchorFraction half periods since the
    // anchor, starting with anchorSign; edgesDone counts the edges followed since.
    double anchorUs = 0;
    double anchorFraction = 0;
    double halfPeriodUs = 0;
    int anchorSign = 1;
    std::int64_t edgesDone = 0;
    bool edgesTracked = false;

    double gain = 0;   // 0..1, ramps toward the gate
    double level = 0;  // the ideal output deposited so far
    std::array<float, kRingSize> ring{};
    double integral = 0;
    double dcIn = 0, dcOut = 0;
};

SpeakerRenderer::SpeakerRenderer(int sampleRateHz) {
    if (sampleRateHz <= 0) throw std::invalid_argument("sample rate must be positive");
    impl_ = std::make_unique<Impl>(sampleRateHz);
}

SpeakerRenderer::SpeakerRenderer(const SpeakerRenderer& other)
    : pc::SpeakerSink(), impl_(std::make_unique<Impl>(*other.impl_)) {}

SpeakerRenderer::~SpeakerRenderer() = default;

void SpeakerRenderer::speakerChanged(pc::Micros at, pc::SpeakerOutput output) {
    impl_->pending.push_back({at, output});
    ++impl_->received;
}

void SpeakerRenderer::render(pc::Micros until, std::vector<std::int16_t>& out) {
    if (until <= 0) return;
    // Every sample whose time is before `until`.
    renderTo((until * impl_->rate + 999999) / 1000000, out);
}

void SpeakerRenderer::renderMore(std::size_t count, std::vector<std::int16_t>& out) {
    renderTo(impl_->nextSample + static_cast<std::int64_t>(count), out);
}

void SpeakerRenderer::renderTo(std::int64_t end, std::vector<std::int16_t>& out) {
    Impl& r = *impl_;
    if (end <= r.nextSample) return;
    out.reserve(out.size() + static_cast<std::size_t>(end - r.nextSample));
    for (std::int64_t n = r.nextSample; n < end; ++n) {
        // Sample n holds every step before its own instant, and nothing later is looked at: a
        // change at or after `until` may still be on its way.
        if (n > 0) r.segment(n - 1);
        out.push_back(r.emit(n));
    }
    r.nextSample = end;
}

int SpeakerRenderer::sampleRateHz() const { return impl_->rate; }

long long SpeakerRenderer::changesReceived() const { return impl_->received; }

}  // namespace host
