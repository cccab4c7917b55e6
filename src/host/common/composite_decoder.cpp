#include "host/common/composite_decoder.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <vector>

#include "services/font.h"

namespace host {

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- The adapter's signal -----------------------------------------------------------------------

constexpr int kDotsPerCycle = 4;  // 14.318 MHz dots, 3.579545 MHz carrier

// Levels in parts of the brightest white (colour 15: the square wave always high, intensity on).
// Colours 1-6 all have the same luma, half the chroma level: only the intensity bit and the
// always-high square wave of colour 7 make brighter greys.
constexpr double kChromaLevel = 0.6;
constexpr double kIntensityLevel = 0.4;

// Where each base colour's square wave sits on the monitor's colour circle, in degrees from +U
// (B-Y) toward +V (R-Y), when the monitor is locked to the burst: the adapter picks one of
// eight phases of the carrier, 45 degrees apart, for each colour, and sends the burst at the
// phase of colour 6, which the monitor takes as -U (180 degrees). Colours 0 and 7 have no wave.
constexpr std::array<double, 8> kHueDegrees = {0, 0, 270, 315, 135, 90, 180, 0};

// The phase of the carrier at the left edge of the first dot of a line is the reference: the
// square wave of a colour at hue h is high while sin(carrier + h) >= 0, so blue (hue 0) is high
// over dots 0 and 1 of every cycle and the burst's colour 6 over dots 2 and 3.
double carrierRadians(double dots) { return 2 * kPi * dots / kDotsPerCycle; }

double signalLevel(int colour, double dots) {
    const int base = colour & 7;
    double chroma = 0;
    if (base == 7) {
        chroma = 1;
    } else if (base != 0) {
        chroma = std::sin(carrierRadians(dots) + kHueDegrees[static_cast<std::size_t>(base)] * kPi / 180) >= 0 ? 1 : 0;
    }
    return kChromaLevel * chroma + ((colour & 8) != 0 ? kIntensityLevel : 0);
}

// ---- The monitor's filters ----------------------------------------------------------------------
//
// The signal is modelled in fine steps of an eighth of a dot, fine enough for the half-dot edges
// of the colours at odd multiples of 45 degrees, and each filter is a chain of running averages
// (boxes). A box one carrier cycle long has zeros at the carrier and its harmonics, so a flat
// field comes out flat and the demodulator's product at twice the carrier vanishes.

constexpr int kSteps = 8;  // fine steps per dot

using Kernel = std::vector<double>;

Kernel box(int dots) { return Kernel(static_cast<std::size_t>(dots * kSteps), 1.0 / (dots * kSteps)); }

Kernel operator*(const Kernel& a, const Kernel& b) {
    Kernel c(a.size() + b.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) c[i + j] += a[i] * b[j];
    return c;
}

struct Filters {
    // Luma with the colour decoder on: notched at the carrier (about 2.5 MHz wide).
    Kernel lumaColour = box(4) * box(2);
    // Luma with the colour killed: the notch is lifted, only the monitor's bandwidth remains.
    Kernel lumaMono = box(2);
    // I about 1.3 MHz wide, Q about 0.5 MHz.
    Kernel chromaI = box(4) * box(4);
    Kernel chromaQ = box(4) * box(12);
};

// The I and Q axes on the colour circle.
constexpr double kIAxisDegrees = 123;
constexpr double kQAxisDegrees = 33;

// ---- Tables -------------------------------------------------------------------------------------
//
// The filters are linear, so the picture is the sum of what each dot's stretch of signal
// contributes to the dots around it. The tables hold these contributions, already mixed to R, G
// and B (the mix is linear too; only the final clamp is not), for groups of eight dots: one byte
// of graphics memory, two carrier cycles. The longest filter (Q, sixteen dots) carries a group's
// signal into the next group either side and no further.

constexpr int kGroupDots = 8;
constexpr int kGroups = CompositeDecoder::kWidth / kGroupDots;  // 80 a line
constexpr int kReach = 1;
constexpr int kSpan = 2 * kReach + 1;
constexpr int kChannels = 3;                               // R, G, B
constexpr int kGroupValues = kChannels * kGroupDots;       // one group of the line
constexpr int kContributionValues = kSpan * kGroupValues;  // [group of span][channel][dot]
// The border beyond each end of the line, as far as it reaches into the picture.
constexpr int kBorderGroups = kReach;
constexpr int kLineGroups = kGroups + 2 * kBorderGroups + 2 * kReach;  // the accumulator's groups

// Levels in fixed point, 1/4096 of a step of the 8-bit output: sums of whole numbers are
// exact, so a pattern decodes to the same picture wherever it stands and in whatever order its
// groups are added.
constexpr int kFractionBits = 12;
using Contribution = std::array<std::int32_t, kContributionValues>;

void add(Contribution& to, const Contribution& from) {
    for (std::size_t i = 0; i < to.size(); ++i) to[i] += from[i];
}

// What colour `colour` on dot `dot` (0-7) of a group contributes to the group and its neighbours.
Contribution dotContribution(const Filters& filters, const MonitorKnobs& knobs, bool colourOn, int colour, int dot) {
    // The stretch of signal, in fine steps from the start of the group.
    std::array<double, kSteps> level{};
    std::array<double, kSteps> iProduct{}, qProduct{};
    const double hue = knobs.hueDegrees * kPi / 180;
    for (int k = 0; k < kSteps; ++k) {
        const double at = dot + (k + 0.5) / kSteps;
        level[static_cast<std::size_t>(k)] = signalLevel(colour, at);
        // A synchronous demodulator: the product with the carrier at the axis's phase, twice,
        // leaves the component along that axis (and a term at twice the carrier, filtered out).
        iProduct[static_cast<std::size_t>(k)] =
            2 * level[static_cast<std::size_t>(k)] * std::sin(carrierRadians(at) + kIAxisDegrees * kPi / 180 - hue);
        qProduct[static_cast<std::size_t>(k)] =
            2 * level[static_cast<std::size_t>(k)] * std::sin(carrierRadians(at) + kQAxisDegrees * kPi / 180 - hue);
    }
    // The filtered value at fine step `at` (from the start of the group) of the stretch.
    auto filtered = [&](const Kernel& kernel, const std::array<double, kSteps>& input, int at) {
        const int centre = static_cast<int>(kernel.size() / 2);
        double sum = 0;
        for (int k = 0; k < kSteps; ++k) {
            const int tap = at - (dot * kSteps + k) + centre;
            if (tap >= 0 && tap < static_cast<int>(kernel.size()))
                sum += kernel[static_cast<std::size_t>(tap)] * input[static_cast<std::size_t>(k)];
        }
        return sum;
    };
    const Kernel& luma = colourOn ? filters.lumaColour : filters.lumaMono;
    const double gain = 255 * knobs.contrast;
    const double colourGain = colourOn ? knobs.saturation : 0;
    Contribution out{};
    // One group further either side than the tables keep, to check that nothing reaches there.
    for (int o = -(kReach + 1) * kGroupDots; o < (kReach + 2) * kGroupDots; ++o) {
        // A dot's picture is taken at its centre, between two fine steps.
        const int before = o * kSteps + kSteps / 2 - 1;
        const double y = (filtered(luma, level, before) + filtered(luma, level, before + 1)) / 2;
        const double i = colourGain *
                         (filtered(filters.chromaI, iProduct, before) + filtered(filters.chromaI, iProduct, before + 1)) /
                         2;
        const double q = colourGain *
                         (filtered(filters.chromaQ, qProduct, before) + filtered(filters.chromaQ, qProduct, before + 1)) /
                         2;
        const double rgb[kChannels] = {y + 0.956 * i + 0.621 * q, y - 0.272 * i - 0.647 * q, y - 1.106 * i + 1.703 * q};
        const int spanDot = o + kReach * kGroupDots;
        if (spanDot < 0 || spanDot >= kSpan * kGroupDots) {
            assert(y == 0 && i == 0 && q == 0);
            continue;
        }
        const int group = spanDot / kGroupDots, inGroup = spanDot % kGroupDots;
        for (int c = 0; c < kChannels; ++c)
            out[static_cast<std::size_t>((group * kChannels + c) * kGroupDots + inGroup)] =
                static_cast<std::int32_t>(std::lround(std::ldexp(gain * rgb[c], kFractionBits)));
    }
    return out;
}

}  // namespace

