/*
 * Shows the serial traffic, received text in yellow and sent text in green. Beside the screen's
 * lines it keeps the raw bytes with their arrival times and the stamps of each line. Incoming data
 * enters through AppendText, which may split it at quiet times. AppendPiece then renders it, adds
 * it to the line store, and hands the same bytes to KeepBytes and the stamp store before scrolling
 * to the end and emitting Appended. Keys typed on the screen follow the same path one byte at a
 * time and are announced with Typed. The insertion colour decides whether bytes count as received,
 * so it must be set before appending.
 */
#include "terminal/ui/CVideoScreen.h"

#include "terminal/ui/CommandKeys.h"
#include "terminal/ui/ContextMenu.h"
#include "terminal/ui/ControlIds.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

namespace velmora::lorvex {

const QColor CVideoScreen::ReceivedColour(255, 255, 0);
const QColor CVideoScreen::TransmittedColour(0, 255, 0);

CVideoScreen::CVideoScreen(QWidget* parent) : CScreenView(parent)
{
    setObjectName(QString::number(ControlId));
    setAccessibleName(QStringLiteral("Communications"));
    setAcceptDrops(false);
    QFont font(QStringLiteral("Lucida Console"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setBold(true);
    font.setPointSize(10);
    setFont(font);
    SetBackground(Qt::black);
    SetCaretColour(TransmittedColour);
    // The byte store's limit matches the character limit from the start.
    SetLimits(DefaultHistoryLines, DefaultHistoryCharacters);
    bytes_.SetMaxBytes(DefaultHistoryCharacters);
    SetInsertionColour(TransmittedColour);
}

void CVideoScreen::SetHistoryLines(int lines)
{
    // A negative line count is taken as 0, and bytes of lines the store no longer holds are then
    // dropped.
    SetLimits(std::max(lines, 0), Lines().MaxCharacters());
    bytes_.DropLinesBefore(Lines().FirstId());
}

void CVideoScreen::SetHistoryCharacters(int characters)
{
    SetLimits(Lines().MaxLines(), characters);
    // A byte is shown as one character at least.
    bytes_.SetMaxBytes(Lines().MaxCharacters());
    bytes_.DropLinesBefore(Lines().FirstId());
}

void CVideoScreen::KeepBytes(const uint16_t* chars, int count, const QString& rendered, int afterBreak,
                             const serial::ArrivalMarks* marks)
{
    // Nothing is kept for an empty or negative count.
    if (count <= 0)
        return;
    const long long start = bytes_.End();
    const bool received = insertion_ == ReceivedColour;
    // The bytes that broke the line: a carriage return, and a line feed
    // not right after one (as the renderer shows them).
    std::vector<int> breaks;
    std::vector<uint8_t> data(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Only the low byte of each character is kept.
        const auto b = static_cast<uint8_t>(chars[i] & 0xFF);
        data[static_cast<size_t>(i)] = b;
        // For "A\r\nB" with afterBreak 0, the carriage return gives a break at 2 and the line feed
        // after it gives none; a lone line feed gives one.
        if (b == 13 || (b == 10 && !afterBreak))
            breaks.push_back(i + 1);
        afterBreak = b == 13;
    }
    // Each read's bytes with the time they arrived, else the time of now.
    if (marks && !marks->empty()) {
        // Offsets are clamped into the data and kept in order. Bytes before the first mark take
        // its time: marks at 2 and 5 over 8 bytes give 0..2 and 2..5 with the first time and 5..8
        // with the second. Times are stored in milliseconds.
        for (size_t m = 0; m < marks->size(); ++m) {
            const int from = std::clamp((*marks)[m].offset, 0, count);
            const int to = m + 1 < marks->size() ? std::clamp((*marks)[m + 1].offset, from, count) : count;
            if (m == 0 && from > 0)
                bytes_.Append(data.data(), from, received, (*marks)[0].time.wallNs / 1000000);
            bytes_.Append(data.data() + from, to - from, received, (*marks)[m].time.wallNs / 1000000);
        }
    } else {
        bytes_.Append(data.data(), count, received, QDateTime::currentMSecsSinceEpoch());
    }
    // The bytes up to each break lie in the lines up to the last piece of
    // the shown line it ended: counted back from the end, when the text
    // has as many breaks.
    if (!breaks.empty() && rendered.count(QLatin1Char('\n')) == static_cast<qsizetype>(breaks.size())) {
        const CScreenLines& lines = Lines();
        std::vector<long long> firsts;  // first piece of each shown line, from the end
        long long id = lines.LastId();
        // Walking back from the last line, each step jumps to the first piece of its shown line,
        // so a wrapped line counts once.
        for (size_t k = 0; k < breaks.size() && id >= lines.FirstId(); ++k) {
            id = lines.ShownLineFirst(id);
            firsts.push_back(id);
            --id;
        }
        for (size_t k = 0; k < breaks.size(); ++k) {
            const size_t back = breaks.size() - 1 - k;
            // The last break matches the newest shown line, and its bytes up to the break go with
            // the line before that line's first piece. With the one break in "A\r\nB" and a
            // single-piece last line L, start + 2 is recorded against L - 1. Breaks older than the
            // lines held fall to FirstId() - 1.
            const long long line = (back < firsts.size() ? firsts[back] : lines.FirstId()) - 1;
            bytes_.MarkLine(line, start + breaks[k]);
        }
    }
    // The last line is always marked, then bytes of lines gone from the store are dropped.
    bytes_.MarkLine(Lines().LastId());
    bytes_.DropLinesBefore(Lines().FirstId());
}

void CVideoScreen::copy()
{
    // With no shown-view callback the base copy applies. An empty result leaves the clipboard as
    // it was.
    if (!shownView_) {
        CScreenView::copy();
        return;
    }
    const QString text = shownView_(false);
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

QString CVideoScreen::SelectedText() const
{
    return shownView_ ? shownView_(true) : CScreenView::SelectedText();
}

QString CVideoScreen::TextWithStamps(capture::StampFormatter& formatter) const
{
    const Selection selection = CurrentSelection();
    const CScreenLines& lines = Lines();
    // Without a selection the whole store is stamped; otherwise the selection's shown indices are
    // mapped to line positions.
    if (!selection.hasSelection())
        return stamps_.TextWithStamps(lines, lines.Start(), lines.End(), formatter);
    return stamps_.TextWithStamps(lines, lines.FromShownIndex(selection.start), lines.FromShownIndex(selection.end),
                                  formatter);
}

void CVideoScreen::AppendText(int count, const uint16_t* chars)
{
    // Without arrival marks there is no split at quiet times, and the piece carries no marks.
    if (!marks_ || marks_->empty() || count <= 0) {
        AppendPiece(count, chars, nullptr);
        return;
    }
    const serial::ArrivalMarks& marks = *marks_;
    std::vector<int> breaks = capture::ScreenStamps::QuietBreaks(marks, count, lastArrival_, quietBreakMs_);
    // The last arrival is taken before splitting, so the next call measures quiet time from this
    // data's last byte.
    lastArrival_ = serial::ArrivalOf(marks, count - 1);
    if (breaks.empty()) {
        AppendPiece(count, chars, &marks);
        return;
    }
    // A quiet time on the line starts a new screen line (a line already
    // empty stays the one).
    breaks.push_back(count);
    int start = 0;
    for (const int end : breaks) {
        if (end > start) {
            // Each part gets rebased marks: one at 0 with the arrival of its first byte, plus the
            // marks strictly inside. Breaks {3} over 10 bytes give the parts 0..3 and 3..10, and
            // the second part starts with the arrival of byte 3.
            serial::ArrivalMarks part{{0, serial::ArrivalOf(marks, start)}};
            for (const serial::ArrivalMark& m : marks)
                if (m.offset > start && m.offset < end)
                    part.push_back({m.offset - start, m.time});
            AppendPiece(end - start, chars + start, &part);
        }
        // The line break between parts goes to the screen only, not to the bytes or stamps, and
        // only when the last line has text.
        if (end < count && Lines().Length(Lines().LastId()) > 0) {
            AddText(renderer_.Typed('\n', 1), insertion_);
            ScrollToEnd();
        }
        start = end;
    }
}

void CVideoScreen::AppendPiece(int count, const uint16_t* chars, const serial::ArrivalMarks* marks)
{
    // The renderer's pieces go in as one text: the store takes it at once.
    const long long lastBefore = Lines().LastId();
    // The line id and the renderer's break state are read before Append changes them, because
    // KeepBytes and the stamps need the state the bytes started in.
    const int afterBreak = renderer_.AfterLineBreak;
    const std::vector<QString> pieces = renderer_.Append(chars, count);
    QString text;
    if (pieces.size() == 1) {
        text = pieces.front();
        AddText(text, insertion_);
    } else if (!pieces.empty()) {
        for (const QString& piece : pieces)
            text += piece;
        AddText(text, insertion_);
    }
    KeepBytes(chars, count, text, afterBreak, marks);
    // Bytes count as transmitted whenever the colour is not the received one.
    stamps_.Appended(Lines(), lastBefore, chars, count, afterBreak, insertion_ != ReceivedColour, marks);
    ScrollToEnd();
    emit Appended();
}

void CVideoScreen::AppendTransmitted(int count, const uint16_t* chars)
{
    // Switches to the transmitted colour first, so the bytes are kept and stamped as sent.
    SetInsertionColour(TransmittedColour);
    AppendSuspended(count, chars, count > RedrawThreshold);
}

void CVideoScreen::AppendSuspended(int count, const uint16_t* chars, bool)
{
    AppendText(count, chars);
}

void CVideoScreen::ScrollToEnd()
{
    CaretToEnd();
    // Received and sent text scrolls only vertically.
    EnsureCaretRowVisible();
}

void CVideoScreen::TypeChar(int keyCode)
{
    // Typing always goes at the end of the text, wherever the caret was.
    CaretToEnd();
    const long long lastBefore = Lines().LastId();
    const int afterBreak = renderer_.AfterLineBreak;
    AddText(renderer_.Typed(keyCode), insertion_);
    const auto typed = static_cast<uint16_t>(keyCode);
    // A typed byte is kept with the current time, since no marks are passed.
    KeepBytes(&typed, 1);
    stamps_.Appended(Lines(), lastBefore, &typed, 1, afterBreak, true, nullptr);
    emit Appended();
    // Appended goes out before Typed.
    emit Typed(keyCode);
    EnsureCaretVisible(keyCode == CScreenRenderer::LineBreakChar);
}

void CVideoScreen::InsertLineBreak()
{
    CaretToEnd();
    // The break is added to the screen only; the byte and stamp stores are left as they are.
    AddText(renderer_.Typed('\n', 1), insertion_);
    EnsureCaretVisible(true);
    emit Appended();
}

void CVideoScreen::Clear()
{
    ClearText();
    bytes_.Clear();
    stamps_.Clear();
    SetInsertionColour(TransmittedColour);
    // The empty screen keeps its vertical scroll bar.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    emit Appended();
}

void CVideoScreen::moveCursor(QTextCursor::MoveOperation operation)
{
    // Every move except Start goes to the end.
    if (operation == QTextCursor::Start)
        Select(0, 0);
    else
        CaretToEnd();
    EnsureCaretVisible();
}

bool CVideoScreen::focusNextPrevChild(bool)
{
    // Tab is a character to send, not a way out of the screen.
    return false;
}

bool CVideoScreen::event(QEvent* event)
{
    if (LeaveKeyToCommand(event))
        return true;
    return CScreenView::event(event);
}

void CVideoScreen::keyPressEvent(QKeyEvent* event)
{
    // A disabled command's key is not sent either (Ctrl+S would be XOFF).
    if (SwallowCommandKey(event))
        return;
    const int key = event->key();
    // The keypad flag is dropped so that keypad keys compare as plain keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    // Insert and Delete without modifiers only move the caret to the end, and nothing is typed.
    if ((key == Qt::Key_Insert || key == Qt::Key_Delete) && mods == Qt::NoModifier) {
        CaretToEnd();
        return;
    }
    if (MoveByKey(event))
        return;
    QString text = event->text();
    if (text.isEmpty()) {
        // Keys that give no text still send their control code: Return 13, Tab 9, Backspace 8,
        // Escape 27.
        switch (key) {
        case Qt::Key_Return: case Qt::Key_Enter: text = QStringLiteral("\r"); break;
        case Qt::Key_Tab: case Qt::Key_Backtab: text = QStringLiteral("\t"); break;
        case Qt::Key_Backspace: text = QStringLiteral("\b"); break;
        case Qt::Key_Escape: text = QString(QChar(27)); break;
        default: break;
        }
    }
    // Shift+Tab gives a plain tab, whatever text it brought.
    if (key == Qt::Key_Backtab)
        text = QStringLiteral("\t");
    // Alt with a letter is a menu's key; one that names no menu is not
    // typed either.
    if (text.isEmpty() || ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier))) {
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
    // Unlike the local commands window, the screen takes focus before its menu runs.
    setFocus(Qt::PopupFocusReason);
    RunContextMenu(this, CreateContextMenu(this), [this](QMenu* menu) { emit ContextMenuPreparing(menu); },
                   event->globalPos());
}

} // namespace velmora::lorvex
