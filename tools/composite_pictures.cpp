// Draws the reference pictures of docs/COMPOSITE.md with the composite decoder itself, so that
// they always show what the window shows:
//   colours.png    the 16 colours as solid fields, each beside its colour on the RGB monitor
//   artifacts.png  the sixteen 4-dot patterns of 640x200 in white with the colour burst on, each
//                  beside its dots
//
//   composite_pictures DIR           writes both into DIR
//   composite_pictures --check DIR   exit status 1 when a picture in DIR is missing or differs
//                                    from what the decoder draws now
#include <png.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/common/composite_decoder.h"
#include "host/common/frame_decoder.h"
#include "host/common/png_writer.h"
#include "services/font.h"

namespace {

// Sixteen tiles, four by four: a label line above two fields side by side.
constexpr int kTileWidth = 160, kLabelHeight = 12, kFieldHeight = 48;
constexpr int kTileHeight = kLabelHeight + kFieldHeight;

void drawLabel(host::RgbImage& picture, int x, int y, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const pc::Glyph& glyph = pc::kFont8x8[static_cast<unsigned char>(text[i])];
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
                if (glyph[static_cast<std::size_t>(row)] & (0x80u >> column))
                    picture.pixels[static_cast<std::size_t>((y + row) * picture.width + x + 8 * static_cast<int>(i) +
                                                            column)] = 0xC0C0C0;
    }
}

// Tile n's label and its two fields, each copied from the middle of a picture (left: the RGB
// monitor's, right: the composite monitor's).
host::RgbImage tiles(const std::function<std::string(int)>& label,
                     const std::function<void(int, const host::RgbImage*&, const host::RgbImage*&)>& pictures) {
    host::RgbImage out;
    out.width = 4 * kTileWidth;
    out.height = 4 * kTileHeight;
    out.pixels.assign(static_cast<std::size_t>(out.width * out.height), 0);
    for (int n = 0; n < 16; ++n) {
        const int x0 = (n % 4) * kTileWidth, y0 = (n / 4) * kTileHeight;
        drawLabel(out, x0 + 4, y0 + 2, label(n));
        const host::RgbImage* rgb = nullptr;
        const host::RgbImage* composite = nullptr;
        pictures(n, rgb, composite);
        for (int y = 0; y < kFieldHeight; ++y) {
            for (int x = 0; x < kTileWidth / 2; ++x) {
                // From x 320 of each picture: a whole number of carrier cycles from the left.
                const int rgbX = (320 + x) * rgb->width / 640;
                out.pixels[static_cast<std::size_t>((y0 + kLabelHeight + y) * out.width + x0 + x)] =
                    rgb->pixels[static_cast<std::size_t>((100 + y) * rgb->width + rgbX)];
                out.pixels[static_cast<std::size_t>((y0 + kLabelHeight + y) * out.width + x0 + kTileWidth / 2 + x)] =
                    composite->pixels[static_cast<std::size_t>((100 + y) * composite->width + 320 + x)];
            }
        }
    }
    return out;
}

host::RgbImage colours() {
    static const char* const kNames[16] = {
        "black",     "blue",       "green",       "cyan",       "red",       "magenta",       "brown",  "light grey",
        "dark grey", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white"};
    pc::VideoMemory memory;  // every pixel value 0: the background colour
    host::RgbImage rgb;
    host::CompositeDecoder decoder;
    return tiles([](int n) { return std::to_string(n) + " " + kNames[n]; },
                 [&](int n, const host::RgbImage*& left, const host::RgbImage*& right) {
                     pc::Frame frame;
                     frame.memory = &memory;
                     frame.mode = 1;
                     frame.textColumns = 40;
                     frame.colourSelect = static_cast<std::uint8_t>(n);
                     frame.colourBurst = true;
                     host::decodeFrame(frame, rgb);
                     left = &rgb;
                     right = &decoder.decode(frame);
                 });
}

host::RgbImage artifacts() {
    pc::VideoMemory memory;
    host::RgbImage rgb;
    host::CompositeDecoder decoder;
    return tiles(
        [](int n) {
            std::string dots;
            for (int bit = 3; bit >= 0; --bit) dots += (n >> bit) & 1 ? '1' : '0';
            return dots;
        },
        [&](int n, const host::RgbImage*& left, const host::RgbImage*& right) {
            for (int i = 0; i < pc::kVideoMemoryBytes; ++i) memory.data()[i] = static_cast<std::uint8_t>(n * 0x11);
            memory.touch();
            pc::Frame frame;
            frame.memory = &memory;
            frame.mode = 2;
            frame.textColumns = 80;
            frame.colourSelect = 15;
            frame.colourBurst = true;
            host::decodeFrame(frame, rgb);
            left = &rgb;
            right = &decoder.decode(frame);
        });
}

// Whether the PNG file holds exactly `picture`.
bool sameAsFile(const host::RgbImage& picture, const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    if (static_cast<int>(png.width) != picture.width || static_cast<int>(png.height) != picture.height) return false;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const std::uint32_t p = picture.pixels[i];
        if (bytes[3 * i] != ((p >> 16) & 0xFF) || bytes[3 * i + 1] != ((p >> 8) & 0xFF) || bytes[3 * i + 2] != (p & 0xFF))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: composite_pictures [--check] DIR\n");
        return 2;
    }
    const std::string dir = argv[argc - 1];
    const std::pair<const char*, host::RgbImage> pictures[] = {{"colours.png", colours()}, {"artifacts.png", artifacts()}};
    int status = 0;
    for (const auto& [name, picture] : pictures) {
        const std::string path = dir + "/" + name;
        if (check) {
            if (!sameAsFile(picture, path)) {
                std::fprintf(stderr, "%s is not what the composite decoder draws now: run composite_pictures %s\n",
                             path.c_str(), dir.c_str());
                status = 1;
            }
        } else if (!host::writePng(path, picture)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            status = 1;
        }
    }
    return status;
}
