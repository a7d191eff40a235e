/*
 * Sends the Edit commands to whichever of the two screens has the keyboard focus, and answers the
 * enable checks for menus and context menus from the same focus test.
 */
#include "terminal/ui/CEditCommands.h"

#include "terminal/ui/CUserCmdScreen.h"
#include "terminal/ui/CVideoScreen.h"
#include "terminal/ui/ControlIds.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>

namespace velmora::lorvex {

CEditCommands::CEditCommands(CVideoScreen* commScreen, CUserCmdScreen* localScreen, std::function<bool()> canPrint)
    : comm_(commScreen), local_(localScreen), canPrint_(std::move(canPrint))
{
}

// Only the screens themselves count: focus on any other widget, or on none, gives nullptr and
// disables every command.
QWidget* CEditCommands::FocusedScreen() const
{
    QWidget* focus = QApplication::focusWidget();
    if (focus == comm_ || focus == local_)
        return focus;
    return nullptr;
}

bool CEditCommands::CanUndo() const { return FocusedScreen() == local_; }
bool CEditCommands::CanCut() const { return FocusedScreen() == local_; }
bool CEditCommands::CanPaste() const { return FocusedScreen() == local_; }
bool CEditCommands::CanCopy() const { return FocusedScreen() != nullptr; }

void CEditCommands::Undo()
{
    if (CanUndo())
        local_->undo();
}

void CEditCommands::Cut()
{
    if (CanCut())
        local_->cut();
}

void CEditCommands::Copy()
{
    // The screen copies its selection as shown (cuts joined).
    if (FocusedScreen() == comm_)
        comm_->copy();
    else if (FocusedScreen() == local_)
        local_->copy();
}

void CEditCommands::Paste()
{
    if (!CanPaste())
        return;
    // Plain text only.
    const QString text = QGuiApplication::clipboard()->text();
    // Empty clipboard text inserts nothing; insertPlainText drops any formatting.
    if (!text.isEmpty())
        local_->insertPlainText(text);
}

void CEditCommands::PrepareContextMenu(QMenu* menu) const
{
    for (QAction* action : menu->actions()) {
        // Entries are matched by an object name that holds the command id; a name that is not a
        // number reads as 0, and that entry is left unchanged. Print stays disabled when no
        // canPrint check was given.
        switch (action->objectName().toInt()) {
        case ID_EDIT_COPY: action->setEnabled(CanCopy()); break;
        case ID_EDIT_CUT: action->setEnabled(CanCut()); break;
        case ID_EDIT_PASTE: action->setEnabled(CanPaste()); break;
        case ID_FILE_PRINT: action->setEnabled(canPrint_ && canPrint_()); break;
        default: break;
        }
    }
}

} // namespace velmora::lorvex
