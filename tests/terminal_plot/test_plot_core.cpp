// The plot's core: readings parsed from lines, lines cut from the stream
// wherever the polls cut it, series drawn per pixel column, the CSV export.
#include "terminal/plot/core/PlotModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace velmora::lorvex::plot;
using velmora::serial::ArrivalMark;
using velmora::serial::ArrivalMarks;
using velmora::serial::ArrivalTime;

namespace {

std::string Shown(const std::vector<Reading>& readings)
{
    std::string s;
    for (const Reading& r : readings) {
        char value[40];
        std::snprintf(value, sizeof value, "%g", r.value);
        s += (s.empty() ? "" : " ") + r.series + "=" + value;
    }
    return s;
}

// Each case pairs one line with the readings it must yield. Unnamed values are numbered from 1 in
// order, and named ones keep their name.
TEST(ReadingParser, ReadsEachStyleAndSkipsTheRest)
{
    const struct {
        const char* line;
        const char* readings;  // "" : skipped
    } cases[] = {
        {"12.5", "1=12.5"},
        {"1 2\t3", "1=1 2=2 3=3"},
        {"1,2,3", "1=1 2=2 3=3"},
        {"1.5;-2.25;3", "1=1.5 2=-2.25 3=3"},
        {"ch1:12.003,ch2:25.001", "ch1=12.003 ch2=25.001"},
        {"temp=21.5 hum=40", "temp=21.5 hum=40"},
        {"temp: 21.5 C", "temp=21.5"},
        {"+012.345 mm", "1=12.345"},
        {"-007.250 mm\t+125.500 mm", "1=-7.25 2=125.5"},
        {"-0.0021IN", "1=-0.0021"},
        {"12,5", "1=12.5"},
        {"12,5 mm", "1=12.5"},
        {"12,5;13,75", "1=12.5 2=13.75"},
        {"1.5,2,5", "1=1.5 2=2 3=5"},  // a decimal point: the commas separate
        {"1e-3 2.5E+2", "1=0.001 2=250"},
        {"23.5°C 45%", "1=23.5 2=45"},
        {"OK 12", "1=12"},
        // Skipped: no number, garbled, named rubbish, not-quite numbers.
        {"", ""},
        {"OK", ""},
        {"+01#.3x5 mm", ""},
        {"ch1:#.3", ""},
        {"+.", ""},
        {"12.5.6", ""},
        {"0x1F", ""},
        {"1e999", ""},
    };
    // The quoted line goes into the failure message, so a failing case names its input.
    for (const auto& c : cases)
        EXPECT_EQ(Shown(ParseReadingLine(c.line)), c.readings) << '"' << c.line << '"';
}

// Steady time is ms·10⁶ ns. The second field adds the same offset to a fixed base, so both clocks
// advance together. At(100) has a steady time of 100 ms.
ArrivalTime At(int64_t ms)
{
    return {ms * 1000000, 1700000000000LL * 1000000 + ms * 1000000};
}

// The lines the splitter hands on and each one's steady time in ms, kept in parallel vectors.
struct Collected {
    std::vector<std::string> lines;
    std::vector<int64_t> ms;
};

// The first line's bytes arrive at 100 and 150, its CR at 150 and LF at 200. It must come out
// once, stamped 100. The second line starts with '5' at byte 1 of the third poll, marked 205, so
// it is stamped 205, not 200 or 260.
TEST(ReadingLineSplitter, JoinsLinesAcrossPollsAndStampsTheFirstByte)
{
    Collected got;
    ReadingLineSplitter splitter([&](std::string_view line, const ArrivalTime& t) {
        got.lines.emplace_back(line);
        got.ms.push_back(t.steadyNs / 1000000);
    });
    // Reset(true) is used here and Reset(false) in the next test, which drops the leading
    // fragment. Here "12." is kept as the start of a line.
    splitter.Reset(true);
    // "12.3" arrives in two polls, the CR LF split between two more.
    const std::string a = "12.";
    const std::string b = "34\r";
    const std::string c = "\n5";
    const std::string d = "6\r\n";
    // Each mark pairs a byte offset within the chunk with the time it arrived.
    splitter.Feed(a.data(), 3, {{0, At(100)}});
    splitter.Feed(b.data(), 3, {{0, At(150)}});
    // Two marks: the LF at offset 0 came at 200 and the '5' at offset 1 at 205, and the '5' starts
    // the second line.
    splitter.Feed(c.data(), 2, {{0, At(200)}, {1, At(205)}});
    splitter.Feed(d.data(), 3, {{0, At(260)}});
    ASSERT_EQ(got.lines, (std::vector<std::string>{"12.34", "56"}));
    EXPECT_EQ(got.ms, (std::vector<int64_t>{100, 205}));
}

TEST(ReadingLineSplitter, DropsTheFragmentBeforeTheFirstLineEndWhenJoinedMidLine)
{
    Collected got;
    ReadingLineSplitter splitter([&](std::string_view line, const ArrivalTime&) { got.lines.emplace_back(line); });
    // Reset(false): the bytes before the first line end, "45", belong to a line begun before the
    // stream was joined and are discarded.
    splitter.Reset(false);
    const std::string s = "45\r\n12.5\r\n";
    splitter.Feed(s.data(), static_cast<int>(s.size()), {{0, At(1)}});
    EXPECT_EQ(got.lines, (std::vector<std::string>{"12.5"}));

    // A run of MaxLine+10 digits is not handed on as a line but counted once in OverlongLines. The
    // "3" after its newline is still read.
    std::string overlong(ReadingLineSplitter::MaxLine + 10, '7');
    overlong += "\n3\n";
    splitter.Feed(overlong.data(), static_cast<int>(overlong.size()), {{0, At(2)}});
    EXPECT_EQ(got.lines, (std::vector<std::string>{"12.5", "3"}));
    EXPECT_EQ(splitter.OverlongLines(), 1);
}

TEST(PlotSeries, ColumnEnvelopesEqualABruteForceOverTheWindow)
{
    // Enough points that the ring wraps and whole groups of both sizes are
    // taken from their summaries.
    PlotSeries series(8192);
    // Fixed seed, so a failing run repeats exactly.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-5, 5);
    std::vector<PlotPoint> all;
    double t = 0;
    for (int i = 0; i < 20000; ++i) {
        // Steps of 0, 1 or 2 ms keep time non-decreasing with repeats, which tests points landing
        // on one time and one column.
        t += (random() % 3) * 0.001;  // equal times too
        const double v = value(random);
        series.Append(t, v);
        all.push_back({t, v});
    }
    // Capacity 8192: of 20000 appended points only the newest 8192 remain, and those are what the
    // brute force uses.
    EXPECT_EQ(series.Size(), 8192);
    const std::vector<PlotPoint> held(all.end() - 8192, all.end());
    // Four windows: all held points in 7 columns (t1 = t + 0.001 so the last point at t is
    // inside), the last 3 s in 300 columns, 1.5 s inside the held range in 1000 columns, and [0,
    // 1) before anything held, which must give no envelopes.
    for (const auto& [t0, t1, columns] : {std::tuple{held.front().t, t + 0.001, 7}, std::tuple{t - 3.0, t, 300},
                                          std::tuple{held.front().t + 1, held.front().t + 2.5, 1000},
                                          std::tuple{0.0, 1.0, 10}}) {
        std::vector<ColumnEnvelope> expected;
        for (const PlotPoint& p : held) {
            // The window is half-open: a point exactly at t1 is outside.
            if (p.t < t0 || p.t >= t1)
                continue;
            // Column = floor((t − t0)·columns/(t1 − t0)), clamped to the range. With t0 0, t1 1
            // and 10 columns, t = 0.37 gives column 3.
            const int column = std::clamp(static_cast<int>(std::floor((p.t - t0) * columns / (t1 - t0))), 0, columns - 1);
            // Points come in time order, so those of one column are adjacent and fold into the
            // last envelope. first stays the first value and last becomes the newest.
            if (!expected.empty() && expected.back().column == column) {
                expected.back().last = p.v;
                expected.back().min = std::min(expected.back().min, p.v);
                expected.back().max = std::max(expected.back().max, p.v);
            } else {
                expected.push_back({column, p.v, p.v, p.v, p.v});
            }
        }
        // Only columns holding a point appear, in column order, as the brute force builds them.
        const auto got = series.Envelopes(t0, t1, columns);
        ASSERT_EQ(got.size(), expected.size()) << t0 << ".." << t1;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].column, expected[i].column);
            // Exact comparison: envelopes hold the appended values themselves, unchanged by
            // arithmetic.
            EXPECT_EQ(got[i].first, expected[i].first);
            EXPECT_EQ(got[i].last, expected[i].last);
            EXPECT_EQ(got[i].min, expected[i].min);
            EXPECT_EQ(got[i].max, expected[i].max);
        }
    }
}

