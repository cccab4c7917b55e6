// Graphics: the drawing services of graphics modes 1 and 2, working on the adapter's video memory
// in its interleaved layout.
#include "services/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "services/ascii.h"
#include "services/machine.h"

namespace pc {

namespace {

// Both graphics modes have 200 rows and differ only in width and bits per pixel, so this one
// constant serves every vertical check.
constexpr int kScreenRows = 200;
constexpr int kVariableType = 2;  // type byte of an integer variable reference in a path string

int clampTo(int v, int low, int high) { return std::clamp(v, low, high); }
int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

// Stores the word low byte first. A word that does not fit completely is ignored, so with an odd
// capacity the last byte cannot be reached this way: in 5 bytes, index 1 fills bytes 2 and 3, and
// index 2 does nothing.
void ImageArray::setWord(std::size_t index, std::int16_t value) {
    if (2 * index + 1 < bytes_.size()) {
        bytes_[2 * index] = static_cast<std::uint8_t>(value & 0xFF);
        bytes_[2 * index + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    }
}

// Mirrors setWord: a word that is not completely inside the array reads as 0. The cast back to 16
// bits restores the sign, so bytes FF FF give -1.
std::int16_t ImageArray::word(std::size_t index) const {
    if (2 * index + 1 >= bytes_.size()) return 0;
    return static_cast<std::int16_t>(bytes_[2 * index] | bytes_[2 * index + 1] << 8);
}

Graphics::Graphics(Machine& machine) : machine_(machine) {}

void Graphics::homeCursor() {
    // Every mode other than 2 gets the 320-pixel centre, text modes included, so the cursor has a
    // defined position even where nothing can be drawn.
    cursorX_ = machine_.adapter.screenMode() == 2 ? 320 : 160;
    cursorY_ = 100;
    pathColour_ = 3;
}

// ---- Adapter-level pixel access ---------------------------------------------------------------

int Graphics::width() const {
    switch (machine_.adapter.screenMode()) {
        case 1: return 320;
        case 2: return 640;
        default: return 0;
    }
}

int Graphics::bitsPerPixel() const { return machine_.adapter.screenMode() == 2 ? 1 : 2; }

// Outside modes 1 and 2 width() is 0, so no point counts as on screen. That is what keeps pixel
// and plot away from video memory in a text mode, without a mode check of their own.
bool Graphics::onScreen(int x, int y) const { return x >= 0 && x < width() && y >= 0 && y < kScreenRows; }

int Graphics::pixel(int x, int y) const {
    if (!onScreen(x, y)) return 0;
    const std::uint8_t* mem = machine_.adapter.memory().data();
    // Four pixels share a byte, the leftmost in the top two bits. For x = 5 that is byte 1 of the
    // row and a shift of 6 - 2 * 1 = 4, so bits 5 and 4.
    if (bitsPerPixel() == 2) return mem[graphicsRowOffset(y) + x / 4] >> (6 - 2 * (x % 4)) & 3;
    return mem[graphicsRowOffset(y) + x / 8] >> (7 - x % 8) & 1;
}

void Graphics::plot(int x, int y, int value) {
    if (!onScreen(x, y)) return;
    VideoMemory& memory = machine_.adapter.memory();
    std::uint8_t* mem = memory.data();
    if (bitsPerPixel() == 2) {
        std::uint8_t& b = mem[graphicsRowOffset(y) + x / 4];
        const int shift = 6 - 2 * (x % 4);
        // Clears only this pixel's bits before setting them, so its neighbours in the byte
        // survive. Masking the value keeps an oversized one from spilling into them.
        b = static_cast<std::uint8_t>((b & ~(3 << shift)) | (value & 3) << shift);
    } else {
        std::uint8_t& b = mem[graphicsRowOffset(y) + x / 8];
        const int shift = 7 - x % 8;
        b = static_cast<std::uint8_t>((b & ~(1 << shift)) | (value & 1) << shift);
    }
    memory.touch();
}

// Callers must pass a span already clamped to the screen, because the whole-byte fill has no
// bounds check of its own. In mode 1, pixels 3 to 12 give firstWhole = 1 and endWhole = 3: bytes 1
// and 2 (pixels 4 to 11) are filled at once, and pixels 3 and 12 are plotted singly.
void Graphics::fillSpan(int y, int left, int right, int value) {
    const int bpp = bitsPerPixel();
    const int perByte = 8 / bpp;
    // Whole bytes in the middle at once, the partial bytes at either end pixel by pixel.
    const int firstWhole = (left + perByte - 1) / perByte, endWhole = (right + 1) / perByte;
    // No byte is covered completely, as with pixels 1 to 6 in mode 1, where both bounds are 1. The
    // general path would then plot outside or repeat parts of the span, so short spans go pixel by
    // pixel.
    if (firstWhole >= endWhole) {
        for (int x = left; x <= right; ++x) plot(x, y, value);
        return;
    }
    for (int x = left; x < firstWhole * perByte; ++x) plot(x, y, value);
    std::uint8_t pattern = 0;
    // Repeats the pixel value across a byte: value 2 in mode 1 becomes binary 10101010, and value
    // 1 in mode 2 becomes eight set bits.
    for (int k = 0; k < perByte; ++k) pattern = static_cast<std::uint8_t>(pattern << bpp | (value & ((1 << bpp) - 1)));
    std::uint8_t* row = machine_.adapter.memory().data() + graphicsRowOffset(y);
    std::fill(row + firstWhole, row + endWhole, pattern);
    for (int x = endWhole * perByte; x <= right; ++x) plot(x, y, value);
    // The fill writes to memory directly instead of through plot, so it has to make the touch()
    // call itself.
    machine_.adapter.memory().touch();
}

int Graphics::biosReadPixel(int x, int y) {
    machine_.charge(machine_.timing().biosPixelRead);
    return pixel(x, y);
}

// ---- Checks and costs ------------------------------------------------------------------------

void Graphics::requireGraphicsMode() {
    if (machine_.adapter.screenMode() == 0) machine_.raise(kIllegalFunctionCall);
}

// The 0-3 range holds in both modes and is checked before the colour is reduced to a pixel value.
// In mode 2, colour 2 is therefore accepted and draws 0, while colour 3 draws 1.
int Graphics::pixelValue(Opt colour, int defaultColour) {
    const int c = colour.value_or(defaultColour);
    if (c < 0 || c > 3) machine_.raise(kIllegalFunctionCall);
    return pixelOfColour(c);
}

// The cursor moves only after the mode and colour checks, so a rejected call leaves it where it
// was. It takes the coordinates as given, even when they lie off the screen.
int Graphics::beginDrawing(int x, int y, Opt colour, int defaultColour) {
    machine_.poll();
    requireGraphicsMode();
    const int value = pixelValue(colour, defaultColour);
    cursorX_ = x;
    cursorY_ = y;
    return value;
}

// Mode 2 keeps one bit a pixel: the colour's lowest bit.
int Graphics::pixelOfColour(int colour) const { return bitsPerPixel() == 2 ? colour : colour & 1; }

void Graphics::chargeDrawing(Micros perUnit, std::int64_t units) {
    machine_.charge(machine_.timing().drawCallBase + perUnit * units);
}

// ---- Lines, boxes, points ----------------------------------------------------------------------

int Graphics::lineClamped(int x1, int y1, int x2, int y2, int value) {
    const int maxX = width() - 1, maxY = kScreenRows - 1;
    x1 = clampTo(x1, 0, maxX);
    x2 = clampTo(x2, 0, maxX);
    y1 = clampTo(y1, 0, maxY);
    y2 = clampTo(y2, 0, maxY);
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const bool xMajor = dx >= dy;
    const int major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    const int sx = sign(x2 - x1), sy = sign(y2 - y1);
    int x = x1, y = y1;
    // Starting at half the major length centres the minor steps. From (0,0) to (4,2) the error
    // starts at 2 and the points are (0,0), (1,1), (2,1), (3,2), (4,2). As minor never exceeds
    // major, one subtraction per step is enough.
    int error = major / 2;
    for (int i = 0; i <= major; ++i) {
        plot(x, y, value);
        error += minor;
        if (error >= major) {
            error -= major;
            if (xMajor) y += sy;
            else x += sx;
        }
        if (xMajor) x += sx;
        else y += sy;
    }
    // Both ends are plotted, so the count is one more than the distance; a line of zero length is
    // one pixel.
    return major + 1;
}

void Graphics::drawLine(int x1, int y1, int x2, int y2, Opt colour) {
    const int value = beginDrawing(x2, y2, colour, 3);
    const int pixels = lineClamped(x1, y1, x2, y2, value);
    chargeDrawing(machine_.timing().perLinePixel, pixels);
}

void Graphics::fillBox(int x1, int y1, int x2, int y2, Opt colour) {
    const int value = beginDrawing(x2, y2, colour, 3);
    const int maxX = width() - 1, maxY = kScreenRows - 1;
    const int left = clampTo(std::min(x1, x2), 0, maxX), right = clampTo(std::max(x1, x2), 0, maxX);
    const int top = clampTo(std::min(y1, y2), 0, maxY), bottom = clampTo(std::max(y1, y2), 0, maxY);
    for (int y = top; y <= bottom; ++y) fillSpan(y, left, right, value);
    const int perByte = 8 / bitsPerPixel();
    // Partly covered bytes count in full. Pixels 3 to 12 in mode 1 touch bytes 0 to 3, which is 12
    // / 4 - 3 / 4 + 1 = 4 bytes a row.
    const std::int64_t bytes = static_cast<std::int64_t>(bottom - top + 1) * (right / perByte - left / perByte + 1);
    chargeDrawing(machine_.timing().perBoxByte, bytes);
}

void Graphics::setPoint(int x, int y, Opt colour) {
    const int value = beginDrawing(x, y, colour, 3);
    plot(x, y, value);  // nothing outside the screen
    chargeDrawing(machine_.timing().perLinePixel, 1);
}

void Graphics::clearPoint(int x, int y, Opt colour) {
    const int value = beginDrawing(x, y, colour, 0);
    plot(x, y, value);
    chargeDrawing(machine_.timing().perLinePixel, 1);
}

// Unlike the drawing calls, this neither moves the graphics cursor nor charges a drawing cost.
int Graphics::readPixel(int x, int y) {
    machine_.poll();
    requireGraphicsMode();
    // Off the screen there is no pixel: it reads as the background, 0.
    return pixel(x, y);
}

// ---- Circles ---------------------------------------------------------------------------------------

void Graphics::drawCircle(int x, int y, int radius, Opt colour, double aspect) {
    machine_.poll();
    requireGraphicsMode();
    const int value = pixelValue(colour, 3);
    // The radius is a 16-bit argument like every other.
    if (radius < 0 || radius > 32767 || !std::isfinite(aspect) || aspect <= 0) machine_.raise(kIllegalFunctionCall);
    cursorX_ = x;
    cursorY_ = y;
    // Aspect = vertical / horizontal radius: below 1 the vertical radius shrinks, above 1 the
    // horizontal one, so the given radius is always the larger one.
    const int rx = aspect > 1 ? static_cast<int>(std::lround(radius / aspect)) : radius;
    // With radius 100, an aspect of 0.5 gives rx = 100 and ry = 50, and an aspect of 2 gives rx =
    // 50 and ry = 100. Rounding can make both equal again, and then the plain circle branch is
    // taken.
    const int ry = aspect < 1 ? static_cast<int>(std::lround(radius * aspect)) : radius;
    std::int64_t pixels = 0;
    // Mirrors one offset into four quadrants. The sums are 64-bit and are checked before narrowing
    // to int, so a large centre plus a large radius cannot wrap back onto the screen.
    auto plot4 = [&](std::int64_t px, std::int64_t py) {
        for (const std::int64_t cx : {x + px, x - px}) {
            for (const std::int64_t cy : {y + py, y - py}) {
                if (cx >= 0 && cx < width() && cy >= 0 && cy < kScreenRows) {
                    plot(static_cast<int>(cx), static_cast<int>(cy), value);
                }
            }
        }
        // Counts all four points whether or not they are on screen or coincide on an axis, so the
        // charge depends on the shape and not on its position.
        pixels += 4;
    };
    if (rx == ry) {
        // Midpoint circle: one octant computed, eight mirrored.
        int px = 0, py = radius, d = 1 - radius;
        while (px <= py) {
            plot4(px, py);
            plot4(py, px);
            // The sign of d tells whether the midpoint between the two candidate pixels lies
            // inside the circle; if so, py stays. For radius 3, d runs -2, 1, 2 and the octant is
            // (0,3), (1,3), (2,2).
            if (d < 0) {
                d += 2 * px + 3;
            } else {
                d += 2 * (px - py) + 5;
                --py;
            }
            ++px;
        }
    } else if (rx == 0 || ry == 0) {
        // Flattened to a line through the centre.
        for (int i = 0; i <= std::max(rx, ry); ++i) plot4(rx == 0 ? 0 : i, ry == 0 ? 0 : i);
    } else {
        // Midpoint ellipse: the part where the slope is above -1, then the rest. The decision
        // term is kept 4 times as large, to stay integral; near 16-bit radii it needs 128 bits.
        using Wide = __int128;
        const Wide a2 = static_cast<Wide>(rx) * rx, b2 = static_cast<Wide>(ry) * ry;
        Wide px = 0, py = ry;
        Wide d = 4 * b2 - 4 * a2 * ry + a2;
        // In this part px advances on every step and py drops only when d is not negative. For rx
        // = 2 and ry = 1, d starts at -8 and the loop plots (0,1) and (1,1), leaving (2,0) to the
        // second loop.
        while (b2 * px <= a2 * py) {
            plot4(static_cast<std::int64_t>(px), static_cast<std::int64_t>(py));
            if (d >= 0) {
                d += 8 * a2 * (1 - py);
                --py;
            }
            d += 4 * b2 * (2 * px + 3);
            ++px;
        }
        // The second part steps down a row at a time and tests the midpoint (px + 1/2, py - 1), so
        // d must be computed afresh here; the first part's value belongs to a different midpoint.
        d = b2 * (2 * px + 1) * (2 * px + 1) + 4 * a2 * (py - 1) * (py - 1) - 4 * a2 * b2;
        while (py >= 0) {
            plot4(static_cast<std::int64_t>(px), static_cast<std::int64_t>(py));
            if (d <= 0) {
                d += 8 * b2 * (px + 1);
                ++px;
            }
            d += 4 * a2 * (3 - 2 * py);
            --py;
        }
    }
    chargeDrawing(machine_.timing().perLinePixel, pixels);
}

// ---- The path language ---------------------------------------------------------------------------

std::string Graphics::variableReference(int index) {
    // Built from a list of characters so that zero bytes stay in the string: index 1 gives the
    // bytes 2, 1, 0. A path holding references must therefore be passed with its length, not as a
    // zero-terminated string.
    return std::string{static_cast<char>(kVariableType), static_cast<char>(index & 0xFF),
                       static_cast<char>((index >> 8) & 0xFF)};
}

int Graphics::pathNumber(std::string_view commands, std::size_t& pos,
                         std::initializer_list<const std::int16_t*> variables) {
    while (pos < commands.size() && commands[pos] == ' ') ++pos;
    if (pos < commands.size() && commands[pos] == '=') {
        // A reference takes four bytes, the "=" and three more, and all must be present before any
        // is read.
        if (pos + 4 > commands.size()) machine_.raise(kIllegalFunctionCall);
        const auto type = static_cast<std::uint8_t>(commands[pos + 1]);
        const std::size_t index = static_cast<std::uint8_t>(commands[pos + 2]) |
                                  static_cast<std::size_t>(static_cast<std::uint8_t>(commands[pos + 3])) << 8;
        // A reference must name one of the variables handed in: never read anything else.
        if (type != kVariableType || index >= variables.size() || variables.begin()[index] == nullptr) {
            machine_.raise(kIllegalFunctionCall);
        }
        // Skips the reference as a block, since its binary bytes could equal a blank, a digit or a
        // command letter.
        pos += 4;
        return *variables.begin()[index];
    }
    const std::size_t start = pos;
    int value = 0;
    while (pos < commands.size() && commands[pos] >= '0' && commands[pos] <= '9') {
        value = value * 10 + (commands[pos] - '0');
        // Checking after every digit also keeps the int from overflowing: the largest value before
        // a check is 32767 * 10 + 9.
        if (value > 32767) machine_.raise(kIllegalFunctionCall);
        ++pos;
    }
    // At least one digit is required, so "M,5" or a command without its number is an error and not
    // a 0.
    if (pos == start) machine_.raise(kIllegalFunctionCall);
    return value;
}

// Commands take effect as they are read, so an error late in the string leaves the earlier lines
// drawn and the cursor and colour changed.
void Graphics::drawPath(std::string_view commands, std::initializer_list<const std::int16_t*> variables) {
    machine_.poll();
    requireGraphicsMode();
    bool noMove = false;
    std::int64_t pixels = 0;
    std::size_t pos = 0;
    while (pos < commands.size()) {
        const char command = asciiUpper(commands[pos++]);
        if (command == ' ' || command == ';') continue;
        if (command == 'N') {
            // Stays set until the next M, even across a C in between. That M draws its line but
            // leaves the cursor at the start.
            noMove = true;
        } else if (command == 'C') {
            const int colour = pathNumber(commands, pos, variables);
            if (colour > 3) machine_.raise(kIllegalFunctionCall);
            pathColour_ = colour;
        } else if (command == 'M') {
            while (pos < commands.size() && commands[pos] == ' ') ++pos;
            int xSign = 0;  // 0: absolute
            if (pos < commands.size() && (commands[pos] == '+' || commands[pos] == '-')) {
                xSign = commands[pos++] == '+' ? 1 : -1;
            }
            const int x = pathNumber(commands, pos, variables);
            while (pos < commands.size() && commands[pos] == ' ') ++pos;
            if (pos >= commands.size() || commands[pos] != ',') machine_.raise(kIllegalFunctionCall);
            ++pos;
            while (pos < commands.size() && commands[pos] == ' ') ++pos;
            // The sign of x alone decides whether the move is relative. "M+5,10" goes 5 right and
            // 10 down, while "M10,-5" names the absolute point (10,-5).
            int ySign = 1;
            if (pos < commands.size() && (commands[pos] == '+' || commands[pos] == '-')) {
                ySign = commands[pos++] == '+' ? 1 : -1;
            }
            const int y = ySign * pathNumber(commands, pos, variables);
            // The target stays within the 16-bit range of the graphics cursor.
            auto to16 = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -32768, 32767)); };
            const int targetX = xSign != 0 ? to16(std::int64_t{cursorX_} + xSign * x) : x;
            const int targetY = xSign != 0 ? to16(std::int64_t{cursorY_} + y) : y;
            // The line is clamped to the screen, but the cursor keeps the unclamped target, so
            // later relative moves start from the point the path named. The colour is turned into
            // a pixel value only here, because pathColour_ holds the 0-3 number.
            pixels += lineClamped(cursorX_, cursorY_, targetX, targetY, pixelOfColour(pathColour_));
            if (!noMove) {
                cursorX_ = targetX;
                cursorY_ = targetY;
            }
            noMove = false;
        } else {
            machine_.raise(kIllegalFunctionCall);
        }
    }
    chargeDrawing(machine_.timing().perLinePixel, pixels);
}

