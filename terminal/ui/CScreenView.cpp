#include "terminal/ui/CScreenView.h"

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

    void Hold() { held_ = true; }
    void Release()
    {
        held_ = false;
        if (pending_) {
            pending_ = false;
            RepaintIfChanged(SliderValueChange);
        }
    }

protected:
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
    QRect Handle() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    }
    int Ends() const
    {
        return (value() == minimum() ? 1 : 0) | (value() == maximum() ? 2 : 0) | (minimum() == maximum() ? 4 : 0);
    }
    void RepaintIfChanged(SliderChange change)
    {
        if (change == SliderOrientationChange || Handle() != drawn_ || Ends() != ends_)
            QScrollBar::sliderChange(change);
    }

    QRect drawn_;
    int ends_ = -1;
    bool held_ = false;
    bool pending_ = false;
};

} // namespace

CScreenView::CScreenView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setVerticalScrollBar(new CQuietScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new CQuietScrollBar(Qt::Horizontal, this));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    ScreenAccessible::Install();
    UpdateMetrics();
    Relayout();
    SyncBars();
}

void CScreenView::UpdateMetrics()
{
    const QFontMetricsF metrics(font());
    cellWidth_ = std::max<qreal>(1.0, metrics.horizontalAdvance(QLatin1Char('M')));
    lineHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.lineSpacing())));
    ascent_ = static_cast<int>(std::round(metrics.ascent()));
    rowRight_.clear();  // rows of another height
    // Glyphs looked up once: drawing a row then needs no text shaping.
    rawFont_ = QRawFont::fromFont(font());
    glyphs_.assign(256, 0);
    if (rawFont_.isValid()) {
        QChar all[256];
        for (int c = 0; c < 256; ++c)
            all[c] = QChar(static_cast<char16_t>(c));
        int count = 256;
        std::vector<quint32> found(256, 0);
        if (rawFont_.glyphIndexesForChars(all, 256, found.data(), &count))
            glyphs_ = found;
        else
            rawFont_ = QRawFont();
    }
}

int CScreenView::PageRows() const
{
    return std::max(1, viewport()->height() / lineHeight_);
}

long long CScreenView::RowsOf(long long id) const
{
    if (!wrap_)
        return 1;
    const long long length = lines_.Length(id);
    return std::max(1LL, (length + columns_ - 1) / columns_);
}

CScreenView::RowPlace CScreenView::Locate(long long row) const
{
    row = std::clamp(row, 0LL, std::max(0LL, totalRows_ - 1));
    // Start from the nearest known place: the first row, the top of the
    // window or the last row.
    RowPlace place{lines_.FirstId(), 0};
    long long at = 0;
    const bool topKnown = lines_.Holds(topPlace_.id) && topPlace_.sub < RowsOf(topPlace_.id);
    if (topKnown && std::llabs(row - topRow_) < row) {
        place = topPlace_;
        at = topRow_;
    }
    const long long lastRows = RowsOf(lines_.LastId());
    if (totalRows_ - 1 - row < std::llabs(row - at)) {
        place = {lines_.LastId(), lastRows - 1};
        at = totalRows_ - 1;
    }
    while (at < row) {
        const long long left = RowsOf(place.id) - 1 - place.sub;
        if (row - at <= left) {
            place.sub += row - at;
            at = row;
        } else {
            at += left + 1;
            ++place.id;
            place.sub = 0;
        }
    }
    while (at > row) {
        if (at - row <= place.sub) {
            place.sub -= at - row;
            at = row;
        } else {
            at -= place.sub + 1;
            --place.id;
            place.sub = RowsOf(place.id) - 1;
        }
    }
    return place;
}

long long CScreenView::RowOf(Pos pos) const
{
    pos = lines_.Clamp(pos);
    // First row of the line, counted from the nearest known line.
    long long row = 0;
    long long id = lines_.FirstId();
    const bool topKnown = lines_.Holds(topPlace_.id) && topPlace_.sub < RowsOf(topPlace_.id);
    if (topKnown && std::llabs(pos.line - topPlace_.id) < pos.line - id) {
        id = topPlace_.id;
        row = topRow_ - topPlace_.sub;
    }
    if (lines_.LastId() - pos.line < std::llabs(pos.line - id)) {
        id = lines_.LastId();
        row = totalRows_ - RowsOf(id);
    }
    for (; id < pos.line; ++id)
        row += RowsOf(id);
    for (; id > pos.line; --id)
        row -= RowsOf(id - 1);
    const long long sub = wrap_ ? std::min<long long>(pos.column / columns_, RowsOf(pos.line) - 1) : 0;
    return row + sub;
}

