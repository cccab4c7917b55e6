// Writes an RGB image as a PNG file.
#pragma once

#include <string>

#include "host/common/frame_decoder.h"

namespace host {

// False when the file cannot be written.
bool writePng(const std::string& path, const RgbImage& image);

}  // namespace host
