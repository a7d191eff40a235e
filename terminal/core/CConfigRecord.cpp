/*
 * Reads and writes typed fields of a fixed-size byte array at explicit offsets. Integers go byte
 * by byte in little-endian order through GetInt32/PutInt32 and GetUInt16/PutUInt16. Texts go
 * through GetText/PutText as UTF-16 units built on the 16-bit accessors. The per-set and
 * per-button accessors check their indices with ValidSet/ValidButton before computing an offset.
 */
#include "terminal/core/CConfigRecord.h"

#include <algorithm>

namespace velmora::lorvex {

QByteArray CConfigRecord::ToByteArray() const
{
    return QByteArray(reinterpret_cast<const char*>(raw_.data()), Size);
}

int32_t CConfigRecord::GetInt32(int offset) const
{
    // Byte 0 is the least significant: 10 27 00 00 (hex) reads as 10000 whatever the host's byte
    // order.
    const uint32_t value = uint32_t(raw_[offset]) | uint32_t(raw_[offset + 1]) << 8 |
                           uint32_t(raw_[offset + 2]) << 16 | uint32_t(raw_[offset + 3]) << 24;
    return static_cast<int32_t>(value);
}

void CConfigRecord::PutInt32(int offset, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        raw_[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

uint16_t CConfigRecord::GetUInt16(int offset) const
{
    // The bytes are promoted to int before the shift: 34 12 (hex) gives 0x1234.
    return static_cast<uint16_t>(raw_[offset] | raw_[offset + 1] << 8);
}

void CConfigRecord::PutUInt16(int offset, uint16_t value)
{
    raw_[offset] = static_cast<uint8_t>(value);
    raw_[offset + 1] = static_cast<uint8_t>(value >> 8);
}

QString CConfigRecord::GetText(int offset, int units) const
{
    // A field always ends in a NUL: a field without one (a damaged file)
    // gives its first units-1 characters, as many as a text may hold.
    QString text;
    for (int i = 0; i < units - 1; ++i) {
        const char16_t unit = static_cast<char16_t>(GetUInt16(offset + 2 * i));
        if (unit == 0)
            break;
        text += QChar(unit);
    }
    return text;
}

void CConfigRecord::PutText(int offset, int units, const QString& text)
{
    // Example: a 25-character label in a 20-unit field keeps 19 units and puts the NUL at bytes
    // 38-39 of the 40-byte field, so the NUL always lands inside the field.
    const int count = static_cast<int>(std::min<qsizetype>(text.size(), units - 1));
    for (int i = 0; i < count; ++i)
        PutUInt16(offset + 2 * i, text[i].unicode());
    PutUInt16(offset + 2 * count, 0);
}

void CConfigRecord::Zero(int offset, int bytes)
{
    std::fill_n(raw_.begin() + offset, bytes, uint8_t(0));
}

QByteArray CConfigRecord::Banner() const
{
    const auto* begin = reinterpret_cast<const char*>(raw_.data() + OffBanner);
    // Without a NUL in its 100 bytes, the whole field is returned.
    return QByteArray(begin, static_cast<qsizetype>(std::find(begin, begin + BannerBytes, '\0') - begin));
}

void CConfigRecord::SetBanner(const QByteArray& text)
{
    // At most 99 bytes are copied, so the NUL at OffBanner + count stays within the 100-byte
    // field; the bytes after it keep their old values.
    const int count = static_cast<int>(std::min<qsizetype>(text.size(), BannerBytes - 1));
    std::copy_n(text.constData(), count, raw_.begin() + OffBanner);
    raw_[OffBanner + count] = 0;
}

uint8_t CConfigRecord::UserSetFlag(int set) const
{
    return ValidSet(set) ? raw_[OffUserSetFlags + set] : 0;
}

void CConfigRecord::SetUserSetFlag(int set, uint8_t value)
{
    if (ValidSet(set))
        raw_[OffUserSetFlags + set] = value;
}

uint8_t CConfigRecord::ButtonFree(int set, int button) const
{
    // ButtonFreeOffset packs 12 bytes per set: set 1, button 0 is byte 138 + 12 = 150.
    return ValidButton(set, button) ? raw_[ButtonFreeOffset(set, button)] : 0;
}

void CConfigRecord::SetButtonFree(int set, int button, uint8_t value)
{
    if (ValidButton(set, button))
        raw_[ButtonFreeOffset(set, button)] = value;
}

QString CConfigRecord::CommandSetName(int set) const
{
    return ValidSet(set) ? GetText(SetNameOffset(set), SetNameUnits) : QString();
}

void CConfigRecord::SetCommandSetName(int set, const QString& text)
{
    if (ValidSet(set))
        PutText(SetNameOffset(set), SetNameUnits, text);
}

QString CConfigRecord::ButtonLabel(int set, int button) const
{
    // Per set, labels take 12 × 20 × 2 = 480 bytes and commands take 12 × 61 × 2 = 1464 bytes,
    // which are the strides used in LabelOffset and CommandOffset.
    return ValidButton(set, button) ? GetText(LabelOffset(set, button), LabelUnits) : QString();
}

void CConfigRecord::SetButtonLabel(int set, int button, const QString& text)
{
    if (ValidButton(set, button))
        PutText(LabelOffset(set, button), LabelUnits, text);
}

QString CConfigRecord::ButtonCommand(int set, int button) const
{
    return ValidButton(set, button) ? GetText(CommandOffset(set, button), CommandUnits) : QString();
}

void CConfigRecord::SetButtonCommand(int set, int button, const QString& text)
{
    if (ValidButton(set, button))
        PutText(CommandOffset(set, button), CommandUnits, text);
}

void CConfigRecord::ClearCommandSetName(int set)
{
    // Zeroing 2 × SetNameUnits bytes clears the whole 52-byte name with its tail, which
    // SetCommandSetName with an empty text leaves in place.
    if (ValidSet(set))
        Zero(SetNameOffset(set), 2 * SetNameUnits);
}

void CConfigRecord::ClearButtonLabel(int set, int button)
{
    if (ValidButton(set, button))
        Zero(LabelOffset(set, button), 2 * LabelUnits);
}

void CConfigRecord::ClearButtonCommand(int set, int button)
{
    if (ValidButton(set, button))
        Zero(CommandOffset(set, button), 2 * CommandUnits);
}

} // namespace velmora::lorvex