void CScreenView::Relayout()
{
    const int width = viewport()->width() - RightMargin;
    columns_ = std::max(1, static_cast<int>(width / cellWidth_));
    if (!wrap_) {
        totalRows_ = lines_.LineCount();
    } else {
        totalRows_ = 0;
        for (long long id = lines_.FirstId(); id <= lines_.LastId(); ++id)
            totalRows_ += RowsOf(id);
    }
    topPlace_ = {lines_.FirstId(), 0};
    topRow_ = 0;
}

bool CScreenView::EndInView() const
{
    const long long row = RowOf(lines_.End());
    return row >= topRow_ && row < topRow_ + PageRows();
}

void CScreenView::SetTop(long long row, bool paint)
{
    row = std::clamp(row, 0LL, std::max(0LL, totalRows_ - PageRows()));
    const RowPlace place = Locate(row);
    const long long delta = row - topRow_;
    topRow_ = row;
    topPlace_ = place;
    atEnd_ = row >= totalRows_ - PageRows();
    if (paint && delta != 0) {
        const int shown = viewport()->height() / lineHeight_ + 1;
        if (std::llabs(delta) < shown)
            ScrollRows(-delta);
        else
            viewport()->update();
    }
    SyncBars();
}

void CScreenView::SyncBars()
{
    syncing_ = true;
    auto* vertical = static_cast<CQuietScrollBar*>(verticalScrollBar());
    auto* sideways = static_cast<CQuietScrollBar*>(horizontalScrollBar());
    vertical->Hold();
    sideways->Hold();
    const int page = PageRows();
    vertical->setRange(0, static_cast<int>(std::max(0LL, totalRows_ - page)));
    vertical->setPageStep(page);
    vertical->setSingleStep(1);
    vertical->setValue(static_cast<int>(topRow_));
    const int width = viewport()->width();
    const int textWidth = static_cast<int>(std::ceil(lines_.LongestLine() * cellWidth_)) + RightMargin;
    sideways->setRange(0, wrap_ ? 0 : std::max(0, textWidth - width));
    sideways->setPageStep(std::max(1, width));
    sideways->setSingleStep(std::max(1, static_cast<int>(std::ceil(cellWidth_))));
    left_ = wrap_ ? 0 : std::min(left_, sideways->maximum());
    sideways->setValue(left_);
    vertical->Release();
    sideways->Release();
    syncing_ = false;
}

