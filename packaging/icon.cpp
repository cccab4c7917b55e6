// prism-icon: draws the desktop icon from the intro's racing bike, so the icon is the game's own
// art and changes with it.
//
//   prism-icon SOURCE.art OUT.png    SOURCE holds the picture BIK.SAV
//
// The icon is 128 x 128 with transparent corners: a rounded screen in the adapter's blue, the bike
// twice its size riding right over a ribbon of light in the trail's yellow. The picture's three
// values take the bright colours of palette 0 (green, red, yellow), as in the intro.
#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "assetc/asset_error.h"
#include "assetc/picture.h"
#include "assetc/source.h"

namespace {

constexpr int kIconSize = 128;
constexpr int kScale = 2;          // icon pixels per picture pixel
constexpr int kCornerRadius = 20;  // icon pixels
constexpr char kBikePicture[] = "BIK.SAV";

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

constexpr Rgba kScreen{0x00, 0x00, 0xAA, 0xFF};  // blue
constexpr Rgba kEdge{0x55, 0x55, 0xFF, 0xFF};    // light blue
constexpr std::array<Rgba, 4> kPaletteBright{{
    {0, 0, 0, 0},                // 0: the screen shows through
    {0x55, 0xFF, 0x55, 0xFF},    // light green
    {0xFF, 0x55, 0x55, 0xFF},    // light red
    {0xFF, 0xFF, 0x55, 0xFF},    // yellow
}};

class Canvas {
public:
    Canvas() : pixels_(static_cast<std::size_t>(kIconSize * kIconSize)) {}

    void set(int x, int y, Rgba colour) {
        if (x < 0 || y < 0 || x >= kIconSize || y >= kIconSize) return;
        pixels_[static_cast<std::size_t>(y * kIconSize + x)] = colour;
    }
    void fill(int left, int top, int width, int height, Rgba colour) {
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x) set(x, y, colour);
    }
    bool write(const std::string& path) const {
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        png.width = kIconSize;
        png.height = kIconSize;
        png.format = PNG_FORMAT_RGBA;
        const int ok = png_image_write_to_file(&png, path.c_str(), 0, pixels_.data(), 0, nullptr);
        png_image_free(&png);
        return ok != 0;
    }

private:
    std::vector<Rgba> pixels_;  // row by row; Rgba is four bytes, the layout libpng reads
};
static_assert(sizeof(Rgba) == 4);

// Inside a square of side kIconSize with corners rounded to `radius`, shrunk by `inset`.
bool insideRounded(int x, int y, int inset, int radius) {
    const int low = inset + radius;
    const int high = kIconSize - 1 - inset - radius;
    const int dx = x < low ? low - x : (x > high ? x - high : 0);
    const int dy = y < low ? low - y : (y > high ? y - high : 0);
    if (x < inset || y < inset || x > kIconSize - 1 - inset || y > kIconSize - 1 - inset) return false;
    return dx * dx + dy * dy <= radius * radius;
}

assetc::Picture readBike(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw assetc::AssetError(path + ": cannot be read");
    const std::string text(std::istreambuf_iterator<char>(in), {});
    assetc::Sources sources;
    assetc::parseSource(path, text, sources);
    const auto found = sources.pictures.find(kBikePicture);
    if (found == sources.pictures.end()) throw assetc::AssetError(path + ": has no picture " + kBikePicture);
    return assetc::decodePicture(found->second, 2);
}

void draw(Canvas& canvas, const assetc::Picture& bike) {
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) {
            if (insideRounded(x, y, 3, kCornerRadius - 3)) canvas.set(x, y, kScreen);
            else if (insideRounded(x, y, 0, kCornerRadius)) canvas.set(x, y, kEdge);
        }

    const int bikeWidth = bike.width * kScale;
    const int bikeHeight = bike.height * kScale;
    const int left = (kIconSize - bikeWidth) / 2 + 8;  // a little right of centre: it rides right
    const int top = (kIconSize - bikeHeight) / 2;
    // The ribbon runs from the screen's left edge to the bike's rear wheel, level with its hubs.
    const int hubRow = bike.height - 4;
    canvas.fill(6, top + hubRow * kScale - 1, left + 10 - 6, kScale + 2, kPaletteBright[3]);
    for (int y = 0; y < bike.height; ++y)
        for (int x = 0; x < bike.width; ++x) {
            const int value = bike.at(x, y);
            if (value == 0) continue;
            canvas.fill(left + x * kScale, top + y * kScale, kScale, kScale, kPaletteBright[static_cast<std::size_t>(value)]);
        }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: prism-icon SOURCE.art OUT.png\n";
        return 2;
    }
    try {
        const assetc::Picture bike = readBike(argv[1]);
        if (bike.width * kScale > kIconSize - 24 || bike.height * kScale > kIconSize - 24) {
            std::cerr << argv[1] << ": " << kBikePicture << " is too large for a " << kIconSize << "-pixel icon\n";
            return 1;
        }
        Canvas canvas;
        draw(canvas, bike);
        if (!canvas.write(argv[2])) {
            std::cerr << argv[2] << ": cannot be written\n";
            return 1;
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
