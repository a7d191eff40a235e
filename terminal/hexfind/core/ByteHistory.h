// The bytes of the communications screen as they arrived, for the hex view
// and its Find: each byte once, with its direction and the time of the
// poll that brought it. The text store holds the bytes as rendered; this
// one holds them as they were, and is trimmed in step with it, so the hex
// view never shows more history than the text view holds.
//
// Offsets are counted from the first byte after a Clear, so a place held by
// the view or a find stays valid while old bytes are dropped. Rows are
// RowBytes bytes of one direction: a change of direction starts a new row.
// Row numbers are stable across drops and never reused, not even after a
// Clear.
#pragma once

#include <QString>

#include <cstdint>
#include <deque>
#include <vector>

namespace velmora::lorvex::hexfind {

class ByteHistory {
public:
    static constexpr int RowBytes = 16;

    struct Row {
        long long offset = 0;  // of its first byte held
        int count = 0;         // 1 to RowBytes
        int skip = 0;          // columns of its bytes already dropped (first row only)
        bool received = false;
        qint64 timeMs = 0;     // arrival of its first byte (ms since the epoch)
    };

    // Bytes of one direction arrived at `timeMs`.
    void Append(const uint8_t* data, int count, bool received, qint64 timeMs);
    void Clear();

    // Offsets held: Begin() to End() (exclusive).
    long long Begin() const { return begin_; }
    long long End() const { return begin_ + static_cast<long long>(bytes_.size()); }
    long long Size() const { return static_cast<long long>(bytes_.size()); }
    uint8_t At(long long offset) const { return bytes_[static_cast<size_t>(offset - begin_)]; }
    bool ReceivedAt(long long offset) const;

    // Rows held: FirstRow() to EndRow() (exclusive).
    long long FirstRow() const;
    long long EndRow() const;
    long long RowCount() const { return EndRow() - FirstRow(); }
    Row RowAt(long long row) const;
    // The row that holds `offset` (clamped into the rows held).
    long long RowOf(long long offset) const;

    // Ties the bytes so far (or those before `end`) to the text: they end
    // in text line `lineId` at the latest.
    void MarkLine(long long lineId) { MarkLine(lineId, End()); }
    void MarkLine(long long lineId, long long end);
    // The text dropped its lines before `firstLineId`: bytes that lay only
    // in those lines go too. A row that loses its head keeps its place
    // (its first columns stay empty).
    void DropLinesBefore(long long firstLineId);
    // At most this many bytes (0: no limit); a trim goes a little further
    // so that trims are rare.
    void SetMaxBytes(long long bytes) { maxBytes_ = bytes; TrimToMax(); }
    long long MaxBytes() const { return maxBytes_; }

    // Where the bytes of text line `lineId` start, as far as the appends
    // tell (a line shares a poll's bytes with its neighbours), and the
    // text line that shows the byte at `offset`: how a place and a
    // selection keep across a switch between the views.
    long long OffsetOfLine(long long lineId) const;
    // ...and where they end at the latest.
    long long EndOfLine(long long lineId) const;
    long long LineOfOffset(long long offset) const;

    // Changes with every append, drop or clear: a view repaints when it moved.
    quint64 Revision() const { return revision_; }

    // A row as the hex view shows it: offset, the bytes in hex (padded to
    // RowBytes columns) and their printable characters; with `time`, the
    // arrival time of its first byte in front.
    QString RowText(long long row, bool time) const;
    // The same without the time, into `out` (RowWidth() characters).
    void FormatRow(long long row, char* out) const;
    static constexpr int RowWidth() { return 10 + 3 * RowBytes + 2 + RowBytes; }
    // Column in RowText (without time) where the hex of byte `index` of a
    // row starts, and where the printable column starts.
    static constexpr int HexColumn(int index) { return 10 + 3 * index + (index >= 8 ? 1 : 0); }
    static constexpr int CharColumn(int index) { return 10 + 3 * RowBytes + 2 + index; }
    static int TimeWidth() { return 13; }

private:
    struct Segment {
        long long start = 0;  // offsets of one direction, start to end (the
                              // start stays where the first row starts)
        long long end = 0;
        bool received = false;
        long long firstRow = 0;
        long long Rows() const { return (end - start + RowBytes - 1) / RowBytes; }
    };
    struct Stamp {
        long long offset = 0;
        qint64 timeMs = 0;
    };
    struct Mark {
        long long lineId = 0;
        long long end = 0;
    };
    size_t SegmentOfRow(long long row) const;
    size_t SegmentOfOffset(long long offset) const;
    void DropTo(long long offset);
    void TrimToMax();

    std::deque<uint8_t> bytes_;
    long long begin_ = 0;
    long long nextRow_ = 0;  // number of the next row while none is held
    std::deque<Segment> segments_;
    std::deque<Stamp> stamps_;
    std::deque<Mark> marks_;
    long long maxBytes_ = 0;
    quint64 revision_ = 0;
};

} // namespace velmora::lorvex::hexfind