void CScreenView::AddText(const QString& text, QColor colour)
{
    if (text.isEmpty())
        return;
    const bool hadSelection = HasSelection();
    // Screen readers are told what changed; without one nothing is counted.
    const bool tell = QAccessible::isActive();
    const long long insertAt = tell ? lines_.ShownIndex(lines_.End()) : 0;
    const long long oldLast = lines_.LastId();
    const long long oldLastRows = RowsOf(oldLast);
    const int oldLength = lines_.Length(oldLast);
    // The row that held the end of the text (and the caret): from there on
    // rows change.
    long long firstChanged = totalRows_ - oldLastRows + (wrap_ ? std::min<long long>(oldLength / columns_, oldLastRows - 1) : 0);

    lines_.Append(text, colour.rgb() & 0xFFFFFF);
    totalRows_ -= oldLastRows;
    for (long long id = oldLast; id <= lines_.LastId(); ++id)
        totalRows_ += RowsOf(id);

    const int drop = lines_.LinesOverLimits();
    const QString dropped = tell && drop > 0 ? lines_.TextBetween(lines_.Start(), {lines_.FirstId() + drop, 0}) : QString();
    long long droppedRows = 0;
    for (int i = 0; i < drop; ++i)
        droppedRows += RowsOf(lines_.FirstId() + i);
    lines_.DropFront(drop);
    totalRows_ -= droppedRows;
    firstChanged -= droppedRows;
    const long long oldTop = topRow_ - droppedRows;
    if (drop > 0) {
        // The known top place may be gone: start from the first row.
        topRow_ = 0;
        topPlace_ = {lines_.FirstId(), 0};
    }

    anchor_ = caret_ = lines_.End();
    if (tell) {
        ScreenAccessible::TellInserted(this, insertAt, text);
        if (!dropped.isEmpty())
            ScreenAccessible::TellRemoved(this, 0, dropped);
        ReportCaret();
    }
    const long long newTop = std::max(0LL, totalRows_ - PageRows());
    const long long delta = newTop - oldTop;
    const int shown = viewport()->height() / lineHeight_ + 1;
    if (hadSelection || oldTop < 0 || delta < 0 || delta >= shown) {
        SetTop(newTop, false);
        viewport()->update();
    } else {
        SetTop(newTop, false);
        // The rows already shown move up by a blit; only the changed rows
        // are painted.
        if (delta > 0)
            ScrollRows(-delta);
        const int y = static_cast<int>(std::max(0LL, firstChanged - newTop) * lineHeight_);
        viewport()->update(QRect(0, y, viewport()->width(), viewport()->height() - y));
    }
    EnsureCaretVisible();
}

void CScreenView::ClearText()
{
    const QString old = QAccessible::isActive() ? ShownText() : QString();
    lines_.Clear();
    anchor_ = caret_ = lines_.End();
    left_ = 0;
    Relayout();
    SyncBars();
    viewport()->update();
    if (!old.isEmpty()) {
        ScreenAccessible::TellRemoved(this, 0, old);
        ReportCaret();
    }
}

void CScreenView::SetLimits(int lines, long long characters)
{
    lines_.SetMaxLines(lines);
    lines_.SetMaxCharacters(characters);
    const int drop = lines_.LinesOverLimits();
    if (drop <= 0)
        return;
    const Pos top{topPlace_.id, static_cast<int>(topPlace_.sub * columns_)};
    if (QAccessible::isActive())
        ScreenAccessible::TellRemoved(this, 0, lines_.TextBetween(lines_.Start(), {lines_.FirstId() + drop, 0}));
    lines_.DropFront(drop);
    anchor_ = lines_.Clamp(anchor_);
    caret_ = lines_.Clamp(caret_);
    Relayout();
    SetTop(RowOf(top), false);
    viewport()->update();
}

void CScreenView::SetWrap(bool wrap)
{
    if (wrap == wrap_)
        return;
    const bool atEnd = atEnd_;
    const Pos top{topPlace_.id, static_cast<int>(wrap_ ? topPlace_.sub * columns_ : 0)};
    wrap_ = wrap;
    left_ = 0;
    Relayout();
    SetTop(atEnd ? totalRows_ : RowOf(top), false);
    viewport()->update();
}

void CScreenView::SetBackground(const QColor& colour)
{
    background_ = colour;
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

void CScreenView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        const bool atEnd = atEnd_;
        const Pos top{topPlace_.id, static_cast<int>(wrap_ ? topPlace_.sub * columns_ : 0)};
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
    const Pos top{topPlace_.id, static_cast<int>(wrap_ ? topPlace_.sub * columns_ : 0)};
    const int columns = std::max(1, static_cast<int>((viewport()->width() - RightMargin) / cellWidth_));
    if (wrap_ && columns != columns_) {
        Relayout();
        viewport()->update();
    }
    SetTop(atEnd ? totalRows_ : RowOf(top), false);
}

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
        if (std::abs(dy) < viewport()->height() / lineHeight_ + 1)
            ScrollRows(dy);
        else
            viewport()->update();
    }
    if (dx != 0) {
        left_ = horizontalScrollBar()->value();
        ForgetDrawn();
        if (std::abs(dx) < viewport()->width())
            viewport()->scroll(dx, 0);
        else
            viewport()->update();
    }
}

