// Settings by name: every byte of a setup belongs to one setting, values read
// as the pages show them, and a comparison names exactly what changed.
#include "wedge_setup/core/SettingsText.h"

#include <gtest/gtest.h>

#include <functional>
#include <algorithm>
#include <map>
#include <set>

using namespace velmora::keyloom;

namespace {

// Indexes the described settings by key so a case can look one up by name; a repeated key would
// keep only the last entry, which is why the ownership test checks for duplicates on its own.
std::map<QString, SettingText> ByKey(const SetupBlocks& blocks)
{
    std::map<QString, SettingText> settings;
    for (const SettingText& s : DescribeSettings(blocks))
        settings[s.key] = s;
    return settings;
}

// Maps the block numbering that SettingText uses (0 for the parameter block, 1 to 3 for parsing
// groups 1 to 3) to one byte. For example, block 2, offset 5 is Parsing[1].bytes[5].
uint8_t* Byte(SetupBlocks& b, int block, int offset)
{
    return block == 0 ? &b.Parameters.bytes[static_cast<size_t>(offset)] : &b.Parsing[static_cast<size_t>(block - 1)].bytes[static_cast<size_t>(offset)];
}

} // namespace

TEST(SettingsText, EveryByteBelongsToExactlyOneSetting)
{
    // One counter for each byte of the setup: index 0 is the parameter block and 1 to 3 are the
    // parsing blocks. The counting loop uses .at(), so a setting reaching past the end of its
    // block throws and fails the test instead of writing out of range.
    std::vector<std::vector<int>> owners{std::vector<int>(ParameterBlock::Size, 0), std::vector<int>(ParsingBlock::Size, 0),
                                         std::vector<int>(ParsingBlock::Size, 0), std::vector<int>(ParsingBlock::Size, 0)};
    std::set<QString> keys;
    for (const SettingText& s : DescribeSettings(SetupBlocks::FactoryDefaults())) {
        // insert() reports false for a key already seen, so each repeated key is named once.
        EXPECT_TRUE(keys.insert(s.key).second) << "duplicate key " << s.key.toStdString();
        for (int i = 0; i < s.width; ++i)
            ++owners[static_cast<size_t>(s.block)].at(static_cast<size_t>(s.offset + i));
    }
    // Every byte must be counted exactly once: 0 means no setting covers it, and 2 or more means
    // two settings overlap.
    for (size_t block = 0; block < owners.size(); ++block) {
        for (size_t offset = 0; offset < owners[block].size(); ++offset)
            EXPECT_EQ(owners[block][offset], 1) << "block " << block << " byte " << offset;
    }
}

TEST(SettingsText, FactoryDefaultsReadAsThePagesShowThem)
{
    struct Case {
        const char* key;
        const char* page;
        const char* label;
        const char* value;
    };
    // Expected page, label and text for a sample of the factory defaults. Settings with no place
    // on any page, such as preset and reserved bytes, still get a label and a value, filed under
    // UnshownPage.
    const Case cases[] = {
        {"InputSettings", "Home", "Connected serial device communications", "9600-N-8-1"},
        {"InputAutoBaud", "Home", "Automatically detect the baud rate & communication parameters", "Yes"},
        {"EopCrLfGroup", "Home", "Input end-of-packet: End-of-packet character", "CR, CR/LF or LF/CR"},
        {"GapTimeMs", "Home", "Input end-of-packet: Gap time msec", "50"},
        {"PushSwitchAction", "Read Sw", "Push button read switch: Action", "Send cmd to serial device"},
        {"RemoteSwitchCmd", "Read Sw", "Remote read switch: Cmd", "\"\""},
        {"RemoveChars", "Remove", "Specific characters: selected", "none"},
        {"ReplacePair1To", "Replace", "Change all (first): to", "\" \""},
        {"Parsing1.EopChar", "Parse #1", "End-of-packet character", "{CR}"},
        {"Parsing3.MatchFoundAction", "Parse #3", "Match Found", "Parse packet & stop"},
        {"Parsing2.RoundDecimals", "Parse #2", "Round Numeric Value: decimal places", "0 decimal places"},
        {"PresetLead", UnshownPage, "Preset bytes 0 and 1", "01 00"},
        {"Parsing3.Reserved", UnshownPage, "Reserved bytes of parsing group 3", "all 0"},
    };
    const auto settings = ByKey(SetupBlocks::FactoryDefaults());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Checked first so that the at() below cannot throw on a missing key.
        ASSERT_EQ(settings.count(QString::fromLatin1(c.key)), 1u);
        const SettingText& s = settings.at(QString::fromLatin1(c.key));
        EXPECT_EQ(s.page, QString::fromLatin1(c.page));
        EXPECT_EQ(s.label, QString::fromLatin1(c.label));
        EXPECT_EQ(s.value, QString::fromLatin1(c.value));
    }
}

