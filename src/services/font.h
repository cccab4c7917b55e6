// The adapter's 8x8 character font, code page 437: eight rows a glyph, leftmost pixel in bit 7.
// The table is generated at build time from Debian's console fonts (tools/fontgen.cpp).
#pragma once

#include <array>
#include <cstdint>

namespace pc {

using Glyph = std::array<std::uint8_t, 8>;
extern const std::array<Glyph, 256> kFont8x8;

}  // namespace pc
