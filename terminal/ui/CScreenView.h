// A scroll area that shows a CScreenLines the way terminal emulators do:
// it paints only the rows in view, straight from the line store, with a
// fixed-pitch font (every shown character is ASCII, so a character is one
// cell and wrapping is arithmetic, not text layout). Text added at the end
// scrolls the rows already shown by a blit and paints only the new ones;
// the scroll bars repaint only when their handle moves. So a poll costs
// the rows it adds, whatever the window's size or the history's length.
//
// It keeps a caret and a selection (mouse, Shift with the movement keys,
// select all) and gives the selection back as shown.
#pragma once

#include "terminal/core/CScreenLines.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QElapsedTimer>
#include <QRawFont>
#include <QTimer>

#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora::lorvex {

class CScreenView : public QAbstractScrollArea {
    Q_OBJECT
public:
    using Pos = CScreenLines::Pos;
    // Free pixels kept at the right of the text.
    static constexpr int RightMargin = 10;

    // The selection in positions of the text as shown.
    struct Selection {
        long long start = 0;
        long long end = 0;
        bool hasSelection() const { return end > start; }
        long long selectionStart() const { return start; }
        long long selectionEnd() const { return end; }
    };

    explicit CScreenView(QWidget* parent = nullptr);

    const CScreenLines& Lines() const { return lines_; }

    // Adds text in one colour ("\n" breaks the line) at the end, drops what
    // the history limits no longer hold, puts the caret at the end with
    // nothing selected and brings the end into view. Only the rows that
    // changed are painted.
    void AddText(const QString& text, QColor colour);
    // Empties the text.
    void ClearText();
    // History limits; applied at once.
    void SetLimits(int lines, long long characters);

    // Wrapping at the window width (at blanks, see RowWrap.h), or one row
    // per line with a horizontal scroll bar. Lines are the lines as shown:
    // the store's cuts of a long stream never start a row.
    void SetWrap(bool wrap);
    bool Wrap() const { return wrap_; }

    void SetBackground(const QColor& colour);
    QColor Background() const { return background_; }
    // Colour of the caret (and of text with no colour of its own).
    void SetCaretColour(const QColor& colour) { caretColour_ = colour; }
    void SetFontPoints(double points);

    // Rows of text that fit in the window; height of a row and width of a
    // character cell in pixels.
    int PageRows() const;
    int RowHeight() const { return lineHeight_; }
    qreal CellWidth() const { return cellWidth_; }
    // First row shown and rows in all.
    long long TopRow() const { return topRow_; }
    long long TotalRows() const { return totalRows_; }
    // Whether the end of the text (the caret) is in view.
    bool EndInView() const;

    // Caret and selection.
    Pos Caret() const { return caret_; }
    Selection CurrentSelection() const;
    bool HasSelection() const { return anchor_ != caret_; }
    // Selects the text as shown from `from` to `to` (positions in ShownText).
    void Select(long long from, long long to);
    // Caret to the end of the text, nothing selected.
    void CaretToEnd();
    QString ShownText() const;
    QString SelectedText() const;
    // Colour of the character at a position of the text as shown.
    QColor ColourAt(long long shownIndex) const;
    // The cell of a position of the text as shown, in the viewport, and the
    // position nearest to a point of the viewport.
    QRect CharacterRect(long long shownIndex) const;
    long long IndexAt(QPoint point) const;
    // Brings the caret into view (vertically and sideways); `lineStart`
    // scrolls back to the left edge first.
    void EnsureCaretVisible(bool lineStart = false);
    // Brings the caret's row into view without scrolling sideways.
    void EnsureCaretRowVisible();

    // The shown line (id of its first piece) and which of its rows is `row`
    // (0 = first row of the text).
    std::pair<long long, long long> RowLine(long long row) const
    {
        const RowPlace place = Locate(row);
        return {place.id, place.sub};
    }
    // Pixels kept free left of the text (for a margin beside it).
    void SetLeftMargin(int pixels);

