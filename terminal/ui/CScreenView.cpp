/*
 * A scrolling, selectable view of the communications text, built on QAbstractScrollArea. The text
 * lives in lines_ as pieces that join into shown lines. When wrapping, wraps_ maps each shown
 * line's first piece id to the columns where its later rows start, and totalRows_ counts all rows.
 * topRow_ and topPlace_ give the top row both as a number and as a (line, row-in-line) place, and
 * both Locate overloads start their walks from that place. AddText appends, rewraps only the last
 * line, drops front pieces over the limits, then blits, repaints or defers one paced frame while
 * text floods in. paintEvent clears each row only as far as rowRight_ says it was drawn.
 */
#include "terminal/ui/CScreenView.h"

#include "terminal/core/RowWrap.h"
#include "terminal/ui/ScreenAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QBackingStore>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::lorvex {

namespace {

// A scroll bar that repaints only when what it draws changes. A stream
// changes the range and value at every poll, but the handle of a long
// history stays where it is, and a plain scroll bar would repaint (with
// the style's gradients, and the widgets behind it) every time. Changes
// made between Hold and Release are judged once, by their end result.
class CQuietScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

    // Called by SyncBars before it changes range, steps and value, so that all those changes are
    // judged together.
    void Hold() { held_ = true; }
    // Passes one value change on only if a change arrived during the hold, and then only if
    // RepaintIfChanged finds the handle or the ends differ from what was last painted.
    void Release()
    {
        held_ = false;
        if (pending_) {
            pending_ = false;
            RepaintIfChanged(SliderValueChange);
        }
    }

protected:
    // Orientation changes always go through; while held, any other change only marks pending_.
    void sliderChange(SliderChange change) override
    {
        if (held_ && change != SliderOrientationChange)
            pending_ = true;
        else
            RepaintIfChanged(change);
    }
    void paintEvent(QPaintEvent* event) override
    {
        // What is on screen from now on.
        drawn_ = Handle();
        ends_ = Ends();
        QScrollBar::paintEvent(event);
    }

private:
    // The handle rectangle the style would draw for the current range, page step and value.
    QRect Handle() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    }
    // A bit mask: 1 at the minimum, 2 at the maximum, 4 for an empty range; for example, range
    // 0..0 with value 0 gives 7.
    int Ends() const
    {
        return (value() == minimum() ? 1 : 0) | (value() == maximum() ? 2 : 0) | (minimum() == maximum() ? 4 : 0);
    }
    // Passing the change on to the base class is what redraws the bar; skipping it keeps the bar
    // as last painted.
    void RepaintIfChanged(SliderChange change)
    {
        if (change == SliderOrientationChange || Handle() != drawn_ || Ends() != ends_)
            QScrollBar::sliderChange(change);
    }

    QRect drawn_;
    // Starts at -1, which no mask equals, so the first change before any paint always goes
    // through.
    int ends_ = -1;
    bool held_ = false;
    bool pending_ = false;
};

} // namespace

CScreenView::CScreenView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // The quiet bars are installed first; SyncBars later casts both scroll bars to
    // CQuietScrollBar.
    setVerticalScrollBar(new CQuietScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new CQuietScrollBar(Qt::Horizontal, this));
    setFocusPolicy(Qt::StrongFocus);
    // The viewport does not fill itself: paintEvent paints the background, and only as far across
    // each row as that row needs.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    ScreenAccessible::Install();
    // While a drag is outside the viewport, AutoScroll runs every 50 ms.
    autoScroll_.setInterval(50);
    connect(&autoScroll_, &QTimer::timeout, this, &CScreenView::AutoScroll);
    // pace_ is the single deferred frame of a flood; when it fires, PaintPaced draws it.
    pace_.setSingleShot(true);
    pace_.setTimerType(Qt::PreciseTimer);
    connect(&pace_, &QTimer::timeout, this, &CScreenView::PaintPaced);
    // Metrics come first because Relayout divides by cellWidth_, and Relayout before SyncBars
    // because the bars take totalRows_.
    UpdateMetrics();
    Relayout();
    SyncBars();
}

void CScreenView::UpdateMetrics()
{
    const QFontMetricsF metrics(font());
    // Both sizes are kept at 1 or more because they are used as divisors; a line spacing of 15.2
    // gives lineHeight_ 16.
    cellWidth_ = std::max<qreal>(1.0, metrics.horizontalAdvance(QLatin1Char('M')));
    lineHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.lineSpacing())));
    ascent_ = static_cast<int>(std::round(metrics.ascent()));
    rowRight_.clear();  // rows of another height
    // Glyphs looked up once: drawing a row then needs no text shaping.
    rawFont_ = QRawFont::fromFont(font());
    // glyphs_ maps each byte value 0..255 to a glyph index, so DrawRun can index it with any
    // unsigned char.
    glyphs_.assign(256, 0);
    if (rawFont_.isValid()) {
        QChar all[256];
        for (int c = 0; c < 256; ++c)
            all[c] = QChar(static_cast<char16_t>(c));
        int count = 256;
        std::vector<quint32> found(256, 0);
        // If the lookup fails, rawFont_ is made invalid, and DrawRun then falls back to
        // QPainter::drawText.
        if (rawFont_.glyphIndexesForChars(all, 256, found.data(), &count))
            glyphs_ = found;
        else
            rawFont_ = QRawFont();
    }
}

// Counts only whole rows, and never fewer than 1: a 100-pixel viewport with 16-pixel rows gives 6.
int CScreenView::PageRows() const
{
    return std::max(1, viewport()->height() / lineHeight_);
}

// wraps_ holds entries only for lines with at least one break, so a line without an entry, or any
// line when not wrapping, takes one row.
long long CScreenView::RowsOf(long long first) const
{
    if (!wrap_)
        return 1;
    const auto found = wraps_.find(first);
    return found == wraps_.end() ? 1 : static_cast<long long>(found->second.size()) + 1;
}

// Returns the column where row `sub` of the line begins, with `sub` clamped to the last break:
// with breaks {80, 160}, sub 1 gives 80, and sub 2 or 5 gives 160.
long long CScreenView::RowStart(long long first, long long sub) const
{
    if (sub <= 0 || !wrap_)
        return 0;
    const auto found = wraps_.find(first);
    if (found == wraps_.end())
        return 0;
    return found->second[static_cast<size_t>(std::min<long long>(sub, static_cast<long long>(found->second.size())) - 1)];
}

// Returns the next break, or the line's full length for its last row: with breaks {80, 160}, sub 0
// gives 80, sub 1 gives 160 and sub 2 gives the length.
long long CScreenView::RowEnd(long long first, long long sub) const
{
    if (wrap_) {
        const auto found = wraps_.find(first);
        if (found != wraps_.end() && sub < static_cast<long long>(found->second.size()))
            return found->second[static_cast<size_t>(sub)];
    }
    return lines_.ShownLineLength(first);
}

