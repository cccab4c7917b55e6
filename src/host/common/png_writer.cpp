/*
 * Saves an image through libpng's simplified API, after repacking its pixels to tightly packed
 * bytes, and recognises PNG names by their ending.
 */
#include "host/common/png_writer.h"

#include <png.h>

#include <cstdint>
#include <vector>

#include "services/ascii.h"

namespace host {

bool writePng(const std::string& path, const RgbImage& image) {
    // Both sides are widened before multiplying, so a large product does not overflow int.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return false;
    // 0x00RRGGBB words to R, G, B bytes.
    std::vector<std::uint8_t> rgb;
    rgb.reserve(image.pixels.size() * 3);
    for (const std::uint32_t p : image.pixels) {
        rgb.push_back(static_cast<std::uint8_t>(p >> 16));
        rgb.push_back(static_cast<std::uint8_t>(p >> 8));
        rgb.push_back(static_cast<std::uint8_t>(p));
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    // Row stride 0 tells libpng the rows follow each other without gaps; a direct RGB format needs
    // no colormap.
    const int ok = png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr);
    png_image_free(&png);
    return ok != 0;
}

bool isPngPath(std::string_view path) { return pc::endsWithIgnoringCase(path, ".png"); }

}  // namespace host
