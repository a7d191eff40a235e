/*
 * Paints a ByteHistory as rows in a scroll area. The vertical bar counts rows from the history's
 * FirstRow. While the view is shown, a timer polls the history's Revision; on a change it drops
 * stale selections, resyncs the bar and repaints. topRow_ and atEnd_ hold the scroll state.
 * SyncBar derives the bar from them and, while atEnd_ is set, pins the last page so new rows come
 * into view. syncing_ stops scrollContentsBy from reading back the bar's own changes. Glyphs are
 * looked up once per font.
 */
#include "terminal/hexfind/ui/CHexView.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QGlyphRun>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace velmora::lorvex::hexfind {

CHexView::CHexView(const ByteHistory& bytes, QColor received, QColor sent, QWidget* parent)
    : QAbstractScrollArea(parent), bytes_(bytes), received_(received), sent_(sent)
{
    setObjectName(QStringLiteral("HexView"));
    setAccessibleName(QStringLiteral("Hex View"));
    // Keys stay with the screen under it.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Opaque, so the text view under it is not painted at all.
    setAutoFillBackground(true);
    viewport()->setAutoFillBackground(true);
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Base, Qt::black);
    p.setColor(QPalette::Window, Qt::black);
    viewport()->setPalette(p);
    setFrameShape(QFrame::NoFrame);
    // Only the interval is set here; showEvent starts the timer.
    refresh_.setInterval(RefreshMs);
    connect(&refresh_, &QTimer::timeout, this, &CHexView::Refresh);
    UpdateMetrics();
}

void CHexView::SetShowTimes(bool show)
{
    if (show == showTimes_)
        return;
    showTimes_ = show;
    SyncBar();
    viewport()->update();
}

void CHexView::UpdateMetrics()
{
    const QFontMetricsF fm(font());
    // The floor of 1 keeps the widths and row divisions that use these values away from zero.
    cellWidth_ = std::max<qreal>(1.0, fm.horizontalAdvance(QLatin1Char('0')));
    rowHeight_ = std::max(1, static_cast<int>(std::ceil(fm.lineSpacing())));
    ascent_ = static_cast<int>(std::round(fm.ascent()));
    // Glyphs looked up once: a row then needs no text shaping.
    rawFont_ = QRawFont::fromFont(font());
    glyphs_.assign(256, 0);
    if (rawFont_.isValid()) {
        QChar all[256];
        for (int c = 0; c < 256; ++c)
            all[c] = QChar(static_cast<char16_t>(c));
        int count = 256;
        // On failure the raw font is cleared, so DrawChars falls back to drawText.
        if (!rawFont_.glyphIndexesForChars(all, 256, glyphs_.data(), &count))
            rawFont_ = QRawFont();
    }
    // A new row height changes how many rows fit, so the bar is recomputed.
    SyncBar();
}

void CHexView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        UpdateMetrics();
    QAbstractScrollArea::changeEvent(event);
}

int CHexView::PageRows() const
{
    // For example, a 200 px viewport with 16 px rows fits 12 rows, rounded down; at least 1, so a
    // tiny viewport still scrolls by rows.
    return std::max(1, viewport()->height() / std::max(1, rowHeight_));
}

void CHexView::SyncBar()
{
    // setValue below calls scrollContentsBy, which must not overwrite topRow_ and atEnd_ while
    // they are being set.
    syncing_ = true;
    const long long rows = bytes_.RowCount();
    // For example, 100 rows with 12 fitting gives a bar range of 0..88, and topRow_ stays in
    // FirstRow..FirstRow+88.
    const long long max = std::max(0LL, rows - PageRows());
    // Clamping also corrects topRow_ when old rows were dropped and FirstRow rose.
    topRow_ = std::clamp(topRow_, bytes_.FirstRow(), bytes_.FirstRow() + max);
    if (atEnd_)
        topRow_ = bytes_.FirstRow() + max;
    QScrollBar* v = verticalScrollBar();
    // QScrollBar ranges are int, so very long histories are capped.
    v->setRange(0, static_cast<int>(std::min<long long>(max, INT_MAX)));
    v->setPageStep(PageRows());
    v->setSingleStep(1);
    v->setValue(static_cast<int>(topRow_ - bytes_.FirstRow()));
    // The full row width is the lead plus the char column after a full row, plus one cell; the
    // horizontal range is how far that exceeds the viewport.
    const int width = static_cast<int>(std::ceil((Lead() + ByteHistory::CharColumn(ByteHistory::RowBytes) + 1) * cellWidth_));
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, std::max(0, width - viewport()->width()));
    h->setPageStep(viewport()->width());
    syncing_ = false;
}

void CHexView::Refresh()
{
    // Each tick is cheap when nothing arrived.
    if (bytes_.Revision() == seen_)
        return;
    seen_ = bytes_.Revision();
    // A selection whose rows all went (dropped, or cleared) is none.
    if (HasSelection() && SelectionLastRow() < bytes_.FirstRow())
        selFirst_ = selLast_ = -1;
    SyncBar();
    viewport()->update();
}

