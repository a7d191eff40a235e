/*
 * Checks the byte layout of the device blocks: the exact factory bytes of the 128-byte parameter
 * block and the 112-byte parsing block, and the fixed offset where each accessor writes, with
 * multi-byte values stored little endian. It also checks how fixed-width text fields read back,
 * and the two mappings between character-list entries and character codes. The document data's
 * device and saved copies are checked too, with their compare states. Every expected array starts
 * zero-filled and sets only the named bytes, so any other non-zero byte fails the whole-array
 * comparison.
 */
#include "wedge_setup/core/DeviceBlocks.h"
#include "wedge_setup/core/SetupDocData.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmora::keyloom;

TEST(DeviceBlocks, FactoryDefaultParameterBytes)
{
    std::array<uint8_t, 128> expected{};
    const uint8_t head[16] = {0x01, 0x00, 0x06, 0x4E, 0x08, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x01, 0x32, 0x00, 0x00, 0x02};
    std::copy(std::begin(head), std::end(head), expected.begin());
    expected[49] = expected[50] = expected[52] = expected[53] = 0x20;
    expected[57] = 0xF4;
    expected[58] = 0x01;
    expected[83] = 0xF4;
    expected[84] = 0x01;
    expected[106] = 0x14;
    EXPECT_EQ(ParameterBlock::FactoryDefaults().bytes, expected);
}

// Every parsing group must hold the same default bytes, and the combined defaults reuse the
// parameter block's own defaults.
TEST(DeviceBlocks, FactoryDefaultParsingBytes)
{
    std::array<uint8_t, 112> expected{};
    expected[2] = 0x01;
    expected[26] = 0x01;
    expected[28] = 0x32;
    expected[87] = 0x0D;
    const SetupBlocks all = SetupBlocks::FactoryDefaults();
    for (const auto& p : all.Parsing)
        EXPECT_EQ(p.bytes, expected);
    EXPECT_EQ(all.Parameters, ParameterBlock::FactoryDefaults());
}

// Each case writes into a fresh ParameterBlock and expects its bytes and nothing else. For
// example, 5000 = 0x1388 is stored at offset 12 as {0x88, 0x13}, 60000 = 0xEA60 as {0x60, 0xEA}
// and 0x1234 as {0x34, 0x12}. For the array cases, element 19 at offset 43 puts RemoveChars at 24,
// and element 20 at offset 105 puts RemoteSwitchCmd at 85.
TEST(DeviceBlocks, AccessorsUseTheTabledOffsetsLittleEndian)
{
    struct Case {
        const char* name;
        std::function<void(ParameterBlock&)> set;
        int offset;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"InputBaudCode", [](ParameterBlock& b) { b.SetInputBaudCode(11); }, 2, {11}},
        {"InputAutoBaud", [](ParameterBlock& b) { b.SetInputAutoBaud(1); }, 6, {1}},
        {"EopOtherChar", [](ParameterBlock& b) { b.SetEopOtherChar(0x7E); }, 11, {0x7E}},
        {"GapTimeMs", [](ParameterBlock& b) { b.SetGapTimeMs(5000); }, 12, {0x88, 0x13}},
        {"RemoveCount", [](ParameterBlock& b) { b.SetRemoveCount(20); }, 23, {20}},
        {"ReplaceEnabled", [](ParameterBlock& b) { b.SetReplaceEnabled(1); }, 44, {1}},
        {"ReplacePair2To", [](ParameterBlock& b) { b.SetReplacePair2To(27); }, 53, {27}},
        {"PushSwitchRepeatMs", [](ParameterBlock& b) { b.SetPushSwitchRepeatMs(60000); }, 57, {0x60, 0xEA}},
        {"RemoteSwitchEnabled", [](ParameterBlock& b) { b.SetRemoteSwitchEnabled(1); }, 80, {1}},
        {"RemoteSwitchRepeatMs", [](ParameterBlock& b) { b.SetRemoteSwitchRepeatMs(0x1234); }, 83, {0x34, 0x12}},
        {"PresetByte", [](ParameterBlock& b) { b.SetPresetByte(0x99); }, 106, {0x99}},
        {"ContinuousDevice", [](ParameterBlock& b) { b.SetContinuousDevice(1); }, 107, {1}},
        {"RemoveChars", [](ParameterBlock& b) { b.RemoveChars()[19] = 0x41; }, 43, {0x41}},
        {"PushSwitchCmd", [](ParameterBlock& b) { b.PushSwitchCmd()[0] = 'X'; }, 59, {'X'}},
        {"RemoteSwitchCmd", [](ParameterBlock& b) { b.RemoteSwitchCmd()[20] = 'Y'; }, 105, {'Y'}},
    };
    for (const auto& c : cases) {
        ParameterBlock b;
        c.set(b);
        std::array<uint8_t, 128> expected{};
        // The value bytes are copied at the case's offset into a zeroed array, so a setter that
        // also touches a neighbouring byte fails.
        std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + c.offset);
        EXPECT_EQ(b.bytes, expected) << c.name;
    }

    // In the parsing block, PositionFrom is one byte at 26. PositionTo 0x0102 is stored low byte
    // 0x02 at 28, high byte 0x01 at 29, and reads back whole. SuffixText element 25 at 86 places
    // the suffix at 61, and MatchString starts at 4.
    ParsingBlock p;
    p.SetPositionFrom(250);
    p.SetPositionTo(0x0102);
    p.SuffixText()[25] = 'Z';
    p.SetRoundDecimals('3');
    p.MatchString()[0] = 'M';
    EXPECT_EQ(p.bytes[26], 250);
    EXPECT_EQ(p.bytes[28], 0x02);
    EXPECT_EQ(p.bytes[29], 0x01);
    EXPECT_EQ(p.bytes[86], 'Z');
    EXPECT_EQ(p.bytes[91], '3');
    EXPECT_EQ(p.bytes[4], 'M');
    EXPECT_EQ(p.PositionTo(), 0x0102);
}

