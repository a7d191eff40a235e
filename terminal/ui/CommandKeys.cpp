/*
 * A table of command ids and key combinations, searched both ways. CommandShortcuts gathers every
 * combination listed for an id, in table order (Copy gets Ctrl+C and Ctrl+Insert), and
 * CommandForKey returns the id of the first entry matching a key event. LeaveKeyToCommand and
 * SwallowCommandKey both rest on CommandForKey: one refuses a command key's ShortcutOverride so
 * the shortcut runs, the other accepts the key press that arrives when the shortcut did not run,
 * so that press goes nowhere.
 */
#include "terminal/ui/CommandKeys.h"

#include "terminal/ui/ControlIds.h"

#include <QKeyEvent>

#include <array>

namespace velmora::lorvex {

namespace {

struct CommandKey {
    int commandId;
    QKeyCombination key;
};

// The accelerator table of the main window.
const std::array<CommandKey, 13> kCommandKeys = {{
    {ID_FILE_NEW, Qt::CTRL | Qt::Key_N},
    {ID_FILE_OPEN, Qt::CTRL | Qt::Key_O},
    {ID_FILE_SAVE, Qt::CTRL | Qt::Key_S},
    {ID_EDIT_UNDO, Qt::CTRL | Qt::Key_Z},
    {ID_EDIT_UNDO, Qt::ALT | Qt::Key_Backspace},
    {ID_EDIT_CUT, Qt::CTRL | Qt::Key_X},
    {ID_EDIT_CUT, Qt::SHIFT | Qt::Key_Delete},
    {ID_EDIT_COPY, Qt::CTRL | Qt::Key_C},
    {ID_EDIT_COPY, Qt::CTRL | Qt::Key_Insert},
    {ID_EDIT_PASTE, Qt::CTRL | Qt::Key_V},
    {ID_EDIT_PASTE, Qt::SHIFT | Qt::Key_Insert},
    {ID_NEXT_PANE, QKeyCombination(Qt::Key_F6)},
    {ID_PREV_PANE, Qt::SHIFT | Qt::Key_F6},
}};

} // namespace

QList<QKeySequence> CommandShortcuts(int commandId)
{
    QList<QKeySequence> keys;
    // A command without entries gets an empty list.
    for (const CommandKey& entry : kCommandKeys) {
        if (entry.commandId == commandId)
            keys << QKeySequence(entry.key);
    }
    return keys;
}

int CommandForKey(const QKeyEvent* event)
{
    // The keypad's Insert and Delete count as the others.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Keypad is stripped first, so a keypad Shift+Insert equals the table's Shift+Insert entry and
    // gives Paste.
    const QKeyCombination pressed(modifiers, static_cast<Qt::Key>(event->key()));
    for (const CommandKey& entry : kCommandKeys) {
        if (entry.key == pressed)
            return entry.commandId;
    }
    // 0 is free to mean no command because every id in the table is nonzero.
    return 0;
}

bool LeaveKeyToCommand(QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride || CommandForKey(static_cast<QKeyEvent*>(event)) == 0)
        return false;
    // Ignoring an override lets the shortcut system take the key instead of the focused widget.
    event->ignore();
    return true;
}

bool SwallowCommandKey(QKeyEvent* event)
{
    if (CommandForKey(event) == 0)
        return false;
    // Accepting keeps the key from going on to the parent widgets.
    event->accept();
    return true;
}

} // namespace velmora::lorvex