void CHexView::showEvent(QShowEvent* event)
{
    // Resetting seen_ makes Refresh do its work, unless the history's revision is exactly ~0.
    seen_ = ~0ULL;
    Refresh();
    refresh_.start();
    QAbstractScrollArea::showEvent(event);
}

void CHexView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    SyncBar();
}

void CHexView::scrollContentsBy(int, int)
{
    if (syncing_)
        return;
    topRow_ = bytes_.FirstRow() + verticalScrollBar()->value();
    // Dragging the bar to the bottom resumes following new bytes; any other position stops it.
    atEnd_ = verticalScrollBar()->value() >= verticalScrollBar()->maximum();
    viewport()->update();
}

void CHexView::ScrollToRow(long long row)
{
    // Scrolls as little as possible. For example, with topRow_ 40 and 12 rows in view, row 55 sets
    // topRow_ to 44, showing rows 44 to 55.
    if (row < topRow_)
        topRow_ = row;
    else if (row >= topRow_ + PageRows())
        topRow_ = row - PageRows() + 1;
    // Reaching the last page turns following back on.
    atEnd_ = topRow_ >= bytes_.EndRow() - PageRows();
    SyncBar();
    viewport()->update();
}

void CHexView::ScrollToEnd()
{
    atEnd_ = true;
    SyncBar();
    viewport()->update();
}

void CHexView::SelectRows(long long first, long long last)
{
    selFirst_ = first;
    selLast_ = last;
    viewport()->update();
}

QString CHexView::RowsText(bool whole) const
{
    long long first = SelectionFirstRow();
    long long last = SelectionLastRow();
    if (!HasSelection()) {
        if (!whole)
            return {};
        first = bytes_.FirstRow();
        last = bytes_.EndRow() - 1;
    }
    // Selected rows may have been partly dropped since they were chosen, so the range is cut to
    // the held rows.
    first = std::max(first, bytes_.FirstRow());
    last = std::min(last, bytes_.EndRow() - 1);
    QString out;
    for (long long row = first; row <= last; ++row) {
        out += bytes_.RowText(row, showTimes_);
        if (row < last)
            out += QLatin1Char('\n');
    }
    return out;
}

void CHexView::SetMatch(long long offset, int length)
{
    matchOffset_ = offset;
    matchLength_ = length;
    viewport()->update();
}

void CHexView::SetPending(const QString& text)
{
    if (text == pending_)
        return;
    pending_ = text;
    viewport()->update();
}

void CHexView::SetMatches(std::vector<long long> offsets, int length)
{
    matches_ = std::move(offsets);
    matchesLength_ = length;
    viewport()->update();
}

long long CHexView::RowAt(QPoint point) const
{
    // A point above the viewport counts as the top row. The clamp keeps the result inside the held
    // rows, or at FirstRow when there are none.
    const long long row = topRow_ + std::max(0, point.y()) / std::max(1, rowHeight_);
    return std::clamp(row, bytes_.FirstRow(), std::max(bytes_.FirstRow(), bytes_.EndRow() - 1));
}

void CHexView::mousePressEvent(QMouseEvent* event)
{
    // Emitted for every button, before the checks below.
    emit Clicked();
    if (event->button() != Qt::LeftButton || bytes_.RowCount() == 0)
        return;
    const long long row = RowAt(event->position().toPoint());
    // Shift extends from the first row clicked, which stays the anchor.
    if ((event->modifiers() & Qt::ShiftModifier) && HasSelection())
        SelectRows(selFirst_, row);
    else
        SelectRows(row, row);
}

void CHexView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !HasSelection())
        return;
    const long long row = RowAt(event->position().toPoint());
    SelectRows(selFirst_, row);
    // Dragging below the last row in view scrolls the view so the row under the pointer shows.
    ScrollToRow(row);
}

void CHexView::contextMenuEvent(QContextMenuEvent* event)
{
    emit ContextMenuAsked(event->globalPos());
}

void CHexView::DrawChars(QPainter& painter, const char* text, int count, int column, int y, const QColor& colour) const
{
    if (count <= 0)
        return;
    // x comes from the cell grid, moved left by the horizontal scroll.
    const qreal x = column * cellWidth_ - horizontalScrollBar()->value();
    painter.setPen(colour);
    if (!rawFont_.isValid()) {
        painter.drawText(QPointF(x, y + ascent_), QString::fromLatin1(text, count));
        return;
    }
    QList<quint32> indexes(count);
    QList<QPointF> positions(count);
    for (int i = 0; i < count; ++i) {
        indexes[i] = glyphs_[static_cast<unsigned char>(text[i])];
        // Each glyph sits on a fixed cell grid whatever its own advance, so hex and char columns
        // line up.
        positions[i] = QPointF(i * cellWidth_, 0);
    }
    QGlyphRun run;
    run.setRawFont(rawFont_);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    painter.drawGlyphRun(QPointF(x, y + ascent_), run);
}

