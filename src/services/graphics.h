// Graphics: lines, boxes, points, circles, the path language, image capture and placement, and
// image files, drawn into the adapter's video memory in graphics modes 1 and 2.
//
// The graphics owns the graphics cursor (the last point drawn, where relative moves of the path
// language start) and the path language's colour; a mode change and a clear of the screen put
// them back to the centre and colour 3.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "services/adapter.h"
#include "services/optional_argument.h"
#include "services/timing.h"

namespace pc {

class Machine;

// An image in the adapter's layout: width in bits (16 bits), height (16 bits), then packed pixel
// rows of ceil(bits / 8) bytes, leftmost pixel in the high bits. The array has a fixed capacity
// in bytes, like the program array it stands for.
class ImageArray {
public:
    explicit ImageArray(std::size_t capacityBytes) : bytes_(capacityBytes, 0) {}
    std::size_t capacity() const { return bytes_.size(); }
    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    // The array seen as 16-bit words (little-endian), as a program array of integers.
    void setWord(std::size_t index, std::int16_t value);
    std::int16_t word(std::size_t index) const;
    int widthBits() const { return bytes_.size() < 2 ? 0 : bytes_[0] | bytes_[1] << 8; }
    int height() const { return bytes_.size() < 4 ? 0 : bytes_[2] | bytes_[3] << 8; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Size in bytes of an image of `bits` x `rows`: 4 + ceil(bits / 8) * rows.
constexpr std::size_t imageBytes(int bits, int rows) {
    return 4 + static_cast<std::size_t>((bits + 7) / 8) * static_cast<std::size_t>(rows);
}

enum class PutAction { Xor, Copy, InvertedCopy, Or, And };

class Graphics {
public:
    explicit Graphics(Machine& machine);

    // Colour arguments 0-3 (error 5 otherwise); omitted means 3 (clearPoint: 0).
    void drawLine(int x1, int y1, int x2, int y2, Opt colour = {});
    void fillBox(int x1, int y1, int x2, int y2, Opt colour = {});
    void setPoint(int x, int y, Opt colour = {});
    void clearPoint(int x, int y, Opt colour = {});
    int readPixel(int x, int y);
    void drawCircle(int x, int y, int radius, Opt colour = {}, double aspect = 1.0);
    // The path language subset: C n, N prefix, M x,y (relative with a sign), blanks and ';'.
    // A number may be "=" followed by a variable reference (see variableReference) to one of
    // `variables`.
    void drawPath(std::string_view commands, std::initializer_list<const std::int16_t*> variables = {});
    // The 3-byte reference to variables[index] used inside a path string: type byte 2 and the
    // index as a 16-bit little-endian number.
    static std::string variableReference(int index);
    void captureImage(int x1, int y1, int x2, int y2, ImageArray& array);
    void putImage(int x, int y, const ImageArray& array, PutAction action = PutAction::Xor);
    // Reads an image file (0xFD, segment, offset, length N, N bytes) into the array. A file
    // holding more bytes than the array is refused with error 5.
    void loadImageFile(std::string_view name, ImageArray& array);

    // The video BIOS read-pixel function, for the programs' low-level routines: no poll point,
    // charges the BIOS cost. Returns 0 outside the screen.
    int biosReadPixel(int x, int y);

    // Adapter-level pixel access without poll or charge (used by the services themselves).
    int pixel(int x, int y) const;
    void plot(int x, int y, int value);
    int width() const;  // 320 or 640 in graphics modes

    // The graphics cursor and the path colour.
    int cursorX() const { return cursorX_; }
    int cursorY() const { return cursorY_; }
    int pathColour() const { return pathColour_; }
    // Back to the centre of the screen of the current mode (160,100 or 320,100) and colour 3.
    void homeCursor();

private:
    // The checks every program-facing drawing call starts with: a graphics mode, and a colour
    // argument 0-3 (the pixel value it gives in the current mode).
    void requireGraphicsMode();
    int pixelValue(Opt colour, int defaultColour);
    // How a line, a box or a point begins: a poll point, the checks above, and the graphics
    // cursor moved to (x, y), where the call leaves it. Returns the pixel value to draw.
    int beginDrawing(int x, int y, Opt colour, int defaultColour);
    int pixelOfColour(int colour) const;
    int bitsPerPixel() const;
    bool onScreen(int x, int y) const;
    // Sets pixels left..right (on screen) of row y.
    void fillSpan(int y, int left, int right, int value);
    // Draws a clamped line and returns the number of pixels plotted.
    int lineClamped(int x1, int y1, int x2, int y2, int value);
    // Reads one number of a path string at `pos`: digits or "=" and a variable reference.
    int pathNumber(std::string_view commands, std::size_t& pos, std::initializer_list<const std::int16_t*> variables);
    void chargeDrawing(Micros perUnit, std::int64_t units);

    Machine& machine_;
    int cursorX_ = 160;
    int cursorY_ = 100;
    int pathColour_ = 3;
};

}  // namespace pc
