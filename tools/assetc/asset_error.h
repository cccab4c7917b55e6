// The one way the asset compiler fails: a message that names the source line and the broken rule.
#pragma once

#include <stdexcept>
#include <string>

namespace assetc {

struct AssetError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "path:line: message", the form compilers use, so an editor can jump to the line.
inline AssetError errorAt(const std::string& path, int line, const std::string& message) {
    return AssetError(path + ":" + std::to_string(line) + ": " + message);
}

}  // namespace assetc
