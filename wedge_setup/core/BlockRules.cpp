/*
 * Keeps the setup pages' option rules on the parameter block and the parsing blocks. Each
 * operation changes the flag it was asked for and then repairs the flags that depend on it, such
 * as the end-of-packet choices, the comma replacements and the continuous-device actions. The
 * Commit functions turn a field's text into a number clamped to its range, store it and return it
 * for the page to show. ApplyRemoveSelection maps list entries to removal codes and keeps the
 * count and the code array consistent.
 */
#include "wedge_setup/core/BlockRules.h"

#include <algorithm>
#include <limits>

namespace velmora::keyloom::rules {

void SetSendImmediately(SetupBlocks& blocks, bool on)
{
    ParameterBlock& p = blocks.Parameters;
    if (on) {
        // Send immediately turns off both other end-of-packet methods, the minimum packet size,
        // removal, replacement and every parsing group.
        p.SetEopSendImmediately(1);
        p.SetEopOnCharacter(0);
        p.SetEopOnGapTime(0);
        p.SetMinPacketEnabled(0);
        p.SetRemoveEnabled(0);
        p.SetReplaceEnabled(0);
        for (auto& g : blocks.Parsing)
            g.SetGroupEnabled(0);
    } else {
        p.SetEopSendImmediately(0);
        // With Send immediately off and neither other method on, Character is chosen so that some
        // end-of-packet method stays set.
        if (!p.EopOnCharacter() && !p.EopOnGapTime())
            p.SetEopOnCharacter(1);
    }
}

void SetEopOnCharacter(SetupBlocks& blocks, bool on)
{
    ParameterBlock& p = blocks.Parameters;
    if (on) {
        p.SetEopSendImmediately(0);
        p.SetEopOnCharacter(1);
    } else {
        p.SetEopOnCharacter(0);
        // If Gap time is off as well, Character goes straight back on, so the last method left
        // cannot be turned off.
        if (p.EopOnGapTime() == 0)
            p.SetEopOnCharacter(1);
    }
}

void SetEopOnGapTime(SetupBlocks& blocks, bool on)
{
    ParameterBlock& p = blocks.Parameters;
    if (on) {
        p.SetEopSendImmediately(0);
        p.SetEopOnGapTime(1);
    } else {
        p.SetEopOnGapTime(0);
        // Turning off Gap time while Character is off switches Character on in its place.
        if (p.EopOnCharacter() == 0)
            p.SetEopOnCharacter(1);
    }
}

void SetAllFunctions(SetupBlocks& blocks, bool on)
{
    ParameterBlock& p = blocks.Parameters;
    p.SetPushSwitchEnabled(on ? 1 : 0);
    p.SetRemoteSwitchEnabled(on ? 1 : 0);
    // Only an exact 1 counts as sending immediately. For example, Enable All with Send immediately
    // on enables both switches but leaves removal, replacement and parsing off.
    const uint8_t functions = on && p.EopSendImmediately() != 1 ? 1 : 0;
    p.SetRemoveEnabled(functions);
    p.SetReplaceEnabled(functions);
    for (auto& g : blocks.Parsing)
        g.SetGroupEnabled(functions);
}

void SetContinuousDevice(ParameterBlock& block, bool on)
{
    // Both actions go back to index 0 because an index from one mode's list may mean something
    // else, or nothing, in the other mode's list.
    block.SetContinuousDevice(on ? 1 : 0);
    block.SetPushSwitchAction(0);
    block.SetRemoteSwitchAction(0);
}

bool ClearContinuousWhenOff(ParameterBlock& block)
{
    // While either read switch is enabled the mode stays as it is and false tells the page not to
    // refill its lists.
    if (block.PushSwitchEnabled() == 1 || block.RemoteSwitchEnabled() == 1)
        return false;
    SetContinuousDevice(block, false);
    return true;
}

void SetCommaToTab(ParameterBlock& block, bool on)
{
    block.SetReplaceCommaToTab(on ? 1 : 0);
    if (on)
        block.SetReplaceCommaToCr(0);
}

void SetCommaToCr(ParameterBlock& block, bool on)
{
    block.SetReplaceCommaToCr(on ? 1 : 0);
    if (on)
        block.SetReplaceCommaToTab(0);
}

std::vector<int> ApplyRemoveSelection(ParameterBlock& block, std::vector<int> selectedEntries, int caretEntry)
{
    constexpr size_t MaxCodes = ParameterBlock::RemoveCharsWidth;
    // Sorting and removing duplicates make the size compare and the ascending storage hold however
    // the list reported its selection.
    std::sort(selectedEntries.begin(), selectedEntries.end());
    selectedEntries.erase(std::unique(selectedEntries.begin(), selectedEntries.end()), selectedEntries.end());
    std::vector<int> deselect;
    if (selectedEntries.size() > MaxCodes) {
        // What the block held stays (never more than 20 entries); the
        // newcomers fill what is left.
        const auto codes = block.RemoveChars();
        // The held count is capped at the array width, so an out-of-range count can never read
        // past the array.
        const size_t held = std::min<size_t>(block.RemoveCount(), codes.size());
        std::vector<int> before;
        for (size_t i = 0; i < held; ++i)
            before.push_back(PlainListEntry(codes[i]));
        const auto wasHeld = [&before](int entry) {
            return std::find(before.begin(), before.end(), entry) != before.end();
        };
        std::vector<int> keep;
        std::vector<int> added;
        for (int entry : selectedEntries)
            (wasHeld(entry) ? keep : added).push_back(entry);
        // The entry just clicked is the first to go.
        const auto caret = std::find(added.begin(), added.end(), caretEntry);
        if (caret != added.end())
            std::rotate(caret, caret + 1, added.end());
        for (int entry : added)
            (keep.size() < MaxCodes ? keep : deselect).push_back(entry);
        std::sort(keep.begin(), keep.end());
        std::sort(deselect.begin(), deselect.end());
        selectedEntries = std::move(keep);
    }
    // The count is the number of selected entries, which after trimming is at most the width.
    block.SetRemoveCount(static_cast<uint8_t>(selectedEntries.size()));
    auto codes = block.RemoveChars();
    // Every slot is zeroed before the selected codes are written from the front, so the slots past
    // the count read 0.
    std::fill(codes.begin(), codes.end(), 0);
    size_t i = 0;
    for (int entry : selectedEntries)
        codes[i++] = static_cast<uint8_t>(PlainListCode(entry));
    return deselect;
}

void ClearRemoveSelection(ParameterBlock& block)
{
    block.SetRemoveCount(0);
}

void SwapPositionsIfReversed(ParsingBlock& block)
{
    // For example, From 40 and To 10 become From 10 and To 40; an equal or ordered pair is left
    // unchanged.
    if (block.PositionTo() < block.PositionFrom()) {
        const uint16_t from = block.PositionFrom();
        block.SetPositionFrom(block.PositionTo());
        block.SetPositionTo(from);
    }
}

void SetRoundEnabled(ParsingBlock& block, bool on)
{
    block.SetRoundEnabled(on ? 1 : 0);
    // Zero marks decimals as never chosen; the stored default is the character '0', not the number
    // zero.
    if (on && block.RoundDecimals() == 0)
        block.SetRoundDecimals('0');
}

long long ReadEntryNumber(const QString& text)
{
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    // Once value reaches Limit, further digits are skipped, so value * 10 + 9 can never overflow
    // and a long run of digits saturates near max/10.
    constexpr long long Limit = std::numeric_limits<long long>::max() / 10 - 10;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        if (value < Limit)
            value = value * 10 + (text[i].unicode() - u'0');
    }
    return negative ? -value : value;
}

