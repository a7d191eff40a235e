/*
 * Turns a setup's four blocks into a flat list of labelled settings, and compares two setups
 * through that list. A Describer walks the pages in a fixed order: Home, Read Sw, Remove, Replace,
 * each Parse page, then the bytes no page edits. Before each run of Add calls it uses Page to set
 * the page, block and key prefix, so every entry records the block, offset and width of its bytes.
 * The small formatters turn stored bytes into the pages' notation. For bytes that no control could
 * show, they fall back to a "stored value" or "no selection" text. CompareSettings pairs the two
 * descriptions by index and checks both the bytes and the shown text of each setting.
 */
#include "wedge_setup/core/SettingsText.h"

#include "wedge_setup/core/EntryNotation.h"

#include <QStringList>

#include <algorithm>
#include <span>

namespace velmora::keyloom {

namespace {

// The fallback for a byte outside a control's known values, so an odd stored number stays visible
// instead of passing for a valid choice.
QString Stored(int value)
{
    return QStringLiteral("stored value %1").arg(value);
}

// Used where a list has no entry for the code, as a list control would show nothing selected; the
// code itself is kept in the text.
QString NoSelection(int value)
{
    return QStringLiteral("no selection (stored value %1)").arg(value);
}

// A check box is checked only when its byte is 1.
QString OnOff(int value)
{
    // Any byte other than 0 or 1 is not treated as either state: a stored 2 shows as "stored value
    // 2".
    return value == 1 ? QStringLiteral("on") : value == 0 ? QStringLiteral("off") : Stored(value);
}

QString YesNo(int value)
{
    // The same three-way rule as OnOff, with the wording of a Yes/No radio pair.
    return value == 1 ? QStringLiteral("Yes") : value == 0 ? QStringLiteral("No") : Stored(value);
}

// One character as the pages show it, in brace notation where it has a
// name; a blank stands between double quotes, where alone it would be
// invisible.
QString Character(int code)
{
    if (code == ' ')
        return QStringLiteral("\" \"");
    // The code is narrowed to one UTF-16 unit and passed as a one-character run to CAsciiText's
    // display conversion.
    const char16_t c = static_cast<char16_t>(code);
    return CAsciiText().CodesToDisplay(&c, 1);
}

// A choice from a plain-code list (codes 1 to 126).
QString PlainChoice(int code)
{
    // PlainListEntry gives a negative index when the list holds no entry for the code; the stored
    // number is then shown instead of a character.
    return PlainListEntry(code) >= 0 ? Character(code) : NoSelection(code);
}

// A choice from a special list (BkSp, Tab, CR, Esc, 32 to 126).
QString SpecialChoice(int code)
{
    // Same rule as PlainChoice, checked against the special list, which also offers control codes.
    return SpecialListEntry(code) >= 0 ? Character(code) : NoSelection(code);
}

// An entry field's text, quoted so that blanks at either end show.
QString Text(std::span<const uint8_t> field)
{
    return u'"' + ShowEntryField(field) + u'"';
}

// Looks an index up in a fixed table of list texts. `count` lets a caller accept only the first
// entries of the table, so an index at or past it shows as no selection even though the table
// holds text there. For example, with count 3, index 3 gives "no selection (stored value 3)". A
// negative index does the same.
template <size_t N>
QString Entry(int index, const std::array<const char*, N>& entries, int count = static_cast<int>(N))
{
    return index >= 0 && index < count ? QString::fromLatin1(entries[static_cast<size_t>(index)]) : NoSelection(index);
}

QString Hex(std::span<const uint8_t> bytes)
{
    // Each byte becomes two upper-case hex digits, joined by single spaces: bytes 10 and 255 give
    // "0A FF". An empty span gives an empty string.
    QStringList parts;
    for (uint8_t b : bytes)
        parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(u' ');
}

QString Reserved(std::span<const uint8_t> bytes)
{
    // Collapses a run of zero bytes to "all 0" so the usual case stays short; any nonzero byte
    // shows the whole run in hex. An empty span counts as all zero.
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; }) ? QStringLiteral("all 0") : Hex(bytes);
}

