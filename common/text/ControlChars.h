// What both programs' special-character notations share: the names of the
// control characters 0 to 31 (the terminal's display names and the setup
// utility's entry braces) and hexadecimal digits.
#pragma once

#include <array>

namespace velmora {

inline constexpr std::array<const char*, 32> ControlCharNames {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
    "BkSp", "Tab", "LF", "VT", "FF", "CR", "SO", "SI",
    "DLE", "XON", "DC2", "XOFF", "DC4", "NAK", "SYN", "ETB",
    "CAN", "EM", "EOF", "Esc", "FS", "GS", "RS", "US"
};

// Value of one hexadecimal digit (either case), -1 for anything else.
constexpr int HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace velmora