void CScreenView::ScrollRows(long long rows)
{
    viewport()->scroll(0, static_cast<int>(rows * lineHeight_));
    // The blit moves what each row holds; where it did not happen, the old
    // content stays. The larger of the two bounds both.
    const std::vector<int> before = rowRight_;
    for (size_t r = 0; r < rowRight_.size(); ++r) {
        const long long from = static_cast<long long>(r) - rows;
        if (from >= 0 && from < static_cast<long long>(before.size()))
            rowRight_[r] = std::max(before[r], before[static_cast<size_t>(from)]);
    }
}

void CScreenView::ForgetDrawn()
{
    std::fill(rowRight_.begin(), rowRight_.end(), std::numeric_limits<int>::max());
}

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
    if (onStore && (store->size() != storeSize_ || rowRight_.size() != rowsShown)) {
        storeSize_ = store->size();
        rowRight_.assign(rowsShown, std::numeric_limits<int>::max());
    }
    painter.setFont(font());
    const int firstRow = area.top() / lineHeight_;
    const int lastRow = area.bottom() / lineHeight_;
    const int firstColumn = static_cast<int>(std::floor((area.left() + left_) / cellWidth_));
    const int lastColumn = static_cast<int>(std::ceil((area.right() + 1 + left_) / cellWidth_));
    const QRect caret = hasFocus() && !HasSelection() ? CaretRect() : QRect();
    RowPlace place;
    bool text = topRow_ + firstRow < totalRows_;
    if (text)
        place = Locate(topRow_ + firstRow);
    for (int row = firstRow; row <= lastRow; ++row) {
        const QRect rowRect = QRect(0, row * lineHeight_, width, lineHeight_) & viewport()->rect();
        const size_t index = static_cast<size_t>(row);
        const bool known = onStore && index < rowRight_.size();
        const int clearTo = std::min(area.right() + 1, known ? rowRight_[index] : std::numeric_limits<int>::max());
        const QRect clear = QRect(QPoint(area.left(), rowRect.top()), QPoint(clearTo - 1, rowRect.bottom())) & area;
        if (!clear.isEmpty())
            painter.fillRect(clear, background_);
        int drawn = 0;
        if (text) {
            drawn = PaintRow(painter, place, row * lineHeight_, firstColumn, lastColumn);
            if (place.sub + 1 < RowsOf(place.id)) {
                ++place.sub;
            } else if (place.id < lines_.LastId() && topRow_ + row + 1 < totalRows_) {
                ++place.id;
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
            const bool wholeRow = !rowRect.isEmpty() && (region & rowRect) == QRegion(rowRect);
            rowRight_[index] = wholeRow ? drawn : std::max(rowRight_[index], drawn);
        }
    }
}

int CScreenView::PaintRow(QPainter& painter, RowPlace place, int y, int firstColumn, int lastColumn) const
{
    const std::string& text = lines_.Text(place.id);
    const int length = static_cast<int>(text.size());
    const int rowStart = wrap_ ? static_cast<int>(place.sub * columns_) : 0;
    const int rowEnd = wrap_ ? std::min(length, rowStart + columns_) : length;
    const bool lastRowOfLine = !wrap_ || place.sub + 1 >= RowsOf(place.id);
    const int from = std::max(rowStart, rowStart + firstColumn);
    const int to = std::min(rowEnd, rowStart + lastColumn);
    auto xOf = [&](int column) { return (column - rowStart) * cellWidth_ - left_; };
    int right = 0;  // right edge of what is drawn

    // The selected part of this row, and the line break after it.
    int selFrom = 0;
    int selTo = 0;
    if (HasSelection()) {
        const Pos s = std::min(anchor_, caret_);
        const Pos e = std::max(anchor_, caret_);
        if (place.id >= s.line && place.id <= e.line) {
            selFrom = std::max(rowStart, place.id == s.line ? s.column : 0);
            selTo = std::min(rowEnd, place.id == e.line ? e.column : length);
            selTo = std::max(selTo, selFrom);
            int cells = selTo - selFrom;
            if (place.id < e.line && lastRowOfLine && !lines_.EndsSoft(place.id))
                ++cells;  // the line break
            if (cells > 0 && selFrom <= rowEnd) {
                painter.fillRect(QRectF(xOf(selFrom), y, cells * cellWidth_, lineHeight_),
                                 palette().color(QPalette::Highlight));
                right = static_cast<int>(std::ceil(xOf(selFrom + cells)));
            } else {
                selFrom = selTo = 0;
            }
        }
    }
    if (from >= to)
        return right;
    const QColor selectedText = palette().color(QPalette::HighlightedText);
    const std::vector<CScreenLines::Run> runs = lines_.Runs(place.id);
    for (size_t i = 0; i < runs.size(); ++i) {
        const int runFrom = std::max(from, runs[i].start);
        const int runTo = std::min(to, i + 1 < runs.size() ? runs[i + 1].start : length);
        if (runFrom >= runTo)
            continue;
        const QColor colour = QColor::fromRgb(runs[i].rgb);
        // Up to three pieces: before, inside and after the selection.
        const int cuts[4] = {runFrom, std::clamp(selFrom, runFrom, runTo), std::clamp(selTo, runFrom, runTo), runTo};
        for (int k = 0; k < 3; ++k) {
            if (cuts[k] < cuts[k + 1])
                DrawRun(painter, text, cuts[k], cuts[k + 1], xOf(cuts[k]), y, k == 1 ? selectedText : colour);
        }
    }
    // Glyphs may reach a little past their cell.
    return std::max(right, static_cast<int>(std::ceil(xOf(to) + cellWidth_)));
}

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

