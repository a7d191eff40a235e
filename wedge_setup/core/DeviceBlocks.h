// The Keyloom AT's configuration: one 128-byte parameter block and three
// 112-byte parsing blocks, held as raw bytes with named accessors. Numbers
// wider than a byte are little-endian; texts are NUL-terminated and padded.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace velmora::keyloom {

#define KEYLOOM_BYTE_FIELD(Name, off)                                  \
    static constexpr int Name##Offset = off;                           \
    uint8_t Name() const { return bytes[off]; }                        \
    void Set##Name(uint8_t value) { bytes[off] = value; }

#define KEYLOOM_WORD_FIELD(Name, off)                                  \
    static constexpr int Name##Offset = off;                           \
    uint16_t Name() const { return static_cast<uint16_t>(bytes[off] | (bytes[off + 1] << 8)); } \
    void Set##Name(uint16_t value)                                        \
    {                                                                     \
        bytes[off] = static_cast<uint8_t>(value & 0xFF);               \
        bytes[off + 1] = static_cast<uint8_t>(value >> 8);             \
    }

#define KEYLOOM_BYTES_FIELD(Name, off, wid)                          \
    static constexpr int Name##Offset = off;                           \
    static constexpr int Name##Width = wid;                             \
    std::span<uint8_t, wid> Name() { return std::span<uint8_t, wid>(bytes.data() + off, wid); } \
    std::span<const uint8_t, wid> Name() const { return std::span<const uint8_t, wid>(bytes.data() + off, wid); }

// Baud codes 1 to 11 of the device's input port.
inline constexpr std::array<int, 11> DeviceBaudRates{300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};
// The short text of a baud code ("9600", "14.4K"); empty outside 1 to 11.
std::string BaudCodeText(int code);

// A stored text field up to its first 0 byte, never beyond its width.
std::string FieldText(std::span<const uint8_t> field);

struct ParameterBlock {
    static constexpr int Size = 128;
    std::array<uint8_t, Size> bytes{};

    KEYLOOM_BYTE_FIELD(PresetLead, 0)
    KEYLOOM_BYTE_FIELD(PresetLead2, 1)
    KEYLOOM_BYTE_FIELD(InputBaudCode, 2)
    KEYLOOM_BYTE_FIELD(InputParity, 3)
    KEYLOOM_BYTE_FIELD(InputDataBits, 4)
    KEYLOOM_BYTE_FIELD(InputStopBits, 5)
    KEYLOOM_BYTE_FIELD(InputAutoBaud, 6)
    KEYLOOM_BYTE_FIELD(EopSendImmediately, 7)
    KEYLOOM_BYTE_FIELD(EopOnCharacter, 8)
    KEYLOOM_BYTE_FIELD(EopOnGapTime, 9)
    KEYLOOM_BYTE_FIELD(EopCrLfGroup, 10)
    KEYLOOM_BYTE_FIELD(EopOtherChar, 11)
    KEYLOOM_WORD_FIELD(GapTimeMs, 12)
    KEYLOOM_BYTE_FIELD(MinPacketEnabled, 14)
    KEYLOOM_BYTE_FIELD(MinPacketSize, 15)
    KEYLOOM_BYTE_FIELD(RemoveEnabled, 16)
    KEYLOOM_BYTE_FIELD(RemoveControl, 17)
    KEYLOOM_BYTE_FIELD(RemoveAlpha, 18)
    KEYLOOM_BYTE_FIELD(RemoveNumeric, 19)
    KEYLOOM_BYTE_FIELD(RemoveExtended, 20)
    KEYLOOM_BYTE_FIELD(RemoveNonNumeric, 21)
    KEYLOOM_BYTE_FIELD(RemoveSpecific, 22)
    KEYLOOM_BYTE_FIELD(RemoveCount, 23)
    KEYLOOM_BYTES_FIELD(RemoveChars, 24, 20)
    KEYLOOM_BYTE_FIELD(ReplaceEnabled, 44)
    KEYLOOM_BYTE_FIELD(ReplaceCommaToTab, 45)
    KEYLOOM_BYTE_FIELD(ReplaceCommaToCr, 46)
    KEYLOOM_BYTE_FIELD(ReplaceCrToTab, 47)
    KEYLOOM_BYTE_FIELD(ReplacePair1Enabled, 48)
    KEYLOOM_BYTE_FIELD(ReplacePair1From, 49)
    KEYLOOM_BYTE_FIELD(ReplacePair1To, 50)
    KEYLOOM_BYTE_FIELD(ReplacePair2Enabled, 51)
    KEYLOOM_BYTE_FIELD(ReplacePair2From, 52)
    KEYLOOM_BYTE_FIELD(ReplacePair2To, 53)
    KEYLOOM_BYTE_FIELD(PushSwitchEnabled, 54)
    KEYLOOM_BYTE_FIELD(PushSwitchAction, 55)
    KEYLOOM_BYTE_FIELD(PushSwitchRepeat, 56)
    KEYLOOM_WORD_FIELD(PushSwitchRepeatMs, 57)
    KEYLOOM_BYTES_FIELD(PushSwitchCmd, 59, 21)
    KEYLOOM_BYTE_FIELD(RemoteSwitchEnabled, 80)
    KEYLOOM_BYTE_FIELD(RemoteSwitchAction, 81)
    KEYLOOM_BYTE_FIELD(RemoteSwitchRepeat, 82)
    KEYLOOM_WORD_FIELD(RemoteSwitchRepeatMs, 83)
    KEYLOOM_BYTES_FIELD(RemoteSwitchCmd, 85, 21)
    KEYLOOM_BYTE_FIELD(PresetByte, 106)
    KEYLOOM_BYTE_FIELD(ContinuousDevice, 107)
    KEYLOOM_BYTES_FIELD(Reserved, 108, 20)

