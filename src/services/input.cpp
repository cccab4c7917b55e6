/*
 * Turns the host's key presses, buttons and stick values into what a program sees: trap handlers,
 * key reads and game port readings. A key press either marks a trap slot pending or goes to the
 * key buffer, while held buttons are sampled on the clock tick and end in a slot or a latch. Slots
 * that can run enter the delivery queue through refresh, and deliverOne takes them out at the
 * machine's poll points. The setters and reads a program calls poll first, so a handler may run
 * and change this state before the call does its own work.
 */
#include "services/input.h"

#include <algorithm>

#include "services/machine.h"

namespace pc {

namespace {

// The slot of a trappable scan code (keys 1-14 as slots 0-13), or -1.
int trapSlotOfScanCode(std::uint8_t scanCode) {
    // F1 (59) gives slot 0 and F10 (68) slot 9; the arrows follow in key number order, not scan
    // code order.
    if (scanCode >= scan::kF1 && scanCode <= scan::kF10) return scanCode - scan::kF1;
    switch (scanCode) {
        case scan::kUp: return 10;
        case scan::kLeft: return 11;
        case scan::kRight: return 12;
        case scan::kDown: return 13;
        default: return -1;
    }
}

// Buttons are kept in trigger order (A1, B1, A2, B2); JoyButton follows the port bits.
int triggerIndex(JoyButton button) {
    // The two orders differ in the middle: B1 is number 2 in JoyButton but index 1 here, and A2
    // the reverse.
    switch (button) {
        case JoyButton::A1: return 0;
        case JoyButton::B1: return 1;
        case JoyButton::A2: return 2;
        case JoyButton::B2: return 3;
    }
    return -1;
}

}  // namespace

Input::Input(Machine& machine) : machine_(machine) {}

// ---- Trap slots ----------------------------------------------------------------------------------

int Input::keySlot(int key) {
    // raise never returns, so the subtraction only sees keys 1-14.
    if (key < 1 || key > kKeySlots) machine_.raise(kIllegalFunctionCall);
    return key - 1;
}

// Button slots follow the 14 key slots: trigger 4 (A2) becomes 14 + 2 = 16.
int Input::buttonSlot(int button) {
    if (button < 0 || button > 6 || button % 2 != 0) machine_.raise(kIllegalFunctionCall);
    return kKeySlots + button / 2;
}

// running is tested apart from stopped because a handler may switch its own slot on again; that
// clears stopped while the handler is still on the stack, and a new press must wait for its end.
bool Input::deliverable(int index) const {
    const Slot& slot = slots_[static_cast<std::size_t>(index)];
    return slot.on && !slot.stopped && slot.pending && !slot.running && slot.handler;
}

// Call this after changing a slot's flags or handler. A slot already queued keeps its place and is
// never queued twice; one that was taken out rejoins at the back.
void Input::refresh(int index) {
    const auto queued = std::find(queue_.begin(), queue_.end(), index);
    const bool wanted = deliverable(index);
    if (wanted && queued == queue_.end()) {
        queue_.push_back(index);
    } else if (!wanted && queued != queue_.end()) {
        queue_.erase(queued);
    }
}

void Input::recordEvent(int index) {
    Slot& slot = slots_[static_cast<std::size_t>(index)];
    // A slot that is off forgets the press, while a stopped one remembers it for later.
    if (!slot.on && !slot.stopped) return;
    // Presses are not counted: a pending slot stays pending once.
    slot.pending = true;
    refresh(index);
}

void Input::applyMode(int index, TrapMode mode) {
    Slot& slot = slots_[static_cast<std::size_t>(index)];
    switch (mode) {
        case TrapMode::On:
            slot.on = true;
            // pending is left alone, so a press remembered while the slot was stopped is queued by
            // the refresh below.
            slot.stopped = false;
            break;
        case TrapMode::Off: slot.on = slot.stopped = slot.pending = false; break;
        // on keeps its value: a slot stopped from off still records presses, but they wait until
        // it is switched on.
        case TrapMode::Stop: slot.stopped = true; break;
    }
    refresh(index);
}

void Input::setKeyHandler(int key, std::function<void()> handler) {
    machine_.poll();
    const int index = keySlot(key);
    slots_[static_cast<std::size_t>(index)].handler = std::move(handler);
    refresh(index);
}

void Input::setKeyTrap(int key, TrapMode mode) {
    // An event already queued for this key can still run its handler here, just before the new
    // mode applies.
    machine_.poll();
    applyMode(keySlot(key), mode);
}

void Input::setButtonHandler(int button, std::function<void()> handler) {
    machine_.poll();
    const int index = buttonSlot(button);
    slots_[static_cast<std::size_t>(index)].handler = std::move(handler);
    refresh(index);
}

bool Input::anyButtonTrapOn() const {
    return std::any_of(slots_.begin() + kKeySlots, slots_.end(), [](const Slot& s) { return s.on; });
}

void Input::setButtonTrap(int button, TrapMode mode) {
    machine_.poll();
    const int index = buttonSlot(button);
    applyMode(index, mode);
    if (mode == TrapMode::On) {
        // onClockTick skips a button whose latch is set, so an old latch would keep presses from
        // the trap until a read cleared it.
        latched_[static_cast<std::size_t>(index - kKeySlots)] = false;
        buttonPolling_ = true;
    } else if (mode == TrapMode::Off && !anyButtonTrapOn()) {
        buttonPolling_ = false;
    }
}

void Input::setButtonPolling(bool on) {
    machine_.poll();
    buttonPolling_ = on;
}

// The front slot needs no new check, since the queue holds only deliverable slots. A handler that
// polls re-enters this method, so another slot's handler can interrupt it.
bool Input::deliverOne() {
    if (queue_.empty()) return false;
    const int index = queue_.front();
    queue_.pop_front();
    Slot& slot = slots_[static_cast<std::size_t>(index)];
    // Cleared before the handler runs, so that a press during the run marks the slot afresh.
    slot.pending = false;
    slot.stopped = true;
    slot.running = true;
    // Run a copy: the handler may register another one for its own slot, or hand the machine
    // over (which clears every slot), while it is still running.
    const std::function<void()> handler = slot.handler;
    // A hand-off from the handler has reset every slot by the time this runs: the slot is off
    // then, and stays so.
    const auto finish = [&](bool returned) {
        Slot& s = slots_[static_cast<std::size_t>(index)];
        s.running = false;
        // A handler that never returned leaves its slot stopped; one that returned lets it run
        // again, unless it switched its own slot off. A press that came meanwhile is queued now.
        if (returned && s.on) s.stopped = false;
        refresh(index);
    };
    try {
        handler();
    } catch (...) {
        // Hand-offs, program ends and errors leave a handler as exceptions. Without this step
        // running would stay set and the slot could not be delivered again.
        finish(false);
        throw;
    }
    finish(true);
    return true;
}

Input::TrapView Input::viewOf(int index) const {
    const Slot& s = slots_[static_cast<std::size_t>(index)];
    // A running handler counts as none, so its slot shows as neither armed nor held.
    const bool handler = !s.running && static_cast<bool>(s.handler);
    return {s.on || s.stopped, s.on && !s.stopped && handler, s.on && s.stopped && handler};
}

// The range is tested here because keySlot would raise an error in the program.
Input::TrapView Input::keyTrap(int key) const { return key >= 1 && key <= kKeySlots ? viewOf(key - 1) : TrapView{}; }

Input::TrapView Input::buttonTrap(int button) const {
    return button >= 0 && button <= 6 && button % 2 == 0 ? viewOf(kKeySlots + button / 2) : TrapView{};
}

int Input::runningHandlers() const {
    return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.running; }));
}