struct CompositeDecoder::Tables {
    MonitorKnobs knobs;
    Filters filters;
    // Per colour state (0: colour killed, 1: colour on).
    struct PerBurst {
        std::array<std::array<Contribution, kGroupDots>, 16> dots{};  // [colour][dot]
        // Text: a colour on the set bits of a 4-bit mask. 40 columns: four pixels of two dots
        // ([colour][mask]); 80 columns: four dots in the first or second half of a group
        // ([colour][half][mask]).
        std::vector<Contribution> wide, narrow;
        void buildText() {
            if (!wide.empty()) return;
            wide.assign(16 * 16, Contribution{});
            narrow.assign(16 * 2 * 16, Contribution{});
            for (int c = 0; c < 16; ++c) {
                for (int mask = 0; mask < 16; ++mask) {
                    for (int p = 0; p < 4; ++p) {
                        if ((mask & (8 >> p)) == 0) continue;
                        Contribution& w = wide[static_cast<std::size_t>(c * 16 + mask)];
                        add(w, dots[static_cast<std::size_t>(c)][static_cast<std::size_t>(2 * p)]);
                        add(w, dots[static_cast<std::size_t>(c)][static_cast<std::size_t>(2 * p + 1)]);
                        for (int half = 0; half < 2; ++half)
                            add(narrow[static_cast<std::size_t>((c * 2 + half) * 16 + mask)],
                                dots[static_cast<std::size_t>(c)][static_cast<std::size_t>(4 * half + p)]);
                    }
                }
            }
        }
    };
    std::array<PerBurst, 2> burst;
    // Graphics modes: each byte value under the current registers; and the border group.
    std::vector<Contribution> bytes = std::vector<Contribution>(256);
    // A line with only the border added: where each line starts.
    std::array<std::int32_t, kLineGroups * kGroupValues> borderLine{};
    std::array<std::int32_t, kLineGroups * kGroupValues> line{};

