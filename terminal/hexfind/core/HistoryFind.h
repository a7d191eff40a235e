// Find in the history of the communications screen: the text as shown
// (pieces of a long line joined, braced names as they stand, colours
// ignored), or a byte sequence in the bytes as they arrived. Matches are
// absolute places (line ids, byte offsets), so they stay right while new
// text arrives and old lines are dropped: a search is run again on demand
// and the current match found again by its place.
#pragma once

#include "terminal/core/CScreenLines.h"
#include "terminal/hexfind/core/ByteHistory.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

namespace velmora::lorvex::hexfind {

struct TextMatch {
    CScreenLines::Pos from;
    CScreenLines::Pos to;
    friend bool operator==(const TextMatch&, const TextMatch&) = default;
};

// Every occurrence of `needle` (letters in either case) in the text as
// shown, in order, not overlapping. A match never spans a line break but
// may span the store's cuts of a long line.
std::vector<TextMatch> FindInText(const CScreenLines& lines, const QString& needle);

// Offsets of every occurrence of `needle` in the bytes held, in order,
// not overlapping; across directions too (the bytes are one stream).
std::vector<long long> FindInBytes(const ByteHistory& bytes, const QByteArray& needle);

// The match to go to from `current` (a match's place, or none): the next
// after it (or the previous before it), wrapping round; -1 when there are
// none. `key` gives a match's place, ordered as the matches are.
template <typename Match, typename Key, typename KeyOf>
int StepMatch(const std::vector<Match>& matches, const std::optional<Key>& current, bool forward, KeyOf key)
{
    if (matches.empty())
        return -1;
    const int n = static_cast<int>(matches.size());
    if (!current)
        return forward ? 0 : n - 1;
    if (forward) {
        auto it = std::upper_bound(matches.begin(), matches.end(), *current,
                                   [&](const Key& k, const Match& m) { return k < key(m); });
        return it == matches.end() ? 0 : static_cast<int>(it - matches.begin());
    }
    auto it = std::lower_bound(matches.begin(), matches.end(), *current,
                               [&](const Match& m, const Key& k) { return key(m) < k; });
    return it == matches.begin() ? n - 1 : static_cast<int>(it - matches.begin()) - 1;
}

// Index of the match at `current`, or -1 (it was dropped, or is none).
template <typename Match, typename Key, typename KeyOf>
int IndexOfMatch(const std::vector<Match>& matches, const std::optional<Key>& current, KeyOf key)
{
    if (!current)
        return -1;
    auto it = std::lower_bound(matches.begin(), matches.end(), *current,
                               [&](const Match& m, const Key& k) { return key(m) < k; });
    return it != matches.end() && key(*it) == *current ? static_cast<int>(it - matches.begin()) : -1;
}

// "n of m" for the find bar ("0 of m" when the current match is gone).
QString MatchCountText(int index, int count);

} // namespace velmora::lorvex::hexfind
