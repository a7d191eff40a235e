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
    out.offset = std::min(s.start + (row - s.firstRow) * RowBytes, s.end);
    out.count = static_cast<int>(std::min<long long>(RowBytes, s.end - out.offset));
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

void ByteHistory::MarkLine(long long lineId)
{
    if (!marks_.empty() && marks_.back().lineId == lineId)
        marks_.back().end = End();
    else
        marks_.push_back({lineId, End()});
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
    // Whole segments before the offset go; in the segment that holds it,
    // whole rows before it.
    while (!segments_.empty() && segments_.front().end <= offset)
        segments_.pop_front();
    long long newBegin = offset;
    if (segments_.empty()) {
        newBegin = End();
    } else {
        Segment& s = segments_.front();
        if (s.start < offset) {
            const long long rows = (offset - s.start) / RowBytes;
            s.start += rows * RowBytes;
            s.firstRow += rows;
        }
        newBegin = s.start;
    }
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(newBegin - begin_));
    begin_ = newBegin;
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
    out += QString::number(r.offset, 16).toUpper().rightJustified(8, QLatin1Char('0'));
    out += QLatin1String("  ");
    QString chars;
    for (int i = 0; i < RowBytes; ++i) {
        if (i == 8)
            out += QLatin1Char(' ');
        if (i < r.count) {
            const uint8_t b = At(r.offset + i);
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
