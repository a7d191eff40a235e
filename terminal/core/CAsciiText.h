// Display names and \x escapes of single bytes, and the decoding of escapes
// in command text. Shared by the communications screen, the local commands
// window, the command buttons and the character set list.
#pragma once

#include "common/text/ControlChars.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace velmora::lorvex {

using velmora::ControlCharNames;  // "NUL" ... "US"

class CAsciiText {
public:
    virtual ~CAsciiText() = default;

    // Display text of one byte (only the low 8 bits of `value` count).
    // braceMode 1: control characters, space, comma and period as "{Name}",
    // bytes 127-255 as "{\xhh}"; other printable bytes as themselves.
    // Any other braceMode: the bare name, the character itself, or an empty
    // text for bytes 127-255.
    QString GetCharText(int value, int braceMode) const;

    // "\x" and two lower-case hex digits of the low 8 bits of `value`:
    // 27 -> "\x1b", 8 -> "\x08", 0x20AC -> "\xac".
    QString GetHexEscape(int value) const;
};

// Turns every well-formed escape (backslash, x or X, exactly two hex digits)
// into the unit it names; everything else passes through unchanged, including
// characters above 255. The caller transmits the low 8 bits of each unit.
std::vector<uint16_t> ConvertEscapes(QStringView text);

// ConvertEscapes reduced to the bytes that go on the line.
std::vector<unsigned char> ConvertEscapesToBytes(QStringView text);

} // namespace velmora::lorvex
