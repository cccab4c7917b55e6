// Sequential text files the way DOS programs write them: the items of a line separated by commas,
// CR LF after every line, and the end-of-file byte 0x1A after the last one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetc {

class DosText {
public:
    void line(const std::vector<int>& items);
    std::vector<std::uint8_t> finish() const;

private:
    std::string text_;
};

}  // namespace assetc
