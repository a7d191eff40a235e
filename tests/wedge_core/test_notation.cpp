/*
 * Checks the brace notation of command and affix entry fields: CommitEntryField parses typed text
 * into byte codes, writes them into a block's field and returns the canonical text, and
 * ShowEntryField turns stored bytes back into that text. Text that is not a known token is stored
 * as typed and shown with its opening brace escaped as {{}, so in each case the shown text commits
 * back to the same bytes. The CAsciiText tests pin the names given to control and high codes, the
 * tab-separated list text, and the in-place parse with its 200-character limit.
 */
#include "wedge_setup/core/DeviceBlocks.h"
#include "wedge_setup/core/EntryNotation.h"

#include <gtest/gtest.h>

using namespace velmora::keyloom;

namespace {

// Returns the field as FieldText reads it, so stored bytes compare directly with a std::string.
std::string Stored(std::span<const uint8_t> field)
{
    return FieldText(field);
}

} // namespace

TEST(EntryNotation, CommitStoresCodesAndShowsCanonicalText)
{
    struct Case {
        QString typed;
        std::string stored;
        QString shown;
    };
    // Twenty-one tab tokens, one more than the field keeps, so the cut falls on a token boundary
    // and leaves 20 tabs.
    const QString tabs21 = QStringLiteral("{Tab}").repeated(21);
    // Names are read case-insensitively and shown in canonical case; a named code shows by name, a
    // printable one as itself, others as lowercase {\xNN}. {NUL} and {\x00} are not accepted as
    // tokens, so they, an unclosed {CR} and a bad hex digit are stored literally.
    const Case cases[] = {
        {QStringLiteral("{CR}{LF}"), "\r\n", QStringLiteral("{CR}{LF}")},
        {QStringLiteral("{cr}{lf}"), "\r\n", QStringLiteral("{CR}{LF}")},
        {QStringLiteral("{{}"), "{", QStringLiteral("{{}")},
        {QStringLiteral("{\\x7F}"), "\x7f", QStringLiteral("{\\x7f}")},
        {QStringLiteral("{\\xA0}"), "\xa0", QStringLiteral("{F1}")},
        {QStringLiteral("{f1}{F12}"), "\xa0\xab", QStringLiteral("{F1}{F12}")},
        {QStringLiteral("{\\x41}"), "A", QStringLiteral("A")},
        {QStringLiteral("{\\x0D}"), "\r", QStringLiteral("{CR}")},
        {QStringLiteral("{NUL}A"), "{NUL}A", QStringLiteral("{{}NUL}A")},
        {QStringLiteral("{\\x00}"), "{\\x00}", QStringLiteral("{{}\\x00}")},
        {QStringLiteral("{CR"), "{CR", QStringLiteral("{{}CR")},
        {QStringLiteral("}{ABC}"), "}{ABC}", QStringLiteral("}{{}ABC}")},
        {QStringLiteral("{\\xG1}"), "{\\xG1}", QStringLiteral("{{}\\xG1}")},
        {QStringLiteral("{Esc}{BkSp}{xoff}"), "\x1b\x08\x13", QStringLiteral("{Esc}{BkSp}{XOFF}")},
        {tabs21, std::string(20, '\t'), QStringLiteral("{Tab}").repeated(20)},
        {QString(QChar(0x141)) + u'B', "AB", QStringLiteral("AB")},  // low 8 bits of U+0141
        {QString(QChar(0xE9)), "\xe9", QStringLiteral("{\\xe9}")},
        {QString(), "", QString()},
    };
    for (const auto& c : cases) {
        ParameterBlock block;
        // The 0x55 fill makes any byte the commit fails to clear or terminate show up in the
        // checks.
        std::fill(block.PushSwitchCmd().begin(), block.PushSwitchCmd().end(), 0x55);
        const QString shown = CommitEntryField(c.typed, block.PushSwitchCmd(), CommandStoreMax);
        EXPECT_EQ(Stored(block.PushSwitchCmd()), c.stored) << c.typed.toStdString();
        EXPECT_EQ(shown, c.shown) << c.typed.toStdString();
        // The field is cleared and terminated, and the next field untouched.
        EXPECT_EQ(block.PushSwitchCmd()[c.stored.size()], 0) << c.typed.toStdString();
        // The byte at RemoteSwitchEnabledOffset was not filled, so anything but zero means the
        // commit wrote past the push-switch field.
        EXPECT_EQ(block.bytes[ParameterBlock::RemoteSwitchEnabledOffset], 0);
        // Committing the shown text again changes nothing.
        ParameterBlock again;
        // A fresh block is used so the second commit cannot lean on bytes left by the first.
        EXPECT_EQ(CommitEntryField(shown, again.PushSwitchCmd(), CommandStoreMax), shown);
        EXPECT_EQ(Stored(again.PushSwitchCmd()), c.stored);
    }
}