TEST(SettingsText, ValuesInThePagesNotation)
{
    struct Case {
        const char* what;
        std::function<void(SetupBlocks&)> change;
        const char* key;
        const char* value;
    };
    // Each case changes the defaults in one place and names the text it expects. Control and
    // special codes appear in braces (13 as {CR}, 160 as {F1}, 27 as {Esc}), and a literal '{' is
    // written {{}. A stored value that has no entry in its list reads "no selection (stored value
    // N)". That is why action 2 is a choice for parsing group 2 but not for group 3.
    const Case cases[] = {
        {"command with a carriage return", [](SetupBlocks& b) { b.Parameters.PushSwitchCmd()[0] = 'P'; b.Parameters.PushSwitchCmd()[1] = 13; },
         "PushSwitchCmd", "\"P{CR}\""},
        {"brace and trailing blank", [](SetupBlocks& b) { b.Parsing[0].PrefixText()[0] = '{'; b.Parsing[0].PrefixText()[1] = ' '; },
         "Parsing1.PrefixText", "\"{{} \""},
        {"function key", [](SetupBlocks& b) { b.Parsing[1].MatchString()[0] = 160; }, "Parsing2.MatchString", "\"{F1}\""},
        {"continuous action", [](SetupBlocks& b) { b.Parameters.SetContinuousDevice(1); b.Parameters.SetPushSwitchAction(1); },
         "PushSwitchAction", "Accept all data packets"},
        {"action beyond the continuous list", [](SetupBlocks& b) { b.Parameters.SetContinuousDevice(1); b.Parameters.SetRemoteSwitchAction(2); },
         "RemoteSwitchAction", "no selection (stored value 2)"},
        {"group 3 has no next parse", [](SetupBlocks& b) { b.Parsing[2].SetMatchFoundAction(2); }, "Parsing3.MatchFoundAction",
         "no selection (stored value 2)"},
        {"group 2 has", [](SetupBlocks& b) { b.Parsing[1].SetMatchNotFoundAction(2); }, "Parsing2.MatchNotFoundAction",
         "Parse & go to next parse"},
        {"removal list", [](SetupBlocks& b) { b.Parameters.SetRemoveCount(2); b.Parameters.RemoveChars()[0] = '0'; b.Parameters.RemoveChars()[1] = 'A'; },
         "RemoveChars", "0 A"},
        {"unknown baud code", [](SetupBlocks& b) { b.Parameters.SetInputBaudCode(0); }, "InputSettings", "baud code 0-N-8-1"},
        {"input settings", [](SetupBlocks& b) { b.Parameters.SetInputBaudCode(8); b.Parameters.SetInputParity('E'); b.Parameters.SetInputDataBits(7); b.Parameters.SetInputStopBits(2); },
         "InputSettings", "19.2K-E-7-2"},
        {"other end-of-packet character", [](SetupBlocks& b) { b.Parameters.SetEopOtherChar(27); }, "EopOtherChar", "{Esc}"},
        {"one decimal place", [](SetupBlocks& b) { b.Parsing[0].SetRoundDecimals('1'); }, "Parsing1.RoundDecimals", "1 decimal place"},
        {"flag neither 0 nor 1", [](SetupBlocks& b) { b.Parameters.SetRemoveAlpha(5); }, "RemoveAlpha", "stored value 5"},
        {"code outside the special list", [](SetupBlocks& b) { b.Parameters.SetReplacePair2To(200); }, "ReplacePair2To",
         "no selection (stored value 200)"},
        {"reserved byte set", [](SetupBlocks& b) { b.Parameters.Reserved()[1] = 0xA5; }, "Reserved",
         "00 A5 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so one case's change never carries into the next.
        SetupBlocks blocks = SetupBlocks::FactoryDefaults();
        c.change(blocks);
        EXPECT_EQ(ByKey(blocks).at(QString::fromLatin1(c.key)).value, QString::fromLatin1(c.value)) << c.what;
    }
}

TEST(SettingsText, ComparisonNamesTheOneChangedSetting)
{
    SetupBlocks a = SetupBlocks::FactoryDefaults();
    SetupBlocks b = a;
    // Code 9 replaces the default carriage return and is shown as {Tab}.
    b.Parsing[0].SetEopChar(9);
    const auto differences = CompareSettings(a, b);
    ASSERT_EQ(differences.size(), 1u);
    EXPECT_EQ(differences[0].page, QStringLiteral("Parse #1"));
    EXPECT_EQ(differences[0].key, QStringLiteral("Parsing1.EopChar"));
    EXPECT_EQ(differences[0].label, QStringLiteral("End-of-packet character"));
    EXPECT_EQ(differences[0].a, QStringLiteral("{CR}"));
    EXPECT_EQ(differences[0].b, QStringLiteral("{Tab}"));
    // Identical setups compare with no differences at all.
    EXPECT_TRUE(CompareSettings(a, a).empty());
}

TEST(SettingsText, StoredValuesThatShowAlikeNameTheirBytes)
{
    // Rounding never chosen (0) and "0 decimal places" ('0') look the same on the page.
    SetupBlocks a = SetupBlocks::FactoryDefaults();
    SetupBlocks b = a;
    // Stores the character '0' (0x30) where the defaults hold 0. Both read "0 decimal places", so
    // the comparison appends the stored bytes in hex to tell the two apart.
    b.Parsing[1].SetRoundDecimals('0');
    const auto differences = CompareSettings(a, b);
    ASSERT_EQ(differences.size(), 1u);
    EXPECT_EQ(differences[0].a, QStringLiteral("0 decimal places (stored bytes 00)"));
    EXPECT_EQ(differences[0].b, QStringLiteral("0 decimal places (stored bytes 30)"));
}

TEST(SettingsText, AChangeOfAnyByteIsADifferenceOfItsSetting)
{
    const SetupBlocks base = SetupBlocks::FactoryDefaults();
    // Runs up to and including ParsingGroupCount: block 0 plus each parsing group.
    for (int block = 0; block <= ParsingGroupCount; ++block) {
        const int size = block == 0 ? ParameterBlock::Size : ParsingBlock::Size;
        for (int offset = 0; offset < size; ++offset) {
            SetupBlocks changed = base;
            *Byte(changed, block, offset) ^= 0x41;
            const auto differences = CompareSettings(base, changed);
            // Searches the differences for the setting that covers the flipped byte. It looks up
            // each difference's key in the base description to get that setting's block, offset
            // and width.
            const auto owner = std::find_if(differences.begin(), differences.end(), [&](const SettingDifference& d) {
                for (const SettingText& s : DescribeSettings(base)) {
                    if (s.key == d.key)
                        return s.block == block && offset >= s.offset && offset < s.offset + s.width;
                }
                return false;
            });
            EXPECT_NE(owner, differences.end()) << "block " << block << " byte " << offset;
            if (owner != differences.end()) {
                // The owning setting's two texts must differ, because equal texts would report a
                // change that a reader cannot see.
                EXPECT_NE(owner->a, owner->b) << "block " << block << " byte " << offset;
            }
        }
    }
}