// Computes the break columns for the shown line starting at piece `first`. With fromLastRow,
// breaks already found stay and the scan resumes at the last one, which is enough after text is
// appended to the line. A line that fits in columns_ loses its entry.
void CScreenView::Wrap(long long first, bool fromLastRow)
{
    const long long length = lines_.ShownLineLength(first);
    auto found = wraps_.find(first);
    if (length <= columns_) {
        if (found != wraps_.end())
            wraps_.erase(found);
        return;
    }
    if (found == wraps_.end())
        found = wraps_.emplace(first, std::vector<long long>()).first;
    std::vector<long long>& starts = found->second;
    if (!fromLastRow)
        starts.clear();
    // Rows before the last keep their breaks when text is added.
    long long start = starts.empty() ? 0 : starts.back();
    // Characters read piece by piece: a row is scanned near its end only.
    const std::string* piece = nullptr;
    long long base = -1;
    // Column c lies in piece first + c / SoftLineLength at offset c % SoftLineLength; the piece
    // last looked up is kept until a column falls outside it.
    const auto at = [&](long long column) {
        if (!piece || column < base || column >= base + CScreenLines::SoftLineLength) {
            base = column - column % CScreenLines::SoftLineLength;
            piece = &lines_.Text(first + base / CScreenLines::SoftLineLength);
        }
        return (*piece)[static_cast<size_t>(column - base)];
    };
    // Returns the highest column in [from, to) that holds a blank, or -1 if there is none.
    const auto lastBlank = [&](long long from, long long to) {
        // Piece by piece from the end, each searched at once.
        const long long pieceLength = CScreenLines::SoftLineLength;
        while (to > from) {
            // pieceBase is the first column of the piece that holds column to - 1; the scan then
            // stays within that piece before moving to the one before.
            const long long pieceBase = (to - 1) - (to - 1) % pieceLength;
            const long long low = std::max(from, pieceBase);
            const char* text = lines_.Text(first + pieceBase / pieceLength).data();
            for (long long i = to - 1 - pieceBase; i >= low - pieceBase; --i) {
                if (text[i] == ' ')
                    return pieceBase + i;
            }
            to = low;
        }
        return -1LL;
    };
    // Each row start found is recorded until the next one would reach the end of the line.
    for (;;) {
        const long long next = NextRowStart(at, lastBlank, start, length, columns_);
        if (next >= length)
            break;
        starts.push_back(next);
        start = next;
    }
    // An entry without breaks is removed, which keeps the rule RowsOf relies on.
    if (starts.empty())
        wraps_.erase(found);
}

// Maps a row number, clamped to the rows that exist, to the shown line holding it and the row
// within that line.
CScreenView::RowPlace CScreenView::Locate(long long row) const
{
    row = std::clamp(row, 0LL, std::max(0LL, totalRows_ - 1));
    // Start from the nearest known place: the first row, the top of the
    // window or the last row.
    RowPlace place{lines_.FirstId(), 0};
    long long at = 0;
    // topPlace_ can refer to pieces dropped since, or to a row the line no longer has, so it is
    // used only while it is still valid.
    const bool topKnown = lines_.Holds(topPlace_.id) && topPlace_.sub < RowsOf(topPlace_.id);
    // The top is used as the start when row is nearer to topRow_ than to row 0.
    if (topKnown && std::llabs(row - topRow_) < row) {
        place = topPlace_;
        at = topRow_;
    }
    // The last row is used as the start when it is nearer still than the start chosen so far.
    if (totalRows_ - 1 - row < std::llabs(row - at)) {
        const long long last = lines_.ShownLineFirst(lines_.LastId());
        place = {last, RowsOf(last) - 1};
        at = totalRows_ - 1;
    }
    while (at < row) {
        // `left` counts the rows after place.sub in this line; for a 3-row line at sub 1 it is 1,
        // so a target 4 rows ahead jumps 2 rows to the next line's sub 0 and has 2 rows still to
        // go.
        const long long left = RowsOf(place.id) - 1 - place.sub;
        if (row - at <= left) {
            place.sub += row - at;
            at = row;
        } else {
            at += left + 1;
            place.id = lines_.ShownLineLast(place.id) + 1;
            place.sub = 0;
        }
    }
    // The walk back enters each earlier line at its last row.
    while (at > row) {
        if (at - row <= place.sub) {
            place.sub -= at - row;
            at = row;
        } else {
            at -= place.sub + 1;
            place.id = lines_.ShownLineFirst(place.id - 1);
            place.sub = RowsOf(place.id) - 1;
        }
    }
    return place;
}

// Maps a text position to its shown line, column, row within the line, and row in the whole view.
// The line's first row is counted from the nearest known line, and the row within it comes from a
// search of the breaks. With upstream set, a position exactly at a break belongs to the end of the
// row before it.
CScreenView::Where CScreenView::Locate(Pos pos, bool upstream) const
{
    // Positions are clamped and normalised, so a soft piece end and the next piece's column 0 land
    // on the same row.
    pos = Normal(lines_.Clamp(pos));
    Where where;
    where.first = lines_.ShownLineFirst(pos.line);
    where.column = lines_.ColumnInShownLine(where.first, pos);
    // First row of the line, counted from the nearest known line.
    long long row = 0;
    long long id = lines_.FirstId();
    const bool topKnown = lines_.Holds(topPlace_.id) && topPlace_.sub < RowsOf(topPlace_.id);
    // Starting from the top place, the line's first row is topRow_ minus topPlace_.sub.
    if (topKnown && std::llabs(where.first - topPlace_.id) < where.first - id) {
        id = topPlace_.id;
        row = topRow_ - topPlace_.sub;
    }
    const long long last = lines_.ShownLineFirst(lines_.LastId());
    if (last - where.first < std::llabs(where.first - id)) {
        id = last;
        // The last line's first row is totalRows_ minus the rows of that line.
        row = totalRows_ - RowsOf(id);
    }
    while (id < where.first) {
        row += RowsOf(id);
        id = lines_.ShownLineLast(id) + 1;
    }
    while (id > where.first) {
        id = lines_.ShownLineFirst(id - 1);
        row -= RowsOf(id);
    }
    if (wrap_) {
        const auto found = wraps_.find(where.first);
        if (found != wraps_.end()) {
            const std::vector<long long>& starts = found->second;
            where.sub = std::upper_bound(starts.begin(), starts.end(), where.column) - starts.begin();
            if (upstream && where.sub > 0 && starts[static_cast<size_t>(where.sub - 1)] == where.column)
                --where.sub;
            where.rowStart = where.sub > 0 ? starts[static_cast<size_t>(where.sub - 1)] : 0;
        }
    }
    where.row = row + where.sub;
    return where;
}