// Feeds one byte per poll, so every line is cut across many polls and each line's time comes from
// its first byte's mark.
TEST(PlotModel, SeriesByNameUpToEightAndTheCsvOfWhatItHolds)
{
    PlotModel model;
    // Called before the first Feed. The first line "a:1,b:2" is then counted as read, not dropped
    // as a fragment.
    model.StreamStarted();
    const std::string stream =
        "a:1,b:2\r\n"
        "garbage\r\n"
        "a:1.5\r\n"
        "c:3,d:4,e:5,f:6,g:7,h:8,i:9\r\n";
    // One byte per poll, each 10 ms after the last.
    for (size_t i = 0; i < stream.size(); ++i)
        model.Feed(&stream[i], 1, {{0, At(static_cast<int64_t>(i) * 10)}});
    // "garbage" has no number: it counts as skipped, not read, and adds no points.
    EXPECT_EQ(model.LinesRead(), 3);
    EXPECT_EQ(model.LinesSkipped(), 1);
    // Series are named in order of first appearance: a and b, then c through h from the last line,
    // which fills the limit of eight.
    ASSERT_EQ(model.SeriesCount(), 8);
    EXPECT_EQ(model.SeriesName(0), "a");
    EXPECT_EQ(model.SeriesName(7), "h");
    EXPECT_EQ(model.ReadingsDropped(), 1);  // i, the ninth
    // Series a holds 1 and 1.5. The second line begins after "a:1,b:2\r\n" and "garbage\r\n", 9 +
    // 9 = 18 bytes, so its first byte came at 18 × 10 ms = 180 ms, which is 0.18 in seconds.
    EXPECT_EQ(model.Series(0).Size(), 2);
    // The second line's time: its first byte arrived 18 bytes after the first line's.
    EXPECT_DOUBLE_EQ(model.Series(0).At(1).t, 0.18);

    // One row per line read, with a column per series in index order. A series missing from a line
    // leaves its cell empty.
    const std::string csv = model.Csv();
    const std::string expectedHeader = "time,a,b,c,d,e,f,g,h\n";
    ASSERT_EQ(csv.substr(0, expectedHeader.size()), expectedHeader);
    std::vector<std::string> rows;
    // Cuts the text after the header at each '\n' into rows, without the newline.
    for (size_t start = expectedHeader.size(); start < csv.size();) {
        const size_t end = csv.find('\n', start);
        rows.push_back(csv.substr(start, end - start));
        start = end + 1;
    }
    // Three rows for three lines read. The skipped line gives none.
    ASSERT_EQ(rows.size(), 3u);
    // Times of day are local: check their shape, then the values.
    for (const std::string& row : rows)
        EXPECT_EQ(row.find(','), 23u) << row;  // yyyy-MM-ddThh:mm:ss.zzz
    // The first line gave a=1 and b=2. c through h were not yet known but still have empty cells,
    // because columns cover every series the model holds.
    EXPECT_EQ(rows[0].substr(23), ",1,2,,,,,,");
    EXPECT_EQ(rows[1].substr(23), ",1.5,,,,,,,");
    // The ninth name, i, has no column, so its 9 appears nowhere.
    EXPECT_EQ(rows[2].substr(23), ",,,3,4,5,6,7,8");
}

} // namespace
