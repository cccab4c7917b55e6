// Display: modes, width, colours, clearing and the colour probe.
#include "services/display.h"

#include "services/machine.h"

namespace pc {

namespace {

bool outOfByteRange(const Opt& v) { return v && (*v < 0 || *v > 255); }

// The colour-select value the adapter gets on entering a mode: mode 1 shows palette 1 on black
// without intensity, mode 2 draws white on black, text has a black border.
std::uint8_t colourSelectForMode(int mode) {
    switch (mode) {
        case 1: return Adapter::kSelectPalette1;
        case 2: return 15;
        default: return 0;
    }
}

}  // namespace

Display::Display(Machine& machine) : machine_(machine) {}

void Display::setScreenMode(Opt mode, Opt colourBurst, Opt activePage, Opt visualPage) {
    machine_.poll();
    if ((mode && (*mode < 0 || *mode > 2)) || outOfByteRange(colourBurst)) machine_.raise(kIllegalFunctionCall);
    Adapter& adapter = machine_.adapter;
    const int oldMode = adapter.screenMode(), oldColumns = adapter.textColumns();
    const int newMode = mode.value_or(oldMode);
    const int newColumns = newMode == 1 ? 40 : newMode == 2 ? 80 : oldColumns;
    const bool changes = newMode != oldMode || newColumns != oldColumns;
    // Pages left out keep their value, except across a mode change, which starts on page 0.
    const int newActive = activePage.value_or(changes ? 0 : machine_.text.activePage());
    const int newVisual = visualPage.value_or(changes ? 0 : adapter.visualPage());
    const int pages = newMode != 0 ? 1 : newColumns == 40 ? 8 : 4;
    if (newActive < 0 || newActive >= pages || newVisual < 0 || newVisual >= pages) machine_.raise(kIllegalFunctionCall);

    if (colourBurst) colourBurstArgument_ = *colourBurst;
    if (changes) {
        enterMode(newMode, newColumns);
        machine_.charge(machine_.timing().clearScreen);
    } else {
        adapter.setColourBurst(colourBurstFor(newMode));
    }
    machine_.text.setActivePage(newActive);
    adapter.setVisualPage(newVisual);
}

void Display::setTextWidth(int columns) {
    machine_.poll();
    if (columns != 40 && columns != 80) machine_.raise(kIllegalFunctionCall);
    const int mode = machine_.adapter.screenMode();
    if (columns == machine_.adapter.textColumns()) return;
    // Graphics mode 1 is the 40-column form of mode 2 and the other way round. A width change
    // in text mode clears the screen and homes the cursor but keeps the colours: the quit paths
    // set 15 on 0 and then 80 columns, and leave white on black.
    enterMode(mode == 0 ? 0 : columns == 40 ? 1 : 2, columns, /*keepTextColours=*/mode == 0);
    machine_.charge(machine_.timing().clearScreen);
}

void Display::setColour(Opt first, Opt second, Opt third) {
    machine_.poll();
    Adapter& adapter = machine_.adapter;
    if (outOfByteRange(first) || outOfByteRange(second) || outOfByteRange(third) || adapter.screenMode() == 2) {
        machine_.raise(kIllegalFunctionCall);
    }
    const int a = first.value_or(savedColourArgs_[0]);
    const int b = second.value_or(savedColourArgs_[1]);
    const int c = third.value_or(savedColourArgs_[2]);
    if (adapter.screenMode() == 0) {
        if (a > 31 || b > 15 || c > 15) machine_.raise(kIllegalFunctionCall);
        const auto attribute = static_cast<std::uint8_t>((b % 8) * 16 + a % 16 + (a >= 16 ? 128 : 0));
        machine_.text.setColours(attribute, attribute);
        adapter.writeColourSelect(static_cast<std::uint8_t>((adapter.colourSelect() & ~Adapter::kSelectColourMask) | c));
    } else {
        // Only the colour-select register changes, so every pixel on screen takes the new
        // colours at once.
        adapter.writeColourSelect(static_cast<std::uint8_t>((a % 16) | (a >= 8 ? Adapter::kSelectIntensity : 0) |
                                                            ((b & 1) ? Adapter::kSelectPalette1 : 0)));
        machine_.text.setColours(machine_.text.textAttribute(), 0);
    }
    savedColourArgs_ = {a, b, c};
}

void Display::clearScreen() {
    machine_.poll();
    Text& text = machine_.text;
    machine_.adapter.clearPage(text.activePage(), text.clearAttribute());
    text.home();
    machine_.graphics.homeCursor();
    machine_.charge(machine_.timing().clearScreen);
}

bool Display::probeColourDisplay() {
    machine_.poll();
    // Without a colour adapter nothing answers at its memory: writes vanish, reads give 0xFF.
    const bool present = machine_.config().colourAdapter;
    VideoMemory& memory = machine_.adapter.memory();
    bool same = true;
    for (std::uint8_t value : {std::uint8_t{32}, std::uint8_t{48}, std::uint8_t{0}}) {
        if (present) memory.set(0, value);
        const std::uint8_t back = present ? memory.get(0) : 0xFF;
        same = same && back == value;
    }
    machine_.charge(6 * machine_.timing().portAccess);
    return same;
}

void Display::restoreMode(int mode, int columns) {
    const int wanted = mode == 1 ? 40 : mode == 2 ? 80 : columns;
    if (mode == machine_.adapter.screenMode() && wanted == machine_.adapter.textColumns()) return;
    enterMode(mode, wanted);
}

bool Display::colourBurstFor(int mode) const {
    // The 320x200 mode takes 0 for colour, text modes take non-zero; 640x200 has no colours.
    return mode == 1 ? colourBurstArgument_ == 0 : colourBurstArgument_ != 0;
}

void Display::enterMode(int mode, int columns, bool keepTextColours) {
    Adapter& adapter = machine_.adapter;
    Text& text = machine_.text;
    if (!keepTextColours) {
        text.setColours(7, mode == 0 ? 7 : 0);
        // What an omitted setColour argument falls back to: the colours now in force.
        savedColourArgs_ = mode == 1 ? std::array<int, 3>{0, 1, 0} : std::array<int, 3>{7, 0, 0};
    }
    // Setting a mode clears the whole adapter memory, every text page included.
    adapter.setMode(mode, columns, colourBurstFor(mode), text.clearAttribute());
    if (!keepTextColours) adapter.writeColourSelect(colourSelectForMode(mode));
    text.setActivePage(0);
    text.home();
    machine_.graphics.homeCursor();
}

}  // namespace pc