// ---- Images ----------------------------------------------------------------------------------------

void Graphics::captureImage(int x1, int y1, int x2, int y2, ImageArray& array) {
    machine_.poll();
    requireGraphicsMode();
    if (!onScreen(x1, y1) || !onScreen(x2, y2)) machine_.raise(kIllegalFunctionCall);
    const int left = std::min(x1, x2), top = std::min(y1, y2);
    const int columns = std::abs(x2 - x1) + 1, rows = std::abs(y2 - y1) + 1;
    const int bpp = bitsPerPixel();
    const int bits = columns * bpp;
    // In mode 1, 10 columns by 5 rows make 20 bits, so 3 bytes a row and 4 + 3 * 5 = 19 bytes with
    // the header.
    const std::size_t bytes = imageBytes(bits, rows);
    if (bytes > array.capacity()) machine_.raise(kIllegalFunctionCall);
    const int rowBytes = (bits + 7) / 8;
    std::uint8_t* out = array.data();
    std::fill(out, out + bytes, std::uint8_t{0});  // the last byte of a row is padded with 0 bits
    out[0] = static_cast<std::uint8_t>(bits & 0xFF);
    out[1] = static_cast<std::uint8_t>(bits >> 8);
    out[2] = static_cast<std::uint8_t>(rows & 0xFF);
    out[3] = static_cast<std::uint8_t>(rows >> 8);
    for (int r = 0; r < rows; ++r) {
        std::uint8_t* row = out + 4 + static_cast<std::size_t>(r) * static_cast<std::size_t>(rowBytes);
        for (int c = 0; c < columns; ++c) {
            const int bit = c * bpp;
            // The OR depends on the fill above having cleared the row. Column 5 in mode 1 starts
            // at bit 10, so it goes into byte 1, shifted left by 8 - 2 - 2 = 4.
            row[bit / 8] |= static_cast<std::uint8_t>(pixel(left + c, top + r) << (8 - bpp - bit % 8));
        }
    }
    // The cursor ends at the second corner as given, which need not be the bottom right one.
    cursorX_ = x2;
    cursorY_ = y2;
    chargeDrawing(machine_.timing().perImageByte, static_cast<std::int64_t>(bytes));
}

