// The hex view's rows, hex input and Find in the history, without widgets.
#include "terminal/core/CScreenLines.h"
#include "terminal/hexfind/core/ByteHistory.h"
#include "terminal/hexfind/core/HexInput.h"
#include "terminal/hexfind/core/HistoryFind.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <string>

using velmora::lorvex::CScreenLines;
using namespace velmora::lorvex::hexfind;

namespace {

// Feeds a string's bytes with their direction and arrival time in ms.
void Add(ByteHistory& h, const std::string& bytes, bool received, qint64 time = 0)
{
    h.Append(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), received, time);
}

} // namespace

// Rows hold at most 16 bytes and start anew at each change of direction. Same-direction appends
// keep filling the last row, which keeps the time of its first byte. Offsets count bytes from the
// start of the history.
TEST(ByteHistoryTest, RowsSplitAtSixteenBytesAndAtEveryChangeOfDirection)
{
    ByteHistory h;
    Add(h, std::string(20, 'a'), true, 1000);   // rows 0 (16) and 1 (4)
    Add(h, "\x01\x02", false, 2000);            // row 2: a new direction
    Add(h, "xyz", false, 3000);                 // same direction: row 2 grows
    Add(h, "Q", true, 4000);                    // row 3
    ASSERT_EQ(h.RowCount(), 4);
    struct Want { long long offset; int count; bool received; qint64 time; };
    const Want want[] = {{0, 16, true, 1000}, {16, 4, true, 1000}, {20, 5, false, 2000}, {25, 1, true, 4000}};
    for (int row = 0; row < 4; ++row) {
        const ByteHistory::Row r = h.RowAt(row);
        EXPECT_EQ(r.offset, want[row].offset) << row;
        EXPECT_EQ(r.count, want[row].count) << row;
        EXPECT_EQ(r.received, want[row].received) << row;
        EXPECT_EQ(r.timeMs, want[row].time) << row;
    }
    EXPECT_EQ(h.RowOf(19), 1);
    EXPECT_EQ(h.RowOf(20), 2);
    EXPECT_EQ(h.RowOf(25), 3);
}

TEST(ByteHistoryTest, RowTextShowsHexAndPrintableCharactersOfControlAndHighBytes)
{
    ByteHistory h;
    Add(h, std::string("A\r\n\x7F\x80\xFF z~", 9) + "0123456789", true);
    // An 8-digit hex offset and the hex bytes, with an extra space after the eighth byte.
    // Printable ASCII is shown as itself, including space and "~". Anything else is a dot.
    EXPECT_EQ(h.RowText(0, false).toStdString(),
              "00000000  41 0D 0A 7F 80 FF 20 7A  7E 30 31 32 33 34 35 36  A..... z~0123456");
    // 42 spaces pad the 3-byte row to the full hex width, so its characters start at
    // CharColumn(0), as in a full row.
    EXPECT_EQ(h.RowText(1, false).toStdString(),
              "00000010  37 38 39" + std::string(42, ' ') + "789");
    EXPECT_EQ(h.RowText(1, false).indexOf(QStringLiteral("789")), ByteHistory::CharColumn(0));
    EXPECT_EQ(h.RowText(0, false).mid(ByteHistory::HexColumn(8), 2), QStringLiteral("7E"));
}

TEST(ByteHistoryTest, RowsWithTimesStartWithTheArrivalOfTheirFirstByte)
{
    ByteHistory h;
    const qint64 first = QDateTime(QDate(2026, 3, 7), QTime(14, 3, 9, 120)).toMSecsSinceEpoch();
    Add(h, std::string(10, 'a'), true, first);
    Add(h, std::string(10, 'a'), true, first + 1005);  // bytes 10 to 19: row 1 starts in this poll
    const QString row0 = h.RowText(0, true);
    const QString row1 = h.RowText(1, true);
    // The time prefix is TimeWidth characters: hh:mm:ss.zzz and a space.
    EXPECT_EQ(row0.left(ByteHistory::TimeWidth()), QStringLiteral("14:03:09.120 "));
    // Row 1 starts at byte 16, which came with the second append at first + 1005 ms.
    EXPECT_EQ(row1.left(ByteHistory::TimeWidth()), QStringLiteral("14:03:10.125 ")) << "not the time of the poll of its last byte";
    EXPECT_EQ(row0.mid(ByteHistory::TimeWidth()), h.RowText(0, false));
    Add(h, std::string(14, 'a'), true, first + 2000);  // bytes 20 to 33: row 2 is 32 and 33
    ASSERT_EQ(h.RowCount(), 3);
    EXPECT_EQ(h.RowText(1, true).left(ByteHistory::TimeWidth()), QStringLiteral("14:03:10.125 "));
    // Row 2 starts at byte 32, from the third append at first + 2000 ms.
    EXPECT_EQ(h.RowText(2, true).left(ByteHistory::TimeWidth()), QStringLiteral("14:03:11.120 "));
}

