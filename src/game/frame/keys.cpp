/*
 * Polls the key buffer without blocking, taking an empty string to mean that no key is waiting.
 */
#include "game/frame/keys.h"

#include "services/machine.h"

namespace game {

void DiscardTypedKeys(Game& g) {
    while (!g.m.input.readKeyNoWait().empty()) {}
}

std::string WaitForKey(Game& g) {
    for (;;) {
        std::string key = g.m.input.readKeyNoWait();
        if (!key.empty()) return key;
    }
}

}  // namespace game