// A position at or past the end of a piece that continues softly into the next one becomes column
// 0 of that next piece. This gives the position one form for comparisons and drawing. The last
// piece is never moved.
CScreenLines::Pos CScreenView::Normal(Pos pos) const
{
    if (pos.line < lines_.LastId() && lines_.EndsSoft(pos.line) && pos.column >= lines_.Length(pos.line))
        return {pos.line + 1, 0};
    return pos;
}

// The text position of the top row, taken before a relayout so that the same text can be put back
// at the top after it.
CScreenLines::Pos CScreenView::TopPos() const
{
    if (!lines_.Holds(topPlace_.id))
        return lines_.Start();
    return lines_.PosInShownLine(topPlace_.id, RowStart(topPlace_.id, topPlace_.sub));
}

// The last column a caret may take in a row: the line's length on its last row. When a row was
// broken after a blank, the caret stops before the blank; for example, breaks at 6 in "hello
// world" end row 0 at 5. When a row was cut inside a word, the caret takes the cut column with
// *upstream set.
long long CScreenView::CaretEnd(long long first, long long sub, bool* upstream) const
{
    const long long end = RowEnd(first, sub);
    *upstream = false;
    if (sub + 1 >= RowsOf(first))
        return end;
    // A row broken after a blank ends before it; one cut inside a word
    // ends at the cut, drawn at the end of this row.
    if (end > RowStart(first, sub) && lines_.CharAt(first, end - 1) == ' ')
        return end - 1;
    *upstream = true;
    return end;
}

// Drops `count` pieces from the front of lines_ and returns how many rows went with them. It
// removes the wraps_ entries of dropped lines. A shown line that keeps its tail moves its breaks
// left by the number of columns lost.
long long CScreenView::DropPieces(int count)
{
    if (count <= 0)
        return 0;
    const long long newFirst = lines_.FirstId() + count;
    long long rows = 0;
    long long id = lines_.FirstId();
    long long cutLine = -1;  // a shown line that loses only its head
    while (id < newFirst) {
        const long long last = lines_.ShownLineLast(id);
        if (last >= newFirst)
            cutLine = id;
        rows += RowsOf(id);
        id = last + 1;
    }
    std::vector<long long> kept;
    if (cutLine >= 0 && wrap_) {
        // The rows after the cut stay as they were; the part of a row
        // before the first of them is a shorter first row.
        const long long cut = (newFirst - cutLine) * CScreenLines::SoftLineLength;
        const auto found = wraps_.find(cutLine);
        if (found != wraps_.end()) {
            for (long long start : found->second) {
                if (start > cut)
                    kept.push_back(start - cut);
            }
        }
    }
    // wraps_ keys are first piece ids of shown lines, so this erases every dropped line's entry,
    // including the cut line's, which is rebuilt just below.
    for (long long gone = lines_.FirstId(); gone <= std::min(id - 1, newFirst); ++gone)
        wraps_.erase(gone);
    lines_.DropFront(count);
    if (cutLine >= 0) {
        if (!kept.empty())
            wraps_[newFirst] = std::move(kept);
        // The cut line's remaining rows stay on screen. In the example above, 4 rows were counted
        // but 3 stay, so only 1 counts as dropped.
        rows -= RowsOf(newFirst);
    }
    return rows;
}

// Recomputes the columns, every line's breaks and totalRows_, and resets the top to the first row.
// Callers that must keep their place take TopPos before calling and call SetTop after. An
// 800-pixel text width with 8-pixel cells gives 100 columns.
void CScreenView::Relayout()
{
    const int width = viewport()->width() - RightMargin;
    columns_ = std::max(1, static_cast<int>(width / cellWidth_));
    // A fresh map: clearing keeps (and wipes) all buckets a long history grew.
    std::unordered_map<long long, std::vector<long long>>().swap(wraps_);
    totalRows_ = 0;
    for (long long id = lines_.FirstId(); id <= lines_.LastId(); id = lines_.ShownLineLast(id) + 1) {
        if (wrap_)
            Wrap(id);
        totalRows_ += RowsOf(id);
    }
    topPlace_ = {lines_.FirstId(), 0};
    topRow_ = 0;
}

// True when the row holding the end of the text lies between the top row and the last whole row
// shown.
bool CScreenView::EndInView() const
{
    const long long row = RowOf(lines_.End());
    return row >= topRow_ && row < topRow_ + PageRows();
}

// Moves the top row, clamped so the last page stays full: with 100 rows and a 20-row page the top
// can be at most 80. atEnd_ records whether the view follows the end, for resizes, font changes
// and wrap changes. With bars false, the scroll bars are only marked stale, and PaintPaced syncs
// them.
void CScreenView::SetTop(long long row, bool paint, bool bars)
{
    row = std::clamp(row, 0LL, std::max(0LL, totalRows_ - PageRows()));
    const RowPlace place = Locate(row);
    const long long delta = row - topRow_;
    topRow_ = row;
    topPlace_ = place;
    atEnd_ = row >= totalRows_ - PageRows();
    if (paint && delta != 0) {
        // The row count includes the partly visible bottom row, so a move shorter than the visible
        // rows is blitted and a longer one is repainted.
        const int shown = viewport()->height() / lineHeight_ + 1;
        if (std::llabs(delta) < shown)
            ScrollRows(-delta);
        else
            viewport()->update();
    }
    if (bars)
        SyncBars();
    else
        barsStale_ = true;
}

// A pending frame is rescheduled relative to when the last frame started: a new 40 ms interval
// with 25 ms already elapsed leaves 15 ms.
void CScreenView::SetFloodFrameMs(int ms)
{
    floodFrameMs_ = ms;
    if (pace_.isActive())
        pace_.start(static_cast<int>(std::max<qint64>(0, ms - floodFrame_.elapsed())));
}

// Draws the deferred frame, syncs the bars if the frame's SetTop calls skipped them, and restarts
// the frame clock used to judge the next flood.
void CScreenView::PaintPaced()
{
    pace_.stop();
    if (barsStale_)
        SyncBars();
    viewport()->update();
    floodFrame_.start();
    emit FramePaced();
}

