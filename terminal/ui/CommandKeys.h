// The keyboard shortcuts of the terminal's commands, in one table: the
// frame gives them to its actions, and the two screens use it to keep such
// a key for its command. A disabled command's key does nothing; it never
// reaches the port as a typed control character (Ctrl+S would send XOFF).
#pragma once

#include <QKeySequence>
#include <QList>

class QKeyEvent;

namespace velmora::lorvex {

// The shortcuts of a command (empty for commands without any).
QList<QKeySequence> CommandShortcuts(int commandId);

// The command a key press is bound to, or 0.
int CommandForKey(const QKeyEvent* event);

} // namespace velmora::lorvex
