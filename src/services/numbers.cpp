#include "services/numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pc {

std::optional<std::int16_t> roundToInteger(double value) {
    if (std::isnan(value)) return std::nullopt;
    const double r = std::round(value);  // halves away from zero
    if (r < -32768.0 || r > 32767.0) return std::nullopt;
    return static_cast<std::int16_t>(r);
}

std::string integerText(int value) { return std::to_string(value); }

std::string realText(float value) {
    if (value == 0.0f) return "0";
    const double v = value;
    if (std::nearbyint(v) == v && std::fabs(v) < 1e7) {
        return std::to_string(static_cast<long long>(v));
    }
    // Seven significant digits; fixed form while the exponent allows, else E notation.
    char buf[32];
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(v))));
    if (exponent >= 7 || exponent < -2) {
        std::snprintf(buf, sizeof buf, "%.6E", v);
        std::string s = buf;
        // Trim trailing zeros of the mantissa: 1.500000E+07 -> 1.5E+07.
        const auto e = s.find('E');
        std::string mant = s.substr(0, e), exp = s.substr(e);
        while (!mant.empty() && mant.back() == '0') mant.pop_back();
        if (!mant.empty() && mant.back() == '.') mant.pop_back();
        // Two exponent digits as the PC prints them: E+07.
        const int ev = std::atoi(exp.c_str() + 1);
        std::snprintf(buf, sizeof buf, "E%c%02d", ev < 0 ? '-' : '+', std::abs(ev));
        return mant + buf;
    }
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, 6 - exponent), v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // No leading zero before the point: 0.5 -> .5, -0.5 -> -.5.
    if (s.rfind("0.", 0) == 0) s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
    return s;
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
        while (j < text.size() && text[j] >= '0' && text[j] <= '9' && e.size() < 6) {
            e += text[j++];
            expDigits = true;
        }
        if (expDigits) s += e;
    }
    if (!digits) return 0.0;
    const double v = std::strtod(s.c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

}  // namespace pc