// ---- Keyboard ------------------------------------------------------------------------------------

void Input::hostKeyPress(std::uint8_t scanCode, std::uint8_t character) {
    // Announced before the press is sorted, so listeners also hear keys that are trapped or find
    // the buffer full.
    announce(HostInput::Kind::Key, scanCode, character);
    const int index = trapSlotOfScanCode(scanCode);
    if (index >= 0) {
        const Slot& slot = slots_[static_cast<std::size_t>(index)];
        // The trap takes the press even when no handler is set.
        if (slot.on || slot.stopped) {
            recordEvent(index);
            return;
        }
    }
    if (keyBuffer_.size() < static_cast<std::size_t>(kKeyBufferKeys)) keyBuffer_.push_back({scanCode, character});
}

std::string Input::readKeyNoWait() {
    machine_.poll();
    machine_.charge(machine_.timing().keyRead);
    // The rest of a function key text comes before any buffered key, so its characters stay
    // together.
    if (!expansion_.empty()) {
        std::string next(1, expansion_.front());
        expansion_.erase(0, 1);
        return next;
    }
    if (keyBuffer_.empty()) return {};
    const KeyStroke key = keyBuffer_.front();
    keyBuffer_.pop_front();
    if (key.character != 0) return std::string(1, static_cast<char>(key.character));
    // The text is looked up at the read, not at the press. With "RUN" this call returns "R" and
    // leaves "UN" for the next two.
    if (key.scanCode >= scan::kF1 && key.scanCode <= scan::kF10) {
        const std::string& text = functionKeyTexts_[static_cast<std::size_t>(key.scanCode - scan::kF1)];
        if (!text.empty()) {
            expansion_ = text.substr(1);
            return text.substr(0, 1);
        }
    }
    // The braces build a two-character string whose first character is zero; the up arrow gives 0
    // and 72.
    return std::string{'\0', static_cast<char>(key.scanCode)};
}

