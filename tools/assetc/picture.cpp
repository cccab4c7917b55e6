/*
 * Turns a drawn picture into an image array in two steps: decodePicture checks the characters and
 * stores one value per pixel, row by row, and packImageArray packs those values into bytes behind
 * a four-byte header. Both must be given the same bitsPerPixel, or values may not fit their bits.
 */
#include "assetc/picture.h"

#include "assetc/asset_error.h"

namespace assetc {

Picture decodePicture(const PictureSource& source, int bitsPerPixel) {
    Picture picture;
    picture.name = source.name;
    picture.place = source.place;
    // The first row sets the width that the others must match, so there must be at least one row.
    picture.width = static_cast<int>(source.rows.front().size());
    picture.height = static_cast<int>(source.rows.size());
    const std::string pixelSet = bitsPerPixel == 2 ? ".123" : ".#";

    for (std::size_t row = 0; row < source.rows.size(); ++row) {
        const std::string& text = source.rows[row];
        // Row 0 stands on the line after the picture's own place.
        const int line = source.place.line + 1 + static_cast<int>(row);
        if (static_cast<int>(text.size()) != picture.width) {
            throw errorAt(source.place.path, line,
                          source.name + ": row " + std::to_string(row) + " is " + std::to_string(text.size()) +
                              " pixels wide, the first row " + std::to_string(picture.width));
        }
        for (char c : text) {
            // The index in the set is the pixel value: '.' gives 0, '3' gives 3 and '#' gives 1.
            const auto value = pixelSet.find(c);
            if (value == std::string::npos) {
                throw errorAt(source.place.path, line,
                              source.name + ": '" + std::string(1, c) + "' is not a pixel here (use \"" + pixelSet + "\")");
            }
            picture.pixels.push_back(static_cast<std::uint8_t>(value));
        }
    }
    return picture;
}

std::vector<std::uint8_t> packImageArray(const Picture& picture, int bitsPerPixel) {
    // The header holds the width in bits, not pixels: 6 x 6 at 2 bits gives 12 and 6, then 2 bytes
    // per row, 16 bytes in all.
    const int widthBits = picture.width * bitsPerPixel;
    const int bytesPerRow = (widthBits + 7) / 8;
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(widthBits & 0xFF), static_cast<std::uint8_t>(widthBits >> 8),
                                    static_cast<std::uint8_t>(picture.height & 0xFF),
                                    static_cast<std::uint8_t>(picture.height >> 8)};
    const int pixelsPerByte = 8 / bitsPerPixel;
    for (int y = 0; y < picture.height; ++y) {
        for (int b = 0; b < bytesPerRow; ++b) {
            std::uint8_t byte = 0;
            for (int i = 0; i < pixelsPerByte; ++i) {
                const int x = b * pixelsPerByte + i;
                const int value = x < picture.width ? picture.at(x, y) : 0;
                // The leftmost pixel takes the highest bits: 0, 1, 2, 3 at 2 bits pack to 0x1B.
                // Pixels past the right edge count as 0.
                byte = static_cast<std::uint8_t>(byte | value << (8 - bitsPerPixel * (i + 1)));
            }
            bytes.push_back(byte);
        }
    }
    return bytes;
}

}  // namespace assetc
