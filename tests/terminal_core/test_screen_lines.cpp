// The communications screen's line store: lines and their colours, the
// length cut, the history limits and the text as shown.
#include "terminal/core/CScreenLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velmora::lorvex;

namespace {

// Colours are 0xRRGGBB values, given to Append and read back through Runs and ColourAt.
constexpr uint32_t Yellow = 0xFFFF00;
constexpr uint32_t Green = 0x00FF00;

// Ids run from FirstId to LastId inclusive. After drops they no longer start at 0, so the loop
// goes by id, not by index.
std::vector<std::string> AllLines(const CScreenLines& store)
{
    std::vector<std::string> out;
    for (long long id = store.FirstId(); id <= store.LastId(); ++id)
        out.push_back(store.Text(id));
    return out;
}

} // namespace

// Empty text still gives one empty line. A trailing break leaves an empty last line, so "x\n" is
// two lines.
TEST(ScreenLines, LineBreaksStartLinesAndTheShownTextJoinsThem)
{
    struct Case {
        QString text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {QString(), {""}},
        {QStringLiteral("AB"), {"AB"}},
        {QStringLiteral("AB\nCD"), {"AB", "CD"}},
        {QStringLiteral("x\n"), {"x", ""}},
        {QStringLiteral("\n\n"), {"", "", ""}},
        {QStringLiteral("{CR}{LF}\n+0001.000 mm\n"), {"{CR}{LF}", "+0001.000 mm", ""}},
    };
    for (const Case& c : cases) {
        CScreenLines store;
        store.Append(c.text, Yellow);
        EXPECT_EQ(AllLines(store), c.lines) << c.text.toStdString();
        EXPECT_EQ(store.TextBetween(store.Start(), store.End()), c.text);
        // Breaks are not counted as characters: "AB\nCD" holds 6 - 1 = 5.
        EXPECT_EQ(store.CharacterCount(), c.text.size() - c.text.count(QLatin1Char('\n')));
    }
}

TEST(ScreenLines, AppendsContinueTheLastLine)
{
    CScreenLines store;
    EXPECT_EQ(store.Append(QStringLiteral("12"), Yellow), 0);
    EXPECT_EQ(store.Append(QStringLiteral("34\n5"), Yellow), 0);  // the first line changed
    EXPECT_EQ(store.Append(QStringLiteral("6"), Yellow), 1);
    EXPECT_EQ(AllLines(store), (std::vector<std::string>{"1234", "56"}));
}

TEST(ScreenLines, ColoursChangeWhereTheKindOfTextChanges)
{
    CScreenLines store;
    store.Append(QStringLiteral("rx"), Yellow);
    store.Append(QStringLiteral("TX\n"), Green);
    store.Append(QStringLiteral("r"), Yellow);
    const long long first = store.FirstId();
    const std::vector<CScreenLines::Run> runs = store.Runs(first);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].start, 0);
    EXPECT_EQ(runs[0].rgb, Yellow);
    EXPECT_EQ(runs[1].start, 2);
    EXPECT_EQ(runs[1].rgb, Green);
    struct Case {
        long long shown;
        uint32_t rgb;
    };
    for (const Case& c : {Case{0, Yellow}, Case{1, Yellow}, Case{2, Green}, Case{3, Green}, Case{5, Yellow}})
        EXPECT_EQ(store.ColourAt(store.FromShownIndex(c.shown)), c.rgb) << c.shown;
    // An empty line takes the colour of the first text written into it.
    ASSERT_EQ(store.Runs(first + 1).size(), 1u);
    EXPECT_EQ(store.Runs(first + 1)[0].rgb, Yellow);
}

TEST(ScreenLines, AStreamWithoutBreaksIsCutButShownWhole)
{
    CScreenLines store;
    QString stream;
    // 4500 characters cut at SoftLineLength give 2000 + 2000 + 500. The 777-character pieces show
    // that the cut does not depend on where the appends end.
    for (int i = 0; i < 4500; ++i)
        stream += QLatin1Char(static_cast<char>('a' + i % 26));
    // In uneven pieces, as polls bring it.
    for (qsizetype at = 0; at < stream.size(); at += 777)
        store.Append(stream.mid(at, 777), Yellow);
    ASSERT_EQ(store.LineCount(), 3);
    EXPECT_EQ(store.Length(0), CScreenLines::SoftLineLength);
    EXPECT_EQ(store.Length(1), CScreenLines::SoftLineLength);
    EXPECT_EQ(store.Length(2), 500);
    EXPECT_TRUE(store.EndsSoft(0));
    EXPECT_TRUE(store.EndsSoft(1));
    EXPECT_FALSE(store.EndsSoft(2));
    // Soft cuts add no break to the shown text, so the whole stream comes back unchanged.
    EXPECT_EQ(store.TextBetween(store.Start(), store.End()), stream);
    // A line of exactly the limit followed by a break is not cut.
    CScreenLines exact;
    exact.Append(QString(CScreenLines::SoftLineLength, QLatin1Char('x')) + QStringLiteral("\ny"), Yellow);
    ASSERT_EQ(exact.LineCount(), 2);
    EXPECT_FALSE(exact.EndsSoft(0));
    // The cut happens only while a line runs past the limit, so the real break stays the only one.
    EXPECT_EQ(exact.TextBetween(exact.Start(), exact.End()).count(QLatin1Char('\n')), 1);
}

