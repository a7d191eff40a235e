// Entry fields commit what was typed when they lose the keyboard focus:
// special-character fields store the parsed codes and show the canonical
// brace notation; number fields store the clamped number and show it.
//
//     WireEntryField(edit, [this] { return Block().PushSwitchCmd(); }, CommandStoreMax, [this] { Refresh(); });
//     ShowEntryField(edit, Block().PushSwitchCmd());          // when loading
//     MakeNumberField(edit, 4);                                // digits only, 4 characters
//     WireNumberField(edit, [this](const QString& t) { return rules::CommitGapTime(Block(), t); }, [this] { ... });
//
// The device field is asked for at each commit, so it always names the
// document's current block.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

class QLineEdit;
class QString;

namespace velmora::keyloom {

// Runs `commit` whenever `field` loses the focus, except to a popup opened
// over it (its context menu), which does not end the editing.
void OnFocusLoss(QLineEdit* field, std::function<void()> commit);

// A special-character field: on focus loss the typed text is parsed, at most
// `storeMax` codes are stored into the device field, the canonical text is
// put back, then `after` runs (enabling and status refresh).
void WireEntryField(QLineEdit* field, std::function<std::span<uint8_t>()> deviceField, int storeMax,
                    std::function<void()> after);
// Shows a stored device text in brace notation.
void ShowEntryField(QLineEdit* field, std::span<const uint8_t> deviceField);

// Digits only, at most `maxChars` of them typed.
void MakeNumberField(QLineEdit* field, int maxChars);
// On focus loss `commit` stores the number read from the text and returns
// the stored value, which is written back; then `after` runs.
void WireNumberField(QLineEdit* field, std::function<int(const QString&)> commit, std::function<void()> after);

} // namespace velmora::keyloom
