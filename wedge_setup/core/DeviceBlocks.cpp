/*
 * Provides the display text of stored values, the factory-default blocks, and the mapping between
 * character codes and the positions in the pages' plain and special character lists. Codes outside
 * a list map to entry -1, and entries outside a list map to code 0.
 */
#include "wedge_setup/core/DeviceBlocks.h"

namespace velmora::keyloom {

std::string BaudCodeText(int code)
{
    // The index is the code minus 1, matching DeviceBaudRates: code 6 gives "9600" and code 7
    // gives "14.4K".
    static constexpr std::array<const char*, 11> texts{"300", "600", "1200", "2400", "4800", "9600",
                                                       "14.4K", "19.2K", "38.4K", "57.6K", "115.2K"};
    if (code < 1 || code > 11)
        return {};
    return texts[static_cast<size_t>(code - 1)];
}

std::string FieldText(std::span<const uint8_t> field)
{
    std::string text;
    for (uint8_t b : field) {
        if (b == 0)
            break;
        text.push_back(static_cast<char>(b));
    }
    return text;
}

ParameterBlock ParameterBlock::FactoryDefaults()
{
    // Bytes not set here stay 0 from the zero-initialised array. Baud code 6 is 9600, and the word
    // setters store the gap and repeat times low byte first.
    ParameterBlock b;
    b.SetPresetLead(1);
    b.SetInputBaudCode(6);
    b.SetInputParity('N');
    b.SetInputDataBits(8);
    b.SetInputStopBits(1);
    b.SetInputAutoBaud(1);
    b.SetEopOnCharacter(1);
    b.SetEopCrLfGroup(1);
    b.SetEopOtherChar(1);
    b.SetGapTimeMs(50);
    b.SetMinPacketSize(2);
    b.SetReplacePair1From(' ');
    b.SetReplacePair1To(' ');
    b.SetReplacePair2From(' ');
    b.SetReplacePair2To(' ');
    b.SetPushSwitchRepeatMs(500);
    b.SetRemoteSwitchRepeatMs(500);
    b.SetPresetByte(20);
    return b;
}

ParsingBlock ParsingBlock::FactoryDefaults()
{
    ParsingBlock b;
    b.SetMatchFoundAction(1);
    b.SetPositionFrom(1);
    b.SetPositionTo(50);
    b.SetEopChar(13);
    return b;
}

SetupBlocks SetupBlocks::FactoryDefaults()
{
    SetupBlocks s;
    s.Parameters = ParameterBlock::FactoryDefaults();
    // All three parsing groups start from identical defaults.
    for (auto& p : s.Parsing)
        p = ParsingBlock::FactoryDefaults();
    return s;
}

int PlainListCode(int entry)
{
    // Entry 0 is code 1 and entry 125 is code 126.
    return entry >= 0 && entry < PlainListCount ? entry + 1 : 0;
}

int PlainListEntry(int code)
{
    return code >= 1 && code <= PlainListCount ? code - 1 : -1;
}

int SpecialListCode(int entry)
{
    static constexpr std::array<int, 4> controls{8, 9, 13, 27};
    if (entry < 0 || entry >= SpecialListCount)
        return 0;
    // Entries 0 to 3 are the four control codes. After them, entry 4 is code 32 and entry 98, the
    // last, is code 126.
    return entry < 4 ? controls[static_cast<size_t>(entry)] : entry + 28;
}

int SpecialListEntry(int code)
{
    switch (code) {
    case 8: return 0;
    case 9: return 1;
    case 13: return 2;
    case 27: return 3;
    default:
        // Only the printable codes follow; 28 to 31 must not land on the
        // four control entries.
        return code >= 32 && code <= 126 ? code - 28 : -1;
    }
}

} // namespace velmora::keyloom