void CScreenView::SyncBars()
{
    barsStale_ = false;
    // syncing_ makes scrollContentsBy ignore the setValue calls made here, since topRow_ and left_
    // are already current.
    syncing_ = true;
    auto* vertical = static_cast<CQuietScrollBar*>(verticalScrollBar());
    auto* sideways = static_cast<CQuietScrollBar*>(horizontalScrollBar());
    vertical->Hold();
    sideways->Hold();
    const int page = PageRows();
    // The vertical range is capped at the int maximum, because totalRows_ is a long long.
    vertical->setRange(0, static_cast<int>(std::min<long long>(std::numeric_limits<int>::max(), std::max(0LL, totalRows_ - page))));
    vertical->setPageStep(page);
    vertical->setSingleStep(1);
    vertical->setValue(static_cast<int>(topRow_));
    const int width = viewport()->width();
    const long long textWidth =
        std::min<long long>(std::numeric_limits<int>::max() / 2, static_cast<long long>(std::ceil(lines_.LongestLine() * cellWidth_))) +
        RightMargin;
    // The horizontal range is the longest line's width plus RightMargin, minus the viewport width.
    // A 120-character line with 8-pixel cells gives 960 pixels plus the margin. When wrapping, the
    // range is empty.
    sideways->setRange(0, wrap_ ? 0 : static_cast<int>(std::max(0LL, textWidth - width)));
    sideways->setPageStep(std::max(1, width));
    sideways->setSingleStep(std::max(1, static_cast<int>(std::ceil(cellWidth_))));
    // The new range may be smaller, so left_ is clamped to it.
    left_ = wrap_ ? 0 : std::min(left_, sideways->maximum());
    sideways->setValue(left_);
    vertical->Release();
    sideways->Release();
    syncing_ = false;
}

// Appends coloured text at the end, rewraps from the old last line, drops front pieces over the
// limits, and moves the caret to the end. It then scrolls to keep the end in view, choosing a blit
// of the old rows, a full repaint, or a paced frame when the text floods in.
void CScreenView::AddText(const QString& text, QColor colour)
{
    if (text.isEmpty())
        return;
    const bool hadSelection = HasSelection();
    // Screen readers are told what changed; without one nothing is counted.
    const bool tell = QAccessible::isActive();
    // The shown index of the insertion point is computed only when a screen reader will be told of
    // it.
    const long long insertAt = tell ? lines_.ShownIndex(lines_.End()) : 0;
    const long long oldLast = lines_.ShownLineFirst(lines_.LastId());
    const long long oldLastRows = RowsOf(oldLast);
    // The row that held the end of the text (and the caret): from there on
    // rows change. Rows before the last row of a line keep their breaks.
    long long firstChanged = totalRows_ - 1;

    lines_.Append(text, colour.rgb() & 0xFFFFFF);
    // The old last line's rows are taken out and counted again after it is rewrapped from its last
    // row, since the appended text may lengthen it.
    totalRows_ -= oldLastRows;
    for (long long id = oldLast; id <= lines_.LastId(); id = lines_.ShownLineLast(id) + 1) {
        if (wrap_)
            Wrap(id, id == oldLast);
        totalRows_ += RowsOf(id);
    }

    const int drop = lines_.LinesOverLimits();
    // The text about to be dropped is read out first, because after DropPieces it no longer exists
    // to report.
    const QString dropped = tell && drop > 0 ? lines_.TextBetween(lines_.Start(), {lines_.FirstId() + drop, 0}) : QString();
    const long long droppedRows = DropPieces(drop);
    totalRows_ -= droppedRows;
    firstChanged -= droppedRows;
    // oldTop becomes negative when the old top row itself was dropped, and that case forces a full
    // repaint below.
    const long long oldTop = topRow_ - droppedRows;
    if (drop > 0) {
        // The known top place may be gone: start from the first row.
        topRow_ = 0;
        topPlace_ = {lines_.FirstId(), 0};
    }

    // Appending moves the caret to the end and clears any selection.
    anchor_ = caret_ = lines_.End();
    caretUpstream_ = false;
    if (tell) {
        ScreenAccessible::TellInserted(this, insertAt, text);
        if (!dropped.isEmpty())
            ScreenAccessible::TellRemoved(this, 0, dropped);
        ReportCaret();
    }
    // The new top always puts the end of the text on the last page.
    const long long newTop = std::max(0LL, totalRows_ - PageRows());
    const long long delta = newTop - oldTop;
    const int shown = viewport()->height() / lineHeight_ + 1;
    // A flood is a forward scroll of at least a full screen of rows with no selection: 45 new rows
    // in a 30-row view count as one.
    const bool flood = !hadSelection && oldTop >= 0 && delta >= shown;
    // While a frame is pending, the top moves without painting and the bars are left stale for
    // that frame.
    if (pace_.isActive()) {
        // The frame that is due shows this text too.
        SetTop(newTop, false, false);
    } else if (flood && floodFrame_.isValid() && floodFrame_.elapsed() < floodFrameMs_) {
        SetTop(newTop, false, false);
        pace_.start(static_cast<int>(floodFrameMs_ - floodFrame_.elapsed()));
    } else if (hadSelection || oldTop < 0 || delta < 0 || delta >= shown) {
        SetTop(newTop, false);
        viewport()->update();
        if (flood)
            floodFrame_.start();
    } else {
        SetTop(newTop, false);
        // The rows already shown move up by a blit; only the changed rows
        // are painted.
        if (delta > 0)
            ScrollRows(-delta);
        // Rows from the one that held the old end down are painted: with firstChanged 99, newTop
        // 70 and 16-pixel rows, the update starts at y 464.
        const int y = static_cast<int>(std::max(0LL, firstChanged - newTop) * lineHeight_);
        viewport()->update(QRect(0, y, viewport()->width(), viewport()->height() - y));
    }
    // Text added at the end scrolls only vertically; typing tracks the
    // caret sideways itself.
    EnsureCaretRowVisible();
}

// Empties the text and resets the caret, the selection, the sideways scroll and the layout. The
// old text is read out first, and only when a screen reader is active, so that its removal can be
// reported.
void CScreenView::ClearText()
{
    const QString old = QAccessible::isActive() ? ShownText() : QString();
    lines_.Clear();
    anchor_ = caret_ = lines_.End();
    caretUpstream_ = false;
    left_ = 0;
    Relayout();
    SyncBars();
    viewport()->update();
    if (!old.isEmpty()) {
        ScreenAccessible::TellRemoved(this, 0, old);
        ReportCaret();
    }
}

// Applies new line and character limits, and drops at once the front pieces that exceed them. The
// caret and the anchor are clamped, because they may have pointed into dropped text. The text that
// was at the top is put back at the top after the relayout.
void CScreenView::SetLimits(int lines, long long characters)
{
    lines_.SetMaxLines(lines);
    lines_.SetMaxCharacters(characters);
    const int drop = lines_.LinesOverLimits();
    if (drop <= 0)
        return;
    const Pos top = TopPos();
    if (QAccessible::isActive())
        ScreenAccessible::TellRemoved(this, 0, lines_.TextBetween(lines_.Start(), {lines_.FirstId() + drop, 0}));
    lines_.DropFront(drop);
    anchor_ = lines_.Clamp(anchor_);
    caret_ = lines_.Clamp(caret_);
    Relayout();
    SetTop(RowOf(top), false);
    viewport()->update();
}