    // A flood (text that scrolls every row out of view at each poll) is
    // drawn at most once per frame time (100 ms): nobody reads pages
    // replaced twenty times a second, and each frame costs the whole view.
    // While a frame is due, the rows and scroll bars shown lag the text by
    // less than that; FramePaced tells when the due frame is asked for.
    static constexpr int FloodFrameMs = 100;
    void SetFloodFrameMs(int ms);
    bool FramePending() const { return pace_.isActive(); }

signals:
    void FramePaced();

public slots:
    void selectAll();
    // The selection as shown to the clipboard.
    void copy();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Caret movement keys (with Shift: selection); false for other keys.
    bool MoveByKey(QKeyEvent* event);

private:
    // Rows the shown line starting at piece `first` takes.
    long long RowsOf(long long first) const;
    // Shown line (its first piece) and its row that show `row` (0 = first
    // row of the text).
    struct RowPlace {
        long long id = 0;
        long long sub = 0;
    };
    RowPlace Locate(long long row) const;
    // Columns of the shown line where a row starts and ends.
    long long RowStart(long long first, long long sub) const;
    long long RowEnd(long long first, long long sub) const;
    // Where a place is drawn: its row of the text, shown line, column in
    // it and the column where that row starts. `upstream`: a column where
    // a row starts counts as the end of the row before.
    struct Where {
        long long row = 0;
        long long first = 0;
        long long column = 0;
        long long sub = 0;
        long long rowStart = 0;
    };
    Where Locate(Pos pos, bool upstream = false) const;
    // Row of the text that holds `pos`.
    long long RowOf(Pos pos) const { return Locate(pos).row; }
    // The last column of a row the caret may take, and whether it is
    // drawn there only as the row's end (a row cut inside a word).
    long long CaretEnd(long long first, long long sub, bool* upstream) const;
    // Row starts of a shown line computed again; from its last row only
    // when `fromLastRow` (text was added at its end).
    void Wrap(long long first, bool fromLastRow = false);
    // Drops the `count` oldest pieces; returns the rows that went.
    long long DropPieces(int count);
    // The first place shown in the top row.
    Pos TopPos() const;
    // A place at the end of a cut piece is the start of the next one.
    Pos Normal(Pos pos) const;
    // The place `cell` cells into the row that is `rows` rows from the caret's.
    Pos ByRows(long long rows, bool* upstream) const;
    void Relayout();
    void UpdateMetrics();
    // `bars`: the scroll bars follow at once (a paced frame sets them later).
    void SetTop(long long row, bool paint, bool bars = true);
    // The due frame of a flood.
    void PaintPaced();
    void SyncBars();
    // The place nearest to a point; `upstream` when it is drawn at the end
    // of its row rather than the start of the next.
    Pos HitTest(QPoint point, bool* upstream = nullptr) const;
    void SetCaret(Pos pos, bool keepAnchor, bool upstream = false);
    void AutoScroll();
    // Draws one row; returns the right edge of what it drew.
    int PaintRow(QPainter& painter, RowPlace place, int y, int firstColumn, int lastColumn) const;
    // Blits the rows in view by `rows` (down when positive).
    void ScrollRows(long long rows);
    // What the rows hold is not known: the next paint clears them whole.
    void ForgetDrawn();
    void DrawRun(QPainter& painter, const std::string& text, int from, int to, qreal x, int y,
                 const QColor& colour) const;
    // Column of the shown line `first` for a selection end: below 0 or past
    // any column when the end lies in an earlier or later line.
    long long SelectionColumn(long long first, Pos end) const;
    QRect CaretRect() const;
    void ExportSelection();
    // Tells assistive technologies of the caret and selection, if any listen.
    void ReportCaret();

    CScreenLines lines_;
    // Row starts after the first of every shown line that wraps, by the
    // id of its first piece.
    std::unordered_map<long long, std::vector<long long>> wraps_;
    bool caretUpstream_ = false;
    QTimer autoScroll_;          // a drag held past the top or bottom
    QTimer pace_;                // the next frame of a flood
    QElapsedTimer floodFrame_;   // since the last frame of a flood was asked for
    bool barsStale_ = false;     // the scroll bars wait for the paced frame
    int floodFrameMs_ = FloodFrameMs;
    QPoint dragPoint_;
    bool wrap_ = true;
    int columns_ = 80;           // cells in a row while wrapping
    qreal cellWidth_ = 8;
    int lineHeight_ = 16;
    int ascent_ = 12;
    QRawFont rawFont_;
    std::vector<quint32> glyphs_;  // glyph of each ASCII code in rawFont_
    long long totalRows_ = 1;
    long long topRow_ = 0;
    // Line and row of topRow_, so that moving by a few rows walks a few lines.
    mutable RowPlace topPlace_;
    bool atEnd_ = true;          // the last row is in view: it stays so on resize
    int left_ = 0;               // pixels scrolled sideways
    bool syncing_ = false;       // the bars are set from here, not by the user
    Pos anchor_;
    Pos caret_;
    bool dragging_ = false;
    // Per row in view, how far right anything but background may have been
    // drawn into the backing store (an upper bound), and the store's size.
    std::vector<int> rowRight_;
    QSize storeSize_;
    QColor background_ = Qt::black;
    QColor caretColour_ = Qt::green;
};

} // namespace velmora::lorvex
