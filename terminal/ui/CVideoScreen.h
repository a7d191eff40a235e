// The communications screen: everything received (yellow) and transmitted
// (green), append-only, with special characters shown by name. Keys typed
// into it are shown and transmitted one byte each. The text lives in a line
// store and only the rows in view are drawn (CScreenView), so a steady
// stream costs the rows it adds, not a repaint of the whole window.
#pragma once

#include "common/serial/ArrivalTime.h"
#include "terminal/capture/ScreenStamps.h"
#include "terminal/core/CScreenRenderer.h"
#include "terminal/hexfind/core/ByteHistory.h"
#include "terminal/ui/CScreenView.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <cstdint>
#include <functional>

namespace velmora::lorvex {

class CVideoScreen : public CScreenView {
    Q_OBJECT
public:
    static constexpr int ControlId = 1001;
    // Appends longer than this many characters are drawn once at the end.
    static constexpr int RedrawThreshold = 200;
    // Lines kept before the oldest whole lines are dropped: a terminal left
    // running on a chatty device must not grow without bound.
    static constexpr int DefaultHistoryLines = 100000;
    // ...and characters, so that a stream cut into long lines is bounded too.
    static constexpr int DefaultHistoryCharacters = 10000000;
    // A stream without line breaks is cut into lines of this length.
    static constexpr int SoftLineLength = CScreenLines::SoftLineLength;
    // How far below the character limit a trim cuts.
    static constexpr int TrimSlack = CScreenLines::TrimSlack;

    static const QColor ReceivedColour;     // bold yellow
    static const QColor TransmittedColour;  // bold green

    explicit CVideoScreen(QWidget* parent = nullptr);

    CScreenRenderer& Renderer() { return renderer_; }

    // Appends characters (low 8 bits of each) at the end in the current
    // insertion colour.
    void AppendText(int count, const uint16_t* chars);
    // Echo of sent bytes, in green.
    void AppendTransmitted(int count, const uint16_t* chars);
    // AppendText for a poll. Every append is drawn once, after the event,
    // and only in the rows it changed, so `suspend` needs nothing more.
    void AppendSuspended(int count, const uint16_t* chars, bool suspend);
    // A key code as if typed: shown in green and reported with Typed for
    // the port.
    void TypeChar(int keyCode);
    // The New Line button: a line break at the end; nothing for the port.
    void InsertLineBreak();

    // Colour of text appended from now on (bold).
    void SetInsertionColour(const QColor& colour) { insertion_ = colour; }
    QColor InsertionColour() const { return insertion_; }

    void SetHistoryLines(int lines);
    int HistoryLines() const { return Lines().MaxLines(); }
    void SetHistoryCharacters(int characters);
    int HistoryCharacters() const { return static_cast<int>(Lines().MaxCharacters()); }
    // Lines held (a stream's cuts count as lines).
    int LineCount() const { return Lines().LineCount(); }

    // Empties the screen; the next text is green.
    void Clear();
    void ScrollToEnd();

    // The calls of a text control that the view and the print command make.
    void setLineWrapMode(QPlainTextEdit::LineWrapMode mode) { SetWrap(mode != QPlainTextEdit::NoWrap); }
    QPlainTextEdit::LineWrapMode lineWrapMode() const
    {
        return Wrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap;
    }
    Selection textCursor() const { return CurrentSelection(); }
    // Start or End: the caret goes there with nothing selected.
    void moveCursor(QTextCursor::MoveOperation operation);

    // The "Communications" context menu (commands go to the owner).
    QMenu* CreateContextMenu(QWidget* parent);

    // The bytes shown, once, as they arrived (for the hex view and its
    // Find), dropped with the text lines that showed them.
    const hexfind::ByteHistory& Bytes() const { return bytes_; }
    // Another view of the same history shown in place of the text (the hex
    // view), or none: Copy and Print then take what it shows; `whole` asks
    // for all of it when nothing is selected there.
    void SetShownView(std::function<QString(bool whole)> text) { shownView_ = std::move(text); }
    // The selection as shown to the clipboard (of the other view, if shown).
    void copy();
    // The selection as shown (the other view's, or all of it, if shown).
    QString SelectedText() const;

    // The arrival time of each line's first byte (the margin's stamps).
    const capture::ScreenStamps& Stamps() const { return stamps_; }
    // The arrival marks of the received bytes appended next (nullptr: none,
    // the time of the append counts).
    void SetArrivalMarks(const serial::ArrivalMarks* marks) { marks_ = marks; }
    // A new line starts where no byte arrived for `ms` (0: never).
    void SetQuietBreak(int ms) { quietBreakMs_ = ms; }
    int QuietBreak() const { return quietBreakMs_; }
    // The selection (all text when none) with each line's stamp before it.
    QString TextWithStamps(capture::StampFormatter& formatter) const;

signals:
    // A character typed into the screen (already shown): for the port.
    void Typed(int keyCode);
    // A context-menu command: 57634 Copy, 57607 Print, 1297 Clear, 1175 New Line.
    void ContextCommand(int commandId);
    // The context menu is about to open: its commands get enabled.
    void ContextMenuPreparing(QMenu* menu);
    // Text was added or the screen emptied (the stamp margin follows).
    void Appended();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Keeps the low bytes of shown characters, tied to the text lines that
    // show them, and trims them with the text. `rendered`: the text they
    // made, `afterBreak` the renderer's state before them, `marks` when
    // they arrived (none: now).
    void KeepBytes(const uint16_t* chars, int count, const QString& rendered = {}, int afterBreak = 0,
                   const serial::ArrivalMarks* marks = nullptr);

    // AppendText without the quiet-time breaks.
    void AppendPiece(int count, const uint16_t* chars, const serial::ArrivalMarks* marks);

    CScreenRenderer renderer_;
    QColor insertion_;
    hexfind::ByteHistory bytes_;
    std::function<QString(bool)> shownView_;
    capture::ScreenStamps stamps_;
    const serial::ArrivalMarks* marks_ = nullptr;
    int quietBreakMs_ = 0;
    serial::ArrivalTime lastArrival_;  // of the last received byte shown
};

} // namespace velmora::lorvex
