// The local commands window: text composed by the user and sent with Send.
// Typed control characters (except Enter and Backspace) and characters above
// 126 become \x escape text, so everything typed survives the escape
// conversion on sending. Lines never wrap; the window scrolls sideways to
// keep the caret in view.
#pragma once

#include <QPlainTextEdit>

#include <QMenu>

namespace velmora::lorvex {

class CUserCmdScreen : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int ControlId = 1002;

    explicit CUserCmdScreen(QWidget* parent = nullptr);

    // One typed character (key code) with the window's rules: 13 breaks the
    // line, 8 is ignored (the Backspace key deletes by itself), other codes
    // below 32 and above 126 insert their \x escape.
    void TypeChar(int keyCode);
    // The whole text with line breaks as carriage returns (13).
    QString CommandText() const;
    void SetBackground(const QColor& colour);
    void SetFontPoints(double points);
    // Empties the window and scrolls both ways back to the start.
    void Clear();

    // The "Local_Cmds" context menu (commands go to the owner).
    QMenu* CreateContextMenu(QWidget* parent);

signals:
    // 57635 Cut, 57634 Copy, 57637 Paste, 1306 Clear, 1307 Send.
    void ContextCommand(int commandId);
    // The context menu is about to open: its commands get enabled.
    void ContextMenuPreparing(QMenu* menu);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Keeps the caret in view sideways; after a line break back at the left.
    void TrackCaret(bool lineStart);
};

} // namespace velmora::lorvex
