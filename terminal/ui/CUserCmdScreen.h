// The local commands window: text composed by the user and sent with Send.
// Typed control characters (except Enter and Backspace) and characters above
// 126 become \x escape text, so everything typed survives the escape
// conversion on sending.
#pragma once

#include <QPlainTextEdit>

class QMenu;

namespace velmora::lorvex {

class CLorvexView;

class CUserCmdScreen : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int ControlId = 1002;

    explicit CUserCmdScreen(QWidget* parent = nullptr);
    void SetOwner(CLorvexView* owner) { owner_ = owner; }

    // One typed character (key code) with the window's rules.
    void TypeChar(int keyCode);
    // The whole text with line breaks as carriage returns (13).
    QString CommandText() const;
    void SetBackground(const QColor& colour);
    void SetFontPoints(double points);

    // The "Local_Cmds" context menu (commands go to the owner).
    QMenu* CreateContextMenu(QWidget* parent);

signals:
    // 57635 Cut, 57634 Copy, 57637 Paste, 1306 Clear, 1307 Send.
    void ContextCommand(int commandId);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    CLorvexView* owner_ = nullptr;
};

} // namespace velmora::lorvex
