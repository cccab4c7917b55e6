// Code page 437: the PC's character set, as the adapter's font draws it.
//
// The machine stores and draws bytes; the hosts speak Unicode. These conversions sit between the
// two: screen text and notices go out as UTF-8, typed characters come in as code page 437 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The character the font draws for `code`: 0x01-0x1F and 0x7F as their display symbols (smiling
// faces, card suits, arrows, the house), 0x20-0x7E as ASCII, 0x80-0xFF as the accented letters,
// Greek letters, box drawing and shading characters. 0x00 draws nothing and reads as a blank.
char32_t cp437ToUnicode(std::uint8_t code);

// A text of code page 437 bytes as UTF-8, one character per byte.
std::string cp437ToUtf8(std::string_view text);

// The code page 437 byte of a typed character. Only printable characters have one (0x20-0x7E and
// 0x80-0xFF): control characters, and the symbols that share their codes with the control codes
// (typing a "◘" must not act as Backspace), give nothing, as does any character the code page
// lacks.
std::optional<std::uint8_t> unicodeToCp437(char32_t character);

// The code points of a UTF-8 text. A byte that does not start a well-formed sequence (overlong
// forms, surrogates and values past U+10FFFF included) reads as U+FFFD and decoding goes on
// with the next byte.
std::u32string utf8ToCodePoints(std::string_view text);

}  // namespace pc
