// The editing rules the pages keep, as plain operations on the blocks, so a
// page only forwards the user's action and shows the result.
#pragma once

#include "wedge_setup/core/DeviceBlocks.h"

#include <QString>

#include <vector>

namespace velmora::keyloom::rules {

// End-of-packet detection: at any time at least one of "Send immediately",
// "Character" and "Gap time" is on, and "Send immediately" excludes the
// other two together with the minimum packet size and all functions.
void SetSendImmediately(SetupBlocks& blocks, bool on);
void SetEopOnCharacter(SetupBlocks& blocks, bool on);
void SetEopOnGapTime(SetupBlocks& blocks, bool on);

// "Enable All" / "Disable All": both read switches follow `on`; removal,
// replacement and the three parsing groups only when not sending immediately.
void SetAllFunctions(SetupBlocks& blocks, bool on);

// The two switch modes have different action lists: changing the mode
// resets both actions to the first entry.
void SetContinuousDevice(ParameterBlock& block, bool on);
// Continuous mode is off whenever neither read switch is enabled. Returns
// true when the mode was reset (the page then refills its lists).
bool ClearContinuousWhenOff(ParameterBlock& block);

// Commas go to tabs or to carriage returns, never both.
void SetCommaToTab(ParameterBlock& block, bool on);
void SetCommaToCr(ParameterBlock& block, bool on);

// The removal list changed its selection: `selectedEntries` are the selected
// list entries (entry i is code i + 1) and `caretEntry` the one just clicked.
// Stores the count and the codes in ascending order followed by zeros, never
// more than 20. However the selection grew (one click, a drag, select-all),
// the entries the block held before stay, then new ones in list order with
// the caret's entry last, up to 20. Returns the entries the list must
// deselect (ascending), so that it shows exactly the stored codes.
std::vector<int> ApplyRemoveSelection(ParameterBlock& block, std::vector<int> selectedEntries, int caretEntry);
// "Clear": no code selected; the old codes stay behind the count.
void ClearRemoveSelection(ParameterBlock& block);

// Leaving a parsing page: a reversed range is put in order.
void SwapPositionsIfReversed(ParsingBlock& block);
// Rounding starts with no decimals when it was never chosen.
void SetRoundEnabled(ParsingBlock& block, bool on);

// Numbers typed into entry fields: the value as read (empty or unreadable
// text reads 0) clamped into its range. Each returns the stored value for the
// page to write back.
int CommitGapTime(ParameterBlock& block, const QString& text);          // 10 to 5000
int CommitMinPacketSize(ParameterBlock& block, const QString& text);    // 2 to 10
int CommitPushRepeat(ParameterBlock& block, const QString& text);       // 20 to 60000
int CommitRemoteRepeat(ParameterBlock& block, const QString& text);     // 20 to 60000
// Positions 1 to 250; a negative number counts as above the range.
int CommitPositionFrom(ParsingBlock& block, const QString& text);
int CommitPositionTo(ParsingBlock& block, const QString& text);

// The number an entry field holds: optional blanks and sign, then digits up
// to the first other character; 0 when there are none. Saturates.
long long ReadEntryNumber(const QString& text);

} // namespace velmora::keyloom::rules
