/*
 * Tests how the renderer turns received 16-bit units and typed keys into screen text. Only the low
 * byte of each unit is used, and line endings become line breaks. Control and high bytes become
 * braced names, and spaces, CR and LF can be named on request. Append returns its text in pieces,
 * each closed once its weight passes 400. A plain character weighs one and a braced name weighs
 * eight. AfterLineBreak carries the CR state from one call to the next, so a CR LF pair split
 * across two calls still gives a single break.
 */
#include "terminal/core/CScreenRenderer.h"

#include <gtest/gtest.h>

#include <string>

using velmora::lorvex::CScreenRenderer;

namespace {

// Goes through unsigned char so bytes from 0x80 up become 128 to 255, not negative values.
std::vector<uint16_t> Units(const std::string& bytes)
{
    std::vector<uint16_t> units;
    for (unsigned char c : bytes)
        units.push_back(c);
    return units;
}

QString Joined(const std::vector<QString>& pieces)
{
    QString all;
    for (const QString& piece : pieces)
        all += piece;
    return all;
}

struct AppendCase {
    const char* name;
    int showSpaces;
    int showCrLf;
    std::vector<std::string> appends;   // one entry per AppendText call
    std::vector<const char*> expected;  // what each call writes, joined
};

class RendererAppendTest : public ::testing::TestWithParam<AppendCase> {};

TEST_P(RendererAppendTest, ShowsTheExpectedText)
{
    const AppendCase& c = GetParam();
    CScreenRenderer renderer;
    renderer.ShowSpaces = c.showSpaces;
    renderer.ShowCrLf = c.showCrLf;
    ASSERT_EQ(c.appends.size(), c.expected.size());
    for (size_t i = 0; i < c.appends.size(); ++i)
        EXPECT_EQ(Joined(renderer.Append(Units(c.appends[i]))), QString::fromLatin1(c.expected[i]))
            << c.name << ", append " << i;
}

// Plain CR LF is one break, and CR or LF alone is one break each. In CR CR LF the second CR pairs
// with the LF, giving two breaks. When the pair is split across appends and shown by name, the
// break after {CR} is already written, so {LF} gets a break of its own.
INSTANTIATE_TEST_SUITE_P(Table, RendererAppendTest, ::testing::Values(
    AppendCase{"CrLfPlain", 0, 0, {"AB\r\nCD"}, {"AB\nCD"}},
    AppendCase{"CrLfShown", 0, 1, {"AB\r\nCD"}, {"AB{CR}{LF}\nCD"}},
    AppendCase{"CrLfSplitPlain", 0, 0, {"AB\r", "\nCD"}, {"AB\n", "CD"}},
    AppendCase{"CrLfSplitShown", 0, 1, {"AB\r", "\nCD"}, {"AB{CR}\n", "{LF}\nCD"}},
    AppendCase{"LfAlone", 0, 0, {"A\nB"}, {"A\nB"}},
    AppendCase{"CrAlone", 0, 0, {"A\rB"}, {"A\nB"}},
    AppendCase{"TwoLf", 0, 0, {"A\n\nB"}, {"A\n\nB"}},
    AppendCase{"CrCrLf", 0, 0, {"A\r\r\nB"}, {"A\n\nB"}},
    AppendCase{"LfCrShown", 0, 1, {"A\n\rB"}, {"A{LF}\n{CR}\nB"}},
    AppendCase{"Names", 0, 0, {std::string("\x1b\xff\0\x09\x08", 5)}, {"{Esc}{\\xff}{NUL}{Tab}{BkSp}"}},
    AppendCase{"HighBytes", 0, 0, {"\x7f\x80\xe9"}, {"{\\x7f}{\\x80}{\\xe9}"}},
    AppendCase{"SpacesPlain", 0, 0, {"a b,c."}, {"a b,c."}},
    AppendCase{"SpacesShown", 1, 0, {"a b,c."}, {"a{Space}b,c."}},
    AppendCase{"Empty", 0, 0, {""}, {""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenRenderer, UsesOnlyTheLowEightBits)
{
    CScreenRenderer renderer;
    // Low bytes 0x41, 0x0D and 0xAC: "A", a line break and a named high byte.
    const std::vector<uint16_t> chars{0x141, 0x10D, 0x20AC};
    EXPECT_EQ(Joined(renderer.Append(chars)), QString("A\n{\\xac}"));
}

TEST(ScreenRenderer, ThousandPlainCharactersAreWrittenInThreePieces)
{
    CScreenRenderer renderer;
    const std::string text(1000, 'x');
    const std::vector<QString> pieces = renderer.Append(Units(text));
    // Plain characters weigh one, and a piece closes once its weight passes 400. Pieces of 401,
    // 401 and 198 make up 1000.
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].size(), 401);
    EXPECT_EQ(pieces[1].size(), 401);
    EXPECT_EQ(pieces[2].size(), 198);
    EXPECT_EQ(Joined(pieces), QString::fromStdString(text));
}

TEST(ScreenRenderer, NamedPiecesWeighEight)
{
    CScreenRenderer renderer;
    // 51 names weigh 408 > 400: the 52nd starts a new piece.
    const std::vector<QString> pieces = renderer.Append(Units(std::string(60, '\x1b')));
    ASSERT_EQ(pieces.size(), 2u);
    // Each {Esc} is five characters long.
    EXPECT_EQ(pieces[0].size(), 51 * 5);
    EXPECT_EQ(pieces[1].size(), 9 * 5);
}

TEST(ScreenRenderer, LineBreakAfterCrStaysOnceWritten)
{
    // 393 plain characters and a CR weigh 401, so the LF starts a new piece:
    // the break after {CR} is already written and is not taken back.
    CScreenRenderer renderer;
    renderer.ShowCrLf = 1;
    const std::vector<QString> pieces = renderer.Append(Units(std::string(393, 'a') + "\r\nb"));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_TRUE(pieces[0].endsWith("a{CR}\n"));
    EXPECT_EQ(pieces[1], QString("{LF}\nb"));
}

TEST(ScreenRenderer, AfterLineBreakIsKeptBetweenAppends)
{
    CScreenRenderer renderer;
    renderer.Append(Units("x\r"));
    // A CR at the end of one call is remembered for the next; any other character clears it.
    EXPECT_EQ(renderer.AfterLineBreak, 1);
    renderer.Append(Units("y"));
    EXPECT_EQ(renderer.AfterLineBreak, 0);
}

struct TypedCase {
    const char* name;
    int showSpaces;
    int showCrLf;
    std::vector<int> keys;
    const char* expected;  // the inserted texts, joined
};

class RendererTypedTest : public ::testing::TestWithParam<TypedCase> {};

TEST_P(RendererTypedTest, ShowsTypedCharacters)
{
    const TypedCase& c = GetParam();
    CScreenRenderer renderer;
    renderer.ShowSpaces = c.showSpaces;
    renderer.ShowCrLf = c.showCrLf;
    QString all;
    for (int key : c.keys)
        all += renderer.Typed(key);
    EXPECT_EQ(all, QString::fromLatin1(c.expected)) << c.name;
}

// Typed keys follow the same rules: a space shown on request, names for control and high codes,
// only the low byte of wide codes. Typed 13 then 10 gives one break in plain mode.
INSTANTIATE_TEST_SUITE_P(Table, RendererTypedTest, ::testing::Values(
    TypedCase{"Plain", 0, 0, {'a', ' ', 'b'}, "a b"},
    TypedCase{"SpaceShown", 1, 0, {'a', ' ', 'b'}, "a{Space}b"},
    TypedCase{"TabAndBackspace", 0, 0, {9, 8}, "{Tab}{BkSp}"},
    TypedCase{"CrLfPlain", 0, 0, {13, 10, 'x'}, "\nx"},
    TypedCase{"CrLfShown", 0, 1, {13, 10, 'x'}, "{CR}\n{LF}x"},
    TypedCase{"LfAlone", 0, 0, {'a', 10, 'b'}, "a\nb"},
    TypedCase{"HighCharacter", 0, 0, {0xE9}, "{\\xe9}"},
    TypedCase{"WideCodeWithPrintableLowBits", 0, 0, {0x141}, "A"},
    TypedCase{"WideCodeWithCrLowBits", 0, 0, {0x10D, 10}, "{CR}\n"},
    TypedCase{"Escape", 0, 0, {27}, "{Esc}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenRenderer, NewLineKeyInsertsALineBreakAndKeepsTheState)
{
    CScreenRenderer renderer;
    renderer.Typed(13);
    // The second argument of 1 yields a break right after a CR and leaves AfterLineBreak set.
    EXPECT_EQ(renderer.Typed(10, 1), QString("\n"));
    EXPECT_EQ(renderer.AfterLineBreak, 1);
}

} // namespace
