#include "services/numbers.h"

#include "services/machine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pc {

namespace {
// 2^24: below it a single holds every whole number exactly.
constexpr double kExactWholeLimit = 16777216.0;
}  // namespace

std::optional<std::int16_t> roundToInteger(double value) {
    if (std::isnan(value)) return std::nullopt;
    const double r = std::round(value);  // halves away from zero
    if (r < -32768.0 || r > 32767.0) return std::nullopt;
    return static_cast<std::int16_t>(r);
}

std::int16_t roundToInteger(Machine& machine, double value) {
    const auto rounded = roundToInteger(value);
    if (!rounded) machine.raise(kOverflow);
    return *rounded;
}

std::string integerText(int value) { return std::to_string(value); }

std::string realText(float value) {
    if (value == 0.0f || std::isnan(value)) return "0";
    double v = value;
    // The largest value a real of the programs can hold (the largest MBF single).
    if (std::isinf(v)) v = std::copysign(1.7014117e38, v);
    // Every whole value a single holds exactly is written in full, so that it reads back as the
    // same value (12345678 in "E" form, 1.234568E+07, read back as 12345680).
    if (std::nearbyint(v) == v && std::fabs(v) < kExactWholeLimit) return std::to_string(static_cast<long long>(v));

    // Round to seven significant digits first, so that the form is chosen from the rounded
    // value (9999999.5 becomes 1E+07, not an eight-digit "10000000").
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6E", std::fabs(v));
    const std::string scientific = buf;  // d.ddddddE+xx
    const std::size_t e = scientific.find('E');
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    std::string digits = scientific.substr(0, 1) + scientific.substr(2, e - 2);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out;
    if (exponent >= 7 || exponent < -2) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        std::snprintf(buf, sizeof buf, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += buf;
    } else if (exponent >= 0) {
        const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
        out = digits.substr(0, std::min(whole, digits.size()));
        out.append(whole - out.size(), '0');
        if (digits.size() > whole) out += "." + digits.substr(whole);
    } else {
        // No leading zero before the point: .5, .0125.
        out = "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return v < 0 ? "-" + out : out;
}

std::string screenNumberText(float value) {
    const std::string digits = realText(value);
    return (digits[0] == '-' ? digits : " " + digits) + " ";
}

std::string screenIntegerText(int value) {
    const std::string digits = integerText(value);
    return (value < 0 ? digits : " " + digits) + " ";
}

double parseNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string s;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) s += text[i++];
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            s += c;
            digits = true;
        } else if (c == '.' && !point) {
            s += c;
            point = true;
        } else {
            break;
        }
    }
    if (digits && i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::string e = "e";
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) e += text[j++];
        bool expDigits = false;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            e += text[j++];
            expDigits = true;
        }
        if (expDigits) s += e;
    }
    if (!digits) return 0.0;
    return std::strtod(s.c_str(), nullptr);  // HUGE_VAL beyond the double range
}

}  // namespace pc
