/*
 * Compares a key of everything that shapes the picture with the key last presented, so unchanged
 * frames can be skipped. The blink phase is tracked apart from the key, because a new phase
 * matters only when blinking characters are on the page.
 */
#include "host/common/frame_watch.h"

namespace host {

FrameWatch::Key FrameWatch::keyOf(const pc::Frame& f, bool composite) {
    Key k;
    k.memoryVersion = f.memory != nullptr ? f.memory->version() : 0;
    k.mode = f.mode;
    k.textColumns = f.textColumns;
    k.visualPage = f.visualPage;
    k.colourSelect = f.colourSelect;
    k.blinkEnabled = f.blinkEnabled;
    k.colourBurst = f.colourBurst;
    k.composite = composite;
    return k;
}

FrameWatch::Verdict FrameWatch::look(const pc::Frame& frame, bool composite, bool force) {
    const Key key = keyOf(frame, composite);
    Verdict v;
    v.pictureChanged = !seen_ || !(key == shown_);
    v.present = force || v.pictureChanged;
    if (!v.present && frame.blinkVisible != shownBlinkVisible_) {
        // Only blinking characters make the blink phase visible.
        v.present = blinkingCharactersShown(frame);
        // Recording the phase although nothing is presented spares the next looks in this phase
        // another scan of the page.
        if (!v.present) shownBlinkVisible_ = frame.blinkVisible;
    }
    // The stored key moves only when a frame is presented, so it keeps describing what is on
    // screen.
    if (!v.present) return v;
    seen_ = true;
    shown_ = key;
    shownBlinkVisible_ = frame.blinkVisible;
    return v;
}

bool blinkingCharactersShown(const pc::Frame& f) {
    if (f.mode != 0 || !f.blinkEnabled || f.memory == nullptr) return false;
    const int pageBytes = f.textColumns * 25 * 2;
    const int pageStride = f.textColumns == 40 ? 0x800 : 0x1000;
    const int start = f.visualPage * pageStride;
    if (start < 0 || start + pageBytes > pc::kVideoMemoryBytes) return false;
    // Attributes sit at the odd offsets, so the scan starts one byte in and steps by two.
    for (int i = start + 1; i < start + pageBytes; i += 2) {
        if (f.memory->get(i) & 0x80) return true;
    }
    return false;
}

}  // namespace host
