// The communications screen: everything received (yellow) and transmitted
// (green), append-only, with special characters shown by name. Keys typed
// into it are shown and transmitted one byte each.
#pragma once

#include "terminal/core/CScreenRenderer.h"

#include <QPlainTextEdit>
#include <QTextCharFormat>

#include <cstdint>

#include <QMenu>

namespace velmora::lorvex {

class CVideoScreen : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int ControlId = 1001;
    // Appends longer than this many characters are drawn once at the end.
    static constexpr int RedrawThreshold = 200;
    // Lines kept before the oldest whole lines are dropped: a terminal left
    // running on a chatty device must not grow without bound.
    static constexpr int DefaultHistoryLines = 100000;
    // ...and characters, so that a stream cut into long lines is bounded
    // too (about 9 bytes of memory per character shown).
    static constexpr int DefaultHistoryCharacters = 10000000;
    // A stream without line breaks is cut into lines of this length, so one
    // ever-longer line does not make every append slower.
    static constexpr int SoftLineLength = 2000;
    // How far below the character limit a trim cuts.
    static constexpr int TrimSlack = 8192;
    // Marks a line that was cut by the length limit, not by a line break.
    static constexpr int SoftBreakState = 1;

    static const QColor ReceivedColour;     // bold yellow
    static const QColor TransmittedColour;  // bold green

    explicit CVideoScreen(QWidget* parent = nullptr);

    CScreenRenderer& Renderer() { return renderer_; }

    // Appends characters (low 8 bits of each) at the end in the current
    // insertion format.
    void AppendText(int count, const uint16_t* chars);
    // Echo of sent bytes: green, with redrawing suspended for long texts.
    void AppendTransmitted(int count, const uint16_t* chars);
    // AppendText with redrawing suspended while the text goes in.
    void AppendSuspended(int count, const uint16_t* chars, bool suspend);
    // A key code as if typed: shown in green and reported with Typed for
    // the port.
    void TypeChar(int keyCode);
    // The New Line button: a line break at the end; nothing for the port.
    void InsertLineBreak();

    // Colour of text appended from now on (bold).
    void SetInsertionColour(const QColor& colour);
    QColor InsertionColour() const { return format_.foreground().color(); }
    void SetBackground(const QColor& colour);
    QColor Background() const;
    void SetFontPoints(double points);

    void SetHistoryLines(int lines);
    int HistoryLines() const { return maximumBlockCount(); }
    void SetHistoryCharacters(int characters) { historyCharacters_ = characters; }
    int HistoryCharacters() const { return historyCharacters_; }

    // Empties the screen; the next text is green.
    void Clear();
    void ScrollToEnd();
    // The text as shown, lines cut by the length limit joined again.
    QString ShownText() const;
    // The selected text as shown, joined across the length limit's cuts as
    // Copy puts it on the clipboard (printing a selection uses it too).
    QString SelectedText() const;

    // The "Communications" context menu (commands go to the owner).
    QMenu* CreateContextMenu(QWidget* parent);

signals:
    // A character typed into the screen (already shown): for the port.
    void Typed(int keyCode);
    // A context-menu command: 57634 Copy, 57607 Print, 1297 Clear, 1175 New Line.
    void ContextCommand(int commandId);
    // The context menu is about to open: its commands get enabled.
    void ContextMenuPreparing(QMenu* menu);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void WritePiece(QTextCursor& cursor, const QString& piece);
    // Brings the end of the text into view; `lineStart` scrolls back to the
    // left edge first.
    void TrackEnd(bool lineStart);
    void TrimHistory();
    QString TextBetween(int from, int to) const;

    CScreenRenderer renderer_;
    QTextCharFormat format_;
    int historyCharacters_ = DefaultHistoryCharacters;
};

} // namespace velmora::lorvex
