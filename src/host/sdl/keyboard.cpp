/*
 * Queues a key-down event that carries only a scan code; no matching release is pushed after it.
 */
#include "host/sdl/keyboard.h"

#include <SDL_events.h>
#include <SDL_scancode.h>

namespace host {

void queueKeyPress(int sdlScancode) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(sdlScancode);
    SDL_PushEvent(&event);
}

}  // namespace host
