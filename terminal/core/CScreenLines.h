// The text of the communications screen as a store of lines, each with
// the colours of its pieces. The screen draws only the lines in view from
// here, so an append costs the few lines it adds, not a layout of the whole
// text, and memory is about one byte per shown character.
//
// Text arrives as the renderer's pieces ("\n" breaks the line). A line
// that grows past SoftLineLength without a break is cut there; the cut is
// marked soft, so the text as shown (and copied) joins it again. The store
// keeps at most a number of lines and of characters, dropping the oldest
// whole lines. Lines have ids that do not change when older lines are
// dropped, so a position held by the screen stays valid.
#pragma once

#include <QString>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace velmora::lorvex {

class CScreenLines {
public:
    // A stream without line breaks is cut into lines of this length.
    static constexpr int SoftLineLength = 2000;
    // How far below the character limit a trim by characters cuts, so that
    // trims are rare and large rather than one per append.
    static constexpr int TrimSlack = 8192;

    // A place in the text: line id and column (0 to the line's length).
    struct Pos {
        long long line = 0;
        int column = 0;
        friend bool operator==(const Pos&, const Pos&) = default;
        friend auto operator<=>(const Pos&, const Pos&) = default;
    };
    // From `start` on, the line's characters have colour `rgb` (0xRRGGBB).
    struct Run {
        int start = 0;
        uint32_t rgb = 0;
    };

    CScreenLines();
    virtual ~CScreenLines() = default;

    // Appends text in one colour at the end; "\n" starts a new line.
    // Returns the id of the first line that changed.
    long long Append(QStringView text, uint32_t rgb);
    // Empties the store: one empty line, as at start.
    void Clear();

    // Limits of the history (0 or less: no limit).
    void SetMaxLines(int lines) { maxLines_ = lines; }
    int MaxLines() const { return maxLines_; }
    void SetMaxCharacters(long long characters) { maxCharacters_ = characters; }
    long long MaxCharacters() const { return maxCharacters_; }
    // How many of the oldest lines a trim to the limits would drop now.
    int LinesOverLimits() const;
    // Drops the `count` oldest lines (the last line always stays).
    void DropFront(int count);

    // Lines held: ids FirstId() to LastId(); there is always at least one.
    long long FirstId() const { return firstId_; }
    long long LastId() const { return firstId_ + static_cast<long long>(lines_.size()) - 1; }
    int LineCount() const { return static_cast<int>(lines_.size()); }
    bool Holds(long long id) const { return id >= FirstId() && id <= LastId(); }
    // Characters of a line (shown characters are one byte each).
    const std::string& Text(long long id) const { return At(id).text; }
    int Length(long long id) const { return static_cast<int>(At(id).text.size()); }
    // Whether the line ends in a cut made by the length limit.
    bool EndsSoft(long long id) const { return At(id).soft; }
    // Colour runs of the line, the first starting at 0.
    std::vector<Run> Runs(long long id) const;
    uint32_t ColourAt(Pos pos) const;
    // Characters held, line breaks and cuts not counted.
    long long CharacterCount() const { return characters_; }
    // The longest line as shown (pieces joined across cuts) held or dropped
    // since the last Clear.
    long long LongestLine() const { return longest_; }

    // Lines as shown: the pieces from a line's first to its last are one
    // line, addressed by the id of its first piece and a column counted
    // from there (the first line held may have lost its head to a trim).
    long long ShownLineFirst(long long id) const;
    long long ShownLineLast(long long id) const;
    // Characters of the shown line that starts at piece `first`.
    long long ShownLineLength(long long first) const;
    // Character at `column` of the shown line starting at `first`.
    char CharAt(long long first, long long column) const
    {
        return At(first + column / SoftLineLength).text[static_cast<size_t>(column % SoftLineLength)];
    }
    // A column of a shown line as a place, and back (`pos` in the line
    // starting at `first`).
    Pos PosInShownLine(long long first, long long column) const;
    long long ColumnInShownLine(long long first, Pos pos) const
    {
        return (pos.line - first) * SoftLineLength + pos.column;
    }

    Pos End() const { return {LastId(), Length(LastId())}; }
    Pos Start() const { return {FirstId(), 0}; }
    // `pos` moved into the text held (a dropped line's place becomes Start).
    Pos Clamp(Pos pos) const;
    // The text between two places as shown: lines joined by "\n", except
    // across a soft cut.
    QString TextBetween(Pos from, Pos to) const;
    // Position in the text as shown (as TextBetween(Start(), End()) counts)
    // and back.
    long long ShownIndex(Pos pos) const;
    Pos FromShownIndex(long long index) const;

private:
    struct Line {
        std::string text;
        uint32_t rgb = 0;           // colour of the line's start
        std::vector<Run> changes;   // later colour changes, rarely any
        bool soft = false;
        long long first = 0;        // id of the first piece of its shown line
    };
    const Line& At(long long id) const { return lines_[static_cast<size_t>(id - firstId_)]; }
    void AddToLast(const char16_t* chars, qsizetype count, uint32_t rgb);
    // A new line after a line break.
    void StartLine();

    std::deque<Line> lines_;
    long long firstId_ = 0;
    long long characters_ = 0;
    long long longest_ = 0;
    long long lastShownLength_ = 0;  // of the shown line at the end
    int maxLines_ = 0;
    long long maxCharacters_ = 0;
};

} // namespace velmora::lorvex
