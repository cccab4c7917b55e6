/*
 * Collects the lines in memory; finish copies them out and adds the end byte to the copy, so the
 * object stays unchanged.
 */
#include "assetc/dos_text.h"

namespace assetc {

void DosText::line(const std::vector<int>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text_ += ',';
        text_ += std::to_string(items[i]);
    }
    text_ += "\r\n";
}

std::vector<std::uint8_t> DosText::finish() const {
    std::vector<std::uint8_t> bytes(text_.begin(), text_.end());
    bytes.push_back(0x1A);
    return bytes;
}

}  // namespace assetc