// "9600-N-8-1", as the Home tab shows the input port settings.
QString InputSettings(const ParameterBlock& p)
{
    const std::string baud = BaudCodeText(p.InputBaudCode());
    // BaudCodeText yields an empty string for a code it does not know, and the raw code is then
    // shown so the value is not lost.
    const QString baudText = baud.empty() ? QStringLiteral("baud code %1").arg(p.InputBaudCode()) : QString::fromStdString(baud);
    const int parity = p.InputParity();
    // A printable parity above blank (33 to 126, such as 'N') shows as the letter itself. Anything
    // else, blank included, goes through Character so it stays visible.
    const QString parityText = parity > ' ' && parity < 127 ? QString(QChar(parity)) : Character(parity);
    // Both strings are substituted in one pass, so a % in either cannot be taken as a later
    // placeholder. For example, 9600, 'N', 8 and 1 give "9600-N-8-1".
    return QStringLiteral("%1-%2-%3-%4").arg(baudText, parityText).arg(p.InputDataBits()).arg(p.InputStopBits());
}

// The codes the removal list selects: the first RemoveCount of RemoveChars.
QString RemoveSelection(const ParameterBlock& p)
{
    const int count = p.RemoveCount();
    // The stored count can exceed the array, so at most RemoveCharsWidth codes are read. A larger
    // count is appended as "(stored count N)", and a count of 0 or less shows "none".
    const int shown = std::min(count, ParameterBlock::RemoveCharsWidth);
    QStringList codes;
    for (int i = 0; i < shown; ++i)
        codes << Character(p.RemoveChars()[static_cast<size_t>(i)]);
    QString text = codes.isEmpty() ? QStringLiteral("none") : codes.join(u' ');
    if (count > shown)
        text += QStringLiteral(" (stored count %1)").arg(count);
    return text;
}

QString Decimals(int stored)
{
    // The list selects entry 1 to 9 for the digits '1' to '9', entry 0 otherwise.
    const int places = stored >= '1' && stored <= '9' ? stored - '0' : 0;
    // Example: a stored '3' gives "3 decimal places"; a stored 0, or any byte outside '1' to '9',
    // gives "0 decimal places".
    return places == 1 ? QStringLiteral("1 decimal place") : QStringLiteral("%1 decimal places").arg(places);
}

// Collects one setup's settings into out_. Page sets the page, block and key prefix that every
// following Add stamps onto its entry, so each section calls Page before its first Add. All hands
// out_ over by moving it, so a Describer yields its list once.
class Describer {
public:
    explicit Describer(const SetupBlocks& blocks) : b_(blocks) {}

    std::vector<SettingText> All()
    {
        // Every call here runs whatever the stored values are. So any two setups give lists of
        // equal length with the same key at each index, and CompareSettings depends on that.
        Home();
        ReadSwitches();
        Removal();
        Replacement();
        for (int g = 0; g < ParsingGroupCount; ++g)
            Parsing(g);
        Unshown();
        return std::move(out_);
    }

private:
    // `offset` and `width` locate the setting's bytes in block_, the block chosen by the last Page
    // call; BytesOf reads them back from there.
    void Add(const QString& key, const QString& label, const QString& value, int offset, int width = 1)
    {
        out_.push_back({page_, prefix_ + key, label, value, block_, offset, width});
    }
    void Add(const char* key, const QString& label, const QString& value, int offset, int width = 1)
    {
        Add(QString::fromLatin1(key), label, value, offset, width);
    }
    // The defaults select the parameter block and no key prefix, so parameter-block pages need
    // only a name.
    void Page(const QString& name, int block = 0, const QString& keyPrefix = {})
    {
        page_ = name;
        block_ = block;
        prefix_ = keyPrefix;
    }