namespace {

int Clamp(long long value, int low, int high)
{
    // The clamp is done in long long before narrowing, so values past int's range still land on
    // low or high.
    return static_cast<int>(std::clamp<long long>(value, low, high));
}

int ClampPosition(const QString& text)
{
    const long long v = ReadEntryNumber(text);
    // A negative number reads as too large, so "-5" stores 250; "0" stores 1 and "300" stores 250.
    return v < 0 ? 250 : Clamp(v, 1, 250);
}

} // namespace

int CommitGapTime(ParameterBlock& block, const QString& text)
{
    // Unreadable text reads 0 and so stores 10; "99999" stores 5000.
    const int v = Clamp(ReadEntryNumber(text), 10, 5000);
    block.SetGapTimeMs(static_cast<uint16_t>(v));
    return v;
}

int CommitMinPacketSize(ParameterBlock& block, const QString& text)
{
    // The same text-to-number reading as the gap time, here clamped to 2 to 10.
    const int v = Clamp(ReadEntryNumber(text), 2, 10);
    block.SetMinPacketSize(static_cast<uint8_t>(v));
    return v;
}

int CommitPushRepeat(ParameterBlock& block, const QString& text)
{
    // Here a result below 20 is raised to 20, for example "5" stores 20.
    const int v = Clamp(ReadEntryNumber(text), 20, 60000);
    block.SetPushSwitchRepeatMs(static_cast<uint16_t>(v));
    return v;
}

int CommitRemoteRepeat(ParameterBlock& block, const QString& text)
{
    const int v = Clamp(ReadEntryNumber(text), 20, 60000);
    block.SetRemoteSwitchRepeatMs(static_cast<uint16_t>(v));
    return v;
}

int CommitPositionFrom(ParsingBlock& block, const QString& text)
{
    // From and To share the position rule; their order is fixed only later, by
    // SwapPositionsIfReversed.
    const int v = ClampPosition(text);
    block.SetPositionFrom(static_cast<uint16_t>(v));
    return v;
}

int CommitPositionTo(ParsingBlock& block, const QString& text)
{
    const int v = ClampPosition(text);
    block.SetPositionTo(static_cast<uint16_t>(v));
    return v;
}

} // namespace velmora::keyloom::rules
