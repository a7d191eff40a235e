/*
 * Searches two things and returns matches in order, never overlapping. The shown text is searched
 * one shown line at a time, with its soft-cut pieces joined so that a match can cross a cut. The
 * byte history is searched by a plain scan from Begin to End. MatchCountText turns a zero-based
 * index into the find bar's "n of m".
 */
#include "terminal/hexfind/core/HistoryFind.h"

#include <string>
#include <string_view>

namespace velmora::lorvex::hexfind {

namespace {

// Only A to Z are folded, so the search ignores case for ASCII letters alone.
char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

} // namespace

std::vector<TextMatch> FindInText(const CScreenLines& lines, const QString& needle)
{
    std::vector<TextMatch> out;
    if (needle.isEmpty())
        return out;
    std::string pattern;
    pattern.reserve(static_cast<size_t>(needle.size()));
    for (QChar c : needle) {
        // Shown text is ASCII only: nothing else can match.
        if (c.unicode() > 0x7F)
            return out;
        pattern += Lower(static_cast<char>(c.unicode()));
    }
    std::string line;
    std::vector<long long> pieceStart;  // column of each piece of the shown line
    long long id = lines.FirstId();
    const long long lastId = lines.LastId();
    while (id <= lastId) {
        // The pieces of one shown line, joined (a match may span a cut).
        line.clear();
        pieceStart.clear();
        const long long first = id;
        // Gathers pieces while each one ends soft, and stops at lastId even if the last piece is
        // soft.
        for (;;) {
            pieceStart.push_back(static_cast<long long>(line.size()));
            const std::string& text = lines.Text(id);
            const size_t at = line.size();
            line.resize(at + text.size());
            for (size_t i = 0; i < text.size(); ++i)
                line[at + i] = Lower(text[i]);
            if (id == lastId || !lines.EndsSoft(id))
                break;
            ++id;
        }
        // Steps past the last piece taken, so the outer loop starts on the next shown line.
        ++id;
        const std::string_view view(line);
        auto place = [&](long long column, bool isEnd) {
            // The piece holding the column (a match's end at a cut stays in
            // the piece before it).
            auto it = std::upper_bound(pieceStart.begin(), pieceStart.end(), column - (isEnd ? 1 : 0));
            // Suppose pieceStart is {0, 80}. A start at 78 finds upper_bound(78) at index 1, so it
            // lands in piece 0, column 78. An end at 80 searches for 79, so it stays in piece 0 at
            // column 80. An end at 82 searches for 81 and lands in piece 1, column 2.
            const size_t piece = static_cast<size_t>(std::max<std::ptrdiff_t>(0, it - pieceStart.begin() - 1));
            return CScreenLines::Pos{first + static_cast<long long>(piece),
                                     static_cast<int>(column - pieceStart[piece])};
        };
        size_t from = 0;
        while ((from = view.find(pattern, from)) != std::string_view::npos) {
            const auto start = static_cast<long long>(from);
            const auto end = start + static_cast<long long>(pattern.size());
            out.push_back({place(start, false), place(end, true)});
            // Skipping the whole pattern keeps matches apart: "aa" in "aaa" matches once, at 0.
            from += pattern.size();
        }
    }
    return out;
}

std::vector<long long> FindInBytes(const ByteHistory& bytes, const QByteArray& needle)
{
    std::vector<long long> out;
    const long long n = needle.size();
    if (n == 0)
        return out;
    const auto first = static_cast<uint8_t>(needle[0]);
    const long long end = bytes.End();
    long long at = bytes.Begin();
    // Stops while the needle still fits before End, so At is never asked past the held bytes.
    while (at + n <= end) {
        if (bytes.At(at) != first) {
            ++at;
            continue;
        }
        long long i = 1;
        while (i < n && bytes.At(at + i) == static_cast<uint8_t>(needle[static_cast<qsizetype>(i)]))
            ++i;
        if (i == n) {
            out.push_back(at);
            // Jumps over the match for the same non-overlap rule the text search keeps.
            at += n;
        } else {
            ++at;
        }
    }
    return out;
}

QString MatchCountText(int index, int count)
{
    return QStringLiteral("%1 of %2").arg(index + 1).arg(count);
}

} // namespace velmora::lorvex::hexfind
