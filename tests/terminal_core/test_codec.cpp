/*
 * Checks the helpers that turn character values into display names and hex escapes, and the
 * decoder that turns typed text with escapes back into UTF-16 units and bytes. One test links the
 * two sides by decoding every escape that GetHexEscape produces.
 */
#include "terminal/core/CAsciiText.h"

#include <gtest/gtest.h>

using velmora::lorvex::CAsciiText;
using velmora::lorvex::ConvertEscapes;
using velmora::lorvex::ConvertEscapesToBytes;

namespace {

struct CharTextCase {
    int value;
    // In mode 1, names and escapes are wrapped in braces and mode 0 gives bare names. The table
    // shows mode 2 giving the bare name CR for 13 but empty text for 255.
    int braceMode;
    const char16_t* expected;
};

class CharTextTest : public ::testing::TestWithParam<CharTextCase> {};

TEST_P(CharTextTest, GivesTheDisplayText)
{
    const CharTextCase& c = GetParam();
    EXPECT_EQ(CAsciiText().GetCharText(c.value, c.braceMode), QString::fromUtf16(c.expected))
        << "value " << c.value << " brace mode " << c.braceMode;
}

// Control codes and the blank, comma and full stop get names, and the printable characters tested
// stand for themselves. Values from 127 up become a braced hex escape in mode 1, so 233 gives
// {\xe9}, but give empty text in the other modes.
INSTANTIATE_TEST_SUITE_P(Table, CharTextTest, ::testing::Values(
    CharTextCase{13, 1, u"{CR}"},
    CharTextCase{13, 0, u"CR"},
    CharTextCase{26, 1, u"{EOF}"},
    CharTextCase{17, 0, u"XON"},
    CharTextCase{19, 1, u"{XOFF}"},
    CharTextCase{0, 1, u"{NUL}"},
    CharTextCase{8, 0, u"BkSp"},
    CharTextCase{9, 1, u"{Tab}"},
    CharTextCase{27, 1, u"{Esc}"},
    CharTextCase{31, 0, u"US"},
    CharTextCase{65, 1, u"A"},
    CharTextCase{65, 0, u"A"},
    CharTextCase{32, 1, u"{Space}"},
    CharTextCase{32, 0, u"Space"},
    CharTextCase{44, 1, u"{Comma}"},
    CharTextCase{46, 0, u"Period"},
    CharTextCase{33, 1, u"!"},
    CharTextCase{126, 1, u"~"},
    CharTextCase{127, 1, u"{\\x7f}"},
    CharTextCase{233, 1, u"{\\xe9}"},
    CharTextCase{200, 1, u"{\\xc8}"},
    CharTextCase{200, 0, u""},
    CharTextCase{255, 2, u""},
    CharTextCase{13, 2, u"CR"}),
    [](const auto& info) {
        // Test names must be unique, and each value and brace mode pair occurs once in the table.
        return "value" + std::to_string(info.param.value) + "_brace" + std::to_string(info.param.braceMode);
    });

TEST(AsciiText, EveryControlNameIsWrappedInBracesOnlyInBraceMode)
{
    CAsciiText ascii;
    for (int v = 0; v < 32; ++v) {
        const QString bare = ascii.GetCharText(v, 0);
        ASSERT_FALSE(bare.isEmpty());
        // Brace mode only adds braces around the same name, for all 32 control codes.
        EXPECT_EQ(ascii.GetCharText(v, 1), "{" + bare + "}");
    }
}

TEST(AsciiText, HexEscapeHasTwoLowerCaseDigits)
{
    CAsciiText ascii;
    // Only the low eight bits count, so 0x20AC gives ac and -1 gives ff. Single-digit values get a
    // leading zero, so 8 gives \x08.
    const std::pair<int, const char*> cases[] = {
        {0, "\\x00"}, {255, "\\xff"}, {27, "\\x1b"}, {8, "\\x08"}, {10, "\\x0a"},
        {233, "\\xe9"}, {0x20AC, "\\xac"}, {-1, "\\xff"}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(ascii.GetHexEscape(value), QString::fromLatin1(expected)) << value;
}

TEST(AsciiText, DecodingEveryHexEscapeGivesTheValueBack)
{
    CAsciiText ascii;
    for (int v = 0; v < 256; ++v) {
        const QString escape = ascii.GetHexEscape(v);
        ASSERT_EQ(escape.size(), 4);
        EXPECT_EQ(ConvertEscapes(escape), std::vector<uint16_t>{static_cast<uint16_t>(v)}) << v;
        // toUpper also turns the x into X, so the decoder must take the prefix and the digits in
        // either case.
        EXPECT_EQ(ConvertEscapes(escape.toUpper()), std::vector<uint16_t>{static_cast<uint16_t>(v)}) << v;
    }
}

struct EscapeCase {
    const char16_t* text;
    std::vector<uint16_t> units;
};

class ConvertEscapesTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(ConvertEscapesTest, DecodesOnlyTwoDigitEscapes)
{
    const EscapeCase& c = GetParam();
    EXPECT_EQ(ConvertEscapes(QString::fromUtf16(c.text)), c.units) << QString::fromUtf16(c.text).toStdString();
}

// An escape is a backslash, x or X and exactly two hex digits. Anything shorter or with a non-hex
// digit stays literal, and a third digit is plain text. A backslash does not escape another
// backslash, so \\x41 gives a backslash and 0x41. Units above 0xFF pass through whole. Cases are
// named by index because their texts have characters test names cannot hold.
INSTANTIATE_TEST_SUITE_P(Table, ConvertEscapesTest, ::testing::Values(
    EscapeCase{u"AT\\x0d", {65, 84, 13}},
    EscapeCase{u"\\X0D\\x0a", {13, 10}},
    EscapeCase{u"C:\\x", {'C', ':', '\\', 'x'}},
    EscapeCase{u"", {}},
    EscapeCase{u"\\x4", {'\\', 'x', '4'}},
    EscapeCase{u"\\x4g", {'\\', 'x', '4', 'g'}},
    EscapeCase{u"\\x414", {0x41, '4'}},
    EscapeCase{u"\\\\x41", {'\\', 0x41}},
    EscapeCase{u"a\\nb", {'a', '\\', 'n', 'b'}},
    EscapeCase{u"\\xFf\\xAb", {0xFF, 0xAB}},
    EscapeCase{u"\\y41", {'\\', 'y', '4', '1'}},
    EscapeCase{u"\u20ac\\x1b*", {0x20AC, 0x1B, '*'}},
    EscapeCase{u"\\x\\x41", {'\\', 'x', 0x41}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(ConvertEscapes, BytesAreTheLowEightBitsOfEachUnit)
{
    // Only the low byte of each unit is kept, so the euro sign 0x20AC becomes 0xAC.
    EXPECT_EQ(ConvertEscapesToBytes(u"\u20ac\\x1bA"), (std::vector<unsigned char>{0xAC, 0x1B, 'A'}));
}

} // namespace
