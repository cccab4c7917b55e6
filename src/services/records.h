// Record-field encodings: numbers as the byte strings that random-file records hold.
//
// MbfInteger: a 16-bit signed integer, 2 bytes, low byte first.
// MbfSingle: a single-precision real in Microsoft Binary Format, 4 bytes:
//
//   byte 0  mantissa bits 7-0
//   byte 1  mantissa bits 15-8
//   byte 2  bit 7 sign (1 = negative), bits 6-0 mantissa bits 22-16
//   byte 3  exponent biased by 128 (0 means the value 0, whatever the other bytes hold)
//
//   value = sign * (2^23 + mantissa) * 2^(exponent - 152)
//
// Against IEEE 754 single precision the fraction is the same and the exponent byte is the IEEE
// biased exponent + 2. So every normal IEEE single below 2^127 converts exactly both ways; IEEE
// zeros and denormals become four zero bytes. The MBF range (largest 1.7014117E+38) lies wholly
// inside the IEEE range, so decoding never overflows; MBF exponent bytes 1 and 2 (values below
// 2^-126) decode to the nearest IEEE denormal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

class Machine;

std::string encodeInteger(std::int16_t value);
// IEEE singles of 2^127 and more (infinities included) have no MBF form: they are stored as the
// largest MBF value of their sign, as an overflowing calculation would have left them. A NaN is
// stored as 0.
std::string encodeReal(float value);

// Decoding reads the first 2 or 4 bytes; a shorter string is error 5 (raised through the
// machine). No poll point: these are functions inside a program's expressions.
std::int16_t decodeInteger(Machine& machine, std::string_view bytes);
float decodeReal(Machine& machine, std::string_view bytes);

}  // namespace pc
