/*
 * Keeps every byte in one deque, with begin_ as the offset of its front. Segments map runs of one
 * direction to row numbers, stamps give poll times, and marks tie byte offsets to text line ids.
 * Append only adds at the end, while DropTo removes from the front and fixes all four lists. Each
 * of those lists stays sorted, so lookups use binary search.
 */
#include "terminal/hexfind/core/ByteHistory.h"

#include <QDateTime>

#include <algorithm>

namespace velmora::lorvex::hexfind {

void ByteHistory::Append(const uint8_t* data, int count, bool received, qint64 timeMs)
{
    if (count <= 0)
        return;
    // The offset of the first new byte.
    const long long at = End();
    bytes_.insert(bytes_.end(), data, data + count);
    // The same direction continues the last segment, and Rows() grows from its end: a 10-byte
    // segment that gets 10 more bytes ends at 20 and holds 2 rows.
    if (!segments_.empty() && segments_.back().received == received) {
        segments_.back().end += count;
    } else {
        // A new direction starts on a fresh row after the last one, even a partial one: sent bytes
        // after 10 received bytes at row 0 start at row 1.
        const long long row = segments_.empty() ? nextRow_ : segments_.back().firstRow + segments_.back().Rows();
        segments_.push_back({at, at + count, received, row});
    }
    // One stamp a poll: a row's time is that of the poll of its first byte.
    if (stamps_.empty() || stamps_.back().timeMs != timeMs)
        stamps_.push_back({at, timeMs});
    ++revision_;
    // Trimming runs after the bytes are counted in, so Size() includes them.
    TrimToMax();
}

void ByteHistory::Clear()
{
    // Row numbers go on, so a row held by a view is never another one.
    nextRow_ = EndRow();
    bytes_.clear();
    segments_.clear();
    stamps_.clear();
    marks_.clear();
    begin_ = 0;
    ++revision_;
}

size_t ByteHistory::SegmentOfOffset(long long offset) const
{
    // upper_bound followed by one step back finds the last segment starting at or before the
    // offset; an offset before every segment maps to segment 0.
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
    // With no segments this gives false.
    return !segments_.empty() && segments_[SegmentOfOffset(offset)].received;
}

long long ByteHistory::FirstRow() const
{
    return segments_.empty() ? nextRow_ : segments_.front().firstRow;
}

long long ByteHistory::EndRow() const
{
    return segments_.empty() ? nextRow_ : segments_.back().firstRow + segments_.back().Rows();
}

ByteHistory::Row ByteHistory::RowAt(long long row) const
{
    Row out;
    if (segments_.empty())
        return out;
    const Segment& s = segments_[SegmentOfRow(row)];
    // The row's first offset, clamped to the segment end: in a segment at 100 with first row 3,
    // row 5 starts at 132.
    const long long start = std::min(s.start + (row - s.firstRow) * RowBytes, s.end);
    // A row whose head was dropped starts at Begin(): with row start 96 and Begin() 100, skip is 4
    // and count is 12.
    out.offset = std::max(start, Begin());
    out.skip = static_cast<int>(out.offset - start);
    out.count = static_cast<int>(std::min<long long>(start + RowBytes, s.end) - out.offset);
    out.received = s.received;
    // The last stamp at or before the row's first held byte gives its time.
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
    // Offsets outside the held range map to the first or last row.
    offset = std::clamp(offset, Begin(), std::max(Begin(), End() - 1));
    const Segment& s = segments_[SegmentOfOffset(offset)];
    return s.firstRow + (offset - s.start) / RowBytes;
}

void ByteHistory::MarkLine(long long lineId, long long end)
{
    // A mark for the same or an earlier line only extends the last end, so marks stay ascending by
    // line id and by end.
    if (!marks_.empty() && marks_.back().lineId >= lineId)
        marks_.back().end = std::max(marks_.back().end, end);
    else
        marks_.push_back({lineId, end});
}

long long ByteHistory::OffsetOfLine(long long lineId) const
{
    // The first mark for this line or a later one; the end of the mark before it is where this
    // line's bytes start.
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
    // The mark before the first later line is the last one for this line or an earlier line.
    return it == marks_.begin() ? Begin() : std::max(Begin(), std::prev(it)->end);
}

long long ByteHistory::LineOfOffset(long long offset) const
{
    // The first mark that ends past the offset names its line; an offset past every mark gives the
    // last line id, or 0 when there are no marks.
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
        // The largest end among the dropped lines' marks is where the kept bytes start.
        to = std::max(to, marks_.front().end);
        marks_.pop_front();
    }
    DropTo(to);
}

void ByteHistory::TrimToMax()
{
    if (maxBytes_ <= 0 || Size() <= maxBytes_)
        return;
    // A trim keeps 8192 bytes fewer than the limit, or half the limit if that is more: a limit of
    // 100000 keeps 91808, and a limit of 10000 keeps 5000.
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
    while (!segments_.empty() && segments_.front().end <= offset) {
        // nextRow_ carries the numbering on, so EndRow() is right even when every segment goes.
        nextRow_ = segments_.front().firstRow + segments_.front().Rows();
        segments_.pop_front();
    }
    if (!segments_.empty()) {
        Segment& s = segments_.front();
        if (s.start < offset) {
            // Only whole rows move the start: with start 64 and offset 100, 2 rows go, the start
            // becomes 96 and 4 bytes remain as skip.
            const long long rows = (offset - s.start) / RowBytes;
            s.start += rows * RowBytes;
            s.firstRow += rows;
        }
    }
    // The erase length counts from begin_, not from 0.
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset - begin_));
    begin_ = offset;
    // Keep the stamp that times the first byte held.
    while (stamps_.size() > 1 && stamps_[1].offset <= begin_)
        stamps_.pop_front();
    // Marks that end at or before the new front tie no byte any more.
    while (!marks_.empty() && marks_.front().end <= begin_)
        marks_.pop_front();
    ++revision_;
}

void ByteHistory::FormatRow(long long row, char* out) const
{
    static const char kHex[] = "0123456789ABCDEF";
    const Row r = RowAt(row);
    // Blanks fill every column first, so dropped or absent bytes stay empty.
    std::fill(out, out + RowWidth(), ' ');
    // The address is that of the row's first column, dropped bytes included, written as 8 hex
    // digits from the right.
    unsigned long long address = static_cast<unsigned long long>(r.offset - r.skip);
    for (int i = 7; i >= 0; --i, address >>= 4)
        out[i] = kHex[address & 15];
    for (int i = r.skip; i < r.skip + r.count; ++i) {
        const uint8_t b = At(r.offset - r.skip + i);
        char* hex = out + HexColumn(i);
        hex[0] = kHex[b >> 4];
        hex[1] = kHex[b & 15];
        // Bytes outside 0x20 to 0x7E show as '.'.
        out[CharColumn(i)] = (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '.';
    }
}

QString ByteHistory::RowText(long long row, bool time) const
{
    char line[RowWidth()];
    FormatRow(row, line);
    // The printable column ends with the row's last byte.
    const Row r = RowAt(row);
    // A full row gives CharColumn(16) = 76, which is RowWidth().
    const int length = CharColumn(r.skip + r.count);
    QString out;
    if (time)
        out += QDateTime::fromMSecsSinceEpoch(RowAt(row).timeMs).toString(QStringLiteral("HH:mm:ss.zzz ")).leftJustified(TimeWidth());
    out += QLatin1StringView(line, length);
    return out;
}

} // namespace velmora::lorvex::hexfind
