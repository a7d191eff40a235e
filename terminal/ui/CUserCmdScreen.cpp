#include "terminal/ui/CUserCmdScreen.h"

#include "terminal/core/CAsciiText.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/ContextMenu.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

namespace velmora::lorvex {

CUserCmdScreen::CUserCmdScreen(QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(QString::number(ControlId));
    setTabChangesFocus(false);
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
    pal.setColor(QPalette::Text, QColor(0, 255, 0));
    setPalette(pal);
}

void CUserCmdScreen::SetFontPoints(double points)
{
    QFont f = font();
    f.setPointSizeF(points);
    setFont(f);
}

void CUserCmdScreen::TypeChar(int keyCode)
{
    static const CAsciiText ascii;
    if (keyCode == 8) {
        textCursor().deletePreviousChar();
    } else if (keyCode == 13 || keyCode == 10) {
        insertPlainText(QStringLiteral("\n"));
    } else if (keyCode < 32 || keyCode > 126) {
        insertPlainText(ascii.GetHexEscape(keyCode));
    } else {
        insertPlainText(QString(QChar(keyCode)));
    }
    ensureCursorVisible();
}

QString CUserCmdScreen::CommandText() const
{
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QChar(13));
    return text;
}

bool CUserCmdScreen::focusNextPrevChild(bool)
{
    // Tab inserts its escape; it does not leave the window.
    return false;
}

void CUserCmdScreen::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    QString text = event->text();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        TypeChar(9);
        return;
    }
    // Editing and moving keys keep their usual behaviour; so do the
    // shortcuts (undo, cut, copy, paste, select all).
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete || key == Qt::Key_Return || key == Qt::Key_Enter ||
        text.isEmpty() || event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo) ||
        event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Copy) ||
        event->matches(QKeySequence::Paste) || event->matches(QKeySequence::SelectAll)) {
        if (key == Qt::Key_Escape) {
            TypeChar(27);
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    for (QChar c : text)
        TypeChar(c.unicode());
}

void CUserCmdScreen::insertFromMimeData(const QMimeData* source)
{
    // Plain text only.
    if (source && source->hasText())
        insertPlainText(source->text());
}

QMenu* CUserCmdScreen::CreateContextMenu(QWidget* parent)
{
    return BuildContextMenu(parent, QStringLiteral("Local_Cmds"),
                            {{57635, "Cut"},
                             {57634, "Copy"},
                             {57637, "Paste"},
                             {1306, "Clear Local Commands Window"},
                             {1307, "Send to Communications Window"}},
                            [this](int id) { emit ContextCommand(id); });
}

void CUserCmdScreen::contextMenuEvent(QContextMenuEvent* event)
{
    RunContextMenu(this, CreateContextMenu(this), owner_, event->globalPos());
}

} // namespace velmora::lorvex