void CHexView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setFont(font());
    painter.fillRect(event->rect(), Qt::black);
    // What is being typed, in the bottom right corner in the colour of sent bytes.
    const auto drawPending = [&] {
        if (pending_.isEmpty())
            return;
        const qreal width = (pending_.size() + 1) * cellWidth_;
        const qreal x = viewport()->width() - width - cellWidth_;
        const int y = (PageRows() - 1) * rowHeight_;
        painter.fillRect(QRectF(x, y, width, rowHeight_), sent_);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(x + cellWidth_ / 2, y + ascent_), pending_);
    };
    // With no rows, only the pending digit is drawn.
    if (bytes_.RowCount() == 0) {
        drawPending();
        return;
    }
    const qreal x0 = -horizontalScrollBar()->value();
    // Only rows that touch the update rectangle are visited.
    const int firstVisible = event->rect().top() / rowHeight_;
    const int lastVisible = event->rect().bottom() / rowHeight_;
    const long long matchEnd = matchOffset_ + matchLength_;
    const int lead = Lead();
    char line[ByteHistory::RowWidth()];
    for (int i = firstVisible; i <= lastVisible; ++i) {
        const long long row = topRow_ + i;
        if (row < bytes_.FirstRow() || row >= bytes_.EndRow())
            continue;
        const int y = i * rowHeight_;
        const ByteHistory::Row r = bytes_.RowAt(row);
        const QColor colour = r.received ? received_ : sent_;
        const bool selected = HasSelection() && row >= SelectionFirstRow() && row <= SelectionLastRow();
        bytes_.FormatRow(row, line);
        // r.skip + r.count is the byte slot after the row's last byte, so the text stops at that
        // slot's char column.
        const int length = ByteHistory::CharColumn(r.skip + r.count);
        if (selected)
            painter.fillRect(QRectF(x0, y, (lead + length) * cellWidth_, rowHeight_), colour);
        // A selected row is drawn in black on its direction's colour.
        const QColor ink = selected ? QColor(Qt::black) : colour;
        // Every match in the row on grey (the matches do not overlap).
        if (matchesLength_ > 0 && !selected) {
            // This finds the first match that can still reach this row. For example, with length 4
            // and row offset 32, a match at 29 ends at 33 and touches the row, while one at 28
            // ends at 32 and does not.
            auto it = std::lower_bound(matches_.begin(), matches_.end(), r.offset - matchesLength_ + 1);
            for (; it != matches_.end() && *it < r.offset + r.count; ++it) {
                // The match is cut to the row's bytes and moved by skip into slot numbers.
                const int from = static_cast<int>(std::max(*it, r.offset) - r.offset) + r.skip;
                const int to = static_cast<int>(std::min(*it + matchesLength_, r.offset + r.count) - r.offset) + r.skip;
                for (int b = from; b < to; ++b) {
                    // A hex cell is two columns wide and a char cell one.
                    painter.fillRect(QRectF(x0 + (lead + ByteHistory::HexColumn(b)) * cellWidth_, y, 2 * cellWidth_, rowHeight_), Qt::darkGray);
                    painter.fillRect(QRectF(x0 + (lead + ByteHistory::CharColumn(b)) * cellWidth_, y, cellWidth_, rowHeight_), Qt::darkGray);
                }
            }
        }
        if (lead > 0) {
            const QByteArray time =
                QDateTime::fromMSecsSinceEpoch(r.timeMs).toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
            DrawChars(painter, time.constData(), static_cast<int>(time.size()), 0, y, ink);
        }
        DrawChars(painter, line, length, lead, y, ink);
        // The current match: its bytes in both columns, inverted.
        if (matchLength_ > 0 && matchOffset_ < r.offset + r.count && matchEnd > r.offset) {
            const int from = static_cast<int>(std::max(matchOffset_, r.offset) - r.offset) + r.skip;
            const int to = static_cast<int>(std::min(matchEnd, r.offset + r.count) - r.offset) + r.skip;
            // On a selected row, a white back keeps the current match distinct from the selection
            // fill.
            const QColor back = selected ? QColor(Qt::white) : colour;
            for (int b = from; b < to; ++b) {
                const int hc = lead + ByteHistory::HexColumn(b);
                const int cc = lead + ByteHistory::CharColumn(b);
                painter.fillRect(QRectF(x0 + hc * cellWidth_, y, 2 * cellWidth_, rowHeight_), back);
                painter.fillRect(QRectF(x0 + cc * cellWidth_, y, cellWidth_, rowHeight_), back);
                DrawChars(painter, line + ByteHistory::HexColumn(b), 2, hc, y, Qt::black);
                DrawChars(painter, line + ByteHistory::CharColumn(b), 1, cc, y, Qt::black);
            }
        }
    }
    // The pending digit is drawn last, over the rows.
    drawPending();
}

} // namespace velmora::lorvex::hexfind