    void Home()
    {
        const ParameterBlock& p = b_.Parameters;
        Page(QStringLiteral("Home"));
        // One setting covers the four bytes from the baud code on, since the Home tab shows baud,
        // parity, data and stop bits as one text.
        Add("InputSettings", QStringLiteral("Connected serial device communications"), InputSettings(p), p.InputBaudCodeOffset, 4);
        Add("InputAutoBaud", QStringLiteral("Automatically detect the baud rate & communication parameters"), YesNo(p.InputAutoBaud()),
            p.InputAutoBaudOffset);
        Add("EopSendImmediately", QStringLiteral("Input end-of-packet: Send immediately"), OnOff(p.EopSendImmediately()),
            p.EopSendImmediatelyOffset);
        Add("EopOnCharacter", QStringLiteral("Input end-of-packet: Character"), OnOff(p.EopOnCharacter()), p.EopOnCharacterOffset);
        const int group = p.EopCrLfGroup();
        Add("EopCrLfGroup", QStringLiteral("Input end-of-packet: End-of-packet character"),
            group == 1 ? QStringLiteral("CR, CR/LF or LF/CR") : group == 0 ? QStringLiteral("Other") : Stored(group), p.EopCrLfGroupOffset);
        Add("EopOtherChar", QStringLiteral("Input end-of-packet: Other"), PlainChoice(p.EopOtherChar()), p.EopOtherCharOffset);
        Add("EopOnGapTime", QStringLiteral("Input end-of-packet: Gap time"), OnOff(p.EopOnGapTime()), p.EopOnGapTimeOffset);
        Add("GapTimeMs", QStringLiteral("Input end-of-packet: Gap time msec"), QString::number(p.GapTimeMs()), p.GapTimeMsOffset, 2);
        Add("MinPacketEnabled", QStringLiteral("Minimum packet size: Require a minimum packet size"), OnOff(p.MinPacketEnabled()),
            p.MinPacketEnabledOffset);
        Add("MinPacketSize", QStringLiteral("Minimum packet size: Minimum packet size to process"), QString::number(p.MinPacketSize()),
            p.MinPacketSizeOffset);
    }

    // One read switch's group on the Read Sw page; `offsets` are those of its
    // enable, action, repeat, repeat interval and command fields.
    void Switch(const QString& group, const QString& enableLabel, const char* keyPrefix, const std::array<int, 5>& offsets,
                std::span<const uint8_t, 21> command)
    {
        // Fields are read straight from the parameter bytes at the given offsets, so one routine
        // serves both switches.
        const auto& bytes = b_.Parameters.bytes;
        const int enabled = bytes[static_cast<size_t>(offsets[0])];
        const int action = bytes[static_cast<size_t>(offsets[1])];
        const int repeat = bytes[static_cast<size_t>(offsets[2])];
        // The repeat interval is a little-endian 16-bit word: bytes 0xE8 and 0x03 give 1000 msec.
        const int repeatMs = bytes[static_cast<size_t>(offsets[3])] | (bytes[static_cast<size_t>(offsets[3] + 1)] << 8);
        const QString key = QString::fromLatin1(keyPrefix);
        // The list holds the continuous-mode entries only while that mode is 1.
        const QString actionText = b_.Parameters.ContinuousDevice() == 1 ? Entry(action, SwitchActionsContinuous)
                                                                         : Entry(action, SwitchActionsNormal);
        // The Add order follows the page's controls rather than the offsets, so the command is
        // listed before the repeat fields.
        Add(key + QStringLiteral("Enabled"), enableLabel, OnOff(enabled), offsets[0]);
        Add(key + QStringLiteral("Action"), group + QStringLiteral(": Action"), actionText, offsets[1]);
        // The command setting spans all 21 bytes of its field, so a change in any of them shows as
        // a difference in this setting.
        Add(key + QStringLiteral("Cmd"), group + QStringLiteral(": Cmd"), Text(command), offsets[4], static_cast<int>(command.size()));
        Add(key + QStringLiteral("Repeat"), group + QStringLiteral(": Repeat every"), OnOff(repeat), offsets[2]);
        Add(key + QStringLiteral("RepeatMs"), group + QStringLiteral(": Repeat every msec"), QString::number(repeatMs), offsets[3], 2);
    }