// Switching the wrap mode rebuilds the rows and resets the sideways scroll. The view keeps
// following the end if it was there, and otherwise keeps its top text.
void CScreenView::SetWrap(bool wrap)
{
    if (wrap == wrap_)
        return;
    const bool atEnd = atEnd_;
    const Pos top = TopPos();
    wrap_ = wrap;
    left_ = 0;
    Relayout();
    SetTop(atEnd ? totalRows_ : RowOf(top), false);
    viewport()->update();
}

void CScreenView::SetBackground(const QColor& colour)
{
    background_ = colour;
    // Each row's recorded right edge was measured against the old colour, so every row must be
    // cleared in full.
    ForgetDrawn();
    QPalette pal = palette();
    pal.setColor(QPalette::Base, colour);
    setPalette(pal);
    viewport()->update();
}

void CScreenView::SetFontPoints(double points)
{
    QFont f = font();
    f.setPointSizeF(points);
    setFont(f);  // changeEvent lays the rows out again
}

// After a font change, the cell sizes, glyphs and rows are rebuilt, and the view then returns to
// the end or to its old top text.
void CScreenView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        const bool atEnd = atEnd_;
        const Pos top = TopPos();
        UpdateMetrics();
        Relayout();
        SetTop(atEnd ? totalRows_ : RowOf(top), false);
        viewport()->update();
    }
}

void CScreenView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const bool atEnd = atEnd_;
    const Pos top = TopPos();
    // Without wrap the column count does not affect the rows, so only a wrapping view with a
    // changed count lays its rows out again.
    const int columns = std::max(1, static_cast<int>((viewport()->width() - RightMargin) / cellWidth_));
    if (wrap_ && columns != columns_) {
        Relayout();
        viewport()->update();
    }
    // The page height may have changed, so the top is clamped again and kept at the end or on its
    // old top text.
    SetTop(atEnd ? totalRows_ : RowOf(top), false);
}

void CScreenView::SetLeftMargin(int pixels)
{
    // A left margin narrows the viewport, which changes columns_ when wrapping.
    setViewportMargins(pixels, 0, 0, 0);
    // The text area's width changed as by a resize.
    QResizeEvent event(size(), size());
    resizeEvent(&event);
}

// Handles scroll bar moves made by the user. The vertical value is taken as the new top row, and a
// horizontal move changes left_.
void CScreenView::scrollContentsBy(int dx, int dy)
{
    if (syncing_)
        return;
    if (dy != 0) {
        const long long row = verticalScrollBar()->value();
        const RowPlace place = Locate(row);
        topRow_ = row;
        topPlace_ = place;
        atEnd_ = row >= totalRows_ - PageRows();
        // Moves shorter than the visible rows are blitted; longer ones repaint the viewport.
        if (std::abs(dy) < viewport()->height() / lineHeight_ + 1)
            ScrollRows(dy);
        else
            viewport()->update();
    }
    if (dx != 0) {
        left_ = horizontalScrollBar()->value();
        // rowRight_ holds x extents, which a sideways move shifts, so every row is cleared in full
        // at the next paint.
        ForgetDrawn();
        // No blit while a frame is pending, because the rows on screen do not yet show the current
        // text.
        if (std::abs(dx) < viewport()->width() && !pace_.isActive())
            viewport()->scroll(dx, 0);
        else
            viewport()->update();
    }
}

// Blits the viewport by `rows` rows; a positive count moves content down.
void CScreenView::ScrollRows(long long rows)
{
    // The rows shown are not the text's until the due frame: blitting them
    // would move stale rows. The whole view is drawn now instead.
    if (pace_.isActive()) {
        PaintPaced();
        return;
    }
    viewport()->scroll(0, static_cast<int>(rows * lineHeight_));
    // The blit moves what each row holds; where it did not happen, the old
    // content stays. The larger of the two bounds both.
    const std::vector<int> before = rowRight_;
    // After a move of -2, row 0 takes the larger of its own old extent and row 2's, because either
    // may still be on screen there.
    for (size_t r = 0; r < rowRight_.size(); ++r) {
        const long long from = static_cast<long long>(r) - rows;
        if (from >= 0 && from < static_cast<long long>(before.size()))
            rowRight_[r] = std::max(before[r], before[static_cast<size_t>(from)]);
    }
}

// int max as an extent makes the next paint clear each row across its full width.
void CScreenView::ForgetDrawn()
{
    std::fill(rowRight_.begin(), rowRight_.end(), std::numeric_limits<int>::max());
}

// Paints the rows that the update area touches. It clears each row's background only as far as
// rowRight_ says earlier drawing reached, then draws text, selection and caret. The rows are
// walked from a single Locate call.
void CScreenView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRegion& region = event->region();
    const QRect area = event->rect();
    const int width = viewport()->width();
    // Rows keep what was drawn into them in the window's backing store, so
    // only that much has to be cleared again; painting anywhere else (a
    // grab, a resized store) clears everything.
    QBackingStore* store = viewport()->backingStore();
    const bool onStore = store && painter.paintEngine() && painter.paintEngine()->paintDevice() == store->paintDevice();
    const size_t rowsShown = static_cast<size_t>(viewport()->height() / lineHeight_ + 1);
    // The recorded extents describe a backing store and row count that no longer match, so they
    // are reset to clear in full.
    if (onStore && (store->size() != storeSize_ || rowRight_.size() != rowsShown)) {
        storeSize_ = store->size();
        rowRight_.assign(rowsShown, std::numeric_limits<int>::max());
    }
    painter.setFont(font());
    const int firstRow = area.top() / lineHeight_;
    const int lastRow = area.bottom() / lineHeight_;
    // The visible column range: an area from x 100 to 199 with left_ 0 and 8-pixel cells gives
    // columns 12 to 25.
    const int firstColumn = static_cast<int>(std::floor((area.left() + left_) / cellWidth_));
    const int lastColumn = static_cast<int>(std::ceil((area.right() + 1 + left_) / cellWidth_));
    // The caret is drawn only with focus and only when nothing is selected.
    const QRect caret = hasFocus() && !HasSelection() ? CaretRect() : QRect();
    RowPlace place;
    bool text = topRow_ + firstRow < totalRows_;
    if (text)
        place = Locate(topRow_ + firstRow);
    for (int row = firstRow; row <= lastRow; ++row) {
        const QRect rowRect = QRect(0, row * lineHeight_, width, lineHeight_) & viewport()->rect();
        const size_t index = static_cast<size_t>(row);
        const bool known = onStore && index < rowRight_.size();
        // The fill stops at the smaller of the area's right edge and the row's known extent.
        const int clearTo = std::min(area.right() + 1, known ? rowRight_[index] : std::numeric_limits<int>::max());
        const QRect clear = QRect(QPoint(area.left(), rowRect.top()), QPoint(clearTo - 1, rowRect.bottom())) & area;
        if (!clear.isEmpty())
            painter.fillRect(clear, background_);
        int drawn = 0;
        if (text) {
            drawn = PaintRow(painter, place, row * lineHeight_, firstColumn, lastColumn);
            if (place.sub + 1 < RowsOf(place.id)) {
                ++place.sub;
            } else if (lines_.ShownLineLast(place.id) < lines_.LastId() && topRow_ + row + 1 < totalRows_) {
                place.id = lines_.ShownLineLast(place.id) + 1;
                place.sub = 0;
            } else {
                text = false;
            }
        }
        if (caret.isValid() && caret.intersects(rowRect)) {
            painter.fillRect(caret, caretColour_);
            drawn = std::max(drawn, caret.right() + 1);
        }
        if (known) {
            // A fully repainted row records its exact extent; a partly repainted one can only
            // grow, because its unpainted parts keep their old pixels.
            const bool wholeRow = !rowRect.isEmpty() && (region & rowRect) == QRegion(rowRect);
            rowRight_[index] = wholeRow ? drawn : std::max(rowRight_[index], drawn);
        }
    }
}