QRect CScreenView::CaretRect() const
{
    const long long row = RowOf(caret_) - topRow_;
    const int rowStart = wrap_ ? static_cast<int>((RowOf(caret_) - RowOf({caret_.line, 0})) * columns_) : 0;
    const int x = static_cast<int>(std::floor((caret_.column - rowStart) * cellWidth_)) - left_;
    return QRect(x, static_cast<int>(row * lineHeight_), 2, lineHeight_);
}

CScreenLines::Pos CScreenView::HitTest(QPoint point) const
{
    const long long row = std::clamp(topRow_ + point.y() / lineHeight_ - (point.y() < 0 ? 1 : 0), 0LL,
                                     std::max(0LL, totalRows_ - 1));
    const RowPlace place = Locate(row);
    const int length = lines_.Length(place.id);
    const int rowStart = wrap_ ? static_cast<int>(place.sub * columns_) : 0;
    const int rowEnd = wrap_ ? std::min(length, rowStart + columns_) : length;
    const int cell = static_cast<int>(std::lround((point.x() + left_) / cellWidth_));
    return {place.id, std::clamp(rowStart + cell, rowStart, rowEnd)};
}

void CScreenView::SetCaret(Pos pos, bool keepAnchor)
{
    const bool hadSelection = HasSelection();
    const Pos before = caret_;
    const QRect oldCaret = CaretRect();
    caret_ = lines_.Clamp(pos);
    if (!keepAnchor)
        anchor_ = caret_;
    // A selection repaints its rows; a bare caret only its old and new place.
    if (hadSelection || HasSelection()) {
        viewport()->update();
    } else if (caret_ != before) {
        viewport()->update(oldCaret);
        viewport()->update(CaretRect());
    }
    if (caret_ != before || hadSelection != HasSelection())
        ReportCaret();
}

void CScreenView::CaretToEnd()
{
    SetCaret(lines_.End(), false);
}

CScreenView::Selection CScreenView::CurrentSelection() const
{
    if (!HasSelection())
        return {};
    return {lines_.ShownIndex(std::min(anchor_, caret_)), lines_.ShownIndex(std::max(anchor_, caret_))};
}

void CScreenView::Select(long long from, long long to)
{
    anchor_ = lines_.FromShownIndex(from);
    caret_ = lines_.FromShownIndex(to);
    viewport()->update();
    ReportCaret();
}

