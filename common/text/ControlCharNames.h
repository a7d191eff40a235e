// Names of the control characters 0 to 31, the one notation both programs
// share: the terminal's display names and the setup utility's entry braces.
#pragma once

#include <array>

namespace velmora {

inline constexpr std::array<const char*, 32> ControlCharNames {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
    "BkSp", "Tab", "LF", "VT", "FF", "CR", "SO", "SI",
    "DLE", "XON", "DC2", "XOFF", "DC4", "NAK", "SYN", "ETB",
    "CAN", "EM", "EOF", "Esc", "FS", "GS", "RS", "US"
};

} // namespace velmora
