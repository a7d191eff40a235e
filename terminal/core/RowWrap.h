// Where a shown line wraps into rows of a fixed number of character cells:
// after the last blank that fits, by character only when a word is longer
// than the row, and never inside a name in braces such as {Esc}. Every
// shown character is one cell, so this is arithmetic on the stored text,
// not text layout. A blank right after a full row stays on that row (it
// needs no room), as in the text widgets.
#pragma once

namespace velmora::lorvex {

// Longest name in braces ("{Space}").
inline constexpr int MaxBracedName = 7;

// Start of the row after the row that starts at `start` of a line of
// `length` characters, read through `at(column)`; `length` when the rest
// fits in `columns` cells. A row's break depends only on the text up to
// one cell past its end, so rows before the last stay when text is added.
// `lastBlank(from, to)` gives the last blank in [from, to), or -1.
template <class CharAt, class LastBlank>
long long NextRowStart(const CharAt& at, const LastBlank& lastBlank, long long start, long long length, int columns)
{
    if (columns < 1)
        columns = 1;
    if (length - start <= columns)
        return length;
    const long long edge = start + columns;  // first character that does not fit
    if (at(edge) == ' ')
        return edge + 1;
    const long long blank = lastBlank(start + 1, edge);
    if (blank > start)
        return blank + 1;
    // One word longer than the row: cut by character, but before a braced
    // name that the cut would split.
    for (long long i = edge - 1; i > start && i > edge - MaxBracedName; --i) {
        const char c = at(i);
        if (c == '}')
            break;
        if (c == '{') {
            for (long long j = edge; j < length && j < i + MaxBracedName; ++j) {
                if (at(j) == '}')
                    return i;
                if (at(j) == '{')
                    break;
            }
            break;
        }
    }
    return edge;
}

template <class CharAt>
long long NextRowStart(const CharAt& at, long long start, long long length, int columns)
{
    const auto lastBlank = [&](long long from, long long to) {
        for (long long i = to - 1; i >= from; --i) {
            if (at(i) == ' ')
                return i;
        }
        return -1LL;
    };
    return NextRowStart(at, lastBlank, start, length, columns);
}

} // namespace velmora::lorvex
