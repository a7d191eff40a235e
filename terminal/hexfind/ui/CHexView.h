// The hex view of the communications screen: the byte history as rows of
// offset, hex and printable characters in the colour of their direction,
// shown over the text view in its place. It paints only the rows in view,
// and follows new bytes while its last row is in view. Rows are selected
// with the mouse (whole rows); the current find match is highlighted.
// Keys stay with the screen (the owner turns them into hex input).
#pragma once

#include "terminal/hexfind/core/ByteHistory.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QRawFont>
#include <QTimer>

#include <vector>

class QPainter;

namespace velmora::lorvex::hexfind {

class CHexView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // How often new bytes are looked for while the view is shown.
    static constexpr int RefreshMs = 50;

    CHexView(const ByteHistory& bytes, QColor received, QColor sent, QWidget* parent);

    // Rows with the arrival time of their first byte in front.
    void SetShowTimes(bool show);
    bool ShowTimes() const { return showTimes_; }

    // First row shown (a row number of the history) and rows that fit.
    long long TopRow() const { return topRow_; }
    int PageRows() const;
    void ScrollToRow(long long row);   // brings the row into view
    void ScrollToEnd();
    bool AtEnd() const { return atEnd_; }
    // Takes the history's changes now (the timer does so while shown).
    void Refresh();

    // Selected rows (first to last, inclusive), if any.
    bool HasSelection() const { return selFirst_ >= 0; }
    long long SelectionFirstRow() const { return std::min(selFirst_, selLast_); }
    long long SelectionLastRow() const { return std::max(selFirst_, selLast_); }
    void SelectRows(long long first, long long last);
    void ClearSelection() { selFirst_ = selLast_ = -1; viewport()->update(); }
    // The selected rows as shown, one a line; all rows when `whole` and
    // nothing is selected.
    QString RowsText(bool whole) const;

    // The bytes of the current match (none: length 0), and where all the
    // matches start (in order; drawn on grey).
    void SetMatch(long long offset, int length);
    void SetMatches(std::vector<long long> offsets, int length);

    // The half-typed hex digit shown in the bottom right corner (none: empty).
    void SetPending(const QString& text);
    QString Pending() const { return pending_; }

    int RowHeight() const { return rowHeight_; }
    qreal CellWidth() const { return cellWidth_; }
    // The row at a point of the viewport.
    long long RowAt(QPoint point) const;

signals:
    void ContextMenuAsked(QPoint globalPos);
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void UpdateMetrics();
    void SyncBar();
    // Columns of the row text before the offset (the time, if shown).
    int Lead() const { return showTimes_ ? ByteHistory::TimeWidth() : 0; }
    // Draws characters in one colour from column `column` of a row at `y`.
    void DrawChars(QPainter& painter, const char* text, int count, int column, int y, const QColor& colour) const;

    const ByteHistory& bytes_;
    QColor received_;
    QColor sent_;
    QTimer refresh_;
    quint64 seen_ = ~0ULL;
    bool showTimes_ = false;
    long long topRow_ = 0;
    bool atEnd_ = true;
    bool syncing_ = false;
    int rowHeight_ = 16;
    int ascent_ = 12;
    qreal cellWidth_ = 8;
    QRawFont rawFont_;
    std::vector<quint32> glyphs_;  // glyph of each Latin-1 code in rawFont_
    long long selFirst_ = -1;
    long long selLast_ = -1;
    long long matchOffset_ = 0;
    int matchLength_ = 0;
    std::vector<long long> matches_;
    QString pending_;
    int matchesLength_ = 0;
};

} // namespace velmora::lorvex::hexfind