TEST(ByteHistoryTest, DropsBytesOnlyWithTheirTextLinesAndKeepsOffsetsAndRows)
{
    ByteHistory h;
    Add(h, std::string(40, 'a'), true);   // text line 0
    h.MarkLine(0);
    Add(h, std::string(8, 'b'), false);   // line 0 still, then line 1
    h.MarkLine(1);
    Add(h, std::string(4, 'c'), true);
    h.MarkLine(1);
    // Only bytes that lie wholly in dropped text lines go: the 40 "a" (rows 0 to 2, as 16 + 16 +
    // 8). The first "b" is at offset 40, 0x28.
    h.DropLinesBefore(1);  // line 0 went: the 40 bytes that lay only in it go
    EXPECT_EQ(h.Begin(), 40);
    EXPECT_EQ(h.FirstRow(), 3);  // rows 0..2 were the 40 bytes
    EXPECT_EQ(h.RowAt(3).offset, 40);
    EXPECT_EQ(h.RowAt(3).received, false);
    EXPECT_EQ(h.RowText(3, false).left(8), QStringLiteral("00000028"));
    h.DropLinesBefore(1);  // nothing more
    EXPECT_EQ(h.Begin(), 40);
    // Dropping every line before 2 empties the history.
    h.DropLinesBefore(2);
    EXPECT_EQ(h.Size(), 0);
    EXPECT_EQ(h.RowCount(), 0);
    // Rows are never numbered again, not after everything went, nor after a Clear.
    const long long next = h.EndRow();
    EXPECT_GE(next, 4);
    Add(h, "x", true);
    EXPECT_EQ(h.FirstRow(), next);
    // Clear restarts offsets at 0 but not row numbers.
    h.Clear();
    Add(h, "y", false);
    EXPECT_EQ(h.FirstRow(), next + 1);
    EXPECT_EQ(h.RowAt(h.FirstRow()).offset, 0) << "offsets start again after a Clear";
    EXPECT_EQ(h.RowText(h.FirstRow(), false).left(10), QStringLiteral("00000000  "));
}

TEST(ByteHistoryTest, MapsTextLinesToByteOffsetsAndBack)
{
    // As the screen marks them: each break ends its line, each append ends
    // in the last line.
    ByteHistory h;
    Add(h, "one\r", true);
    h.MarkLine(0);
    h.MarkLine(1);
    Add(h, "tw", false);    // a poll ends inside a line
    h.MarkLine(1);
    Add(h, "o\rthr", true);
    h.MarkLine(1, 8);
    h.MarkLine(2);
    struct Want { long long line, from, to; };
    for (const Want& w : {Want{0, 0, 4}, Want{1, 4, 8}, Want{2, 8, 11}}) {
        EXPECT_EQ(h.OffsetOfLine(w.line), w.from) << w.line;
        EXPECT_EQ(h.EndOfLine(w.line), w.to) << w.line;
    }
    for (const auto& [offset, line] : {std::pair{0, 0}, {3, 0}, {4, 1}, {7, 1}, {8, 2}, {10, 2}})
        EXPECT_EQ(h.LineOfOffset(offset), line) << offset;
    // Line 0 dropped: its bytes go, those of line 1 stay.
    h.DropLinesBefore(1);
    EXPECT_EQ(h.Begin(), 4);
    EXPECT_EQ(h.OffsetOfLine(1), 4);
}

