// keyloom-at show and diff write a blank as the pages show it: a space,
// between double quotes where alone or at the end of a text it would not be
// seen; never as a character code.
#include "tests/support/TestSupport.h"
#include "wedge_setup/core/SettingsText.h"
#include "wedge_setup/core/SetupFile.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <map>

using namespace velmora::keyloom;
using velmora::testing::TempDir;

namespace {

// Blanks in a single-character choice, in the removal list, as the input
// parity, and at the end and inside entry fields.
SetupBlocks WithBlanks()
{
    // Starting from the factory defaults means every field not set here keeps its default. For
    // example, the 9600, 8 and 1 in the expected input settings all come from those defaults.
    SetupBlocks b = SetupBlocks::FactoryDefaults();
    b.Parameters.SetReplacePair1From(' ');
    b.Parameters.SetReplacePair2To(' ');
    // A visible 'x' here makes the second pair's from differ from the other file in the diff test,
    // where it shows as a change from a quoted blank to x.
    b.Parameters.SetReplacePair2From('x');
    // Only the first three removal slots count. The blank among the visible 0 and A is still
    // written in quotes, as "\" \" 0 A".
    b.Parameters.SetRemoveCount(3);
    b.Parameters.RemoveChars()[0] = ' ';
    b.Parameters.RemoveChars()[1] = '0';
    b.Parameters.RemoveChars()[2] = 'A';
    b.Parameters.SetInputParity(' ');
    const char prefix[] = "A B ";
    // The four characters are copied without a terminator. The text ends in a blank, which is the
    // case where the whole text must be quoted.
    std::copy(prefix, prefix + 4, b.Parsing[0].PrefixText().begin());
    return b;
}

// Maps each setting's key to its text. If a key came twice, the later value would overwrite the
// earlier one.
std::map<QString, QString> Values(const SetupBlocks& blocks)
{
    std::map<QString, QString> values;
    for (const SettingText& s : DescribeSettings(blocks))
        values[s.key] = s.value;
    return values;
}

// Runs the built tool and waits up to a minute. On a timeout the process is killed, *code is left
// unwritten and a message is returned in place of its output. A crash sets *code to -1.
QString RunKeyloomAt(const QStringList& args, int* code)
{
    QProcess tool;
    tool.start(QStringLiteral(KEYLOOM_AT), args);
    if (!tool.waitForFinished(60000)) {
        tool.kill();
        tool.waitForFinished();
        return QStringLiteral("keyloom-at did not finish");
    }
    *code = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    // Standard output comes first, then standard error. The checks search both, but the order
    // between the two streams is not the order they were printed in.
    return QString::fromUtf8(tool.readAllStandardOutput()) + QString::fromUtf8(tool.readAllStandardError());
}

// Writes the blocks as the current settings of a setup document. A failed write is only a
// non-fatal failure, so the path is still returned and the test goes on.
QString Save(const TempDir& dir, const char* name, const SetupBlocks& blocks)
{
    const QString path = QString::fromStdString(dir.File(name));
    CKeyloom_AT_SetupDocData doc;
    doc.Current = blocks;
    QString error;
    EXPECT_TRUE(WriteSetupFile(path, doc, error)) << error.toStdString();
    return path;
}

} // namespace

TEST(ShowBlanks, SettingsWriteABlankAsASpace)
{
    const auto values = Values(WithBlanks());
    // A blank on its own is written as a space between double quotes.
    EXPECT_EQ(values.at("ReplacePair1From"), QStringLiteral("\" \""));
    EXPECT_EQ(values.at("ReplacePair2To"), QStringLiteral("\" \""));
    EXPECT_EQ(values.at("RemoveChars"), QStringLiteral("\" \" 0 A"));
    // The parity blank is quoted between the dash-separated parts.
    EXPECT_EQ(values.at("InputSettings"), QStringLiteral("9600-\" \"-8-1"));
    EXPECT_EQ(values.at("Parsing1.PrefixText"), QStringLiteral("\"A B \""));
    // No value anywhere may use the \x20 character-code form.
    for (const auto& [key, value] : values)
        EXPECT_FALSE(value.contains(QStringLiteral("\\x20"))) << key.toStdString() << ": " << value.toStdString();
}

TEST(ShowBlanks, ShowAndDiffPrintSpaces)
{
    TempDir dir;
    SetupBlocks other = SetupBlocks::FactoryDefaults();
    other.Parameters.SetReplacePair1From('x');
    // The other file differs from the defaults only in the first pair's from, so the diff shows "x
    // -> \" \"" there.
    const QString otherPath = Save(dir, "other.KLom_AT", other);
    const QString blanks = Save(dir, "blanks.KLom_AT", WithBlanks());

    int code = -1;
    const QString shown = RunKeyloomAt({QStringLiteral("show"), blanks}, &code);
    EXPECT_EQ(code, 0) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("\\x20"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\n  Change all (first): from: \" \"\n"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\n  Specific characters: selected: \" \" 0 A\n"))) << shown.toStdString();

    const QString diff = RunKeyloomAt({QStringLiteral("diff"), otherPath, blanks}, &code);
    // The diff command exits with 1 when the two files differ.
    EXPECT_EQ(code, 1) << diff.toStdString();
    EXPECT_FALSE(diff.contains(QStringLiteral("\\x20"))) << diff.toStdString();
    EXPECT_TRUE(diff.contains(QStringLiteral("\nReplace: Change all (first): from: x -> \" \"\n"))) << diff.toStdString();
    EXPECT_TRUE(diff.contains(QStringLiteral("\nReplace: Change all (second): from: \" \" -> x\n"))) << diff.toStdString();
    // An empty removal list shows as "none".
    EXPECT_TRUE(diff.contains(QStringLiteral("\nRemove: Specific characters: selected: none -> \" \" 0 A\n"))) << diff.toStdString();
    // An empty prefix shows as a pair of quotes.
    EXPECT_TRUE(diff.contains(QStringLiteral("\nParse #1: Prefix: text: \"\" -> \"A B \"\n"))) << diff.toStdString();
}