// Gives the column of `end` within the shown line starting at `first`: -1 if end is before the
// line, the long long maximum if after it.
long long CScreenView::SelectionColumn(long long first, Pos end) const
{
    end = Normal(end);
    if (end < Pos{first, 0})
        return -1;
    if (end.line > lines_.ShownLineLast(first))
        return std::numeric_limits<long long>::max();
    return lines_.ColumnInShownLine(first, end);
}

// Draws one row, clipped to the visible columns. The selection highlight comes first, then each
// colour run split at the selection edges. Returns the right edge in pixels of what was drawn, for
// rowRight_.
int CScreenView::PaintRow(QPainter& painter, RowPlace place, int y, int firstColumn, int lastColumn) const
{
    const long long first = place.id;
    const long long rowStart = RowStart(first, place.sub);
    const long long rowEnd = RowEnd(first, place.sub);
    const bool lastRowOfLine = place.sub + 1 >= RowsOf(first);
    const long long from = std::max(rowStart, rowStart + firstColumn);
    const long long to = std::min(rowEnd, rowStart + lastColumn);
    auto xOf = [&](long long column) { return static_cast<qreal>(column - rowStart) * cellWidth_ - left_; };
    int right = 0;  // right edge of what is drawn

    // The selected part of this row, and the line break after it.
    long long selFrom = 0;
    long long selTo = 0;
    if (HasSelection()) {
        const long long s = SelectionColumn(first, std::min(anchor_, caret_));
        const long long e = SelectionColumn(first, std::max(anchor_, caret_));
        if (s <= rowEnd && e >= rowStart) {
            selFrom = std::max(rowStart, s);
            selTo = std::max(selFrom, std::min(rowEnd, e));
            long long cells = selTo - selFrom;
            // A selection that runs past the end of the line's last row shows one extra cell for
            // the line break.
            if (e > rowEnd && lastRowOfLine)
                ++cells;  // the line break
            if (cells > 0) {
                painter.fillRect(QRectF(xOf(selFrom), y, static_cast<qreal>(cells) * cellWidth_, lineHeight_),
                                 palette().color(QPalette::Highlight));
                right = static_cast<int>(std::ceil(xOf(selFrom + cells)));
            } else {
                // Resetting the selection bounds keeps the text split below from finding a
                // selected part.
                selFrom = selTo = 0;
            }
        }
    }
    if (from >= to)
        return right;
    const QColor selectedText = palette().color(QPalette::HighlightedText);
    // The row may reach over the store's cuts: each piece is drawn on its own.
    const long long pieceLength = CScreenLines::SoftLineLength;
    // Row columns [from, to) are split across pieces, because each piece keeps its own text and
    // colour runs.
    for (long long piece = from / pieceLength; piece * pieceLength < to; ++piece) {
        const long long id = first + piece;
        const long long base = piece * pieceLength;
        const std::string& text = lines_.Text(id);
        const int length = static_cast<int>(text.size());
        const int pieceFrom = static_cast<int>(std::max(from, base) - base);
        const int pieceTo = static_cast<int>(std::min<long long>(to - base, length));
        const int pieceSelFrom = static_cast<int>(std::clamp<long long>(selFrom - base, 0, length));
        const int pieceSelTo = static_cast<int>(std::clamp<long long>(selTo - base, 0, length));
        const std::vector<CScreenLines::Run> runs = lines_.Runs(id);
        for (size_t i = 0; i < runs.size(); ++i) {
            const int runFrom = std::max(pieceFrom, runs[i].start);
            // A run ends where the next one starts, or at the piece's end.
            const int runTo = std::min(pieceTo, i + 1 < runs.size() ? runs[i + 1].start : length);
            if (runFrom >= runTo)
                continue;
            const QColor colour = QColor::fromRgb(runs[i].rgb);
            // Up to three pieces: before, inside and after the selection.
            const int cuts[4] = {runFrom, std::clamp(pieceSelFrom, runFrom, runTo), std::clamp(pieceSelTo, runFrom, runTo), runTo};
            for (int k = 0; k < 3; ++k) {
                if (cuts[k] < cuts[k + 1])
                    DrawRun(painter, text, cuts[k], cuts[k + 1], xOf(base + cuts[k]), y, k == 1 ? selectedText : colour);
            }
        }
    }
    // Glyphs may reach a little past their cell.
    return std::max(right, static_cast<int>(std::ceil(xOf(to) + cellWidth_)));
}

// Draws bytes from..to of a piece in one colour. Glyph indexes come from glyphs_ and are placed at
// whole-cell steps, so no text shaping is done. Without a raw font, it falls back to
// QPainter::drawText of the Latin-1 text.
void CScreenView::DrawRun(QPainter& painter, const std::string& text, int from, int to, qreal x, int y,
                          const QColor& colour) const
{
    painter.setPen(colour);
    if (!rawFont_.isValid()) {
        painter.drawText(QPointF(x, y + ascent_), QString::fromLatin1(text.data() + from, to - from));
        return;
    }
    QList<quint32> indexes(to - from);
    QList<QPointF> positions(to - from);
    for (int i = from; i < to; ++i) {
        indexes[i - from] = glyphs_[static_cast<unsigned char>(text[static_cast<size_t>(i)])];
        positions[i - from] = QPointF((i - from) * cellWidth_, 0);
    }
    QGlyphRun run;
    run.setRawFont(rawFont_);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    painter.drawGlyphRun(QPointF(x, y + ascent_), run);
}

