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
#include <QRawFont>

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

    // Wrapping at the window width (by character), or one row per line
    // with a horizontal scroll bar.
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
    // Rows the line takes.
    long long RowsOf(long long id) const;
    // Line id and its row that show `row` (0 = first row of the text).
    struct RowPlace {
        long long id = 0;
        long long sub = 0;
    };
    RowPlace Locate(long long row) const;
    // Row of the text that holds `pos`.
    long long RowOf(Pos pos) const;
    void Relayout();
    void UpdateMetrics();
    void SetTop(long long row, bool paint);
    void SyncBars();
    Pos HitTest(QPoint point) const;
    void SetCaret(Pos pos, bool keepAnchor);
    // Draws one row; returns the right edge of what it drew.
    int PaintRow(QPainter& painter, RowPlace place, int y, int firstColumn, int lastColumn) const;
    // Blits the rows in view by `rows` (down when positive).
    void ScrollRows(long long rows);
    // What the rows hold is not known: the next paint clears them whole.
    void ForgetDrawn();
    void DrawRun(QPainter& painter, const std::string& text, int from, int to, qreal x, int y,
                 const QColor& colour) const;
    QRect CaretRect() const;
    void ExportSelection();
    // Tells assistive technologies of the caret and selection, if any listen.
    void ReportCaret();

    CScreenLines lines_;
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