    void ReadSwitches()
    {
        const ParameterBlock& p = b_.Parameters;
        Page(QStringLiteral("Read Sw"));
        Switch(QStringLiteral("Push button read switch"), QStringLiteral("Enable push button read switch"), "PushSwitch",
               {p.PushSwitchEnabledOffset, p.PushSwitchActionOffset, p.PushSwitchRepeatOffset, p.PushSwitchRepeatMsOffset,
                p.PushSwitchCmdOffset},
               p.PushSwitchCmd());
        Switch(QStringLiteral("Remote read switch"), QStringLiteral("Enable remote read switch"), "RemoteSwitch",
               {p.RemoteSwitchEnabledOffset, p.RemoteSwitchActionOffset, p.RemoteSwitchRepeatOffset, p.RemoteSwitchRepeatMsOffset,
                p.RemoteSwitchCmdOffset},
               p.RemoteSwitchCmd());
        Add("ContinuousDevice", QStringLiteral("Serial device sends continuously, use read switches"), OnOff(p.ContinuousDevice()),
            p.ContinuousDeviceOffset);
    }

    void Removal()
    {
        const ParameterBlock& p = b_.Parameters;
        Page(QStringLiteral("Remove"));
        Add("RemoveEnabled", QStringLiteral("Enable character removal"), OnOff(p.RemoveEnabled()), p.RemoveEnabledOffset);
        Add("RemoveControl", QStringLiteral("All control (Bksp, Tab, CR, Esc)"), OnOff(p.RemoveControl()), p.RemoveControlOffset);
        Add("RemoveAlpha", QStringLiteral("All alpha (a to z, A to Z)"), OnOff(p.RemoveAlpha()), p.RemoveAlphaOffset);
        Add("RemoveNumeric", QStringLiteral("All numeric (0 to 9, decimal, minus, plus)"), OnOff(p.RemoveNumeric()), p.RemoveNumericOffset);
        Add("RemoveNonNumeric", QStringLiteral("All non-numeric"), OnOff(p.RemoveNonNumeric()), p.RemoveNonNumericOffset);
        Add("RemoveExtended", QStringLiteral("All extended (ASCII 127 and larger)"), OnOff(p.RemoveExtended()), p.RemoveExtendedOffset);
        Add("RemoveSpecific", QStringLiteral("Specific characters"), OnOff(p.RemoveSpecific()), p.RemoveSpecificOffset);
        // The count byte and the code array form one setting spanning 1 + RemoveCharsWidth bytes
        // from the count.
        Add("RemoveChars", QStringLiteral("Specific characters: selected"), RemoveSelection(p), p.RemoveCountOffset,
            1 + ParameterBlock::RemoveCharsWidth);
    }

    void Replacement()
    {
        const ParameterBlock& p = b_.Parameters;
        Page(QStringLiteral("Replace"));
        Add("ReplaceEnabled", QStringLiteral("Enable character replacement"), OnOff(p.ReplaceEnabled()), p.ReplaceEnabledOffset);
        Add("ReplaceCommaToTab", QStringLiteral("Change all commas to tabs"), OnOff(p.ReplaceCommaToTab()), p.ReplaceCommaToTabOffset);
        Add("ReplaceCommaToCr", QStringLiteral("Change all commas to carriage returns"), OnOff(p.ReplaceCommaToCr()),
            p.ReplaceCommaToCrOffset);
        Add("ReplaceCrToTab", QStringLiteral("Change all carriage returns to tabs"), OnOff(p.ReplaceCrToTab()), p.ReplaceCrToTabOffset);
        Add("ReplacePair1Enabled", QStringLiteral("Change all (first)"), OnOff(p.ReplacePair1Enabled()), p.ReplacePair1EnabledOffset);
        Add("ReplacePair1From", QStringLiteral("Change all (first): from"), PlainChoice(p.ReplacePair1From()), p.ReplacePair1FromOffset);
        // The 'from' side uses the plain-code list and the 'to' side the special list, as the two
        // pickers differ.
        Add("ReplacePair1To", QStringLiteral("Change all (first): to"), SpecialChoice(p.ReplacePair1To()), p.ReplacePair1ToOffset);
        Add("ReplacePair2Enabled", QStringLiteral("Change all (second)"), OnOff(p.ReplacePair2Enabled()), p.ReplacePair2EnabledOffset);
        Add("ReplacePair2From", QStringLiteral("Change all (second): from"), PlainChoice(p.ReplacePair2From()), p.ReplacePair2FromOffset);
        Add("ReplacePair2To", QStringLiteral("Change all (second): to"), SpecialChoice(p.ReplacePair2To()), p.ReplacePair2ToOffset);
    }

