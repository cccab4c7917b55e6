/*
 * Packs 16-bit integers and singles into fixed little-endian byte strings and unpacks them again,
 * keeping no state between calls. Reals are converted by moving bit fields rather than by
 * arithmetic, except for the two smallest nonzero exponents on decoding. Encoding cannot fail,
 * while decoding reports short input through the machine.
 */
#include "services/records.h"

#include "services/machine.h"

#include <cmath>
#include <cstring>

namespace pc {

namespace {
constexpr std::uint32_t kFractionMask = 0x7FFFFF;
// The exponent byte is the IEEE biased exponent + 2, so IEEE exponents up to 253 fit.
constexpr std::uint32_t kLargestMbfIeeeExponent = 253;

// The unsigned cast keeps bytes from 0x80 up from sign-extending into the higher bits when they
// are combined.
std::uint8_t byteAt(std::string_view bytes, std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); }

// The bits of a single as an integer and back (std::bit_cast, which the browser edition's
// standard library lacks).
template <class To, class From>
To sameBits(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}
}  // namespace

std::string encodeInteger(std::int16_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    return std::string{static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}

std::string encodeReal(float value) {
    const auto bits = sameBits<std::uint32_t>(value);
    const std::uint32_t sign = bits >> 31;
    std::uint32_t exponent = (bits >> 23) & 0xFF;
    std::uint32_t fraction = bits & kFractionMask;
    // Must precede the clamp: a NaN has exponent 255 and would otherwise become the largest value.
    if (exponent == 0 || std::isnan(value)) return std::string(4, '\0');
    if (exponent > kLargestMbfIeeeExponent) {
        exponent = kLargestMbfIeeeExponent;
        fraction = kFractionMask;
    }
    // 1.0 has IEEE exponent 127 and fraction 0, giving bytes 00 00 00 81; the clamp keeps exponent
    // + 2 within 255.
    return std::string{static_cast<char>(fraction & 0xFF), static_cast<char>((fraction >> 8) & 0xFF),
                       static_cast<char>(((fraction >> 16) & 0x7F) | (sign << 7)), static_cast<char>(exponent + 2)};
}

std::int16_t decodeInteger(Machine& machine, std::string_view bytes) {
    if (bytes.size() < 2) machine.raise(kIllegalFunctionCall);
    // Bytes FE FF combine to 0xFFFE, which is -2.
    return static_cast<std::int16_t>(byteAt(bytes, 0) | (byteAt(bytes, 1) << 8));
}

float decodeReal(Machine& machine, std::string_view bytes) {
    if (bytes.size() < 4) machine.raise(kIllegalFunctionCall);
    const std::uint32_t exponent = byteAt(bytes, 3);
    if (exponent == 0) return 0.0f;
    const std::uint32_t sign = byteAt(bytes, 2) >> 7;
    const std::uint32_t fraction =
        byteAt(bytes, 0) | (byteAt(bytes, 1) << 8) | (static_cast<std::uint32_t>(byteAt(bytes, 2) & 0x7F) << 16);
    // From 3 up, exponent - 2 is at least 1, a normal IEEE exponent.
    if (exponent > 2) return sameBits<float>((sign << 31) | ((exponent - 2) << 23) | fraction);
    // Below the IEEE normal range: the nearest denormal.
    const double magnitude = std::ldexp(1.0 + fraction / 8388608.0, static_cast<int>(exponent) - 129);
    return static_cast<float>(sign ? -magnitude : magnitude);
}

}  // namespace pc