// The prefix is filled to all 26 bytes with no terminator. FieldText must stop at the field's
// width rather than run on into the suffix that follows it.
TEST(DeviceBlocks, TextFieldFilledToItsWidthReadsBackWhole)
{
    ParsingBlock p;
    std::fill(p.PrefixText().begin(), p.PrefixText().end(), 'a');
    p.SuffixText()[0] = 'b';  // the next field follows directly
    EXPECT_EQ(FieldText(p.PrefixText()), std::string(26, 'a'));
    EXPECT_EQ(FieldText(p.SuffixText()), "b");
}

// In the plain list, entry n maps to code n + 1 for entries 0 to 125. Code 126 maps back to 0
// through PlainListCode, and codes 0 and 127 have no entry. The special list maps fixed pairs both
// ways, such as entry 4 to code 32; entry 99 gives code 0.
TEST(DeviceBlocks, CharacterListRules)
{
    EXPECT_EQ(PlainListCode(0), 1);
    EXPECT_EQ(PlainListCode(125), 126);
    EXPECT_EQ(PlainListCode(126), 0);
    EXPECT_EQ(PlainListEntry(0), -1);
    EXPECT_EQ(PlainListEntry(127), -1);
    const std::pair<int, int> special[] = {{0, 8}, {1, 9}, {2, 13}, {3, 27}, {4, 32}, {98, 126}};
    for (auto [entry, code] : special) {
        EXPECT_EQ(SpecialListCode(entry), code);
        EXPECT_EQ(SpecialListEntry(code), entry);
    }
    EXPECT_EQ(SpecialListCode(99), 0);
    // Codes without an entry leave the list without a selection.
    for (int code : {0, 10, 28, 31, 127, 200})
        EXPECT_EQ(SpecialListEntry(code), -1) << code;
}

// MarkDeviceCopy copies Current into DeviceCopy and sets the state to -1. DiffersFromDevice
// compares every byte, reserved ones included, and stores its 0 or 1 answer in the state. Editing
// a value back to what it was therefore reads as unchanged again.
TEST(SetupDocData, CopiesAndComparisonsCoverEveryByte)
{
    CKeyloom_AT_SetupDocData doc;
    EXPECT_EQ(doc.DeviceCompareState, 0);
    EXPECT_EQ(doc.SavedCompareState, 0);
    EXPECT_EQ(doc.OpenedFromFile, 0);

    doc.Parsing(2).Reserved()[19] = 7;  // a reserved byte from the device
    doc.MarkDeviceCopy();
    EXPECT_EQ(doc.DeviceCompareState, -1);
    EXPECT_EQ(doc.DeviceCopy, doc.Current);
    EXPECT_EQ(doc.DiffersFromDevice(), 0);
    EXPECT_EQ(doc.DeviceCompareState, 0);

    doc.Parameters().SetGapTimeMs(777);
    EXPECT_EQ(doc.DiffersFromDevice(), 1);
    EXPECT_EQ(doc.DeviceCompareState, 1);
    doc.Parameters().SetGapTimeMs(50);  // edited back
    EXPECT_EQ(doc.DiffersFromDevice(), 0);

    doc.Parameters().Reserved()[0] = 1;
    EXPECT_EQ(doc.DiffersFromDevice(), 1);
    doc.Parameters().Reserved()[0] = 0;

    // The saved copy is independent of the device copy.
    EXPECT_EQ(doc.DiffersFromSaved(), 1);
    doc.MarkSavedCopy();
    EXPECT_EQ(doc.SavedCompareState, -1);
    doc.Parsing(0).SetGroupEnabled(1);
    EXPECT_EQ(doc.DiffersFromSaved(), 1);
    EXPECT_EQ(doc.SavedCompareState, 1);

    // Defaults replace the current blocks only.
    const SetupBlocks device = doc.DeviceCopy;
    doc.SetFactoryDefaults();
    EXPECT_EQ(doc.Current, SetupBlocks::FactoryDefaults());
    EXPECT_EQ(doc.DeviceCopy, device);
    // SetFactoryDefaults leaves SavedCompareState at the 1 it already held; it does not recompute
    // it.
    EXPECT_EQ(doc.SavedCompareState, 1);
}
