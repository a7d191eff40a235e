// The screen's per-line stamps without a window: which byte's arrival
// stamps each line, lines without text, cuts of a long line, the text with
// stamps, and where a quiet time on the line starts a new line.
#include "terminal/capture/ScreenStamps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::lorvex;
using namespace velmora::lorvex::capture;

namespace {

serial::ArrivalTime At(int64_t ms)
{
    return {ms * 1'000'000, 1'765'634'709'000'000'000LL + ms * 1'000'000};
}

// Appends `text` as the screen does (CR LF: one break) and notes it.
void Feed(CScreenLines& lines, ScreenStamps& stamps, const std::string& bytes, const serial::ArrivalMarks* marks,
          bool sent = false)
{
    std::vector<uint16_t> chars(bytes.begin(), bytes.end());
    QString shown;
    int afterBreak = 0;
    for (char c : bytes) {
        if (c == '\r' || (c == '\n' && !afterBreak))
            shown += QLatin1Char('\n');
        else if (c != '\n')
            shown += QLatin1Char(c);
        afterBreak = c == '\r';
    }
    const long long last = lines.LastId();
    lines.Append(shown, 0xFFFF00);
    stamps.Appended(lines, last, chars.data(), static_cast<int>(chars.size()), 0, sent, marks);
}

long long Line(const CScreenLines& lines, const std::string& text)
{
    for (long long id = lines.FirstId(); id <= lines.LastId(); ++id)
        if (lines.Text(id) == text)
            return id;
    return -1;
}

TEST(ScreenStampsCore, EachLineTakesTheArrivalOfItsFirstByteAcrossReads)
{
    CScreenLines lines;
    ScreenStamps stamps;
    // One read with three chunks: "ab\r\nc" at 10 ms, "d\r\n" at 15 ms, "\r\nef" at 40 ms.
    const std::string bytes = "ab\r\ncd\r\n\r\nef";
    const serial::ArrivalMarks marks{{0, At(10)}, {5, At(15)}, {8, At(40)}};
    Feed(lines, stamps, bytes, &marks);
    ASSERT_NE(stamps.At(Line(lines, "ab")), nullptr);
    EXPECT_EQ(stamps.At(Line(lines, "ab"))->time, At(10));
    EXPECT_EQ(stamps.At(Line(lines, "cd"))->time, At(10)) << "its first byte came in the first chunk";
    // A blank line is stamped by its own line end...
    const long long blank = Line(lines, "cd") + 1;
    ASSERT_NE(stamps.At(blank), nullptr);
    EXPECT_EQ(stamps.At(blank)->time, At(40));
    EXPECT_EQ(stamps.At(Line(lines, "ef"))->time, At(40));
    EXPECT_FALSE(stamps.At(Line(lines, "ef"))->sent);

    // ...and the next line waits for its first byte, from a later read.
    const serial::ArrivalMarks later{{0, At(70)}};
    Feed(lines, stamps, "\r\n", &later);
    EXPECT_EQ(stamps.At(lines.LastId()), nullptr);
    const serial::ArrivalMarks next{{0, At(95)}};
    Feed(lines, stamps, "gh", &next);
    ASSERT_NE(stamps.At(Line(lines, "gh")), nullptr);
    EXPECT_EQ(stamps.At(Line(lines, "gh"))->time, At(95));
    EXPECT_EQ(stamps.PreviousOf(Line(lines, "gh")), At(40));
}

TEST(ScreenStampsCore, SentTextWithoutMarksIsStampedNowAndAFullLineKeepsOneStamp)
{
    CScreenLines lines;
    ScreenStamps stamps;
    const serial::ArrivalTime before = serial::ArrivalNow();
    Feed(lines, stamps, std::string(CScreenLines::SoftLineLength + 10, 'x'), nullptr, true);
    const serial::ArrivalTime after = serial::ArrivalNow();
    ASSERT_EQ(lines.LineCount(), 2) << "cut into two pieces of one shown line";
    const LineStamp* s = stamps.At(lines.FirstId());
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->sent);
    EXPECT_GE(s->time.steadyNs, before.steadyNs);
    EXPECT_LE(s->time.steadyNs, after.steadyNs);
    EXPECT_EQ(stamps.At(lines.LastId()), nullptr) << "the cut's second piece is no line of its own";
}

TEST(ScreenStampsCore, TextWithStampsPutsEachLinesStampBeforeItAndFollowsDroppedLines)
{
    CScreenLines lines;
    ScreenStamps stamps;
    const serial::ArrivalMarks marks{{0, At(1000)}, {7, At(1005)}};
    Feed(lines, stamps, "alpha\r\nbeta\r\n", &marks);
    StampFormatter formatter(StampFormat::SincePrevious);
    EXPECT_EQ(stamps.TextWithStamps(lines, lines.Start(), lines.End(), formatter),
              QStringLiteral("+0.000 alpha\n+0.005 beta\n"));
    // Part of a line: the stamp and the selected part.
    EXPECT_EQ(stamps.TextWithStamps(lines, {lines.FirstId() + 1, 1}, {lines.FirstId() + 1, 3}, formatter),
              QStringLiteral("+0.005 et"));
    // Dropped lines take their stamps with them; ids stay.
    lines.DropFront(1);
    const serial::ArrivalMarks more{{0, At(1010)}};
    Feed(lines, stamps, "gamma", &more);
    EXPECT_EQ(stamps.At(lines.FirstId())->time, At(1005));
    EXPECT_EQ(stamps.At(Line(lines, "gamma"))->time, At(1010));
    stamps.Clear();
    EXPECT_EQ(stamps.At(Line(lines, "gamma")), nullptr);
}

struct QuietCase {
    int quietMs;
    int64_t lastMs;  // -1: nothing before
    std::vector<std::pair<int, int64_t>> marks;
    std::vector<int> breaks;
};

class QuietBreaks : public ::testing::TestWithParam<QuietCase> {};

TEST_P(QuietBreaks, NewLineWhereNothingCameForLongerThanTheQuietTime)
{
    const QuietCase& c = GetParam();
    serial::ArrivalMarks marks;
    for (const auto& [offset, ms] : c.marks)
        marks.push_back({offset, At(ms)});
    const serial::ArrivalTime last = c.lastMs < 0 ? serial::ArrivalTime{} : At(c.lastMs);
    EXPECT_EQ(ScreenStamps::QuietBreaks(marks, 100, last, c.quietMs), c.breaks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuietBreaks,
    ::testing::Values(QuietCase{0, 1, {{0, 500}, {10, 900}}, {}},                 // off
                      QuietCase{100, -1, {{0, 500}, {10, 601}}, {10}},            // no byte before this read
                      QuietCase{100, 400, {{0, 500}, {10, 600}}, {}},             // exactly the quiet time: no break
                      QuietCase{100, 399, {{0, 500}, {10, 550}, {60, 700}}, {0, 60}},  // from the read before, and inside
                      QuietCase{50, 1, {{0, 20}, {40, 30}, {150, 900}}, {}}));    // a mark past the bytes is not theirs

} // namespace
