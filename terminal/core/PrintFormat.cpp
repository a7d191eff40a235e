/*
 * Unpacks a format word into alignment, vertical reference, style, colour and background, field by
 * field, with unknown codes falling back to the defaults.
 */
#include "terminal/core/PrintFormat.h"

namespace velmora::lorvex {

PrintFormat PrintFormat::Decode(uint32_t word)
{
    PrintFormat f;
    switch (word & 0x0F) {
    case 1: f.horizontal = Horizontal::Centre; break;
    case 4: f.horizontal = Horizontal::Right; break;
    default: f.horizontal = Horizontal::Left; break;
    }
    switch ((word >> 4) & 0x0F) {
    case 2: f.vertical = Vertical::Bottom; break;
    case 4: f.vertical = Vertical::Centre; break;
    default: f.vertical = Vertical::Top; break;
    }
    // The style byte is moved back to bits 8-15: in 0x421 the byte 0x04 gives 0x400, StyleItalic,
    // while the low fields give centred and bottom.
    f.style = static_cast<int>((word >> 8) & 0xFF) << 8;
    switch ((word >> 16) & 0xFF) {
    case 0x02: f.colour = Colour::White; break;
    case 0x03: f.colour = Colour::Red; break;
    case 0x04: f.colour = Colour::Green; break;
    case 0x10: f.colour = Colour::Blue; break;
    default: f.colour = Colour::Black; break;
    }
    // Only the value 1 in these two bits means transparent; 0, 2 and 3 are opaque.
    f.transparent = ((word >> 24) & 0x03) == 1;
    return f;
}

} // namespace velmora::lorvex
