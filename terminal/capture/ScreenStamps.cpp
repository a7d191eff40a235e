/*
 * Keeps one LineStamp per line id of a CScreenLines store, in a deque whose front holds id base_.
 * Follow trims and extends the deque to the store's current id range before each append. Appended
 * then stamps the lines that an append touched, and At, PreviousOf and TextWithStamps read the
 * stamps back. A stamp is written once, when its line gets its first character, and later appends
 * never change it.
 */
#include "terminal/capture/ScreenStamps.h"

#include <algorithm>

namespace velmora::lorvex::capture {

void ScreenStamps::Clear()
{
    stamps_.clear();
    base_ = 0;
}

void ScreenStamps::Follow(const CScreenLines& lines)
{
    // A store that was cleared or restarted (base_ past its last id) makes every entry invalid.
    if (stamps_.empty() || base_ > lines.LastId()) {
        stamps_.clear();
        base_ = lines.FirstId();
    }
    // Example: base_ is 10 with ids 10 to 14, and the store now holds 12 to 16. Two entries are
    // dropped, base_ becomes 12, and two blank entries are added for ids 15 and 16.
    while (base_ < lines.FirstId() && !stamps_.empty()) {
        stamps_.pop_front();
        ++base_;
    }
    if (stamps_.empty())
        base_ = lines.FirstId();
    while (base_ + static_cast<long long>(stamps_.size()) <= lines.LastId())
        stamps_.emplace_back();
}

LineStamp* ScreenStamps::Entry(long long id)
{
    if (id < base_ || id >= base_ + static_cast<long long>(stamps_.size()))
        return nullptr;
    return &stamps_[static_cast<size_t>(id - base_)];
}

const LineStamp* ScreenStamps::At(long long first) const
{
    if (first < base_ || first >= base_ + static_cast<long long>(stamps_.size()))
        return nullptr;
    const LineStamp& s = stamps_[static_cast<size_t>(first - base_)];
    return s.set ? &s : nullptr;
}

serial::ArrivalTime ScreenStamps::PreviousOf(long long first) const
{
    // Lines without a stamp (blank ones) are few: a short walk back.
    for (long long id = first - 1, steps = 0; id >= base_ && steps < 256; --id, ++steps) {
        if (const LineStamp* s = At(id))
            return s->time;
    }
    return {};
}

void ScreenStamps::Appended(const CScreenLines& lines, long long lastBefore, const uint16_t* chars, int count,
                            int afterBreak, bool sent, const serial::ArrivalMarks* marks)
{
    Follow(lines);
    if (count <= 0)
        return;
    // Without marks, every byte gets the one clock reading taken here; with marks, each offset
    // takes its time from them.
    const serial::ArrivalTime now = marks && !marks->empty() ? serial::ArrivalTime{} : serial::ArrivalNow();
    auto timeAt = [&](int offset) { return marks && !marks->empty() ? serial::ArrivalOf(*marks, offset) : now; };
    auto stamp = [&](long long first, int offset) {
        LineStamp* s = Entry(first);
        // Only an unset entry is written, so the first stamp a line gets stays. An offset past the
        // bytes clamps to the last one: a break at offset 2 of 2 bytes uses offset 1.
        if (s && !s->set)
            *s = {timeAt(std::min(offset, count - 1)), sent, true};
    };
    // The line that was last: stamped by the first byte if it is still unstamped and now has text.
    if (lines.Holds(lastBefore)) {
        const long long first = lines.ShownLineFirst(lastBefore);
        if (lines.ShownLineLength(first) > 0)
            stamp(first, 0);
    }
    // The lines this append started, and the bytes after which they start.
    std::vector<long long> started;
    for (long long id = std::max(lastBefore + 1, lines.FirstId()); id <= lines.LastId(); ++id) {
        // Only ids that are the first piece of their shown line count.
        if (lines.ShownLineFirst(id) == id)
            started.push_back(id);
    }
    if (started.empty())
        return;
    // Bytes that all arrived at once need no line's place in them.
    if (!marks || marks->size() <= 1) {
        for (const long long first : started) {
            if (!(first == lines.ShownLineFirst(lines.LastId()) && lines.ShownLineLength(first) == 0))
                stamp(first, 0);
        }
        return;
    }
    std::vector<int> breaks;
    for (int i = 0; i < count; ++i) {
        const auto b = static_cast<uint8_t>(chars[i] & 0xFF);
        // A CR always ends a line, and an LF only when no CR came just before it. Example
        // "ab\r\ncd": the CR gives break 3, then its LF moves that break to 4, where "cd" begins.
        if (b == 13 || (b == 10 && !afterBreak))
            breaks.push_back(i + 1);
        else if (b == 10 && !breaks.empty() && breaks.back() == i)
            breaks.back() = i + 1;  // the line feed of a CR LF still ends the line before
        afterBreak = b == 13;
    }
    // Breaks map to started lines one by one only when the two counts match; otherwise every line
    // falls back to the first byte's time.
    const bool exact = breaks.size() == started.size();
    for (size_t k = 0; k < started.size(); ++k) {
        const long long first = started[k];
        // The last line waits for its first character; a blank line before
        // it is stamped with the break that ended it.
        if (first == lines.ShownLineFirst(lines.LastId()) && lines.ShownLineLength(first) == 0)
            continue;
        stamp(first, exact ? breaks[k] : 0);
    }
}

QString ScreenStamps::TextWithStamps(const CScreenLines& lines, CScreenLines::Pos from, CScreenLines::Pos to,
                                     StampFormatter& formatter) const
{
    from = lines.Clamp(from);
    to = lines.Clamp(to);
    QString out;
    if (!(from < to))
        return out;
    QByteArray stampText;
    int width = 0;
    long long first = lines.ShownLineFirst(from.line);
    while (true) {
        const long long last = lines.ShownLineLast(first);
        const CScreenLines::Pos start{first, 0};
        const CScreenLines::Pos end{last, lines.Length(last)};
        stampText.clear();
        const LineStamp* s = At(first);
        if (s)
            formatter.AppendTo(stampText, s->time, PreviousOf(first));
        // Each stamp is padded to the widest one met so far in this walk, so the text after it
        // lines up.
        width = std::max(width, static_cast<int>(stampText.size()));
        const QString text = lines.TextBetween(std::max(start, from), std::min(end, to));
        // A line not begun yet (the empty last one) stays empty.
        if (s || !text.isEmpty()) {
            out += QString::fromLatin1(stampText).leftJustified(width, QLatin1Char(' '));
            out += QLatin1Char(' ');
            out += text;
        }
        if (last >= to.line || last >= lines.LastId())
            break;
        out += QLatin1Char('\n');
        first = last + 1;
    }
    return out;
}

std::vector<int> ScreenStamps::QuietBreaks(const serial::ArrivalMarks& marks, int count, const serial::ArrivalTime& last,
                                           int quietMs)
{
    std::vector<int> breaks;
    if (quietMs <= 0)
        return breaks;
    // Example: quietMs 500 gives 500000000 ns. With last at 1.0 s and the mark at offset 0
    // arriving at 1.7 s, offset 0 is a break. A zero steadyNs means there is no earlier byte to
    // measure from.
    const int64_t quietNs = static_cast<int64_t>(quietMs) * 1'000'000;
    serial::ArrivalTime before = last;
    for (const serial::ArrivalMark& m : marks) {
        if (m.offset >= count)
            break;
        if (before.steadyNs != 0 && m.time.steadyNs - before.steadyNs > quietNs)
            breaks.push_back(m.offset);
        before = m.time;
    }
    return breaks;
}

} // namespace velmora::lorvex::capture
