// prism-icon: draws the desktop icon from the intro's racing bike, so the icon is the game's own
// art and changes with it.
//
//   prism-icon SOURCE.art SIZE OUT.png    SOURCE holds the picture BIK.SAV; SIZE 16 to 256
//
// The design is laid out on a 128-unit square: a rounded screen in the adapter's blue with a light
// blue rim, the bike two units a pixel riding right over a ribbon of light in the trail's yellow.
// The picture's three values take the bright colours of palette 0 (green, red, yellow), as in the
// intro. Each icon pixel is the average of a grid of samples of the design, so at 128 and 256
// every bike pixel is a sharp square and only the rounded corners are smoothed, while the small
// sizes blend the bike's pixels as a scaled picture would.
#include <png.h>

#include <array>
#include <charconv>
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

constexpr double kDesign = 128;  // design units across the icon
constexpr int kScale = 2;        // design units per picture pixel
constexpr double kRim = 3;       // design units of light blue around the screen
constexpr double kCornerRadius = 20;
constexpr char kBikePicture[] = "BIK.SAV";

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kScreen{0x00, 0x00, 0xAA, 0xFF};  // blue
constexpr Rgba kEdge{0x55, 0x55, 0xFF, 0xFF};    // light blue
constexpr std::array<Rgba, 4> kPaletteBright{{
    {0, 0, 0, 0},              // 0: the screen shows through
    {0x55, 0xFF, 0x55, 0xFF},  // light green
    {0xFF, 0x55, 0x55, 0xFF},  // light red
    {0xFF, 0xFF, 0x55, 0xFF},  // yellow
}};

// Inside the icon's square shrunk by `inset`, with corners rounded to `radius`.
bool insideRounded(double x, double y, double inset, double radius) {
    if (x < inset || y < inset || x > kDesign - inset || y > kDesign - inset) return false;
    const double low = inset + radius;
    const double high = kDesign - inset - radius;
    const double dx = x < low ? low - x : (x > high ? x - high : 0);
    const double dy = y < low ? low - y : (y > high ? y - high : 0);
    return dx * dx + dy * dy <= radius * radius;
}

// The design at one point, in design units.
class Design {
public:
    explicit Design(const assetc::Picture& bike)
        : bike_(bike),
          left_((kDesign - bike.width * kScale) / 2 + 8),  // a little right of centre: it rides right
          // an even number of units, so that the 64-pixel icon keeps whole bike pixels
          top_(static_cast<int>((kDesign - bike.height * kScale) / 4) * 2) {}

    Rgba at(double x, double y) const {
        const int px = static_cast<int>((x - left_) / kScale);
        const int py = static_cast<int>((y - top_) / kScale);
        if (x >= left_ && y >= top_ && px < bike_.width && py < bike_.height) {
            const int value = bike_.at(px, py);
            if (value != 0) return kPaletteBright[static_cast<std::size_t>(value)];
        }
        // The ribbon runs from the screen's left edge to the bike's rear wheel, level with its hubs.
        const double ribbonTop = top_ + (bike_.height - 4) * kScale - 1;
        if (x >= 6 && x < left_ + 10 && y >= ribbonTop && y < ribbonTop + kScale + 2) return kPaletteBright[3];
        if (insideRounded(x, y, kRim, kCornerRadius - kRim)) return kScreen;
        if (insideRounded(x, y, 0, kCornerRadius)) return kEdge;
        return kClear;
    }

private:
    const assetc::Picture& bike_;
    double left_, top_;
};

// The icon at `size` pixels, row by row: each pixel the average of samples x samples points of
// the design, weighted by their cover so that the see-through corners do not darken the rim.
std::vector<Rgba> render(const Design& design, int size) {
    const double unitsPerPixel = kDesign / size;
    const int samples = 4 * ((static_cast<int>(unitsPerPixel) + 1));
    std::vector<Rgba> pixels(static_cast<std::size_t>(size * size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const Rgba c =
                        design.at((x + (sx + 0.5) / samples) * unitsPerPixel, (y + (sy + 0.5) / samples) * unitsPerPixel);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            Rgba& out = pixels[static_cast<std::size_t>(y * size + x)];
            if (a > 0) {
                out.r = static_cast<std::uint8_t>(r / a + 0.5);
                out.g = static_cast<std::uint8_t>(g / a + 0.5);
                out.b = static_cast<std::uint8_t>(b / a + 0.5);
            }
            out.a = static_cast<std::uint8_t>(a / (samples * samples) + 0.5);
        }
    return pixels;
}
static_assert(sizeof(Rgba) == 4);  // the layout libpng reads

bool writePng(const std::string& path, int size, const std::vector<Rgba>& pixels) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(size);
    png.height = static_cast<png_uint_32>(size);
    png.format = PNG_FORMAT_RGBA;
    const int ok = png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr);
    png_image_free(&png);
    return ok != 0;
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

}  // namespace

int main(int argc, char** argv) {
    int size = 0;
    const std::string sizeText = argc == 4 ? argv[2] : "";
    const auto [end, ec] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
    if (argc != 4 || ec != std::errc() || end != sizeText.data() + sizeText.size() || size < 16 || size > 256) {
        std::cerr << "usage: prism-icon SOURCE.art SIZE OUT.png    (SIZE 16 to 256)\n";
        return 2;
    }
    try {
        const assetc::Picture bike = readBike(argv[1]);
        if (bike.width * kScale > kDesign - 24 || bike.height * kScale > kDesign - 24) {
            std::cerr << argv[1] << ": " << kBikePicture << " is too large for the icon\n";
            return 1;
        }
        if (!writePng(argv[3], size, render(Design(bike), size))) {
            std::cerr << argv[3] << ": cannot be written\n";
            return 1;
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
