/*
 * Turns single bytes into display names or \x escapes, and turns \x escapes in typed text back
 * into units. Every byte path masks its input to the low 8 bits first.
 */
#include "terminal/core/CAsciiText.h"

namespace velmora::lorvex {

namespace {

const char HexDigits[] = "0123456789abcdef";

QString TwoHexDigits(unsigned value)
{
    QString text;
    text += QLatin1Char(HexDigits[(value >> 4) & 0xF]);
    text += QLatin1Char(HexDigits[value & 0xF]);
    return text;
}

} // namespace

QString CAsciiText::GetCharText(int value, int braceMode) const
{
    // Example: -1 masks to 255, which gives "{\xff}" in brace mode and an empty text otherwise.
    // 127 has no name either and takes the same path.
    const unsigned byte = static_cast<unsigned>(value) & 0xFF;
    const bool braces = braceMode == 1;
    const char* name = nullptr;
    if (byte < 32)
        name = ControlCharNames[byte];
    else if (byte == 32)
        name = "Space";
    else if (byte == 44)
        name = "Comma";
    else if (byte == 46)
        name = "Period";

    if (name)
        return braces ? QLatin1Char('{') + QLatin1String(name) + QLatin1Char('}') : QString::fromLatin1(name);
    if (byte <= 126)
        return QString(QLatin1Char(static_cast<char>(byte)));
    return braces ? QStringLiteral("{\\x") + TwoHexDigits(byte) + QLatin1Char('}') : QString();
}

QString CAsciiText::GetHexEscape(int value) const
{
    return QStringLiteral("\\x") + TwoHexDigits(static_cast<unsigned>(value) & 0xFF);
}

std::vector<uint16_t> ConvertEscapes(QStringView text)
{
    std::vector<uint16_t> units;
    units.reserve(static_cast<size_t>(text.size()));
    const qsizetype length = text.size();
    qsizetype k = 0;
    while (k < length) {
        // k + 3 < length needs all four characters, so a trailing "\x4" or a non-hex digit as in
        // "\xG1" passes through one character at a time.
        if (k + 3 < length && text[k] == u'\\' && (text[k + 1] == u'x' || text[k + 1] == u'X')) {
            const int high = HexDigitValue(text[k + 2].unicode());
            const int low = HexDigitValue(text[k + 3].unicode());
            if (high >= 0 && low >= 0) {
                units.push_back(static_cast<uint16_t>(high * 16 + low));
                k += 4;
                continue;
            }
        }
        units.push_back(text[k].unicode());
        ++k;
    }
    return units;
}

std::vector<unsigned char> ConvertEscapesToBytes(QStringView text)
{
    const std::vector<uint16_t> units = ConvertEscapes(text);
    std::vector<unsigned char> bytes;
    bytes.reserve(units.size());
    for (uint16_t unit : units)
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
    return bytes;
}

} // namespace velmora::lorvex
