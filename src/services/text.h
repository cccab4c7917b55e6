// Text: the text runtime of the programs, in every mode: the cursor, the text colours, the
// key line, printing (items, numbers, patterns, tabs) and scrolling.
//
// Characters go straight into the adapter's memory: character and attribute in text modes, the
// font's 8x8 glyph in graphics modes (glyph pixels 3 in 320x200, 1 in 640x200, the rest of the
// cell 0). The modes and colour calls of Display set the colours and home the cursor here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "services/optional_argument.h"

namespace pc {

class Machine;

class Text {
public:
    explicit Text(Machine& machine);

    // ---- Cursor and text (program-facing: each call is a poll point) ----------------------------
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
    void printFormatted(std::string_view pattern, std::initializer_list<double> values, bool lineBreak = false);
    void setKeyLine(bool shown);
    // Counts are held to 0-255 and codes taken modulo 256 (these belong to no machine and
    // cannot raise an error).
    static std::string repeatCharacter(int count, int code);
    static std::string blanks(int count);

    // ---- State ----------------------------------------------------------------------------------
    struct Cursor {
        int row = 1, column = 1;  // 1-based
    };
    // Where the cursor stands, without a poll point.
    Cursor cursor() const { return cursor_; }
    std::uint8_t textAttribute() const { return textAttribute_; }
    // What clearing and scrolling fill with: the text attribute in text mode, 0 in graphics.
    std::uint8_t clearAttribute() const { return clearAttribute_; }
    bool keyLineShown() const { return keyLine_; }
    int activePage() const { return activePage_; }

    // ---- Screen services and machine side -------------------------------------------------------
    void setColours(std::uint8_t textAttribute, std::uint8_t clearAttribute);
    void setActivePage(int page) { activePage_ = page; }
    // Row 1, column 1.
    void home();
    // Text output without a poll point or charge (stop and error notices).
    void emit(std::string_view text);
    void emitLineBreak();

private:
    void writeCharacter(std::uint8_t code);
    // Writes a whole text at the cursor, character by character.
    void writeText(std::string_view text);
    // Writes one character cell without moving the cursor.
    void putCharacterCell(int row, int column, std::uint8_t code, std::uint8_t attribute);
    void drawGlyph(int row, int column, std::uint8_t code);
    void lineBreak();
    void scrollUp();
    int lastTextRow() const { return keyLine_ ? 24 : 25; }
    // Charge for `count` characters written in the current mode.
    void chargeCharacters(std::size_t count);

    Machine& machine_;
    Cursor cursor_;
    int activePage_ = 0;
    std::uint8_t textAttribute_ = 7;
    std::uint8_t clearAttribute_ = 7;
    bool keyLine_ = false;  // DOS leaves the key line off
};

}  // namespace pc