TEST(ByteHistoryTest, ByteLimitDropsWholeRowsFromTheFront)
{
    ByteHistory h;
    h.SetMaxBytes(10000);
    // Alternating directions put each 17-byte append in rows of 16 and 1, and the time of append i
    // is i. Offsets keep counting to 17000 while only the newest 10000 bytes or fewer are held.
    for (int i = 0; i < 1000; ++i)
        Add(h, std::string(17, static_cast<char>(i & 0x7F)), (i & 1) != 0, i);
    EXPECT_LE(h.Size(), 10000);
    EXPECT_GT(h.Size(), 5000);
    EXPECT_EQ(h.End(), 17000);
    // The first row held keeps its place in its direction's rows (its
    // dropped head left blank) and its time.
    const ByteHistory::Row first = h.RowAt(h.FirstRow());
    // skip is how many bytes of the first row were trimmed from its head. offset - skip is the
    // row's original start, and its first skip hex cells are blank.
    EXPECT_EQ(first.offset, h.Begin());
    EXPECT_EQ(((first.offset - first.skip) % 17) % 16, 0);
    EXPECT_EQ(first.skip + first.count, (first.offset - first.skip) % 17 == 0 ? 16 : 1);
    EXPECT_EQ(first.timeMs, first.offset / 17);
    EXPECT_EQ(h.At(first.offset), static_cast<uint8_t>((first.offset / 17) & 0x7F));
    const QString text = h.RowText(h.FirstRow(), false);
    EXPECT_EQ(text.left(8).toLongLong(nullptr, 16), first.offset - first.skip);
    ASSERT_GT(first.skip, 0) << "the trim falls inside a row here";
    EXPECT_EQ(text.mid(ByteHistory::HexColumn(0), 2), QStringLiteral("  "));
    EXPECT_EQ(text.mid(ByteHistory::HexColumn(first.skip), 2),
              QStringLiteral("%1").arg(h.At(first.offset), 2, 16, QLatin1Char('0')).toUpper());
}

TEST(HexInputTest, PairsMakeBytesBlanksSeparateAnythingElseIsRefused)
{
    HexInput in;
    // Digits are accepted one at a time: the first is held and the second completes a byte.
    const auto high = in.Type(u'0');
    EXPECT_TRUE(high.accepted);
    EXPECT_FALSE(high.byte.has_value());
    EXPECT_TRUE(in.Pending());
    const auto low = in.Type(u'd');
    ASSERT_TRUE(low.byte.has_value());
    EXPECT_EQ(*low.byte, 0x0D);
    EXPECT_TRUE(in.Type(u' ').accepted);
    EXPECT_TRUE(in.Type(u'F').accepted);
    EXPECT_FALSE(in.Type(u' ').accepted);  // a blank cannot split a pair
    EXPECT_FALSE(in.Type(u'g').accepted);
    EXPECT_FALSE(in.Type(u'x').accepted);
    EXPECT_EQ(in.PendingDigit(), 15);      // refused characters change nothing
    EXPECT_EQ(*in.Type(u'f').byte, 0xFF);
    in.Type(u'7');
    EXPECT_TRUE(in.Back());                // Backspace forgets a half pair
    EXPECT_FALSE(in.Back());
    EXPECT_FALSE(in.Type(u'4').byte.has_value());
    EXPECT_EQ(*in.Type(u'1').byte, 0x41);
}

// Whole pairs only, blanks allowed between pairs. An odd digit count, a split pair or a 0x prefix
// gives no result. Empty input gives an empty array.
TEST(HexInputTest, ParseHexBytes)
{
    EXPECT_EQ(ParseHexBytes(u"0d0a"), QByteArray("\r\n"));
    EXPECT_EQ(ParseHexBytes(u"02 41 03"), QByteArray("\x02\x41\x03"));
    EXPECT_EQ(ParseHexBytes(u"fF00"), QByteArray("\xff\x00", 2));
    EXPECT_FALSE(ParseHexBytes(u"0d0").has_value());
    EXPECT_FALSE(ParseHexBytes(u"0 d").has_value());
    EXPECT_FALSE(ParseHexBytes(u"0x0d").has_value());
    EXPECT_EQ(ParseHexBytes(u""), QByteArray());
}