void Input::setFunctionKeyText(int key, std::string text) {
    machine_.poll();
    if (key < 1 || key > 10) machine_.raise(kIllegalFunctionCall);
    if (text.size() > kFunctionKeyTextMax) text.resize(kFunctionKeyTextMax);
    // A text already being read is finished from its own copy in expansion_.
    functionKeyTexts_[static_cast<std::size_t>(key - 1)] = std::move(text);
}

bool Input::keyBufferEmpty() const { return keyBuffer_.empty() && expansion_.empty(); }

// ---- Game port -----------------------------------------------------------------------------------

int Input::readStick(int axis) {
    machine_.poll();
    if (axis < 0 || axis > 3) machine_.raise(kIllegalFunctionCall);
    if (axis == 0) {
        // The time is charged before the axes are copied, so host values arriving meanwhile are
        // part of the sample.
        machine_.charge(machine_.timing().stickSample);
        // An axis that does not answer keeps its previous value.
        for (std::size_t i = 0; i < hostAxes_.size(); ++i) {
            if (hostAxes_[i] >= 0) sample_[i] = hostAxes_[i];
        }
    }
    return sample_[static_cast<std::size_t>(axis)];
}

int Input::readButton(int n) {
    machine_.poll();
    if (n < 0 || n > 7 || !buttonPolling_) machine_.raise(kIllegalFunctionCall);
    // Numbers pair up per button in trigger order: 2 and 3 both mean B1.
    const auto button = static_cast<std::size_t>(n / 2);
    if (n % 2 != 0) return held_[button] ? -1 : 0;
    const bool latched = latched_[button];
    // If the button is still held and untrapped, the next polled tick sets the latch again.
    latched_[button] = false;
    return latched ? -1 : 0;
}

bool Input::gamePortPresent() {
    machine_.poll();
    return machine_.config().gamePort;
}

// Runs inside the clock tick and only records; handlers wait for a poll point. It samples the held
// state, so a press released between two ticks goes unseen, and a button kept down counts again on
// later ticks.
void Input::onClockTick() {
    if (!buttonPolling_) return;
    for (std::size_t b = 0; b < held_.size(); ++b) {
        if (latched_[b] || !held_[b]) continue;
        const int index = kKeySlots + static_cast<int>(b);
        const Slot& slot = slots_[static_cast<std::size_t>(index)];
        // A press a trap takes becomes an event and leaves the latch clear.
        if (slot.on || slot.stopped) {
            recordEvent(index);
        } else {
            latched_[b] = true;
        }
    }
}

void Input::hostAxis(int axis, int value) {
    if (axis < 0 || axis > 3) return;
    // For example, -7 is kept as -1 and 300 as 255.
    const int kept = value < 0 ? -1 : std::min(value, 255);
    hostAxes_[static_cast<std::size_t>(axis)] = kept;
    announce(HostInput::Kind::Axis, axis, kept);
}

void Input::hostButton(JoyButton button, bool held) {
    const int b = triggerIndex(button);
    if (b < 0) return;
    held_[static_cast<std::size_t>(b)] = held;
    // Listeners get the JoyButton number, not the trigger index used for held_.
    announce(HostInput::Kind::Button, static_cast<int>(button), held ? 1 : 0);
}

Attachment Input::onHostInput(std::function<void(const HostInput&)> listener) {
    return inputListeners_.add(std::move(listener));
}

void Input::announce(HostInput::Kind kind, int first, int second) {
    const HostInput input{machine_.now(), kind, first, second};
    inputListeners_.forEach([&input](const std::function<void(const HostInput&)>& listener) { listener(input); });
}

// ---- Program lifecycle ---------------------------------------------------------------------------

void Input::resetForProgram() {
    // Slots and queue must be cleared together, or the queue would name slots that are no longer
    // deliverable. This also clears running for handlers still on the stack.
    slots_ = {};
    queue_.clear();
    for (auto& text : functionKeyTexts_) text.clear();
    expansion_.clear();
    latched_ = {};
    buttonPolling_ = false;
    sample_ = {};
}

}  // namespace pc