TEST(ScreenLines, ShownPositionsAndStorePlacesMatch)
{
    CScreenLines store;
    store.Append(QString(2500, QLatin1Char('s')) + QStringLiteral("\nab"), Yellow);
    // Lines: 2000 (cut), 500, "ab".
    struct Case {
        long long shown;
        long long line;
        int column;
    };
    const Case cases[] = {
        {0, 0, 0}, {1999, 0, 1999}, {2000, 1, 0},  // the cut: the next line's start
        {2500, 1, 500}, {2501, 2, 0}, {2503, 2, 2}, {9999, 2, 2},
    };
    for (const Case& c : cases) {
        const CScreenLines::Pos pos = store.FromShownIndex(c.shown);
        EXPECT_EQ(pos, (CScreenLines::Pos{c.line, c.column})) << c.shown;
        EXPECT_EQ(store.ShownIndex(pos), std::min(c.shown, 2503LL)) << c.shown;
    }
    // Across the soft cut the text has no break: two s from each side.
    EXPECT_EQ(store.TextBetween({0, 1998}, {1, 2}), QStringLiteral("ssss"));
    EXPECT_EQ(store.TextBetween({1, 499}, {2, 1}), QStringLiteral("s\na"));
    EXPECT_EQ(store.TextBetween({2, 1}, {0, 5}), QString());  // backwards: nothing
}

TEST(ScreenLines, HistoryKeepsTheNewestWholeLines)
{
    CScreenLines store;
    store.SetMaxLines(100);
    for (int i = 0; i < 500; ++i) {
        store.Append(QStringLiteral("line %1\n").arg(i), Yellow);
        // The store does not trim itself: the caller drops what LinesOverLimits reports.
        store.DropFront(store.LinesOverLimits());
        ASSERT_LE(store.LineCount(), 100);
    }
    EXPECT_EQ(store.LineCount(), 100);
    EXPECT_EQ(store.Text(store.LastId() - 1), "line 499");
    EXPECT_EQ(store.Text(store.FirstId()), "line 401");
    // Ids go on counting: a place in a dropped line clamps to the start.
    EXPECT_EQ(store.FirstId(), 401);
    EXPECT_EQ(store.Clamp({3, 2}), store.Start());
}

TEST(ScreenLines, CharacterLimitCutsWholeLinesBelowTheLimit)
{
    CScreenLines store;
    const long long limit = 100000;
    store.SetMaxCharacters(limit);
    const QString line = QString(99, QLatin1Char('c')) + QLatin1Char('\n');
    long long appended = 0;
    int trims = 0;
    while (appended < 5 * limit) {
        store.Append(line, Yellow);
        appended += 99;
        const int drop = store.LinesOverLimits();
        if (drop > 0) {
            ++trims;
            store.DropFront(drop);
            // Down to the slack below the limit, in whole lines.
            EXPECT_LE(store.CharacterCount(), limit - CScreenLines::TrimSlack);
            EXPECT_GT(store.CharacterCount(), limit - CScreenLines::TrimSlack - 100);
        }
        // Between trims the store can run over by up to one line.
        ASSERT_LE(store.CharacterCount(), limit + 99);
    }
    EXPECT_GT(trims, 1);
    EXPECT_LT(trims, 100);  // rare, large cuts rather than one per append
    // Every held line but the empty last one is whole.
    for (long long id = store.FirstId(); id < store.LastId(); ++id)
        ASSERT_EQ(store.Length(id), 99);
}

TEST(ScreenLines, TheLastLineAlwaysStaysAndClearStartsAgain)
{
    CScreenLines store;
    store.SetMaxCharacters(10);
    store.Append(QString(50, QLatin1Char('z')), Yellow);  // one line over the limit
    // A single line is never dropped, even at 50 characters against a limit of 10.
    EXPECT_EQ(store.LinesOverLimits(), 0);
    store.Append(QStringLiteral("\nq"), Green);
    EXPECT_EQ(store.LinesOverLimits(), 1);
    // Asking for 5 drops only the one line before the last.
    store.DropFront(5);
    EXPECT_EQ(store.LineCount(), 1);
    EXPECT_EQ(store.Text(store.FirstId()), "q");
    const long long before = store.LastId();
    // Clear keeps one empty line under a fresh id and resets the longest-line length.
    store.Clear();
    EXPECT_EQ(store.LineCount(), 1);
    EXPECT_EQ(store.Length(store.FirstId()), 0);
    EXPECT_EQ(store.CharacterCount(), 0);
    EXPECT_GT(store.FirstId(), before);  // ids are not reused
    EXPECT_EQ(store.LongestLine(), 0);
}
