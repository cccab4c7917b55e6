// PNG pictures read back as RGB bytes, for tests that compare pictures pixel by pixel (another
// libpng may compress the same picture into other bytes).
#pragma once

#include <png.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // R, G, B a pixel, row by row
    std::uint32_t at(int x, int y) const {
        const std::size_t i = 3 * static_cast<std::size_t>(y * width + x);
        return (static_cast<std::uint32_t>(rgb[i]) << 16) | (static_cast<std::uint32_t>(rgb[i + 1]) << 8) | rgb[i + 2];
    }
};

inline std::optional<Picture> readPng(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
    png.format = PNG_FORMAT_RGB;
    Picture picture{static_cast<int>(png.width), static_cast<int>(png.height), {}};
    picture.rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, picture.rgb.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return picture;
}

}  // namespace testing_support
