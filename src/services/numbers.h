// Numbers as the programs see them: 16-bit integers and single-precision reals, their text forms
// and the rounding of a real stored into an integer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pc {

class Machine;

// A real rounded to the nearest integer, halves away from zero (2.5 -> 3, -2.5 -> -3); nothing
// when the result lies outside -32768..32767 (error 6 for the caller).
std::optional<std::int16_t> roundToInteger(double value);
// The same, raising error 6 "Overflow" through the machine outside -32768..32767.
std::int16_t roundToInteger(Machine& machine, double value);

// The digits of a number without sign position or blanks: integers exactly; whole reals below
// 2^24 (every one a single holds exactly) in full; other reals rounded to 7 significant digits,
// no leading zero before the point, "E" notation from 10^7 on and below .01 ("1250", "-3", ".5",
// "12345678", "2.5E+07", "1E-03").
// Infinities (which no calculation of the programs reaches) read as the largest real.
std::string integerText(int value);
std::string realText(float value);

// The screen form of a number item: a blank or "-" before, the digits, one blank after.
std::string screenNumberText(float value);
std::string screenIntegerText(int value);

// Reads a number the way a number item of a file is read: leading blanks skipped, digits with an
// optional sign, decimal point and exponent; an empty text gives 0. Characters that cannot
// continue a number end it. A value beyond the range of a double (1E999) comes back infinite,
// so that the caller reports Overflow instead of taking a wrong value.
double parseNumber(const std::string& text);

}  // namespace pc