    explicit Tables(const MonitorKnobs& k) : knobs(k) {
        for (int on = 0; on < 2; ++on)
            for (int c = 0; c < 16; ++c)
                for (int d = 0; d < kGroupDots; ++d)
                    burst[static_cast<std::size_t>(on)].dots[static_cast<std::size_t>(c)][static_cast<std::size_t>(d)] =
                        dotContribution(filters, knobs, on != 0, c, d);
    }

    Contribution solid(const PerBurst& b, int colour) const {
        Contribution sum{};
        for (int d = 0; d < kGroupDots; ++d)
            add(sum, b.dots[static_cast<std::size_t>(colour)][static_cast<std::size_t>(d)]);
        return sum;
    }

    // The registers changed: what each byte and the border contribute now.
    void prepare(const pc::Frame& frame) {
        PerBurst& b = burst[frame.colourBurst ? 1 : 0];
        if (frame.mode == 0) {
            b.buildText();
            // The border takes the colour select's colour in text modes.
            setBorder(solid(b, frame.colourSelect & 0x0F));
            return;
        }
        if (frame.mode == 1) {
            // Four pixels of two dots a byte, leftmost in bits 7-6; the border is the background.
            const std::array<int, 4> colours = mode1Colours(frame.colourSelect);
            std::array<std::array<Contribution, 4>, 4> pixel{};  // [position][value]
            for (int p = 0; p < 4; ++p)
                for (int v = 0; v < 4; ++v) {
                    const auto& dots = b.dots[static_cast<std::size_t>(colours[static_cast<std::size_t>(v)])];
                    pixel[static_cast<std::size_t>(p)][static_cast<std::size_t>(v)] = dots[static_cast<std::size_t>(2 * p)];
                    add(pixel[static_cast<std::size_t>(p)][static_cast<std::size_t>(v)],
                        dots[static_cast<std::size_t>(2 * p + 1)]);
                }
            for (int value = 0; value < 256; ++value) {
                Contribution& c = bytes[static_cast<std::size_t>(value)];
                c = pixel[0][static_cast<std::size_t>(value >> 6)];
                add(c, pixel[1][static_cast<std::size_t>((value >> 4) & 3)]);
                add(c, pixel[2][static_cast<std::size_t>((value >> 2) & 3)]);
                add(c, pixel[3][static_cast<std::size_t>(value & 3)]);
            }
            setBorder(solid(b, colours[0]));
            return;
        }
        // Mode 2: eight one-dot pixels a byte, black or the colour select's colour; black border.
        const int foreground = frame.colourSelect & 0x0F;
        for (int value = 0; value < 256; ++value) {
            Contribution& c = bytes[static_cast<std::size_t>(value)];
            c = Contribution{};
            for (int d = 0; d < kGroupDots; ++d)
                add(c, b.dots[static_cast<std::size_t>((value & (0x80 >> d)) != 0 ? foreground : 0)]
                             [static_cast<std::size_t>(d)]);
        }
        setBorder(solid(b, 0));
    }

