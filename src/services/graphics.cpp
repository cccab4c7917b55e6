// Placeholder: the graphics services are being written; this keeps the tree building.
#include "services/graphics.h"

#include "services/machine.h"

namespace pc {

void ImageArray::setWord(std::size_t index, std::int16_t value) {
    if (2 * index + 1 < bytes_.size()) {
        bytes_[2 * index] = static_cast<std::uint8_t>(value & 0xFF);
        bytes_[2 * index + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    }
}
std::int16_t ImageArray::word(std::size_t index) const {
    if (2 * index + 1 >= bytes_.size()) return 0;
    return static_cast<std::int16_t>(bytes_[2 * index] | bytes_[2 * index + 1] << 8);
}

Graphics::Graphics(Machine& machine) : machine_(machine) {}
void Graphics::drawLine(int, int, int, int, Opt) { machine_.poll(); }
void Graphics::fillBox(int, int, int, int, Opt) { machine_.poll(); }
void Graphics::setPoint(int, int, Opt) { machine_.poll(); }
void Graphics::clearPoint(int, int, Opt) { machine_.poll(); }
int Graphics::readPixel(int, int) { machine_.poll(); return 0; }
void Graphics::drawCircle(int, int, int, Opt, double) { machine_.poll(); }
void Graphics::drawPath(std::string_view, std::initializer_list<const std::int16_t*>) { machine_.poll(); }
std::string Graphics::variableReference(int index) { return std::string{'\x02', static_cast<char>(index & 0xFF), static_cast<char>(index >> 8)}; }
void Graphics::captureImage(int, int, int, int, ImageArray&) { machine_.poll(); }
void Graphics::putImage(int, int, const ImageArray&, PutAction) { machine_.poll(); }
void Graphics::loadImageFile(std::string_view, ImageArray&) { machine_.poll(); }
int Graphics::biosReadPixel(int, int) { return 0; }
int Graphics::pixel(int, int) const { return 0; }
void Graphics::plot(int, int, int) {}
int Graphics::width() const { return 320; }

}  // namespace pc
