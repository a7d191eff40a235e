// The Edit commands (Undo, Cut, Copy, Paste) on the two screens: they act on
// the focused one. Undo, Cut and Paste work only in the local commands
// window (Paste as plain text), Copy in either; with the focus elsewhere
// they do nothing. The menu, the toolbar and the context menus are enabled
// by the same rules.
#pragma once

#include <functional>

class QMenu;
class QWidget;

namespace velmora::lorvex {

class CUserCmdScreen;
class CVideoScreen;

class CEditCommands {
public:
    // `canPrint` tells whether the Print entry of a context menu is usable.
    CEditCommands(CVideoScreen* commScreen, CUserCmdScreen* localScreen, std::function<bool()> canPrint = {});
    virtual ~CEditCommands() = default;

    bool CanUndo() const;
    bool CanCut() const;
    bool CanCopy() const;
    bool CanPaste() const;
    void Undo();
    void Cut();
    void Copy();
    void Paste();

    // Enables the entries of a screen's context menu as the Edit menu is.
    void PrepareContextMenu(QMenu* menu) const;

private:
    // The focused screen, or nullptr.
    QWidget* FocusedScreen() const;

    CVideoScreen* comm_;
    CUserCmdScreen* local_;
    std::function<bool()> canPrint_;
};

} // namespace velmora::lorvex
