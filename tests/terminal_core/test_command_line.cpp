/*
 * Checks how arguments become StartupOptions, how a customer command set outranks a standard one
 * once the document applies the options, and how the window title is built from a configuration
 * record. Table cases start from a default StartupOptions, apply only the fields they expect to
 * change, and compare every field with what ParseCommandLine returns.
 */
#include "terminal/core/CCommandLine.h"
#include "terminal/core/CLorvexDoc.h"
#include "terminal/core/Title.h"

#include <gtest/gtest.h>

#include <functional>

using velmora::lorvex::BuildTitle;
using velmora::lorvex::CCommandLine;
using velmora::lorvex::CConfigRecord;
using velmora::lorvex::CLorvexDoc;
using velmora::lorvex::ParseCommandLine;
using velmora::lorvex::ReadDecimal;
using velmora::lorvex::StartupOptions;

namespace {

// Besides every option the parser fills, this also checks that OpenPending stays 0 and ConfigPath
// empty, since parsing never sets them.
void ExpectSameOptions(const StartupOptions& got, const StartupOptions& want, const char* name)
{
    SCOPED_TRACE(name);
    EXPECT_EQ(got.CustomerSetCode, want.CustomerSetCode);
    EXPECT_EQ(got.CommandSetCode, want.CommandSetCode);
    EXPECT_EQ(got.PortOption, want.PortOption);
    EXPECT_EQ(got.ParityOption, want.ParityOption);
    EXPECT_EQ(got.DataBitsOption, want.DataBitsOption);
    EXPECT_EQ(got.StopBitsOption, want.StopBitsOption);
    EXPECT_EQ(got.DtrOption, want.DtrOption);
    EXPECT_EQ(got.RtsOption, want.RtsOption);
    EXPECT_EQ(got.BaudOption, want.BaudOption);
    EXPECT_EQ(got.NoSplash, want.NoSplash);
    EXPECT_EQ(got.ShellCommand, want.ShellCommand);
    EXPECT_EQ(got.FileName, want.FileName);
    EXPECT_EQ(got.OpenPending, 0);
    EXPECT_TRUE(got.ConfigPath.isEmpty());
}

struct GrammarCase {
    const char* name;
    QStringList args;
    std::function<void(StartupOptions&)> expect;  // changes from the not-given values
};

class GrammarTest : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(GrammarTest, FillsTheStartupOptions)
{
    const GrammarCase& c = GetParam();
    StartupOptions want;
    // An empty expect function means every option keeps its not-given value.
    if (c.expect)
        c.expect(want);
    ExpectSameOptions(ParseCommandLine(c.args), want, c.name);
}

using O = StartupOptions;

INSTANTIATE_TEST_SUITE_P(Table, GrammarTest, ::testing::Values(
    GrammarCase{"Nothing", {}, {}},
    GrammarCase{"PortDash", {"-C3"}, [](O& o) { o.PortOption = 3; }},
    GrammarCase{"PortSlash", {"/C3"}, [](O& o) { o.PortOption = 3; }},
    GrammarCase{"PortLowerCaseLetter", {"-c3"}, {}},
    GrammarCase{"PortZero", {"-C0"}, {}},
    GrammarCase{"Port201", {"-C201"}, {}},
    GrammarCase{"PortNotANumber", {"-Cx"}, {}},
    GrammarCase{"PortTrailingText", {"-C3abc"}, [](O& o) { o.PortOption = 3; }},
    GrammarCase{"Port200", {"-C200"}, [](O& o) { o.PortOption = 200; }},
    GrammarCase{"PortSeparateValue", {"-C", "3"}, {}},
    GrammarCase{"PortLeadingBlanks", {"-C  +7"}, [](O& o) { o.PortOption = 7; }},
    GrammarCase{"PortHuge", {"-C99999999999999999999"}, {}},
    GrammarCase{"LastValidWins", {"-C3", "-C999", "-C5", "-Cx"}, [](O& o) { o.PortOption = 5; }},
    GrammarCase{"Baud9601", {"-B9601"}, {}},
    GrammarCase{"Baud115", {"-B115"}, {}},
    GrammarCase{"Baud115200", {"-B115200"}, [](O& o) { o.BaudOption = 115200; }},
    GrammarCase{"Baud300", {"-B300baud"}, [](O& o) { o.BaudOption = 300; }},
    GrammarCase{"BaudNegative", {"-B-9600"}, {}},
    GrammarCase{"ParityLowerCase", {"-Pn"}, {}},
    GrammarCase{"ParityWord", {"-PNone"}, [](O& o) { o.ParityOption = 'N'; }},
    GrammarCase{"ParityMark", {"-PM"}, [](O& o) { o.ParityOption = 'M'; }},
    GrammarCase{"ParityOther", {"-PX"}, {}},
    GrammarCase{"ParityEmpty", {"-P"}, {}},
    GrammarCase{"DataBits5", {"-D5"}, [](O& o) { o.DataBitsOption = 5; }},
    GrammarCase{"DataBits9", {"-D9"}, {}},
    GrammarCase{"StopOneAndAHalf", {"-S15"}, [](O& o) { o.StopBitsOption = 15; }},
    GrammarCase{"StopTwo", {"-S2"}, [](O& o) { o.StopBitsOption = 2; }},
    GrammarCase{"StopThree", {"-S3"}, {}},
    GrammarCase{"DtrHighLowerCase", {"-Kdtrh"}, [](O& o) { o.DtrOption = 1; }},
    GrammarCase{"RtsIncomplete", {"-KRTS"}, {}},
    GrammarCase{"BothLines", {"-KRTSL", "-KDTRL"}, [](O& o) { o.RtsOption = 0; o.DtrOption = 0; }},
    GrammarCase{"RtsHigh", {"-KRTSH"}, [](O& o) { o.RtsOption = 1; }},
    GrammarCase{"Splash", {"-H"}, [](O& o) { o.NoSplash = 1; }},
    GrammarCase{"SplashWithText", {"-Hxyz"}, [](O& o) { o.NoSplash = 1; }},
    GrammarCase{"SetMrsm", {"-Amrsm"}, [](O& o) { o.CommandSetCode = 0; }},
    GrammarCase{"SetLowerCaseLetter", {"-amrsm"}, {}},
    GrammarCase{"SetUser3", {"-AUSER3"}, [](O& o) { o.CommandSetCode = 12; }},
    GrammarCase{"SetPsion", {"-APSION"}, [](O& o) { o.CommandSetCode = 7; }},
    GrammarCase{"SetUnknown", {"-AUSER6"}, {}},
    GrammarCase{"SetEmpty", {"-A"}, {}},
    GrammarCase{"CustomerLowerCase", {"-Acust_klom_at"}, [](O& o) { o.CustomerSetCode = 6; }},
    GrammarCase{"CustomerMeterra", {"-ACUST_METERRA_PRO"}, [](O& o) { o.CustomerSetCode = 7; }},
    GrammarCase{"CustomerAndStandard", {"-ACUST_KLOM_AT", "-AMRSM"},
                [](O& o) { o.CustomerSetCode = 6; o.CommandSetCode = 0; }},
    GrammarCase{"DashAlone", {"-"}, {}},
    GrammarCase{"UnknownLetter", {"-Z3", "-x"}, {}},
    GrammarCase{"FileUpperCase", {"Bench.LVX"},
                [](O& o) { o.ShellCommand = O::Shell::FileOpen; o.FileName = "Bench.LVX"; }},
    GrammarCase{"FileText", {"Bench.txt"}, {}},
    GrammarCase{"FileContains", {"notes.lvx.bak"},
                [](O& o) { o.ShellCommand = O::Shell::FileOpen; o.FileName = "notes.lvx.bak"; }},
    GrammarCase{"LastFileWins", {"a.lvx", "b.lvx", "c.txt"},
                [](O& o) { o.ShellCommand = O::Shell::FileOpen; o.FileName = "b.lvx"; }},
    GrammarCase{"AbsolutePath", {"/home/me/My Bench.lvx"},
                [](O& o) { o.ShellCommand = O::Shell::FileOpen; o.FileName = "/home/me/My Bench.lvx"; }},
    GrammarCase{"SetupUtilityLaunch", {"-H", "-ACUST_KLOM_AT", "-C4", "-B9600", "-PN", "-D8", "-S1"},
                [](O& o) {
                    // Each switch sets only its own field, so all seven apply together in one
                    // call.
                    o.NoSplash = 1;
                    o.CustomerSetCode = 6;
                    o.PortOption = 4;
                    o.BaudOption = 9600;
                    o.ParityOption = 'N';
                    o.DataBitsOption = 8;
                    o.StopBitsOption = 1;
                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, ParseParamTakesSwitchesWithoutTheirPrefix)
{
    StartupOptions options;
    CCommandLine line(options);
    // ParseParam gets the text after the - or /, and the second argument says whether it is a
    // switch. ShellCommand keeps its FileNew default because no file was named.
    line.ParseParam("C12", true, false);
    line.ParseParam("C13", false, true);  // not a switch, not a file
    EXPECT_EQ(options.PortOption, 12);
    EXPECT_EQ(options.ShellCommand, StartupOptions::Shell::FileNew);
}

TEST(CommandLine, ReadDecimalReadsLikeTheClassicConversion)
{
    // Leading blanks and one sign are skipped, and reading stops at the first non-digit. No digits
    // gives 0, so "x1" and "- 1" (a blank after the sign) both give 0. Values past the int range
    // clamp to INT_MAX or INT_MIN.
    const std::pair<const char*, int> cases[] = {
        {"42", 42}, {"  42x", 42}, {"\t-7", -7}, {"+5", 5}, {"", 0}, {"x1", 0}, {"- 1", 0},
        {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ReadDecimal(text), value) << text;
}

TEST(CommandLine, CustomerCodeWinsOverAStandardCode)
{
    StartupOptions options = ParseCommandLine({"-ACUST_KLOM_AT", "-AMRSM"});
    CLorvexDoc doc(options);
    // The parser keeps both codes. Building the document then replaces the 0 from -AMRSM with 9,
    // the slot the customer set fills, and ApplyCommandLineOptions makes set 9 current.
    EXPECT_EQ(options.CommandSetCode, 9);
    doc.ApplyCommandLineOptions();
    EXPECT_EQ(doc.Record.CurrentSet(), 9);
    EXPECT_EQ(doc.Record.CommandSetName(9), QString("Keyloom AT"));
    EXPECT_NE(options.CustomerSetCode, 0);  // Save stays disabled
}

// Each case gives the settings written into a record, whether the configuration is named, its
// path, and the expected title.
struct TitleCase {
    const char* name;
    int port;
    int32_t baud;
    char parity;
    int dataBits;
    int stopBits;
    bool named;
    const char* path;
    const char* expected;
};

class TitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleTest, BuildsTheTitle)
{
    const TitleCase& c = GetParam();
    CConfigRecord record;
    // Record setters take bytes, so each value is narrowed to uint8_t; port 200 still fits.
    record.SetPortNumber(static_cast<uint8_t>(c.port));
    record.SetBaudRate(c.baud);
    record.SetParity(c.parity);
    record.SetDataBits(static_cast<uint8_t>(c.dataBits));
    record.SetStopBits(static_cast<uint8_t>(c.stopBits));
    // The title is "Velmora Lorvex (COM<port> @ <baud>-<parity>-<data>-<stop>)". It adds " -- "
    // and the file name without its folder only when named.
    EXPECT_EQ(BuildTitle(record, c.named, QString::fromUtf8(c.path)), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, TitleTest, ::testing::Values(
    TitleCase{"Default", 3, 9600, 'N', 8, 1, false, "", "Velmora Lorvex (COM3 @ 9600-N-8-1)"},
    TitleCase{"NamedFile", 3, 19200, 'E', 7, 2, true, "/home/me/Bench.lvx", "Velmora Lorvex (COM3 @ 19.2K-E-7-2) -- Bench.lvx"},
    TitleCase{"NameWithoutFolder", 1, 9600, 'N', 8, 1, true, "Bench.lvx", "Velmora Lorvex (COM1 @ 9600-N-8-1) -- Bench.lvx"},
    TitleCase{"DefaultIgnoresThePath", 1, 9600, 'N', 8, 1, false, "/x/Bench.lvx", "Velmora Lorvex (COM1 @ 9600-N-8-1)"},
    TitleCase{"OneAndAHalf", 2, 115200, 'O', 5, 15, false, "", "Velmora Lorvex (COM2 @ 115.2K-O-5-1.5)"},
    TitleCase{"UnknownBaud", 1, 9601, 'M', 6, 1, false, "", "Velmora Lorvex (COM1 @ ??" "?-M-6-1)"},
    TitleCase{"BadValues", 1, 300, 'x', 9, 3, false, "", "Velmora Lorvex (COM1 @ 300-?-?-?)"},
    TitleCase{"Port200", 200, 14400, 'S', 8, 1, false, "", "Velmora Lorvex (COM200 @ 14.4K-S-8-1)"},
    TitleCase{"HigherRates", 9, 38400, 'N', 8, 1, false, "", "Velmora Lorvex (COM9 @ 38.4K-N-8-1)"},
    TitleCase{"Rate57600", 9, 57600, 'N', 8, 1, false, "", "Velmora Lorvex (COM9 @ 57.6K-N-8-1)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Title, DefaultConfigurationGivesTheDefaultTitle)
{
    StartupOptions options;
    CLorvexDoc doc(options);
    // A fresh document has DefaultConfigActive set, so it counts as unnamed, and its record holds
    // port 1 with 9600-N-8-1.
    EXPECT_EQ(BuildTitle(doc.Record, doc.DefaultConfigActive == 0, options.ConfigPath),
              QString("Velmora Lorvex (COM1 @ 9600-N-8-1)"));
}

} // namespace