    void Parsing(int g)
    {
        // Group g is stored as block g + 1, since block 0 is the parameter block. Keys gain a
        // "ParsingN." prefix so the same field names stay distinct across groups: group index 1
        // gives "Parsing2.EopChar".
        const ParsingBlock& p = b_.Parsing[static_cast<size_t>(g)];
        Page(QStringLiteral("Parse #%1").arg(g + 1), g + 1, QStringLiteral("Parsing%1.").arg(g + 1));
        // ParseActionCount limits how many entries of ParseActions this group's lists offer, so an
        // action index at or past it shows as no selection.
        const int actions = ParseActionCount(g);
        Add("GroupEnabled", QStringLiteral("Enable parsing group %1").arg(g + 1), OnOff(p.GroupEnabled()), p.GroupEnabledOffset);
        Add("UseMatchString", QStringLiteral("Use match string"), OnOff(p.UseMatchString()), p.UseMatchStringOffset);
        Add("MatchString", QStringLiteral("Match string"), Text(p.MatchString()), p.MatchStringOffset, ParsingBlock::MatchStringWidth);
        Add("MatchFoundAction", QStringLiteral("Match Found"), Entry(p.MatchFoundAction(), ParseActions, actions), p.MatchFoundActionOffset);
        Add("MatchNotFoundAction", QStringLiteral("Match Not Found"), Entry(p.MatchNotFoundAction(), ParseActions, actions),
            p.MatchNotFoundActionOffset);
        Add("UsePositions", QStringLiteral("Use character positions"), OnOff(p.UsePositions()), p.UsePositionsOffset);
        // The character positions are 2-byte fields, so both bytes belong to the setting.
        Add("PositionFrom", QStringLiteral("Use character positions: from"), QString::number(p.PositionFrom()), p.PositionFromOffset, 2);
        Add("PositionTo", QStringLiteral("Use character positions: to"), QString::number(p.PositionTo()), p.PositionToOffset, 2);
        Add("FindFirstNumeric", QStringLiteral("Find first numeric field"), OnOff(p.FindFirstNumeric()), p.FindFirstNumericOffset);
        Add("DecimalPointRequired", QStringLiteral("Decimal point required"), OnOff(p.DecimalPointRequired()),
            p.DecimalPointRequiredOffset);
        Add("RoundEnabled", QStringLiteral("Round Numeric Value"), OnOff(p.RoundEnabled()), p.RoundEnabledOffset);
        Add("RoundDecimals", QStringLiteral("Round Numeric Value: decimal places"), Decimals(p.RoundDecimals()), p.RoundDecimalsOffset);
        Add("PrefixEnabled", QStringLiteral("Prefix"), OnOff(p.PrefixEnabled()), p.PrefixEnabledOffset);
        Add("PrefixText", QStringLiteral("Prefix: text"), Text(p.PrefixText()), p.PrefixTextOffset, ParsingBlock::PrefixTextWidth);
        Add("PrefixExcelDateTime", QStringLiteral("Prefix: Excel Date and Time"), OnOff(p.PrefixExcelDateTime()),
            p.PrefixExcelDateTimeOffset);
        Add("SuffixEnabled", QStringLiteral("Suffix"), OnOff(p.SuffixEnabled()), p.SuffixEnabledOffset);
        Add("SuffixText", QStringLiteral("Suffix: text"), Text(p.SuffixText()), p.SuffixTextOffset, ParsingBlock::SuffixTextWidth);
        Add("SuffixExcelDateTime", QStringLiteral("Suffix: Excel Date and Time"), OnOff(p.SuffixExcelDateTime()),
            p.SuffixExcelDateTimeOffset);
        Add("AddEopChar", QStringLiteral("Add end-of-packet character"), OnOff(p.AddEopChar()), p.AddEopCharOffset);
        Add("EopChar", QStringLiteral("End-of-packet character"), SpecialChoice(p.EopChar()), p.EopCharOffset);
    }