TEST(EntryNotation, ReadCapacityAndStoreMaxOfPrefixFields)
{
    ParsingBlock block;
    // Tokens far into a long text are still read whole, then cut.
    const QString typed = QString(96, u'a') + QStringLiteral("{CR}");
    // The 96 letters already exceed the limit, so the {CR} read after them is dropped with
    // everything past 25 characters.
    const QString shown = CommitEntryField(typed, block.PrefixText(), AffixStoreMax);
    EXPECT_EQ(Stored(block.PrefixText()), std::string(25, 'a'));
    EXPECT_EQ(shown, QString(25, u'a'));
    // The suffix field has to stay zero, showing the cut prefix did not spill into it.
    EXPECT_EQ(block.SuffixText()[0], 0);

    // 24 letters plus the one-byte {CR} fill exactly 25, so the token is kept whole and only the
    // trailing x is cut.
    const QString withToken = QString(24, u'b') + QStringLiteral("{CR}x");
    CommitEntryField(withToken, block.SuffixText(), AffixStoreMax);
    EXPECT_EQ(Stored(block.SuffixText()), std::string(24, 'b') + "\r");
}

TEST(EntryNotation, ShowEntryFieldOfStoredBytes)
{
    ParameterBlock block;
    // 13 and 160 show by name, 200 and 127 as hex, '{' escaped and '}' as itself; the zero ends
    // the text, so 'z' never shows.
    const uint8_t stored[] = {'{', 13, 160, 200, '}', 127, 0, 'z'};
    std::copy(std::begin(stored), std::end(stored), block.RemoteSwitchCmd().begin());
    EXPECT_EQ(ShowEntryField(block.RemoteSwitchCmd()), QStringLiteral("{{}{CR}{F1}{\\xc8}}{\\x7f}"));
}

TEST(EntryNotation, NamesAndListTexts)
{
    const CAsciiText ascii;
    EXPECT_EQ(ascii.ControlCharName(0), QStringLiteral("NUL"));
    EXPECT_EQ(ascii.ControlCharName(8), QStringLiteral("BkSp"));
    EXPECT_EQ(ascii.ControlCharName(26), QStringLiteral("EOF"));
    EXPECT_EQ(ascii.ControlCharName(31), QStringLiteral("US"));
    EXPECT_EQ(ascii.HighCharName(127), QStringLiteral("\\x7f"));
    // 160 is F1, 169 is F10 and 171 is F12; 172, 200 and 127 fall back to hex.
    EXPECT_EQ(ascii.HighCharName(169), QStringLiteral("F10"));
    EXPECT_EQ(ascii.HighCharName(171), QStringLiteral("F12"));
    EXPECT_EQ(ascii.HighCharName(172), QStringLiteral("\\xac"));
    EXPECT_EQ(ascii.HighCharName(200), QStringLiteral("\\xc8"));
    // Name, decimal and hex are joined by tabs; a printable code's name is the character itself,
    // space is Sp, and 200 has no name, leaving the first column empty.
    const std::pair<int, const char*> lists[] = {
        {9, "Tab\t9\t\\x09"}, {32, "Sp\t32\t\\x20"}, {65, "A\t65\t\\x41"}, {126, "~\t126\t\\x7e"},
        {0, "NUL\t0\t\\x00"}, {16, "DLE\t16\t\\x10"}, {200, "\t200\t\\xc8"},
    };
    for (auto [code, text] : lists)
        EXPECT_EQ(ascii.CharListText(code), QString::fromLatin1(text)) << code;
}

TEST(EntryNotation, ParseWritesBackIntoTheBuffer)
{
    const CAsciiText ascii;
    std::u16string buffer = u"x{CR}y{\\x80}";
    buffer.push_back(0);
    // The length 11 leaves out the pushed zero and the capacity includes it; the parse rewrites
    // the buffer to x, CR, y, 0x80 plus a terminator and returns 4.
    const int n = ascii.ParseSpecialChars(buffer.data(), static_cast<int>(buffer.size() - 1), static_cast<int>(buffer.size()));
    ASSERT_EQ(n, 4);
    EXPECT_EQ(buffer.substr(0, 5), (std::u16string{u'x', 13, u'y', 0x80, 0}));

    // Only the first 200 characters are examined.
    std::u16string longer(250, u'q');
    // With 250 plain characters the result is 200 and a zero is written at index 200, cutting the
    // rest.
    EXPECT_EQ(ascii.ParseSpecialChars(longer.data(), 250, 250), 200);
    EXPECT_EQ(longer[200], 0);
    char16_t empty[1] = {u'z'};
    // A zero length returns 0 without anything to parse.
    EXPECT_EQ(ascii.ParseSpecialChars(empty, 0, 1), 0);
}