void Graphics::putImage(int x, int y, const ImageArray& array, PutAction action) {
    machine_.poll();
    requireGraphicsMode();
    // The width and height take the first four bytes, so a smaller array has no header to read.
    if (array.capacity() < 4) machine_.raise(kIllegalFunctionCall);
    const int bpp = bitsPerPixel();
    const int bits = array.widthBits(), rows = array.height();
    // A damaged header must never make us read past the array.
    const std::size_t bytes = imageBytes(bits, rows);
    if (bytes > array.capacity()) machine_.raise(kIllegalFunctionCall);
    // The header stores bits and not pixels, so the current mode decides the columns: an image of
    // 20 bits is 10 pixels wide in mode 1 and 20 in mode 2.
    const int columns = bits / bpp;
    // Images are not clipped: both opposite corners must be on screen, which puts everything
    // between them there too. An image with no columns or rows needs only a valid (x, y); it draws
    // nothing but still moves the cursor.
    if (!onScreen(x, y) || (columns > 0 && rows > 0 && !onScreen(x + columns - 1, y + rows - 1))) {
        machine_.raise(kIllegalFunctionCall);
    }
    const int rowBytes = (bits + 7) / 8;
    const int mask = (1 << bpp) - 1;
    const std::uint8_t* in = array.data();
    for (int r = 0; r < rows; ++r) {
        const std::uint8_t* row = in + 4 + static_cast<std::size_t>(r) * static_cast<std::size_t>(rowBytes);
        for (int c = 0; c < columns; ++c) {
            const int bit = c * bpp;
            const int p = row[bit / 8] >> (8 - bpp - bit % 8) & mask;
            const int old = pixel(x + c, y + r);
            int result = p;
            switch (action) {
                // Putting the same image twice at the same place restores what was there, as old ^
                // p ^ p is old.
                case PutAction::Xor: result = old ^ p; break;
                case PutAction::Copy: result = p; break;
                // The mask drops the high bits that ~ sets: in mode 1, pixel 1 becomes 2.
                case PutAction::InvertedCopy: result = ~p & mask; break;
                case PutAction::Or: result = old | p; break;
                case PutAction::And: result = old & p; break;
            }
            plot(x + c, y + r, result);
        }
    }
    // The cursor ends at the image's top left corner, whereas captureImage leaves it at its second
    // corner.
    cursorX_ = x;
    cursorY_ = y;
    chargeDrawing(machine_.timing().perImageByte, static_cast<std::int64_t>(bytes));
}

