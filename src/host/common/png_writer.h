// Writes an RGB image as a PNG file.
#pragma once

#include <string>
#include <string_view>

#include "host/common/frame_decoder.h"

namespace host {

// False when the file cannot be written.
bool writePng(const std::string& path, const RgbImage& image);

// Whether a path names a PNG file: it ends in ".png", in any case.
bool isPngPath(std::string_view path);

}  // namespace host
