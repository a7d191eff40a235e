#include "terminal/hexfind/core/ByteHistory.h"

#include <QDateTime>

#include <algorithm>

namespace velmora::lorvex::hexfind {

void ByteHistory::Append(const uint8_t* data, int count, bool received, qint64 timeMs)
{
    if (count <= 0)
        return;
    const long long at = End();
    bytes_.insert(bytes_.end(), data, data + count);
    if (!segments_.empty() && segments_.back().received == received) {
        segments_.back().end += count;
    } else {
        const long long row = segments_.empty() ? 0 : segments_.back().firstRow + segments_.back().Rows();
        segments_.push_back({at, at + count, received, row});
    }
    // One stamp a poll: a row's time is that of the poll of its first byte.
    if (stamps_.empty() || stamps_.back().timeMs != timeMs)
        stamps_.push_back({at, timeMs});
    ++revision_;
    TrimToMax();
}

void ByteHistory::Clear()
{
    bytes_.clear();
    segments_.clear();
    stamps_.clear();
    marks_.clear();
    begin_ = 0;
    ++revision_;
}

size_t ByteHistory::SegmentOfOffset(long long offset) const
{
    auto it = std::upper_bound(segments_.begin(), segments_.end(), offset,
                               [](long long o, const Segment& s) { return o < s.start; });
    return it == segments_.begin() ? 0 : static_cast<size_t>(it - segments_.begin() - 1);
}

size_t ByteHistory::SegmentOfRow(long long row) const
{
    auto it = std::upper_bound(segments_.begin(), segments_.end(), row,
                               [](long long r, const Segment& s) { return r < s.firstRow; });
    return it == segments_.begin() ? 0 : static_cast<size_t>(it - segments_.begin() - 1);
}

bool ByteHistory::ReceivedAt(long long offset) const
{
    return !segments_.empty() && segments_[SegmentOfOffset(offset)].received;
}

long long ByteHistory::FirstRow() const
{
    return segments_.empty() ? 0 : segments_.front().firstRow;
}

long long ByteHistory::EndRow() const
{
    return segments_.empty() ? 0 : segments_.back().firstRow + segments_.back().Rows();
}

ByteHistory::Row ByteHistory::RowAt(long long row) const
{
    Row out;
    if (segments_.empty())
        return out;
    const Segment& s = segments_[SegmentOfRow(row)];
    const long long start = std::min(s.start + (row - s.firstRow) * RowBytes, s.end);
    out.offset = std::max(start, Begin());
    out.skip = static_cast<int>(out.offset - start);
    out.count = static_cast<int>(std::min<long long>(start + RowBytes, s.end) - out.offset);
    out.received = s.received;
    auto it = std::upper_bound(stamps_.begin(), stamps_.end(), out.offset,
                               [](long long o, const Stamp& st) { return o < st.offset; });
    if (it != stamps_.begin())
        out.timeMs = std::prev(it)->timeMs;
    return out;
}

long long ByteHistory::RowOf(long long offset) const
{
    if (segments_.empty())
        return 0;
    offset = std::clamp(offset, Begin(), std::max(Begin(), End() - 1));
    const Segment& s = segments_[SegmentOfOffset(offset)];
    return s.firstRow + (offset - s.start) / RowBytes;
}

void ByteHistory::MarkLine(long long lineId, long long end)
{
    if (!marks_.empty() && marks_.back().lineId >= lineId)
        marks_.back().end = std::max(marks_.back().end, end);
    else
        marks_.push_back({lineId, end});
}

long long ByteHistory::OffsetOfLine(long long lineId) const
{
    auto it = std::lower_bound(marks_.begin(), marks_.end(), lineId,
                               [](const Mark& m, long long id) { return m.lineId < id; });
    return it == marks_.begin() ? Begin() : std::max(Begin(), std::prev(it)->end);
}

long long ByteHistory::EndOfLine(long long lineId) const
{
    // Marks are made after every append: the last one for the line or an
    // earlier one covers all its bytes.
    auto it = std::upper_bound(marks_.begin(), marks_.end(), lineId,
                               [](long long id, const Mark& m) { return id < m.lineId; });
    return it == marks_.begin() ? Begin() : std::max(Begin(), std::prev(it)->end);
}

long long ByteHistory::LineOfOffset(long long offset) const
{
    auto it = std::upper_bound(marks_.begin(), marks_.end(), offset,
                               [](long long o, const Mark& m) { return o < m.end; });
    if (it == marks_.end())
        return marks_.empty() ? 0 : marks_.back().lineId;
    return it->lineId;
}

void ByteHistory::DropLinesBefore(long long firstLineId)
{
    long long to = Begin();
    while (!marks_.empty() && marks_.front().lineId < firstLineId) {
        to = std::max(to, marks_.front().end);
        marks_.pop_front();
    }
    DropTo(to);
}

void ByteHistory::TrimToMax()
{
    if (maxBytes_ <= 0 || Size() <= maxBytes_)
        return;
    const long long keep = std::max(maxBytes_ - 8192, maxBytes_ / 2);
    DropTo(End() - keep);
}

void ByteHistory::DropTo(long long offset)
{
    if (offset <= Begin() || segments_.empty())
        return;
    offset = std::min(offset, End());
    // Whole segments before the offset go; the one that holds it keeps the
    // place of its first row.
    while (!segments_.empty() && segments_.front().end <= offset)
        segments_.pop_front();
    if (!segments_.empty()) {
        Segment& s = segments_.front();
        if (s.start < offset) {
            const long long rows = (offset - s.start) / RowBytes;
            s.start += rows * RowBytes;
            s.firstRow += rows;
        }
    }
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset - begin_));
    begin_ = offset;
    // Keep the stamp that times the first byte held.
    while (stamps_.size() > 1 && stamps_[1].offset <= begin_)
        stamps_.pop_front();
    while (!marks_.empty() && marks_.front().end <= begin_)
        marks_.pop_front();
    ++revision_;
}

QString ByteHistory::RowText(long long row, bool time) const
{
    static const char kHex[] = "0123456789ABCDEF";
    const Row r = RowAt(row);
    QString out;
    out.reserve(TimeWidth() + CharColumn(RowBytes));
    if (time)
        out += QDateTime::fromMSecsSinceEpoch(r.timeMs).toString(QStringLiteral("HH:mm:ss.zzz ")).leftJustified(TimeWidth());
    out += QString::number(r.offset - r.skip, 16).toUpper().rightJustified(8, QLatin1Char('0'));
    out += QLatin1String("  ");
    QString chars;
    for (int i = 0; i < RowBytes; ++i) {
        if (i == 8)
            out += QLatin1Char(' ');
        if (i < r.skip) {
            out += QLatin1String("  ");
            chars += QLatin1Char(' ');
        } else if (i < r.skip + r.count) {
            const uint8_t b = At(r.offset - r.skip + i);
            out += QLatin1Char(kHex[b >> 4]);
            out += QLatin1Char(kHex[b & 15]);
            chars += (b >= 0x20 && b < 0x7F) ? QLatin1Char(static_cast<char>(b)) : QLatin1Char('.');
        } else {
            out += QLatin1String("  ");
        }
        out += QLatin1Char(' ');
    }
    out += QLatin1Char(' ');
    out += chars;
    return out;
}

} // namespace velmora::lorvex::hexfind