// Needs no graphics mode, so images can be loaded before switching to one. The image header inside
// the data is not examined here; putImage checks it against the array's capacity.
void Graphics::loadImageFile(std::string_view name, ImageArray& array) {
    machine_.poll();
    const std::vector<std::uint8_t> file = machine_.files.readAll(name);  // 64, 53, 57
    // Charged before the format checks, so a file that is read and then rejected still costs the
    // file operation.
    machine_.charge(machine_.timing().fileOperation);
    if (file.empty() || file[0] != 0xFD) machine_.raise(kBadFileMode);
    if (file.size() < 7) machine_.raise(kInputPastEnd);
    // The segment and offset (bytes 1-4) say where the bytes were saved from; an array is loaded
    // by name, so they do not matter.
    const std::size_t length = file[5] | static_cast<std::size_t>(file[6]) << 8;
    if (file.size() < 7 + length) machine_.raise(kInputPastEnd);
    // More bytes than the array holds would overwrite whatever follows it: refused.
    if (length > array.capacity()) machine_.raise(kIllegalFunctionCall);
    // Skips the 7-byte file header and copies exactly the stated length. Anything after that in
    // the file is ignored, and array bytes beyond the length keep their old contents.
    std::copy(file.begin() + 7, file.begin() + 7 + static_cast<std::ptrdiff_t>(length), array.data());
}

}  // namespace pc
