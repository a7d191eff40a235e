/*
 * Edits the local command text as a QPlainTextEdit whose keys are rerouted. Tab, Escape and Enter,
 * and every character a key produces, go through TypeChar, which inserts the text or a \x escape.
 * Backspace, Delete, moving keys and redo fall back to the base editor. CommandText hands the
 * result on with carriage returns, and the context menu passes its commands out as ContextCommand
 * signals.
 */
#include "terminal/ui/CUserCmdScreen.h"

#include "terminal/core/CAsciiText.h"
#include "terminal/ui/CommandKeys.h"
#include "terminal/ui/ContextMenu.h"
#include "terminal/ui/ControlIds.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>

namespace velmora::lorvex {

CUserCmdScreen::CUserCmdScreen(QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(IdName(ControlId));
    setTabChangesFocus(false);
    // No wrapping: a command is one line of the port's traffic; both scroll
    // bars are always there.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Bold 10-point fixed-pitch face, the same as on the communications screen.
    QFont font(QStringLiteral("Lucida Console"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setBold(true);
    font.setPointSize(10);
    setFont(font);
    SetBackground(Qt::black);
}

void CUserCmdScreen::SetBackground(const QColor& colour)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, colour);
    // The text colour is always green, whatever background is set.
    pal.setColor(QPalette::Text, QColor(0, 255, 0));
    setPalette(pal);
}

void CUserCmdScreen::SetFontPoints(double points)
{
    QFont f = font();
    f.setPointSizeF(points);
    setFont(f);
}

void CUserCmdScreen::Clear()
{
    clear();
    // Scrolling both bars back after clearing puts the view at the top left.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void CUserCmdScreen::TypeChar(int keyCode)
{
    static const CAsciiText ascii;
    if (keyCode == 8)
        return;  // Ctrl+H: the Backspace key itself deletes
    if (keyCode == 13) {
        insertPlainText(QStringLiteral("\n"));
    } else if (keyCode < 32 || keyCode > 126) {
        insertPlainText(ascii.GetHexEscape(keyCode));  // Ctrl+J gives \x0a, not a line break
    } else {
        insertPlainText(QString(QChar(keyCode)));
    }
    // Only a carriage return resets the sideways scroll to the left.
    TrackCaret(keyCode == 13);
}

void CUserCmdScreen::TrackCaret(bool lineStart)
{
    if (lineStart)
        horizontalScrollBar()->setValue(0);
    ensureCursorVisible();
}

QString CUserCmdScreen::CommandText() const
{
    QString text = toPlainText();
    // "AT\nATZ" becomes "AT", code 13, "ATZ".
    text.replace(QLatin1Char('\n'), QChar(13));
    return text;
}

bool CUserCmdScreen::focusNextPrevChild(bool)
{
    // Tab inserts its escape; it does not leave the window.
    return false;
}

bool CUserCmdScreen::event(QEvent* event)
{
    // The frame's Undo, Cut, Copy and Paste act on this window.
    if (LeaveKeyToCommand(event))
        return true;
    return QPlainTextEdit::event(event);
}

void CUserCmdScreen::keyPressEvent(QKeyEvent* event)
{
    // SwallowCommandKey sees the key first; when it takes the key, nothing is typed.
    if (SwallowCommandKey(event))
        return;
    const int key = event->key();
    const QString text = event->text();
    // Shift+Tab types a tab too.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        TypeChar(9);
        return;
    }
    if (key == Qt::Key_Escape) {
        TypeChar(27);
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        TypeChar(13);
        return;
    }
    // Editing and moving keys keep their usual behaviour; so does redo.
    // Ctrl+A is a control character like the others.
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete || text.isEmpty() || event->matches(QKeySequence::Redo)) {
        QPlainTextEdit::keyPressEvent(event);
        ensureCursorVisible();
        return;
    }
    // Each character of the key's text is typed, so Ctrl+A's text (code 1) becomes an escape.
    for (QChar c : text)
        TypeChar(c.unicode());
}

// Pasted text goes in as it is, without the escaping that TypeChar applies.
void CUserCmdScreen::insertFromMimeData(const QMimeData* source)
{
    // Plain text only.
    if (source && source->hasText())
        insertPlainText(source->text());
}

QMenu* CUserCmdScreen::CreateContextMenu(QWidget* parent)
{
    return BuildContextMenu(parent, QStringLiteral("Local_Cmds"),
                            {{ID_EDIT_CUT, "Cut"},
                             {ID_EDIT_COPY, "Copy"},
                             {ID_EDIT_PASTE, "Paste"},
                             {IDC_CLEAR_LOCAL, "Clear Local Commands Window"},
                             {IDC_SEND, "Send to Communications Window"}},
                            [this](int id) { emit ContextCommand(id); });
}

void CUserCmdScreen::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu is built again on each right click, and ContextMenuPreparing lets the owner enable
    // its items before the menu shows.
    RunContextMenu(this, CreateContextMenu(this), [this](QMenu* menu) { emit ContextMenuPreparing(menu); },
                   event->globalPos());
}

} // namespace velmora::lorvex
