/*
 * Turns typed hex digits into bytes. Type keeps the first digit of a pair in high_ until the
 * second arrives. ParseHexBytes runs a whole string through one HexInput and fails if a digit is
 * still waiting at the end.
 */
#include "terminal/hexfind/core/HexInput.h"

namespace velmora::lorvex::hexfind {

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

HexInput::Result HexInput::Type(char16_t c)
{
    const int digit = HexDigit(c);
    if (digit >= 0) {
        if (high_ < 0) {
            high_ = digit;
            return {true, std::nullopt};
        }
        // For example, 'A' then '3' gives 10 * 16 + 3 = 0xA3, and high_ goes back to -1 so the
        // next digit starts a new pair.
        const auto byte = static_cast<uint8_t>(high_ * 16 + digit);
        high_ = -1;
        return {true, byte};
    }
    // A blank separates pairs; it cannot split one.
    if (c == u' ' && high_ < 0)
        return {true, std::nullopt};
    return {false, std::nullopt};
}

bool HexInput::Back()
{
    if (high_ < 0)
        return false;
    high_ = -1;
    return true;
}

std::optional<QByteArray> ParseHexBytes(QStringView text)
{
    HexInput input;
    QByteArray out;
    for (QChar c : text) {
        const HexInput::Result r = input.Type(c.unicode());
        if (!r.accepted)
            return std::nullopt;
        if (r.byte)
            out.append(static_cast<char>(*r.byte));
    }
    // A trailing odd digit, as in "0d0", refuses the whole text rather than being dropped.
    if (input.Pending())
        return std::nullopt;
    return out;
}

} // namespace velmora::lorvex::hexfind
