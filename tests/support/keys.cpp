#include "support/keys.h"

namespace testing_support {

Key keyTyping(std::uint8_t character) {
    for (const Key& key : {kEnter, kBackspace, kEscape}) {
        if (key.character == character) return key;
    }
    // The script's keyboard: printable characters and Tab on their keys, the rest of code page
    // 437 without one.
    if (character >= 0x20 && character < 0x7F) return *host::keyTyping(character);
    if (character == kTab.character) return kTab;
    return {0, character};
}

}  // namespace testing_support