    void Unshown()
    {
        const ParameterBlock& p = b_.Parameters;
        Page(QString::fromLatin1(UnshownPage));
        // These bytes have no control, but they are still listed, so a difference in them shows up
        // in a comparison.
        Add("PresetLead", QStringLiteral("Preset bytes 0 and 1"), Hex(std::span<const uint8_t>(p.bytes.data(), 2)), p.PresetLeadOffset, 2);
        Add("PresetByte", QStringLiteral("Preset byte 106"), Hex(std::span<const uint8_t>(p.bytes.data() + p.PresetByteOffset, 1)),
            p.PresetByteOffset);
        Add("Reserved", QStringLiteral("Reserved bytes of the parameter block"), Reserved(p.Reserved()), p.ReservedOffset,
            ParameterBlock::ReservedWidth);
        for (int g = 0; g < ParsingGroupCount; ++g) {
            const ParsingBlock& q = b_.Parsing[static_cast<size_t>(g)];
            // Page is called again for each group, so the reserved bytes are taken from that
            // group's block and keyed "ParsingN.Reserved".
            Page(QString::fromLatin1(UnshownPage), g + 1, QStringLiteral("Parsing%1.").arg(g + 1));
            Add("Reserved", QStringLiteral("Reserved bytes of parsing group %1").arg(g + 1), Reserved(q.Reserved()), q.ReservedOffset,
                ParsingBlock::ReservedWidth);
        }
    }

    const SetupBlocks& b_;
    std::vector<SettingText> out_;
    QString page_;
    QString prefix_;
    int block_ = 0;
};

std::span<const uint8_t> BytesOf(const SetupBlocks& blocks, const SettingText& s)
{
    // Maps a setting back to its bytes: block 0 is the parameter block and block n the parsing
    // block at index n - 1. Block, offset and width must be as the Describer set them.
    const uint8_t* base = s.block == 0 ? blocks.Parameters.bytes.data() : blocks.Parsing[static_cast<size_t>(s.block - 1)].bytes.data();
    return {base + s.offset, static_cast<size_t>(s.width)};
}

} // namespace

std::vector<SettingText> DescribeSettings(const SetupBlocks& blocks)
{
    // A fresh Describer for each call, since All moves its list out.
    return Describer(blocks).All();
}

std::vector<SettingDifference> CompareSettings(const SetupBlocks& a, const SetupBlocks& b)
{
    // Both sides come from the same value-independent walk, so left and right match in length and
    // key and are compared position by position.
    const std::vector<SettingText> left = DescribeSettings(a);
    const std::vector<SettingText> right = DescribeSettings(b);
    std::vector<SettingDifference> out;
    for (size_t i = 0; i < left.size(); ++i) {
        const auto x = BytesOf(a, left[i]);
        const auto y = BytesOf(b, right[i]);
        // Bytes are compared as well as texts, because different bytes can format to the same
        // text.
        const bool bytesDiffer = !std::equal(x.begin(), x.end(), y.begin(), y.end());
        if (!bytesDiffer && left[i].value == right[i].value)
            continue;
        SettingDifference d{left[i].page, left[i].key, left[i].label, left[i].value, right[i].value};
        // When the texts agree but the bytes do not, each side gets its hex bytes appended, so the
        // reader can see what differs.
        if (d.a == d.b) {
            d.a += QStringLiteral(" (stored bytes %1)").arg(Hex(x));
            d.b += QStringLiteral(" (stored bytes %1)").arg(Hex(y));
        }
        out.push_back(std::move(d));
    }
    return out;
}

QString BlockName(int block)
{
    if (block == 0)
        return QStringLiteral("parameter block");
    // The same number fills both %1 placeholders: block 2 gives "parsing block of group 2 (Parse
    // #2)".
    return QStringLiteral("parsing block of group %1 (Parse #%1)").arg(block);
}

} // namespace velmora::keyloom
