/*
 * Holds the screen text as a deque of pieces of at most SoftLineLength bytes, each with its start
 * colour, later colour changes, a soft flag and the id of its shown line's first piece. Append
 * splits text at breaks and passes each part to AddToLast, which cuts full pieces softly and keeps
 * the counts. An id is firstId_ plus the deque index, so dropping old lines only advances
 * firstId_. The remaining methods map between pieces and the text as shown.
 */
#include "terminal/core/CScreenLines.h"

#include <algorithm>

namespace velmora::lorvex {

CScreenLines::CScreenLines()
{
    lines_.emplace_back();
}

void CScreenLines::StartLine()
{
    lines_.emplace_back();
    lines_.back().first = LastId();
}

void CScreenLines::Clear()
{
    // Taken before clear(), while LastId() still counts the old lines; StartLine then gives the
    // one new line the id firstId_.
    firstId_ = LastId() + 1;  // ids are never reused
    lines_.clear();
    StartLine();
    characters_ = 0;
    longest_ = 0;
    lastShownLength_ = 0;
}

void CScreenLines::AddToLast(const char16_t* chars, qsizetype count, uint32_t rgb)
{
    qsizetype done = 0;
    while (done < count) {
        Line* line = &lines_.back();
        // A full piece is cut only when more characters come, so a line of exactly 2000 characters
        // followed by a break stays hard.
        if (static_cast<int>(line->text.size()) >= SoftLineLength) {
            line->soft = true;
            const long long first = line->first;
            lines_.emplace_back();
            line = &lines_.back();
            line->first = first;
        }
        if (line->text.empty()) {
            line->rgb = rgb;
            line->changes.clear();
        } else {
            const uint32_t current = line->changes.empty() ? line->rgb : line->changes.back().rgb;
            if (current != rgb)
                line->changes.push_back({static_cast<int>(line->text.size()), rgb});
        }
        // 2500 characters into an empty line go as 2000, a soft cut, then 500.
        const qsizetype n = std::min<qsizetype>(count - done, SoftLineLength - static_cast<qsizetype>(line->text.size()));
        const size_t at = line->text.size();
        line->text.resize(at + static_cast<size_t>(n));
        // Shown characters are ASCII: the renderer names everything else.
        for (qsizetype i = 0; i < n; ++i)
            line->text[at + static_cast<size_t>(i)] = static_cast<char>(chars[done + i] & 0xFF);
        done += n;
        characters_ += n;
        // Reset only by a break in Append, so it spans soft cuts: those 2500 characters make
        // longest_ 2500, not 2000.
        lastShownLength_ += n;
        longest_ = std::max(longest_, lastShownLength_);
    }
}

long long CScreenLines::Append(QStringView text, uint32_t rgb)
{
    // The text continues the line at the end, so that line is the first to change.
    const long long first = LastId();
    const char16_t* data = text.utf16();
    qsizetype start = 0;
    const qsizetype size = text.size();
    // With `<=`, text ending in "\n" still reaches its empty last part, which adds nothing; "ab\n"
    // adds "ab" and starts one new line.
    while (start <= size) {
        qsizetype end = text.indexOf(u'\n', start);
        const bool hasBreak = end >= 0;
        if (!hasBreak)
            end = size;
        AddToLast(data + start, end - start, rgb);
        if (!hasBreak)
            break;
        StartLine();
        lines_.back().rgb = rgb;
        lastShownLength_ = 0;
        start = end + 1;
    }
    return first;
}

long long CScreenLines::ShownLineFirst(long long id) const
{
    // A line that lost its first pieces to a trim starts at the first held.
    return std::max(At(id).first, FirstId());
}

long long CScreenLines::ShownLineLast(long long id) const
{
    // The shown line at the end has no soft cut after its last piece yet.
    if (ShownLineFirst(id) == ShownLineFirst(LastId()))
        return LastId();
    while (id < LastId() && EndsSoft(id))
        ++id;
    return id;
}

long long CScreenLines::ShownLineLength(long long first) const
{
    // Every piece but the last is cut at the full length.
    const long long last = ShownLineLast(first);
    return (last - first) * SoftLineLength + Length(last);
}

CScreenLines::Pos CScreenLines::PosInShownLine(long long first, long long column) const
{
    // Columns past the end stay in the last piece: in one piece of 2000, column 2000 is that
    // piece's end, not a piece that does not exist.
    const long long piece = std::min(column / SoftLineLength, ShownLineLast(first) - first);
    return {first + piece, static_cast<int>(column - piece * SoftLineLength)};
}

int CScreenLines::LinesOverLimits() const
{
    const int size = LineCount();
    int drop = 0;
    if (maxLines_ > 0 && size > maxLines_)
        drop = size - maxLines_;
    if (maxCharacters_ > 0 && characters_ > maxCharacters_) {
        // A limit of 100000 trims to 91808; for small limits half is kept, 10000 giving 5000.
        const long long target = std::max(maxCharacters_ - TrimSlack, maxCharacters_ / 2);
        long long left = characters_;
        int n = 0;
        // Whole oldest lines are counted until the rest fits; the last line is never counted.
        while (left > target && n < size - 1)
            left -= static_cast<long long>(lines_[static_cast<size_t>(n++)].text.size());
        drop = std::max(drop, n);
    }
    return std::min(drop, size - 1);
}

void CScreenLines::DropFront(int count)
{
    // longest_ is left as it was, so it still covers dropped lines.
    count = std::min(count, LineCount() - 1);
    for (int i = 0; i < count; ++i) {
        characters_ -= static_cast<long long>(lines_.front().text.size());
        lines_.pop_front();
        ++firstId_;
    }
}

std::vector<CScreenLines::Run> CScreenLines::Runs(long long id) const
{
    const Line& line = At(id);
    std::vector<Run> runs;
    runs.reserve(line.changes.size() + 1);
    runs.push_back({0, line.rgb});
    runs.insert(runs.end(), line.changes.begin(), line.changes.end());
    return runs;
}

uint32_t CScreenLines::ColourAt(Pos pos) const
{
    const Line& line = At(pos.line);
    uint32_t rgb = line.rgb;
    for (const Run& run : line.changes) {
        // Changes are in rising column order, so the last one at or before the column holds.
        if (run.start > pos.column)
            break;
        rgb = run.rgb;
    }
    return rgb;
}

CScreenLines::Pos CScreenLines::Clamp(Pos pos) const
{
    if (pos.line < FirstId())
        return Start();
    if (pos.line > LastId())
        return End();
    return {pos.line, std::clamp(pos.column, 0, Length(pos.line))};
}

QString CScreenLines::TextBetween(Pos from, Pos to) const
{
    from = Clamp(from);
    to = Clamp(to);
    QString out;
    if (!(from < to))
        return out;
    for (long long id = from.line; id <= to.line; ++id) {
        const std::string& text = Text(id);
        const int s = id == from.line ? from.column : 0;
        const int e = id == to.line ? to.column : static_cast<int>(text.size());
        out += QLatin1StringView(text.data() + s, e - s);
        // Only a hard line end adds "\n"; pieces of a soft cut are joined.
        if (id < to.line && !EndsSoft(id))
            out += QLatin1Char('\n');
    }
    return out;
}

long long CScreenLines::ShownIndex(Pos pos) const
{
    pos = Clamp(pos);
    long long index = 0;
    for (long long id = FirstId(); id < pos.line; ++id)
        index += Length(id) + (EndsSoft(id) ? 0 : 1);
    return index + pos.column;
}

CScreenLines::Pos CScreenLines::FromShownIndex(long long index) const
{
    for (long long id = FirstId(); id <= LastId(); ++id) {
        const int length = Length(id);
        // The end of a soft piece is the same shown place as the next piece's start, so it maps
        // there: pieces of 2000 (soft) and 5 give index 2000 as column 0 of the second. Negative
        // indexes give column 0 of the first line.
        if (index <= length && !(index == length && EndsSoft(id) && id < LastId()))
            return {id, static_cast<int>(std::max(0LL, index))};
        index -= length + (EndsSoft(id) ? 0 : 1);
    }
    return End();
}

} // namespace velmora::lorvex