    static ParameterBlock FactoryDefaults();
    bool operator==(const ParameterBlock&) const = default;
};

struct ParsingBlock {
    static constexpr int Size = 112;
    std::array<uint8_t, Size> bytes{};

    KEYLOOM_BYTE_FIELD(GroupEnabled, 0)
    KEYLOOM_BYTE_FIELD(UseMatchString, 1)
    KEYLOOM_BYTE_FIELD(MatchFoundAction, 2)
    KEYLOOM_BYTE_FIELD(MatchNotFoundAction, 3)
    KEYLOOM_BYTES_FIELD(MatchString, 4, 21)
    KEYLOOM_BYTE_FIELD(UsePositions, 25)
    KEYLOOM_WORD_FIELD(PositionFrom, 26)
    KEYLOOM_WORD_FIELD(PositionTo, 28)
    KEYLOOM_BYTE_FIELD(FindFirstNumeric, 30)
    KEYLOOM_BYTE_FIELD(DecimalPointRequired, 31)
    KEYLOOM_BYTE_FIELD(PrefixEnabled, 32)
    KEYLOOM_BYTE_FIELD(SuffixEnabled, 33)
    KEYLOOM_BYTE_FIELD(AddEopChar, 34)
    KEYLOOM_BYTES_FIELD(PrefixText, 35, 26)
    KEYLOOM_BYTES_FIELD(SuffixText, 61, 26)
    KEYLOOM_BYTE_FIELD(EopChar, 87)
    KEYLOOM_BYTE_FIELD(PrefixExcelDateTime, 88)
    KEYLOOM_BYTE_FIELD(SuffixExcelDateTime, 89)
    KEYLOOM_BYTE_FIELD(RoundEnabled, 90)
    KEYLOOM_BYTE_FIELD(RoundDecimals, 91)
    KEYLOOM_BYTES_FIELD(Reserved, 92, 20)

    static ParsingBlock FactoryDefaults();
    bool operator==(const ParsingBlock&) const = default;
};

#undef KEYLOOM_BYTE_FIELD
#undef KEYLOOM_WORD_FIELD
#undef KEYLOOM_BYTES_FIELD

inline constexpr int ParsingGroupCount = 3;

// The whole configuration, in the order it travels and is stored.
struct SetupBlocks {
    static constexpr int Size = ParameterBlock::Size + ParsingGroupCount * ParsingBlock::Size;  // 464
    ParameterBlock Parameters;
    std::array<ParsingBlock, ParsingGroupCount> Parsing;

    static SetupBlocks FactoryDefaults();
    bool operator==(const SetupBlocks&) const = default;
};

// Character lists of the pages. Plain-code lists: 126 entries, entry i is
// code i + 1. Special lists: 99 entries, 8, 9, 13, 27, then codes 32 to 126.
inline constexpr int PlainListCount = 126;
inline constexpr int SpecialListCount = 99;
int PlainListCode(int entry);          // 0 for an entry outside the list
int PlainListEntry(int code);          // -1 when the code has no entry
int SpecialListCode(int entry);        // 0 for an entry outside the list
int SpecialListEntry(int code);        // -1 when the code has no entry

// The entries of the action lists.
inline constexpr std::array<const char*, 3> SwitchActionsNormal{"Send cmd to serial device", "Send cmd to keyboard port", "DTR low for 150 msec"};
inline constexpr std::array<const char*, 2> SwitchActionsContinuous{"Accept next data packet", "Accept all data packets"};
inline constexpr std::array<const char*, 4> ParseActions{"Delete packet", "Parse packet & stop", "Parse & go to next parse", "Go to next parse"};
// Group 3 (index 2) has no "next parse" to go to.
inline int ParseActionCount(int group) { return group == 2 ? 2 : 4; }

} // namespace velmora::keyloom
