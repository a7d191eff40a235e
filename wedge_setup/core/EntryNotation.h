// The brace notation of the setup utility's entry fields: {CR} for carriage
// return, {F1} for the keyboard's F1 key, {\x80} for any other code, "{{}"
// for a brace. CAsciiText converts between codes and the notation;
// CTextString between device byte strings and editable text.
#pragma once

#include "common/text/ControlChars.h"

#include <QString>

#include <array>
#include <cstdint>
#include <span>

namespace velmora::keyloom {

// Names of the control characters 0 to 31.
inline constexpr const auto& ControlNames = velmora::ControlCharNames;

class CAsciiText {
public:
    virtual ~CAsciiText() = default;

    // The name of a control character 0 to 31; empty for other codes.
    QString ControlCharName(int code) const;
    // "F1" to "F12" for 160 to 171, otherwise "\x" and lower-case hex.
    QString HighCharName(int code) const;
    // A character-list entry: name, tab, decimal, tab, "\x" and two hex digits.
    QString CharListText(int code) const;
    // Codes in brace notation.
    QString CodesToDisplay(const char16_t* codes, int count) const;
    QString CodesToDisplay(const QString& codes) const { return CodesToDisplay(reinterpret_cast<const char16_t*>(codes.utf16()), static_cast<int>(codes.size())); }
    // Parses the first min(length, 200) characters of `buffer` and writes the
    // codes back into it, followed by a 0; returns their count. The result is
    // never longer than the input, so it always fits.
    int ParseSpecialChars(char16_t* buffer, int length, int capacity) const;
};

class CTextString {
public:
    virtual ~CTextString() = default;

    // One character per byte, up to the first 0 byte and never beyond the field.
    QString BytesToText(std::span<const uint8_t> field) const;
    // The low 8 bits of at most `maxChars` characters, then one 0 byte. The
    // field must hold maxChars + 1 bytes (a shorter field is never overrun).
    void TextToBytes(const QString& text, std::span<uint8_t> field, int maxChars) const;
};

// An entry field for a device text lost the focus: parses what the user
// typed, stores at most storeMax codes in the field and returns the
// canonical text to put back into the widget. The whole text is parsed (up
// to the 200 characters parsing examines), so a token is never cut in half.
QString CommitEntryField(const QString& typed, std::span<uint8_t> field, int storeMax);
// The entry-field text of a stored device text.
QString ShowEntryField(std::span<const uint8_t> field);

// What the pages store: read-switch commands and the match string 20
// characters, prefix and suffix 25.
inline constexpr int CommandStoreMax = 20;
inline constexpr int AffixStoreMax = 25;

} // namespace velmora::keyloom
