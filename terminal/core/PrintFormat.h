// The format word of a printed text line: alignment, vertical reference,
// style, colour and background packed in one number, so a caller says
// "centred, bottom reference, italic" as 0x421.
#pragma once

#include <cstdint>

namespace velmora::lorvex {

struct PrintFormat {
    enum class Horizontal { Left, Centre, Right };
    enum class Vertical { Top, Bottom, Centre };
    enum class Colour { Black, White, Red, Green, Blue };

    // Style flags as the text display keeps them.
    static constexpr int StylePlain = 0x100;
    static constexpr int StyleBold = 0x200;
    static constexpr int StyleItalic = 0x400;
    static constexpr int StyleUnderline = 0x800;

    Horizontal horizontal = Horizontal::Left;
    Vertical vertical = Vertical::Top;
    int style = StylePlain;  // 0x100 plain, 0x200 bold, 0x400 italic, 0x800 underline
    Colour colour = Colour::Black;
    bool transparent = false;

    // Bits 0-3: 1 centred, 4 right, else left. Bits 4-7: 2 bottom, 4
    // centred, else top. Bits 8-15: style (0x01 plain, 0x02 bold, 0x04
    // italic, 0x08 underline). Bits 16-23: 0x02 white, 0x03 red, 0x04
    // green, 0x10 blue, else black. Bits 24-25: 1 transparent, else opaque.
    static PrintFormat Decode(uint32_t word);
};

} // namespace velmora::lorvex