TEST(FindTest, FindsTextAcrossTheStoresCutAndAcrossAColourChange)
{
    CScreenLines lines;
    // A long stream: "MARKER" straddles the first 2000-character cut.
    lines.Append(QString(1997, QLatin1Char('.')) + QStringLiteral("MAR"), 0xFFFF00);
    lines.Append(QStringLiteral("KER") + QString(100, QLatin1Char('.')), 0x00FF00);
    lines.Append(QStringLiteral("\nsent{CR}{LF}\n"), 0x00FF00);
    lines.Append(QStringLiteral("recv"), 0xFFFF00);
    ASSERT_TRUE(lines.EndsSoft(lines.FirstId()));
    // The search ignores case and crosses the soft cut.
    const auto m = FindInText(lines, QStringLiteral("marker"));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].from, (CScreenLines::Pos{lines.FirstId(), 1997}));
    EXPECT_EQ(m[0].to, (CScreenLines::Pos{lines.FirstId() + 1, 3}));
    EXPECT_EQ(lines.TextBetween(m[0].from, m[0].to), QStringLiteral("MARKER"));
    // Braced names as shown; the colour change inside "{LF}\nrecv" is no
    // obstacle, a line break is.
    const auto names = FindInText(lines, QStringLiteral("{cr}{lf}"));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(lines.TextBetween(names[0].from, names[0].to), QStringLiteral("{CR}{LF}"));
    lines.Append(QStringLiteral("ABC"), 0x00FF00);  // "recvABC": yellow then green
    const auto across = FindInText(lines, QStringLiteral("cvab"));
    ASSERT_EQ(across.size(), 1u);
    EXPECT_EQ(lines.TextBetween(across[0].from, across[0].to), QStringLiteral("cvAB"));
    // A hard break stops a match; an empty query finds nothing.
    EXPECT_TRUE(FindInText(lines, QStringLiteral("{LF}recv")).empty());
    EXPECT_TRUE(FindInText(lines, QString()).empty());
}

TEST(FindTest, CurrentMatchStaysRightWhileOldLinesAreDroppedAndTextArrives)
{
    CScreenLines lines;
    for (int i = 0; i < 10; ++i)
        lines.Append(QStringLiteral("line %1 ok\n").arg(i), 0xFFFF00);
    auto key = [](const TextMatch& m) { return m.from; };
    auto m = FindInText(lines, QStringLiteral("ok"));
    ASSERT_EQ(m.size(), 10u);
    std::optional<CScreenLines::Pos> current = m[6].from;  // in "line 6"
    lines.DropFront(4);
    lines.Append(QStringLiteral("line 10 ok\n"), 0xFFFF00);
    m = FindInText(lines, QStringLiteral("ok"));
    ASSERT_EQ(m.size(), 7u);
    const int at = IndexOfMatch(m, current, key);
    ASSERT_EQ(at, 2);
    EXPECT_EQ(lines.TextBetween({m[at].from.line, 0}, m[at].to), QStringLiteral("line 6 ok"));
    EXPECT_EQ(MatchCountText(at, 7), QStringLiteral("3 of 7"));
    // Next, previous, and round the ends.
    EXPECT_EQ(StepMatch(m, current, true, key), 3);
    EXPECT_EQ(StepMatch(m, current, false, key), 1);
    current = m.back().from;
    EXPECT_EQ(StepMatch(m, current, true, key), 0);
    current = m.front().from;
    EXPECT_EQ(StepMatch(m, current, false, key), 6);
    // A current match whose line was dropped: the next is the oldest held.
    current = CScreenLines::Pos{lines.FirstId() - 1, 5};
    EXPECT_EQ(IndexOfMatch(m, current, key), -1);
    EXPECT_EQ(MatchCountText(-1, 7), QStringLiteral("0 of 7"));
    EXPECT_EQ(StepMatch(m, current, true, key), 0);
    EXPECT_EQ(StepMatch(std::vector<TextMatch>{}, current, true, key), -1);
}

TEST(FindTest, FindsByteSequencesAcrossDirectionsWithAbsoluteOffsets)
{
    ByteHistory h;
    Add(h, "\x02" "A\x03\r", true);
    Add(h, "\n\x02", false);
    Add(h, "A\x03", true);
    const auto m = FindInBytes(h, QByteArray("\x02" "A\x03"));
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0], 0);
    // Byte matches ignore direction: the sent 0x02 at offset 5 joins the received bytes after it.
    EXPECT_EQ(m[1], 5);  // sent 0x02, received "A\x03"
    EXPECT_EQ(FindInBytes(h, QByteArray("\r\n")), std::vector<long long>{3});
    h.MarkLine(0);
    Add(h, std::string(40, 'z'), true);
    h.MarkLine(1);
    h.DropLinesBefore(1);
    EXPECT_TRUE(FindInBytes(h, QByteArray("\x02" "A")).empty());
    const auto z = FindInBytes(h, QByteArray("zzzzzzzzzzzzzzzzzzzz"));
    ASSERT_EQ(z.size(), 2u);
    EXPECT_EQ(z[0], 8);
}