void CScreenView::selectAll()
{
    anchor_ = lines_.Start();
    caret_ = lines_.End();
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

QRect CScreenView::CharacterRect(long long shownIndex) const
{
    const Pos pos = lines_.FromShownIndex(shownIndex);
    const long long row = RowOf(pos);
    const int rowStart = wrap_ ? static_cast<int>((row - RowOf({pos.line, 0})) * columns_) : 0;
    const int x = static_cast<int>(std::floor((pos.column - rowStart) * cellWidth_)) - left_;
    return QRect(x, static_cast<int>((row - topRow_) * lineHeight_), static_cast<int>(std::ceil(cellWidth_)), lineHeight_);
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

void CScreenView::ExportSelection()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
}

void CScreenView::EnsureCaretVisible(bool lineStart)
{
    const long long row = RowOf(caret_);
    if (row < topRow_)
        SetTop(row, true);
    else if (row >= topRow_ + PageRows())
        SetTop(row - PageRows() + 1, true);
    if (wrap_)
        return;
    QScrollBar* sideways = horizontalScrollBar();
    int left = lineStart ? 0 : left_;
    const int x = static_cast<int>(std::ceil(caret_.column * cellWidth_));
    const int width = viewport()->width();
    const int step = std::max(1, static_cast<int>(std::ceil(cellWidth_)));
    if (x - left > width - RightMargin)
        left = x - width + RightMargin + step;
    if (x < left)
        left = std::max(0, x - 3 * step);
    if (left != left_) {
        SyncBars();
        sideways->setValue(left);  // scrollContentsBy moves the text
        left_ = sideways->value();
    }
}

bool CScreenView::MoveByKey(QKeyEvent* event)
{
    const bool select = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    Pos pos = caret_;
    auto byRows = [&](long long rows) {
        const long long row = RowOf(caret_);
        const int rowStart = wrap_ ? static_cast<int>((row - RowOf({caret_.line, 0})) * columns_) : 0;
        const int cell = caret_.column - rowStart;
        const RowPlace place = Locate(row + rows);
        const int start = wrap_ ? static_cast<int>(place.sub * columns_) : 0;
        const int end = wrap_ ? std::min(lines_.Length(place.id), start + columns_) : lines_.Length(place.id);
        return Pos{place.id, std::clamp(start + cell, start, end)};
    };
    switch (event->key()) {
    case Qt::Key_Left:
        if (pos.column > 0)
            --pos.column;
        else if (pos.line > lines_.FirstId())
            pos = {pos.line - 1, lines_.Length(pos.line - 1)};
        break;
    case Qt::Key_Right:
        if (pos.column < lines_.Length(pos.line))
            ++pos.column;
        else if (pos.line < lines_.LastId())
            pos = {pos.line + 1, 0};
        break;
    case Qt::Key_Up: pos = byRows(-1); break;
    case Qt::Key_Down: pos = byRows(1); break;
    case Qt::Key_PageUp: pos = byRows(-PageRows()); break;
    case Qt::Key_PageDown: pos = byRows(PageRows()); break;
    case Qt::Key_Home: pos = control ? lines_.Start() : Pos{pos.line, 0}; break;
    case Qt::Key_End: pos = control ? lines_.End() : Pos{pos.line, lines_.Length(pos.line)}; break;
    default: return false;
    }
    SetCaret(pos, select);
    EnsureCaretVisible();
    return true;
}

void CScreenView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    SetCaret(HitTest(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    dragging_ = true;
}

void CScreenView::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    const QPoint point = event->position().toPoint();
    // Dragging past the top or bottom edge scrolls a row at a time.
    if (point.y() < 0)
        SetTop(topRow_ - 1, true);
    else if (point.y() >= viewport()->height())
        SetTop(topRow_ + 1, true);
    SetCaret(HitTest(QPoint(point.x(), std::clamp(point.y(), 0, viewport()->height() - 1))), true);
}

void CScreenView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        ExportSelection();
    }
}

void CScreenView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The word (a run without blanks) under the pointer.
    const Pos at = HitTest(event->position().toPoint());
    const std::string& text = lines_.Text(at.line);
    int from = at.column;
    int to = at.column;
    while (from > 0 && text[static_cast<size_t>(from - 1)] != ' ')
        --from;
    while (to < static_cast<int>(text.size()) && text[static_cast<size_t>(to)] != ' ')
        ++to;
    anchor_ = {at.line, from};
    caret_ = {at.line, to};
    viewport()->update();
    ReportCaret();
    ExportSelection();
}

void CScreenView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update(CaretRect());
}

void CScreenView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update(CaretRect());
}

} // namespace velmora::lorvex
