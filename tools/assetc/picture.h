// A decoded picture and its packing into the adapter's image layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assetc/source.h"

namespace assetc {

struct Picture {
    std::string name;
    SourcePlace place;
    int width = 0;                     // pixels
    int height = 0;                    // rows
    std::vector<std::uint8_t> pixels;  // row by row, one value per pixel

    int at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Decodes the rows of a source picture with `bitsPerPixel` 2 (".123") or 1 (".#"). Rows of
// different lengths and characters outside the set are refused.
Picture decodePicture(const PictureSource& source, int bitsPerPixel);

// The picture as an image array: width in bits and height as 16-bit little-endian words, then
// each row packed into whole bytes, leftmost pixel in the highest bits, the last byte padded with
// zero bits.
std::vector<std::uint8_t> packImageArray(const Picture& picture, int bitsPerPixel);

}  // namespace assetc
