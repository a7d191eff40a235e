#include "terminal/ui/CStampMargin.h"

#include "terminal/ui/CVideoScreen.h"

#include <QBackingStore>
#include <QEvent>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velmora::lorvex {

namespace {

// Characters of the widest stamp of each kind (a time since the port
// opened up to a day and more).
int StampChars(capture::StampFormat format)
{
    switch (format) {
    case capture::StampFormat::TimeOfDay: return 12;
    case capture::StampFormat::SinceOpen: return 11;
    case capture::StampFormat::SincePrevious: return 10;
    case capture::StampFormat::Iso8601: return 29;
    case capture::StampFormat::EpochMicros: return 17;
    }
    return 12;
}

const QColor StampColour(160, 160, 160);

} // namespace

CStampMargin::CStampMargin(CVideoScreen* screen) : QWidget(screen), screen_(screen)
{
    setObjectName(QStringLiteral("StampMargin"));
    setAccessibleName(QStringLiteral("Timestamps"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
    connect(screen_, &CVideoScreen::Appended, this, &CStampMargin::Sync);
    connect(screen_->verticalScrollBar(), &QScrollBar::valueChanged, this, &CStampMargin::Sync);
    connect(screen_, &CScreenView::FramePaced, this, &CStampMargin::Sync);
    screen_->installEventFilter(this);
    screen_->viewport()->installEventFilter(this);
}

int CStampMargin::WidthFor() const
{
    return static_cast<int>(std::ceil((StampChars(formatter_.Format()) + 1) * screen_->CellWidth())) + 4;
}

void CStampMargin::SetFormat(capture::StampFormat format)
{
    formatter_.SetFormat(format);
    ForgetDrawn();
    if (shown_) {
        screen_->SetLeftMargin(WidthFor());
        Place();
        update();
    }
}

void CStampMargin::SetShown(bool shown)
{
    shown_ = shown;
    screen_->SetLeftMargin(shown ? WidthFor() : 0);
    setVisible(shown);
    // Beneath whatever is shown over the screen in the text's place (the hex view).
    lower();
    ForgetDrawn();
    if (shown) {
        Place();
        drawnTop_ = -1;
        update();
    }
}

void CStampMargin::Request(const QRect& rows)
{
    requested_ |= rows;
    update(rows);
}

void CStampMargin::Place()
{
    const QRect text = screen_->viewport()->geometry();
    setGeometry(text.left() - WidthFor(), text.top(), WidthFor(), text.height());
}

void CStampMargin::Sync()
{
    // A flood's rows are drawn with the text's paced frame.
    if (!shown_ || screen_->FramePending())
        return;
    const long long top = screen_->TopRow();
    const long long total = screen_->TotalRows();
    const long long first = screen_->Lines().FirstId();
    const int h = screen_->RowHeight();
    if (first != drawnFirst_ || h != drawnHeight_ || drawnTop_ < 0) {
        Request(rect());
    } else {
        if (top != drawnTop_) {
            const long long d = drawnTop_ - top;
            if (std::llabs(d) * h < height()) {
                // Whether Qt blits or repaints is its own choice: the rows
                // are drawn whole afterwards.
                scroll(0, static_cast<int>(d * h));
                ForgetDrawn();
                requested_ = rect();
            } else
                Request(rect());
        }
        // From the row that was last on, new lines may have come.
        const long long from = std::min(drawnTotal_, total) - 1 - top;
        if (from * h < height())
            Request(QRect(0, static_cast<int>(std::max(0LL, from) * h), width(), height()));
    }
    drawnTop_ = top;
    drawnTotal_ = total;
    drawnFirst_ = first;
    drawnHeight_ = h;
}

bool CStampMargin::eventFilter(QObject* watched, QEvent* event)
{
    if (shown_) {
        if (watched == screen_->viewport() && event->type() == QEvent::Resize) {
            Place();
            drawnTop_ = -1;
            Sync();
        } else if (watched == screen_ && event->type() == QEvent::FontChange) {
            screen_->SetLeftMargin(WidthFor());
            Place();
            drawnTop_ = -1;
            Sync();
        } else if (watched == screen_->viewport() && event->type() == QEvent::Paint) {
            // Whatever changed the rows without telling (wrap, limits).
            if (screen_->TopRow() != drawnTop_ || screen_->Lines().FirstId() != drawnFirst_ ||
                screen_->TotalRows() < drawnTotal_)
                Sync();
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString CStampMargin::RowStamp(long long row)
{
    if (row < 0 || row >= screen_->TotalRows())
        return {};
    const auto [first, sub] = screen_->RowLine(row);
    if (sub != 0)
        return {};
    const capture::LineStamp* stamp = screen_->Stamps().At(first);
    if (!stamp)
        return {};
    return QString::fromLatin1(formatter_.Format(stamp->time, screen_->Stamps().PreviousOf(first)));
}

void CStampMargin::UpdateGlyphs()
{
    if (!glyphs_.empty() && glyphsOf_ == screen_->font())
        return;
    glyphsOf_ = screen_->font();
    rawFont_ = QRawFont::fromFont(glyphsOf_);
    glyphs_.assign(128, 0);
    if (rawFont_.isValid()) {
        QChar all[128];
        for (int c = 0; c < 128; ++c)
            all[c] = QChar(static_cast<char16_t>(c));
        int count = 128;
        if (!rawFont_.glyphIndexesForChars(all, 128, glyphs_.data(), &count))
            rawFont_ = QRawFont();
    }
}

void CStampMargin::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    const int h = screen_->RowHeight();
    const qreal cell = screen_->CellWidth();
    // On the window's backing store the rows keep what was drawn; painted
    // anywhere else (a grab), everything is drawn.
    QBackingStore* store = backingStore();
    const bool onStore = store && painter.paintEngine() && painter.paintEngine()->paintDevice() == store->paintDevice();
    const size_t rowsShown = static_cast<size_t>(height() / h + 1);
    // A paint this margin did not ask for (something else was drawn over
    // it) leaves the rows unknown.
    const bool asked = (event->region() - requested_).isEmpty();
    requested_ = QRegion();
    if (!onStore || !asked || store->size() != storeSize_ || drawnRows_.size() != rowsShown) {
        if (onStore)
            storeSize_ = store->size();
        drawnRows_.assign(rowsShown, QByteArray(1, '\0'));
    }
    painter.setPen(StampColour);
    UpdateGlyphs();
    const int ascent = QFontMetrics(screen_->font()).ascent();
    const long long top = screen_->TopRow();
    const QColor background = screen_->Background();
    // All rows' changed characters as one run of glyphs.
    QList<quint32> indexes;
    QList<QPointF> positions;
    QByteArray text;
    for (int r = std::max(0, area.top() / h); r <= area.bottom() / h; ++r) {
        const long long row = top + r;
        text.clear();
        if (row < screen_->TotalRows()) {
            const auto [first, sub] = screen_->RowLine(row);
            const capture::LineStamp* stamp = sub == 0 ? screen_->Stamps().At(first) : nullptr;
            if (stamp)
                formatter_.AppendTo(text, stamp->time, screen_->Stamps().PreviousOf(first));
        }
        const QRect rowRect(0, r * h, width(), h);
        const bool whole = (event->region() & rowRect) == QRegion(rowRect & rect());
        QByteArray& old = drawnRows_[std::min(static_cast<size_t>(r), drawnRows_.size() - 1)];
        // A row wholly in the region and drawn before keeps its equal
        // leading characters (the fallback font draws whole stamps).
        const bool known = onStore && whole && rawFont_.isValid() && (old.isEmpty() || old.front() != '\0');
        qsizetype same = 0;
        if (known) {
            const qsizetype common = std::min(old.size(), text.size());
            while (same < common && old[same] == text[same])
                ++same;
            if (same == old.size() && same == text.size())
                continue;  // the row shows this already
        }
        // From the character before the first that differs: a glyph may
        // reach a pixel into its neighbour's cell.
        same = std::max<qsizetype>(0, same - 1);
        const int fromX = same == 0 ? 0 : 2 + static_cast<int>(std::floor(same * cell));
        painter.fillRect(QRect(fromX, r * h, width() - fromX, h) & area, background);
        if (!rawFont_.isValid()) {
            if (!text.isEmpty()) {
                painter.setFont(screen_->font());
                painter.drawText(2, r * h + ascent, QString::fromLatin1(text));
            }
        } else {
            for (qsizetype i = same; i < text.size(); ++i) {
                indexes.append(glyphs_[static_cast<size_t>(text[i] & 0x7F)]);
                positions.append(QPointF(2 + static_cast<qreal>(i) * cell, r * h + ascent));
            }
        }
        if (onStore)
            old = whole ? text : QByteArray(1, '\0');
    }
    if (!indexes.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(rawFont_);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
}

} // namespace velmora::lorvex