// A 2-pixel-wide bar at the caret's column within its row; y is relative to the top row, so it can
// lie outside the viewport.
QRect CScreenView::CaretRect() const
{
    const Where where = Locate(caret_, caretUpstream_);
    const int x = static_cast<int>(std::floor(static_cast<qreal>(where.column - where.rowStart) * cellWidth_)) - left_;
    return QRect(x, static_cast<int>((where.row - topRow_) * lineHeight_), 2, lineHeight_);
}

CScreenLines::Pos CScreenView::HitTest(QPoint point, bool* upstream) const
{
    // The -1 makes points above the viewport map to the row above, because integer division would
    // turn y -5 into 0.
    const long long row = std::clamp(topRow_ + point.y() / lineHeight_ - (point.y() < 0 ? 1 : 0), 0LL,
                                     std::max(0LL, totalRows_ - 1));
    const RowPlace place = Locate(row);
    const long long rowStart = RowStart(place.id, place.sub);
    bool atEnd = false;
    const long long rowEnd = CaretEnd(place.id, place.sub, &atEnd);
    // The nearest cell boundary is taken: x 13 with 8-pixel cells gives 1.625, which rounds to 2.
    const long long cell = std::llround((point.x() + left_) / cellWidth_);
    const long long column = std::clamp(rowStart + cell, rowStart, rowEnd);
    if (upstream)
        *upstream = atEnd && column == rowEnd;
    return lines_.PosInShownLine(place.id, column);
}

// Moves the caret and drops the selection unless keepAnchor is set. It repaints the whole view
// when a selection is or was shown, and otherwise only the old and new caret rectangles.
void CScreenView::SetCaret(Pos pos, bool keepAnchor, bool upstream)
{
    const bool hadSelection = HasSelection();
    const Pos before = caret_;
    const bool wasUpstream = caretUpstream_;
    // The old rectangle is taken before the caret moves, so that the caret is erased from where it
    // was drawn.
    const QRect oldCaret = CaretRect();
    caret_ = Normal(lines_.Clamp(pos));
    caretUpstream_ = upstream;
    if (!keepAnchor)
        anchor_ = caret_;
    // A selection repaints its rows; a bare caret only its old and new place.
    if (hadSelection || HasSelection()) {
        viewport()->update();
    } else if (caret_ != before || wasUpstream != caretUpstream_) {
        viewport()->update(oldCaret);
        viewport()->update(CaretRect());
    }
    // A screen reader is told only when the caret or the presence of a selection changed.
    if (caret_ != before || hadSelection != HasSelection())
        ReportCaret();
}

void CScreenView::CaretToEnd()
{
    SetCaret(lines_.End(), false);
}

// Shown indexes of the selection's start and end, or an empty selection when nothing is selected.
CScreenView::Selection CScreenView::CurrentSelection() const
{
    if (!HasSelection())
        return {};
    return {lines_.ShownIndex(std::min(anchor_, caret_)), lines_.ShownIndex(std::max(anchor_, caret_))};
}

// `from` becomes the anchor and `to` the caret, so the caret can end up before the anchor.
void CScreenView::Select(long long from, long long to)
{
    anchor_ = lines_.FromShownIndex(from);
    caret_ = lines_.FromShownIndex(to);
    caretUpstream_ = false;
    viewport()->update();
    ReportCaret();
}

void CScreenView::selectAll()
{
    anchor_ = lines_.Start();
    caret_ = lines_.End();
    caretUpstream_ = false;
    viewport()->update();
    ReportCaret();
}

QString CScreenView::ShownText() const
{
    return lines_.TextBetween(lines_.Start(), lines_.End());
}

QString CScreenView::SelectedText() const
{
    return lines_.TextBetween(std::min(anchor_, caret_), std::max(anchor_, caret_));
}

QColor CScreenView::ColourAt(long long shownIndex) const
{
    return QColor::fromRgb(lines_.ColourAt(lines_.FromShownIndex(shownIndex)));
}

// One cell wide, placed as CaretRect places the caret.
QRect CScreenView::CharacterRect(long long shownIndex) const
{
    const Where where = Locate(lines_.FromShownIndex(shownIndex));
    const int x = static_cast<int>(std::floor(static_cast<qreal>(where.column - where.rowStart) * cellWidth_)) - left_;
    return QRect(x, static_cast<int>((where.row - topRow_) * lineHeight_), static_cast<int>(std::ceil(cellWidth_)), lineHeight_);
}

long long CScreenView::IndexAt(QPoint point) const
{
    return lines_.ShownIndex(HitTest(point));
}

void CScreenView::ReportCaret()
{
    if (QAccessible::isActive())
        ScreenAccessible::TellCaret(this);
}

void CScreenView::copy()
{
    if (HasSelection())
        QGuiApplication::clipboard()->setText(SelectedText());
}

// Only where the clipboard has a selection mode, as on X11, is the selection offered there.
void CScreenView::ExportSelection()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
}

// Scrolls the least that shows the caret's row: it goes to the top if above the view, or to the
// bottom row if below it.
void CScreenView::EnsureCaretRowVisible()
{
    const long long row = Locate(caret_, caretUpstream_).row;
    if (row < topRow_)
        SetTop(row, true);
    else if (row >= topRow_ + PageRows())
        SetTop(row - PageRows() + 1, true);
}

// Also scrolls sideways when not wrapping. The caret is kept left of the right margin, and when
// brought back into view from the left it has three cells of context. For example, x 40 with
// 8-pixel cells gives left 16. With lineStart, the check starts from left 0.
void CScreenView::EnsureCaretVisible(bool lineStart)
{
    EnsureCaretRowVisible();
    if (wrap_)
        return;
    QScrollBar* sideways = horizontalScrollBar();
    int left = lineStart ? 0 : left_;
    const Where where = Locate(caret_);
    const long long far = static_cast<long long>(std::ceil(static_cast<qreal>(where.column) * cellWidth_));
    const int x = static_cast<int>(std::min<long long>(far, std::numeric_limits<int>::max() / 2));
    const int width = viewport()->width();
    const int step = std::max(1, static_cast<int>(std::ceil(cellWidth_)));
    if (x - left > width - RightMargin)
        left = x - width + RightMargin + step;
    if (x < left)
        left = std::max(0, x - 3 * step);
    if (left != left_) {
        SyncBars();
        sideways->setValue(left);  // scrollContentsBy moves the text
        // The bar may clamp the value to its range, so left_ is read back from it.
        left_ = sideways->value();
    }
}

