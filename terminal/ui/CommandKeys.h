// The keyboard shortcuts of the terminal's commands, in one table: the
// frame gives them to its actions, and the two screens use it to keep such
// a key for its command. A disabled command's key does nothing; it never
// reaches the port as a typed control character (Ctrl+S would send XOFF).
#pragma once

#include <QKeySequence>
#include <QList>

class QEvent;
class QKeyEvent;

namespace velmora::lorvex {

// The shortcuts of a command (empty for commands without any).
QList<QKeySequence> CommandShortcuts(int commandId);

// The command a key press is bound to, or 0.
int CommandForKey(const QKeyEvent* event);

// For the screens' event(): a command's key must not be taken by the
// screen before the command sees it (a text control would copy on Ctrl+C
// itself). True when `event` was such a key's override request, refused.
bool LeaveKeyToCommand(QEvent* event);
// For the screens' keyPressEvent(): a command's key arrives there only when
// its command is disabled, and then does nothing. True when it was one.
bool SwallowCommandKey(QKeyEvent* event);

} // namespace velmora::lorvex
