// SDL's side of the keyboard: the window takes key events from SDL's queue and translates them
// with the shared key table (host/common/keyboard.h), whose key numbers are SDL's scan codes.
#pragma once

namespace host {

// Queues a press of the key with SDL scan code `sdlScancode` among SDL's events, as the keyboard
// would: for tests without a keyboard.
void queueKeyPress(int sdlScancode);

}  // namespace host