    void setBorder(const Contribution& border) {
        line.fill(0);
        for (int g = 0; g < kBorderGroups; ++g) {
            addGroup(-1 - g, border);
            addGroup(kGroups + g, border);
        }
        borderLine = line;
    }

    // Adds a group's contribution to the line: input group `group` of the line (-kBorderGroups
    // to kGroups + kBorderGroups - 1).
    void addGroup(int group, const Contribution& c) {
        // The two never overlap; saying so lets the compiler add several values at once.
        std::int32_t* __restrict to = line.data() + (group + kBorderGroups) * kGroupValues;
        const std::int32_t* __restrict from = c.data();
        for (int i = 0; i < kContributionValues; ++i) to[i] += from[i];
    }

    void startLine() { line = borderLine; }

    // The line's picture: rounded, clamped and packed as 0x00RRGGBB.
    void finishLine(std::uint32_t* pixels) const {
        // Rounds to nearest, a hair low, so that a level exactly between two steps rounds the
        // same way at every dot of a flat field however its sum was rounded in the tables.
        const std::int32_t offset =
            static_cast<std::int32_t>(std::lround(std::ldexp(255 * knobs.brightness + 0.5 - 1.0 / 64, kFractionBits)));
        const std::int32_t top = 255 << kFractionBits;
        const std::int32_t* groups = line.data() + (kBorderGroups + kReach) * kGroupValues;
        for (int g = 0; g < kGroups; ++g) {
            const std::int32_t* __restrict v = groups + g * kGroupValues;
            std::uint32_t* __restrict out = pixels + g * kGroupDots;
            for (int d = 0; d < kGroupDots; ++d) {
                const std::int32_t r = std::clamp(v[d] + offset, 0, top) >> kFractionBits;
                const std::int32_t gr = std::clamp(v[kGroupDots + d] + offset, 0, top) >> kFractionBits;
                const std::int32_t b = std::clamp(v[2 * kGroupDots + d] + offset, 0, top) >> kFractionBits;
                out[d] = static_cast<std::uint32_t>((r << 16) | (gr << 8) | b);
            }
        }
    }
};

CompositeDecoder::CompositeDecoder(const MonitorKnobs& knobs) : tables_(std::make_unique<Tables>(knobs)) {
    image_.width = kWidth;
    image_.height = kHeight;
    image_.pixels.assign(static_cast<std::size_t>(kWidth) * kHeight, 0);
}

CompositeDecoder::~CompositeDecoder() = default;

