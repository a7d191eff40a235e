#include "terminal/ui/CVideoScreen.h"

#include "terminal/ui/CommandKeys.h"
#include "terminal/ui/ContextMenu.h"
#include "terminal/ui/ControlIds.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>

namespace velmora::lorvex {

const QColor CVideoScreen::ReceivedColour(255, 255, 0);
const QColor CVideoScreen::TransmittedColour(0, 255, 0);

CVideoScreen::CVideoScreen(QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(QString::number(ControlId));
    // Append-only: the keyboard never edits the text, but the caret still
    // moves and the selection can be copied.
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setUndoRedoEnabled(false);
    setAcceptDrops(false);
    setTabChangesFocus(false);
    setMaximumBlockCount(DefaultHistoryLines);
    QFont font(QStringLiteral("Lucida Console"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setBold(true);
    font.setPointSize(10);
    setFont(font);
    SetBackground(Qt::black);
    format_.setFontWeight(QFont::Bold);
    SetInsertionColour(TransmittedColour);
}

void CVideoScreen::SetInsertionColour(const QColor& colour)
{
    format_.setForeground(colour);
    format_.setFontWeight(QFont::Bold);
}

void CVideoScreen::SetBackground(const QColor& colour)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, colour);
    pal.setColor(QPalette::Text, TransmittedColour);
    setPalette(pal);
    viewport()->update();
}

QColor CVideoScreen::Background() const
{
    return palette().color(QPalette::Base);
}

void CVideoScreen::SetFontPoints(double points)
{
    QFont f = font();
    f.setPointSizeF(points);
    setFont(f);
}

void CVideoScreen::SetHistoryLines(int lines)
{
    setMaximumBlockCount(lines > 0 ? lines : 0);
}

void CVideoScreen::WritePiece(QTextCursor& cursor, const QString& piece)
{
    if (piece.isEmpty())
        return;
    qsizetype start = 0;
    const qsizetype size = piece.size();
    while (start < size) {
        qsizetype lineEnd = piece.indexOf(QLatin1Char('\n'), start);
        const bool hasBreak = lineEnd >= 0;
        if (!hasBreak)
            lineEnd = size;
        while (start < lineEnd) {
            qsizetype room = SoftLineLength - (cursor.block().length() - 1);
            if (room <= 0) {
                QTextBlock cut = cursor.block();
                cursor.insertBlock();
                cut.setUserState(SoftBreakState);
                room = SoftLineLength;
            }
            const qsizetype n = std::min(room, lineEnd - start);
            cursor.insertText(piece.mid(start, n), format_);
            start += n;
        }
        if (hasBreak) {
            cursor.insertBlock(QTextBlockFormat(), format_);
            ++start;
        }
    }
}

void CVideoScreen::AppendText(int count, const uint16_t* chars)
{
    const std::vector<QString> pieces = renderer_.Append(chars, count);
    // One edit for the whole append: the text is laid out once.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (const QString& piece : pieces)
        WritePiece(cursor, piece);
    cursor.endEditBlock();
    TrimHistory();
    ScrollToEnd();
}

void CVideoScreen::TrimHistory()
{
    QTextDocument* doc = document();
    const int count = doc->characterCount();
    if (historyCharacters_ <= 0 || count <= historyCharacters_)
        return;
    // Drop the oldest whole lines a little below the limit. Small, frequent
    // cuts cost about as much as one append; one large cut now and then
    // stalls the poll for tens of milliseconds.
    const int excess = count - std::max(historyCharacters_ - TrimSlack, historyCharacters_ / 2);
    QTextBlock block = doc->findBlock(excess);
    int cut = block.position();
    if (cut < excess && block.next().isValid())
        cut = block.next().position();
    if (cut <= 0)
        return;
    QTextCursor cursor(doc);
    cursor.setPosition(0);
    cursor.setPosition(cut, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void CVideoScreen::AppendTransmitted(int count, const uint16_t* chars)
{
    SetInsertionColour(TransmittedColour);
    AppendSuspended(count, chars, count > RedrawThreshold);
}

void CVideoScreen::AppendSuspended(int count, const uint16_t* chars, bool suspend)
{
    // Re-enabling updates schedules one repaint of the whole screen; painting
    // here as well would paint twice.
    if (suspend)
        setUpdatesEnabled(false);
    AppendText(count, chars);
    if (suspend)
        setUpdatesEnabled(true);
}

void CVideoScreen::ScrollToEnd()
{
    moveCursor(QTextCursor::End);
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}

void CVideoScreen::TypeChar(int keyCode)
{
    moveCursor(QTextCursor::End);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    WritePiece(cursor, renderer_.Typed(keyCode));
    TrimHistory();
    emit Typed(keyCode);
    TrackEnd(keyCode == CScreenRenderer::LineBreakChar);
}

void CVideoScreen::InsertLineBreak()
{
    moveCursor(QTextCursor::End);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    WritePiece(cursor, renderer_.Typed('\n', 1));
    TrimHistory();
    TrackEnd(true);
}

void CVideoScreen::TrackEnd(bool lineStart)
{
    // Keep the end of the text in view, also sideways when lines do not wrap;
    // a new line goes back to the left edge.
    moveCursor(QTextCursor::End);
    if (lineStart)
        horizontalScrollBar()->setValue(0);
    ensureCursorVisible();
}

void CVideoScreen::Clear()
{
    const bool wasEnabled = updatesEnabled();
    setUpdatesEnabled(false);
    clear();
    SetInsertionColour(TransmittedColour);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    setUpdatesEnabled(wasEnabled);
    viewport()->update();
}

QString CVideoScreen::TextBetween(int from, int to) const
{
    QString out;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        const int begin = block.position();
        const int end = begin + block.length() - 1;  // without the block separator
        const int s = std::max(from, begin);
        const int e = std::min(to, end);
        if (e > s)
            out += block.text().mid(s - begin, e - s);
        if (to > end && block.next().isValid() && block.userState() != SoftBreakState)
            out += QLatin1Char('\n');
    }
    return out;
}

QString CVideoScreen::ShownText() const
{
    return TextBetween(0, document()->characterCount() - 1);
}

QString CVideoScreen::SelectedText() const
{
    const QTextCursor cursor = textCursor();
    return TextBetween(cursor.selectionStart(), cursor.selectionEnd());
}

QMimeData* CVideoScreen::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    data->setText(SelectedText());
    return data;
}

bool CVideoScreen::canInsertFromMimeData(const QMimeData*) const
{
    return false;
}

void CVideoScreen::insertFromMimeData(const QMimeData*)
{
    // Nothing is ever pasted or dropped into the screen.
}

bool CVideoScreen::focusNextPrevChild(bool)
{
    // Tab is a character to send, not a way out of the screen.
    return false;
}

bool CVideoScreen::event(QEvent* event)
{
    // A command's key belongs to the command: the text control must not take
    // it first (it would copy on Ctrl+C itself).
    if (event->type() == QEvent::ShortcutOverride && CommandForKey(static_cast<QKeyEvent*>(event)) != 0) {
        event->ignore();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void CVideoScreen::keyPressEvent(QKeyEvent* event)
{
    // A command's key arrives here only when its command is disabled: it
    // does nothing, and above all is not sent (Ctrl+S would be XOFF).
    if (CommandForKey(event) != 0) {
        event->accept();
        return;
    }
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if ((key == Qt::Key_Insert || key == Qt::Key_Delete) && mods == Qt::NoModifier) {
        moveCursor(QTextCursor::End);
        return;
    }
    switch (key) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End:
        QPlainTextEdit::keyPressEvent(event);
        return;
    default:
        break;
    }
    QString text = event->text();
    if (text.isEmpty()) {
        switch (key) {
        case Qt::Key_Return: case Qt::Key_Enter: text = QStringLiteral("\r"); break;
        case Qt::Key_Tab: case Qt::Key_Backtab: text = QStringLiteral("\t"); break;
        case Qt::Key_Backspace: text = QStringLiteral("\b"); break;
        case Qt::Key_Escape: text = QString(QChar(27)); break;
        default: break;
        }
    }
    if (key == Qt::Key_Backtab)
        text = QStringLiteral("\t");
    if (text.isEmpty()) {
        event->ignore();
        return;
    }
    for (QChar c : text)
        TypeChar(c.unicode());
    event->accept();
}

QMenu* CVideoScreen::CreateContextMenu(QWidget* parent)
{
    return BuildContextMenu(parent, QStringLiteral("Communications"),
                            {{ID_EDIT_COPY, "Copy"},
                             {ID_FILE_PRINT, "Print Communications Window"},
                             {IDC_CLEAR_COMM, "Clear Communications Window"},
                             {IDC_NEW_LINE, "New Line"}},
                            [this](int id) { emit ContextCommand(id); });
}

void CVideoScreen::contextMenuEvent(QContextMenuEvent* event)
{
    RunContextMenu(this, CreateContextMenu(this), [this](QMenu* menu) { emit ContextMenuPreparing(menu); },
                   event->globalPos());
}

} // namespace velmora::lorvex
