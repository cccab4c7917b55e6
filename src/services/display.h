// Display: the colour graphics adapter and the screen and text services.
//
// Video memory is the single truth: 16 KiB laid out as the adapter's (character/attribute pairs
// in text modes; in graphics modes rows interleaved, even rows from offset 0 and odd rows from
// 0x2000, 80 bytes a row). Every service draws into it; the hosts only decode it, together with
// the adapter's registers below, when they present a frame. The display keeps no second copy of
// the screen.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "services/timing.h"

namespace pc {

class Machine;

using Opt = std::optional<int>;

constexpr int kVideoMemoryBytes = 16384;

// The adapter's memory. `version` grows with every change, so a host knows when to present.
class VideoMemory {
public:
    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::uint8_t get(int offset) const { return bytes_[static_cast<std::size_t>(offset)]; }
    void set(int offset, std::uint8_t value) {
        bytes_[static_cast<std::size_t>(offset)] = value;
        ++version_;
    }
    // Call after writing through data().
    void touch() { ++version_; }
    std::uint64_t version() const { return version_; }

private:
    std::array<std::uint8_t, kVideoMemoryBytes> bytes_{};
    std::uint64_t version_ = 1;
};

// Byte offset of pixel row y (0-199) in graphics modes.
constexpr int graphicsRowOffset(int y) { return 0x2000 * (y & 1) + 80 * (y >> 1); }

// What a host needs to turn video memory into a picture.
struct Frame {
    const VideoMemory* memory = nullptr;
    int mode = 0;              // 0 text, 1 graphics 320x200x4, 2 graphics 640x200x2
    int textColumns = 80;      // 40 or 80 (text modes)
    int visualPage = 0;        // text page shown
    std::uint8_t colourSelect = 0;  // port 0x3D9: bits 0-3 border/background (mode 1) or
                                    // foreground (mode 2), bit 4 intensity set, bit 5 palette 1
    bool blinkEnabled = true;  // text attribute bit 7 blinks (true) or selects bright background
    bool blinkVisible = true;  // the phase of the blink: blinking characters shown (true)
    bool colourBurst = true;   // colour enabled (only a composite monitor shows the difference)
    int cursorRow = 1, cursorColumn = 1;  // 1-based
};

// The 16 adapter colours as 0xRRGGBB.
extern const std::array<std::uint32_t, 16> kAdapterColours;

class Display {
public:
    explicit Display(Machine& machine);

    // ---- Modes and colours ---------------------------------------------------------------------
    // Omitted arguments keep their value (omitted pages become 0 when the mode changes).
    // Changing the adapter mode clears the screen, sets textAttribute 7, border 0, homes the
    // cursor and centres the graphics cursor.
    void setScreenMode(Opt mode = {}, Opt colourBurst = {}, Opt activePage = {}, Opt visualPage = {});
    void setTextWidth(int columns);
    // Text: foreground 0-31, background 0-15, border 0-15. Graphics mode 1: background and
    // palette, applied to the whole screen at once. Graphics mode 2: error 5.
    void setColour(Opt first = {}, Opt second = {}, Opt third = {});
    void clearScreen();
    void setKeyLine(bool shown);

    // ---- Cursor and text -------------------------------------------------------------------------
    void moveCursor(Opt row, Opt column = {});
    int cursorColumnNow();
    int cursorRowNow();
    // A string item at the cursor.
    void print(std::string_view text);
    // A number item: sign position, digits, one trailing blank ("-5 ", " 12 ").
    void printNumber(float value);
    void printInteger(int value);
    // Ends the line (the line break of a print request).
    void newLine();
    void printLine(std::string_view text = {}) {
        print(text);
        newLine();
    }
    // Moves to `column` by writing blanks; a line break first if the cursor is past it.
    void tabTo(int column);
    // Numbers through a "#,###" pattern; the pattern restarts while values remain.
    void printFormatted(std::string_view pattern, std::initializer_list<double> values,
                        bool lineBreak = false);
    // Counts are held to 0-255 and codes taken modulo 256 (these belong to no machine and
    // cannot raise an error).
    static std::string repeatCharacter(int count, int code);
    static std::string blanks(int count);
    // The write-and-read-back test of byte 0 of the colour adapter's memory.
    bool probeColourDisplay();

    // ---- State ----------------------------------------------------------------------------------
    int screenMode() const { return mode_; }
    int textColumns() const { return columns_; }
    std::uint8_t textAttribute() const { return textAttribute_; }
    bool keyLineShown() const { return keyLine_; }
    // The graphics cursor (Graphics moves it).
    int graphicsX = 160;
    int graphicsY = 100;
    // The path language's colour (Graphics). Like the graphics cursor it is reset by a mode
    // change and by clearing the screen.
    int pathColour = 3;
    // Saved colour arguments of the last setColour, per argument (light grey on black as DOS
    // leaves the screen; a mode change sets them to the colours it leaves in force).
    std::array<int, 3> savedColourArgs{7, 0, 0};

    // ---- Adapter level (low-level routines, graphics services, hosts) --------------------------
    VideoMemory& memory() { return memory_; }
    const VideoMemory& memory() const { return memory_; }
    Frame frame() const;
    // Port 0x3D9, the colour-select register (the calibration screen writes it directly).
    void writeColourSelect(std::uint8_t value);
    std::uint8_t colourSelect() const { return colourSelect_; }
    // Writes one character cell without moving the cursor and without a poll point.
    void putCharacterCell(int row, int column, std::uint8_t code, std::uint8_t attribute);
    // The text of the 25 rows as shown (graphics modes: cells matched against the font; an
    // unmatched cell reads as a blank), code page 437 bytes, one string a row.
    std::array<std::string, 25> screenText() const;
    // Machine-internal text output without a poll point or charge (stop and error notices).
    void emit(std::string_view text);
    void emitLineBreak();
    // Machine-internal: sets the adapter mode and text width found at a program's start again
    // (clearing the screen) when they differ from the current ones.
    void restoreMode(int mode, int columns);

private:
    void writeCharacter(std::uint8_t code);
    // Writes a whole text at the cursor, character by character.
    void writeText(std::string_view text);
    void lineBreak();
    void scrollUp();
    // Sets a new adapter mode: clears the screen and resets the mode-dependent state.
    void resetForModeChange(bool keepTextColours = false);
    void fillScreen();
    void homeCursors();
    void drawGlyph(int row, int column, std::uint8_t code);
    int textPageBytes() const { return columns_ == 40 ? 2048 : 4096; }
    int cellOffset(int page, int row, int column) const {
        return page * textPageBytes() + ((row - 1) * columns_ + (column - 1)) * 2;
    }
    int lastTextRow() const { return keyLine_ ? 24 : 25; }
    // Charge for `count` characters written in the current mode.
    void chargeCharacters(std::size_t count);

    Machine& machine_;
    VideoMemory memory_;
    int mode_ = 0;
    int columns_ = 80;
    int colourBurst_ = 1;
    int activePage_ = 0;
    int visualPage_ = 0;
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    std::uint8_t textAttribute_ = 7;
    std::uint8_t clearAttribute_ = 7;
    std::uint8_t colourSelect_ = 0;
    bool keyLine_ = false;  // DOS leaves the key line off
};

}  // namespace pc