// Moves the caret `rows` rows and keeps its cell offset within the row, clamped to where that
// row's caret may go. *upstream stays set only when the column ends on a cut inside a word.
CScreenLines::Pos CScreenView::ByRows(long long rows, bool* upstream) const
{
    const Where where = Locate(caret_, caretUpstream_);
    const long long cell = where.column - where.rowStart;
    const RowPlace place = Locate(where.row + rows);
    const long long start = RowStart(place.id, place.sub);
    const long long end = CaretEnd(place.id, place.sub, upstream);
    const long long column = std::clamp(start + cell, start, end);
    *upstream = *upstream && column == end;
    return lines_.PosInShownLine(place.id, column);
}

// Moves the caret for arrow, page, Home and End keys, extending the selection with Shift. It
// returns false for any other key, so the caller can handle that key.
bool CScreenView::MoveByKey(QKeyEvent* event)
{
    const bool select = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    Pos pos = caret_;
    bool upstream = false;
    const Where where = Locate(caret_, caretUpstream_);
    const long long length = lines_.ShownLineLength(where.first);
    const auto at = [&](long long column) { return lines_.CharAt(where.first, column); };
    switch (event->key()) {
    case Qt::Key_Left:
        if (control) {
            // To the start of this word or of the one before.
            long long column = where.column;
            // Ctrl+Left at the start of a line goes to the end of the line before it.
            if (column == 0 && where.first > lines_.FirstId()) {
                const long long before = lines_.ShownLineFirst(where.first - 1);
                pos = lines_.PosInShownLine(before, lines_.ShownLineLength(before));
                break;
            }
            // Blanks to the left are skipped first, then the word before them.
            while (column > 0 && at(column - 1) == ' ')
                --column;
            while (column > 0 && at(column - 1) != ' ')
                --column;
            pos = lines_.PosInShownLine(where.first, column);
        } else if (where.column > 0) {
            pos = lines_.PosInShownLine(where.first, where.column - 1);
        } else if (where.first > lines_.FirstId()) {
            const long long before = lines_.ShownLineFirst(where.first - 1);
            pos = lines_.PosInShownLine(before, lines_.ShownLineLength(before));
        }
        break;
    case Qt::Key_Right:
        // At the end of a line, Right moves to the start of the next shown line, if there is one.
        if (where.column >= length) {
            if (lines_.ShownLineLast(where.first) < lines_.LastId())
                pos = {lines_.ShownLineLast(where.first) + 1, 0};
        } else if (control) {
            // To the start of the next word (or the end of the line).
            long long column = where.column;
            while (column < length && at(column) != ' ')
                ++column;
            while (column < length && at(column) == ' ')
                ++column;
            pos = lines_.PosInShownLine(where.first, column);
        } else {
            pos = lines_.PosInShownLine(where.first, where.column + 1);
        }
        break;
    case Qt::Key_Up: pos = ByRows(-1, &upstream); break;
    case Qt::Key_Down: pos = ByRows(1, &upstream); break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // The view moves a page and the caret with it.
        const long long page = event->key() == Qt::Key_PageUp ? -PageRows() : PageRows();
        pos = ByRows(page, &upstream);
        // The view moves a page with the caret; SetTop clamps it at either end.
        SetTop(topRow_ + page, true);
        break;
    }
    case Qt::Key_Home:
        if (control) {
            pos = lines_.Start();
        } else {
            // The start of the row; from there, of the line.
            const long long column = where.column == where.rowStart ? 0 : where.rowStart;
            pos = lines_.PosInShownLine(where.first, column);
        }
        break;
    case Qt::Key_End:
        if (control) {
            pos = lines_.End();
        } else {
            // The end of the row; from there, of the line.
            const long long end = CaretEnd(where.first, where.sub, &upstream);
            // Already at the row's end, End goes on to the line's end, unless the caret sits at
            // the same column on the other side of a cut, which counts as not yet at the row's
            // end.
            if (where.column == end && (upstream == caretUpstream_ || !upstream)) {
                upstream = false;
                pos = lines_.PosInShownLine(where.first, length);
            } else {
                pos = lines_.PosInShownLine(where.first, end);
            }
        }
        break;
    default: return false;
    }
    SetCaret(pos, select, upstream);
    EnsureCaretVisible();
    return true;
}

void CScreenView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    bool upstream = false;
    // Shift extends from the existing anchor; dragging_ makes later moves extend the selection.
    const Pos pos = HitTest(event->position().toPoint(), &upstream);
    SetCaret(pos, event->modifiers() & Qt::ShiftModifier, upstream);
    dragging_ = true;
}

// Called both by the timer and by each mouse move. It stops the timer once the pointer is back
// inside the viewport.
void CScreenView::AutoScroll()
{
    if (!dragging_) {
        autoScroll_.stop();
        return;
    }
    // Dragging past the top or bottom edge scrolls a row at a time, also
    // while the pointer stays there.
    if (dragPoint_.y() < 0)
        SetTop(topRow_ - 1, true);
    else if (dragPoint_.y() >= viewport()->height())
        SetTop(topRow_ + 1, true);
    else
        autoScroll_.stop();
    bool upstream = false;
    // y is clamped into the viewport, so the caret follows along the edge row while scrolling.
    const Pos pos = HitTest(QPoint(dragPoint_.x(), std::clamp(dragPoint_.y(), 0, viewport()->height() - 1)), &upstream);
    SetCaret(pos, true, upstream);
}

void CScreenView::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    dragPoint_ = event->position().toPoint();
    const bool outside = dragPoint_.y() < 0 || dragPoint_.y() >= viewport()->height();
    // The timer starts when the pointer first leaves the viewport, so scrolling goes on while the
    // mouse is still.
    if (outside && !autoScroll_.isActive()) {
        autoScroll_.start();
    } else if (!outside) {
        autoScroll_.stop();
    }
    AutoScroll();
}

void CScreenView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        autoScroll_.stop();
        // At the end of a drag, the selection is offered to the clipboard's selection mode.
        ExportSelection();
    }
}

void CScreenView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The word (a run without blanks) under the pointer.
    const Where where = Locate(HitTest(event->position().toPoint()));
    const long long length = lines_.ShownLineLength(where.first);
    long long from = where.column;
    long long to = where.column;
    // Non-blanks are taken to the left and right of the column; a double-click on a blank selects
    // the word just before it, if there is one.
    while (from > 0 && lines_.CharAt(where.first, from - 1) != ' ')
        --from;
    while (to < length && lines_.CharAt(where.first, to) != ' ')
        ++to;
    anchor_ = lines_.PosInShownLine(where.first, from);
    caret_ = lines_.PosInShownLine(where.first, to);
    caretUpstream_ = false;
    viewport()->update();
    ReportCaret();
    ExportSelection();
}

void CScreenView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The caret is drawn only with focus, so its rectangle is repainted on every focus change.
    viewport()->update(CaretRect());
}

void CScreenView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update(CaretRect());
}

} // namespace velmora::lorvex
