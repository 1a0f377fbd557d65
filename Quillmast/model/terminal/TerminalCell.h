#pragma once

#include <cstdint>

// A colour as the program chose it: the scheme's default, an index into the
// 256-colour palette, or an exact RGB value. Indexes are kept, so a scheme
// change recolours what is already on the screen.
struct TerminalCellColor
{
    enum Kind : uint8_t { defaultColor, indexed, rgb };
    uint8_t kind = defaultColor;
    uint8_t red = 0; // the index for indexed colours
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const TerminalCellColor&) const = default;
};

// One character cell of the screen or the scrollback.
struct TerminalCell
{
    enum Attribute : uint8_t {
        bold = 1,
        underline = 2,
        italic = 4,
        reverse = 8,
        strike = 16,
        blink = 32,
    };
    static constexpr int maxChars = 3;

    // The base character and up to two combining ones; 0 ends them. An
    // empty cell has none; the right half of a wide character has width 0.
    char32_t chars[maxChars] = {};
    uint8_t width = 1;
    uint8_t attributes = 0;
    TerminalCellColor foreground;
    TerminalCellColor background;

    bool has(Attribute attribute) const { return attributes & attribute; }
    // Shows nothing: no character and the default background.
    bool isBlank() const
    {
        return chars[0] == 0 && background.kind == TerminalCellColor::defaultColor && !has(reverse);
    }
};