void CompositeDecoder::decodeLine(const pc::Frame& frame, int y) {
    Tables& t = *tables_;
    t.startLine();
    const std::uint8_t* memory = frame.memory->data();
    if (frame.mode == 0) {
        const auto& b = t.burst[frame.colourBurst ? 1 : 0];
        const int columns = frame.textColumns == 40 ? 40 : 80;
        const int pageBytes = columns == 40 ? 2048 : 4096;
        const int rowStart = frame.visualPage * pageBytes + 2 * (y / 8) * columns;
        for (int column = 0; column < columns; ++column) {
            const int offset = (rowStart + 2 * column) & (pc::kVideoMemoryBytes - 1);
            const CellColours colours = cellColours(memory[offset + 1], frame);
            const unsigned bits = colours.hidden ? 0u : pc::kFont8x8[memory[offset]][static_cast<std::size_t>(y % 8)];
            const auto fg = static_cast<std::size_t>(colours.foreground), bg = static_cast<std::size_t>(colours.background);
            if (columns == 40) {
                for (int half = 0; half < 2; ++half) {
                    const unsigned mask = (half == 0 ? bits >> 4 : bits) & 15u;
                    t.addGroup(2 * column + half, b.wide[fg * 16 + mask]);
                    t.addGroup(2 * column + half, b.wide[bg * 16 + (~mask & 15u)]);
                }
            } else {
                for (std::size_t half = 0; half < 2; ++half) {
                    const unsigned mask = (half == 0 ? bits >> 4 : bits) & 15u;
                    t.addGroup(column, b.narrow[(fg * 2 + half) * 16 + mask]);
                    t.addGroup(column, b.narrow[(bg * 2 + half) * 16 + (~mask & 15u)]);
                }
            }
        }
    } else {
        const std::uint8_t* row = memory + pc::graphicsRowOffset(y);
        for (int g = 0; g < kGroups; ++g) t.addGroup(g, t.bytes[row[g]]);
    }
    t.finishLine(image_.pixels.data() + static_cast<std::size_t>(y) * kWidth);
}

const RgbImage& CompositeDecoder::decode(const pc::Frame& frame) {
    linesDecoded_ = 0;
    if (frame.memory == nullptr) {
        // Nothing to show yet: a black screen.
        std::fill(image_.pixels.begin(), image_.pixels.end(), 0u);
        shown_.valid = false;
        return image_;
    }
    Settings now;
    now.valid = true;
    now.mode = frame.mode == 1 || frame.mode == 2 ? frame.mode : 0;
    now.textColumns = frame.textColumns == 40 ? 40 : 80;
    now.visualPage = now.mode == 0 ? frame.visualPage : 0;
    now.colourSelect = frame.colourSelect;
    now.colourBurst = frame.colourBurst;
    now.blinkEnabled = frame.blinkEnabled;
    const bool everything = !(now == shown_);
    if (everything) {
        tables_->prepare(frame);
        shown_ = now;
    }
    const std::uint8_t* memory = frame.memory->data();
    const bool blinkTurned = now.mode == 0 && now.blinkEnabled && frame.blinkVisible != shownBlinkVisible_;
    if (!everything && !blinkTurned && frame.memory == shownSource_ && frame.memory->version() == shownVersion_)
        return image_;

    if (now.mode == 0) {
        // A text row is its cells' bytes; its eight scan lines are decoded together.
        const int pageBytes = now.textColumns == 40 ? 2048 : 4096;
        for (int row = 0; row < 25; ++row) {
            const int rowStart = now.visualPage * pageBytes + 2 * row * now.textColumns;
            bool changed = everything;
            bool blinking = false;
            for (int i = 0; i < 2 * now.textColumns; ++i) {
                const int offset = (rowStart + i) & (pc::kVideoMemoryBytes - 1);
                if (memory[offset] != shownMemory_[static_cast<std::size_t>(offset)]) changed = true;
                if ((i & 1) != 0 && (memory[offset] & 0x80) != 0) blinking = true;
                shownMemory_[static_cast<std::size_t>(offset)] = memory[offset];
            }
            if (!changed && !(blinkTurned && blinking)) continue;
            for (int y = 8 * row; y < 8 * row + 8; ++y) decodeLine(frame, y);
            linesDecoded_ += 8;
        }
    } else {
        for (int y = 0; y < kHeight; ++y) {
            const int offset = pc::graphicsRowOffset(y);
            std::uint8_t* shown = shownMemory_.data() + offset;
            if (!everything && std::memcmp(shown, memory + offset, kGroups) == 0) continue;
            std::memcpy(shown, memory + offset, kGroups);
            decodeLine(frame, y);
            ++linesDecoded_;
        }
    }
    shownSource_ = frame.memory;
    shownVersion_ = frame.memory->version();
    shownBlinkVisible_ = frame.blinkVisible;
    return image_;
}

}  // namespace host
