// Printing the communications window: the header's date and time texts,
// the format words, the body's line building, and whole pages printed into
// PDF files and read back with pdftotext.
#include "tests/terminal_ui/DialogTestSupport.h"
#include "tests/terminal_ui/UiTestSupport.h"

#include "terminal/core/CConfigRecord.h"
#include "terminal/core/CDateTimeControl.h"
#include "terminal/core/CLorvexDoc.h"
#include "terminal/core/CPrintLineBuilder.h"
#include "terminal/core/PrintFormat.h"
#include "terminal/ui/CDialogCommands.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CMainFrame.h"
#include "terminal/ui/CPrintSupport.h"
#include "terminal/ui/CVideoScreen.h"
#include "terminal/ui/PrintFonts.h"

#include <QAction>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::lorvex;
using velmora::testing::ModalScript;
using velmora::testing::WaitFor;

namespace {

// Months are 1-based here and tm_mon is 0-based, and tm_year counts from 1900, so LocalTime(2025,
// 3, 7, ...) fills tm_year 125 and tm_mon 2.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // -1 lets mktime decide whether daylight saving applies on that date, so the hour given is
    // read as local wall-clock time in every season.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

} // namespace

// The date is month-day-year with no leading zeros. The time is a 12-hour clock with padded
// minutes and seconds. Hour 0 reads as 12 AM, hour 12 as 12 PM, and 23:59:59 as 11:59:59 PM. After
// FormatTime, Text() is expected to show that same time.
TEST(DateTimeControl, MonthDayYearAndATwelveHourClock)
{
    struct Case {
        int year, month, day, hour, minute, second;
        const char* date;
        const char* time;
    };
    const Case cases[] = {
        {2025, 3, 7, 14, 3, 9, "3-7-2025", "2:03:09 PM"},
        {2025, 3, 7, 0, 30, 0, "3-7-2025", "12:30:00 AM"},
        {2025, 3, 7, 12, 0, 0, "3-7-2025", "12:00:00 PM"},
        {2024, 12, 31, 9, 5, 7, "12-31-2024", "9:05:07 AM"},
        {2024, 2, 29, 23, 59, 59, "2-29-2024", "11:59:59 PM"},
        {2000, 1, 1, 11, 0, 0, "1-1-2000", "11:00:00 AM"},
    };
    for (const Case& c : cases) {
        CDateTimeControl control;
        const std::time_t time = LocalTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(control.FormatDate(time), QString::fromLatin1(c.date));
        EXPECT_EQ(control.FormatTime(time), QString::fromLatin1(c.time));
        EXPECT_EQ(control.Text(), QString::fromLatin1(c.time));
    }
    CDateTimeControl none;
    EXPECT_EQ(none.FormatDate(CDateTimeControl::NoTime), QStringLiteral("?" "?-?" "?-?" "?"));
    EXPECT_EQ(none.FormatTime(CDateTimeControl::NoTime), QStringLiteral("?" "?:?" "?:?" "? AM"));
}

TEST(PrintFormatWord, DecodesAlignmentReferenceStyleColourAndBackground)
{
    using H = PrintFormat::Horizontal;
    using V = PrintFormat::Vertical;
    using C = PrintFormat::Colour;
    struct Case {
        uint32_t word;
        H h;
        V v;
        int style;
        C colour;
        bool transparent;
    };
    // Each row pairs one format word with every field Decode must give. The last three rows differ
    // only in their high bits and expect Green, White and Black, with style 0 and left/top
    // alignment.
    const Case cases[] = {
        {0x414, H::Right, V::Top, 0x400, C::Black, false},
        {0x611, H::Centre, V::Top, 0x600, C::Black, false},
        {0x421, H::Centre, V::Bottom, 0x400, C::Black, false},
        {0x100, H::Left, V::Top, 0x100, C::Black, false},
        {0x01030842, H::Left, V::Centre, 0x800, C::Red, true},
        {0x02100203, H::Left, V::Top, 0x200, C::Blue, false},
        {0x00040000, H::Left, V::Top, 0, C::Green, false},
        {0x00020000, H::Left, V::Top, 0, C::White, false},
        {0x00070000, H::Left, V::Top, 0, C::Black, false},
    };
    for (const Case& c : cases) {
        const PrintFormat f = PrintFormat::Decode(c.word);
        // The word is streamed in hex, so a failing row names its word as it is written in the
        // table.
        EXPECT_EQ(f.horizontal, c.h) << std::hex << c.word;
        EXPECT_EQ(f.vertical, c.v) << std::hex << c.word;
        EXPECT_EQ(f.style, c.style) << std::hex << c.word;
        EXPECT_EQ(f.colour, c.colour) << std::hex << c.word;
        EXPECT_EQ(f.transparent, c.transparent) << std::hex << c.word;
    }
}

namespace {

// The measurer charges charWidth per character, so widths are exact multiples. The fourth argument
// is the room of two more characters. With body 100 and width 10, a line is kept while n*10 + 20
// <= 100, which gives 8 characters. Next fills line and returns false once the text is used up.
QStringList BuildLines(const QString& text, double bodyWidth, double charWidth = 10)
{
    CPrintLineBuilder builder(
        text, [charWidth](const QString& line) { return line.size() * charWidth; }, bodyWidth, 2 * charWidth);
    QStringList lines;
    QString line;
    while (builder.Next(line))
        lines << line;
    return lines;
}

} // namespace

TEST(PrintLineBuilder, CutsAtLineEndsTheWidthAndTwoThousandCharacters)
{
    const QString cr(QChar(13));
    struct Case {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("abc") + cr + QStringLiteral("def"), {QStringLiteral("abc"), QStringLiteral("def")}},
        // An empty line prints as one blank.
        {cr + cr + QStringLiteral("X"), {QStringLiteral(" "), QStringLiteral(" "), QStringLiteral("X")}},
        // One carriage return at the very end gives no empty last line.
        {QStringLiteral("abc") + cr, {QStringLiteral("abc")}},
        {QStringLiteral("abc") + cr + cr + QStringLiteral("d"), {QStringLiteral("abc"), QStringLiteral(" "), QStringLiteral("d")}},
        // Line feeds and CR LF are line ends too.
        {QStringLiteral("a\r\nb\nc\n"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        // Body 100 wide, characters 10 wide, room for two more: 8 per line.
        {QString(20, QLatin1Char('a')), {QString(8, QLatin1Char('a')), QString(8, QLatin1Char('a')), QString(4, QLatin1Char('a'))}},
        // A full line ended by a carriage return is followed by no blank line.
        {QString(8, QLatin1Char('b')) + cr + QStringLiteral("c"), {QString(8, QLatin1Char('b')), QStringLiteral("c")}},
    };
    // Every case uses a body 100 wide, so a line holds at most 8 characters.
    for (const Case& c : cases)
        EXPECT_EQ(BuildLines(c.text, 100), c.lines) << c.text.toStdString();

    // A body narrower than a character still makes progress.
    EXPECT_EQ(BuildLines(QStringLiteral("xy"), 5), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    // However wide the body, no line holds more than 2000 characters.
    const QStringList longLines = BuildLines(QString(4500, QLatin1Char('z')), 1e9);
    // 4500 characters split as 2000 + 2000 + 500.
    ASSERT_EQ(longLines.size(), 3);
    EXPECT_EQ(longLines[0].size(), 2000);
    EXPECT_EQ(longLines[1].size(), 2000);
    EXPECT_EQ(longLines[2].size(), 500);
}

TEST(PrintFonts, FixedPitchBodyAndMetricCompatibleHeader)
{
    // The first argument picks the face: 0 must resolve to a fixed-pitch family and 3 must not.
    // The resolved family name is printed when a check fails.
    EXPECT_TRUE(IsEvenlySpaced(PrintFont(0, 40, false, false, false))) << ResolvedPrintFamily(0).toStdString();
    EXPECT_FALSE(IsEvenlySpaced(PrintFont(3, 40, false, false, false))) << ResolvedPrintFamily(3).toStdString();
    // Where a face metric-compatible with Arial is installed, it is used.
    const QStringList families = QFontDatabase::families();
    if (families.contains(QStringLiteral("Liberation Sans"))) {
        EXPECT_EQ(ResolvedPrintFamily(3), QStringLiteral("Liberation Sans"));
    } else if (families.contains(QStringLiteral("Arimo"))) {
        EXPECT_EQ(ResolvedPrintFamily(3), QStringLiteral("Arimo"));
    }
    // With neither face installed, face 3 must still resolve to some family.
    EXPECT_FALSE(ResolvedPrintFamily(3).isEmpty());
}

// ---------------------------------------------------------------------------
// Pages printed by the running terminal into PDF files.

namespace {

// One word's box as pdftotext -bbox reports it, in points, with y growing down the page.
struct Word {
    double xMin, yMin, xMax, yMax;
    QString text;
};

// Gives an empty string if the tool can't start, runs past 20 seconds or exits non-zero. Callers
// then find no words or no size instead of failing here.
QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The words of page 1 with their boxes, in points from the top left.
std::vector<Word> Words(const QString& pdf)
{
    // -bbox writes an XHTML page with one word element per word. "-" sends it to standard output.
    const QString html = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // Static, so the pattern is compiled once. It captures the four coordinates and then the text
    // between the tags.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    std::vector<Word> out;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble(),
                       m.captured(5)});
    }
    return out;
}

QSizeF PageSize(const QString& pdf)
{
    static const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    const QRegularExpressionMatch m = size.match(RunTool(QStringLiteral("pdfinfo"), {pdf}));
    // Without a match, an empty QSizeF comes back with a negative width, which the callers'
    // ASSERT_GT on the width catches.
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// The body lines: words of the form "lineNNN".
std::vector<Word> BodyLines(const std::vector<Word>& words)
{
    // Anchored to exactly three digits, so header, title and banner words never match. Receive
    // pads numbers to three digits for this reason.
    static const QRegularExpression body(QStringLiteral("^line\\d{3}$"));
    std::vector<Word> out;
    for (const Word& w : words)
        if (body.match(w.text).hasMatch())
            out.push_back(w);
    return out;
}

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Ports().Link(3, com3.SlavePath());
        run = std::make_unique<velmora::testing::RunningApp>(QStringList{QStringLiteral("-C3")});
        ASSERT_TRUE(run->started);
        commands = run->view->findChild<CDialogCommands*>();
        ASSERT_NE(commands, nullptr);
        commands->Printing().SetClock([] { return LocalTime(2025, 3, 7, 14, 3, 9); });
        ToPdf(pdf);
        // Clears what start-up put on the screen, so only the lines a test sends are printed.
        run->view->ClearCommScreen();
    }
    void ToPdf(const QString& path)
    {
        // The chooser counts its calls in chosen, turns the printer into a PDF writer at path and
        // returns true. path is captured by value, so each ToPdf call points later prints at a new
        // file.
        commands->Printing().SetPrinterChooser([this, path](QPrinter& printer, QWidget*) {
            ++chosen;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        });
    }
    // Lines "line001" ... as the device sends them.
    void Receive(int count)
    {
        std::string text;
        for (int i = 1; i <= count; ++i)
            text += QStringLiteral("line%1\r\n").arg(i, 3, 10, QLatin1Char('0')).toStdString();
        com3.Send(text);
        const QString last = QStringLiteral("line%1").arg(count, 3, 10, QLatin1Char('0'));
        // Waits up to 5 seconds until the last line is on screen, so a print started next sees all
        // the lines.
        ASSERT_TRUE(WaitFor([&] { return run->view->CommScreen()->ShownText().contains(last); }, 5000));
    }
    QString PdfText(const QString& path) const
    {
        // -layout keeps each word's column, so the title and date texts stay in one piece.
        return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    }

    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair com3;
    velmora::testing::TempDir out;
    std::unique_ptr<velmora::testing::RunningApp> run;
    CDialogCommands* commands = nullptr;
    // out is declared before pdf, so the temporary folder exists when pdf asks it for a file name.
    QString pdf = QString::fromStdString(out.File("page.pdf"));
    int chosen = 0;
};

} // namespace

TEST_F(PrintTest, ThePageHasTheHeaderTitleBannerAndAllTheText)
{
    Receive(30);
    QAction* print = run->frame->Action(ID_FILE_PRINT);
    ASSERT_TRUE(print->isEnabled());
    print->trigger();
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("3-7-2025"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2:03:09 PM")));
    // The title carries the port and its line format, 9600-N-8-1 in this fixture.
    EXPECT_TRUE(text.contains(QStringLiteral("Velmora Lorvex (COM3 @ 9600-N-8-1)")));
    // The layout text may space words differently.
    const QString simplified = text.simplified();
    for (const QString& line : CPrintSupport::FooterLines())
        EXPECT_TRUE(simplified.contains(line.simplified())) << line.toStdString();
    const std::vector<Word> words = Words(pdf);
    EXPECT_EQ(BodyLines(words).size(), 30u);
    EXPECT_EQ(commands->Printing().LastLinesPrinted(), 30);

    // The date and time end at the right margin, the title is centred, the
    // banner sits at the foot, the body starts 0.9 inch below the top margin.
    const QSizeF page = PageSize(pdf);
    ASSERT_GT(page.width(), 0);
    // emplace keeps the first box for a repeated word. "Lorvex" appears in the title and in the
    // banner, and the yMin check below shows the first one is the header's.
    std::map<QString, Word> byText;
    for (const Word& w : words)
        byText.emplace(w.text, w);
    // 9 points is the 0.125-inch margin, so on a 612-point-wide page the date must end near 603.
    EXPECT_NEAR(byText.at(QStringLiteral("3-7-2025")).xMax, page.width() - 9, 1.5);
    EXPECT_NEAR(byText.at(QStringLiteral("PM")).xMax, page.width() - 9, 1.5);
    const Word& lorvex = byText.at(QStringLiteral("Lorvex"));
    const Word& title = byText.at(QStringLiteral("9600-N-8-1)"));
    // The title is centred when the midpoint of its first word's left edge and its last word's
    // right edge lies within 2 points of the page centre.
    EXPECT_NEAR((byText.at(QStringLiteral("Velmora")).xMin + title.xMax) / 2, page.width() / 2, 2.0);
    // 0.525 inch is the 0.125-inch margin plus 0.4, which is 37.8 points.
    EXPECT_NEAR(lorvex.yMin, 0.525 * 72, 2.0);
    const std::vector<Word> body = BodyLines(words);
    ASSERT_FALSE(body.empty());
    const Word& first = body.front();
    // 1.025 inch is 73.8 points: the 0.125-inch margin plus the 0.9 inch the comment above names.
    EXPECT_NEAR(first.yMin, 1.025 * 72, 2.5);
    EXPECT_NEAR(first.xMin, 9, 1.0);

    // Without a selection of the user's, nothing is selected afterwards.
    EXPECT_FALSE(run->view->CommScreen()->textCursor().hasSelection());
}

TEST_F(PrintTest, ASelectionPrintsOnlyItsLinesAndStaysSelected)
{
    Receive(20);
    const QString shown = run->view->CommScreen()->ShownText();
    const qsizetype from = shown.indexOf(QStringLiteral("line005"));
    // + 7 is the length of "line007", so the selection ends after that word.
    const qsizetype to = shown.indexOf(QStringLiteral("line007")) + 7;
    velmora::testing::SelectShown(*run->view->CommScreen(), from, to);
    const QString selected = run->view->CommScreen()->SelectedText();
    ASSERT_TRUE(selected.startsWith(QStringLiteral("line005")));
    run->frame->Print();
    std::vector<QString> printed;
    for (const Word& w : BodyLines(Words(pdf)))
        printed.push_back(w.text);
    EXPECT_EQ(printed, (std::vector<QString>{QStringLiteral("line005"), QStringLiteral("line006"), QStringLiteral("line007")}));
    EXPECT_TRUE(run->view->CommScreen()->textCursor().hasSelection());
    EXPECT_EQ(run->view->CommScreen()->SelectedText(), selected);
}

TEST_F(PrintTest, TheBodyFillsThePageDownToTheLimitAndNoFurther)
{
    // 400 lines are more than one page holds at either size, so the body must stop at the page
    // limit.
    Receive(400);
    std::map<int, size_t> linesAtSize;
    for (int size : {7, 12}) {
        // The font size is set on the document's record before each print, and each size writes
        // its own PDF.
        run->app.Document->Record.SetPrinterFontSize(static_cast<uint16_t>(size));
        const QString path = QString::fromStdString(out.File(QStringLiteral("size%1.pdf").arg(size).toStdString()));
        ToPdf(path);
        // This print goes through the view's context command, not the frame.
        run->view->OnContextCommand(ID_FILE_PRINT);
        const std::vector<Word> words = Words(path);
        const std::vector<Word> body = BodyLines(words);
        ASSERT_GE(body.size(), 3u) << size;
        linesAtSize[size] = body.size();
        EXPECT_EQ(commands->Printing().LastLinesPrinted(), static_cast<int>(body.size()));
        // The first lines printed, in order, none skipped.
        EXPECT_EQ(body.front().text, QStringLiteral("line001"));
        // With N lines printed, the last must be lineN, so the lines run from line001 with none
        // skipped.
        EXPECT_EQ(body.back().text, QStringLiteral("line%1").arg(body.size(), 3, 10, QLatin1Char('0')));

        // The banner: three lines whose lowest ends at the bottom margin;
        // their spacing is the banner's line height L.
        const QSizeF page = PageSize(path);
        // Only banner words below half the page count, which leaves out the "Velmora" and "Lorvex"
        // of the title. Words on one line share a top, so sort and unique leave one top per banner
        // line.
        std::vector<double> bannerTops;
        for (const Word& w : words)
            if (w.text == QStringLiteral("Velmora") || w.text == QStringLiteral("Product") || w.text == QStringLiteral("Lorvex"))
                if (w.yMin > page.height() / 2)
                    bannerTops.push_back(w.yMin);
        std::sort(bannerTops.begin(), bannerTops.end());
        bannerTops.erase(std::unique(bannerTops.begin(), bannerTops.end()), bannerTops.end());
        ASSERT_EQ(bannerTops.size(), 3u) << size;
        const double bannerLine = bannerTops[2] - bannerTops[1];
        EXPECT_NEAR(bannerTops[1] - bannerTops[0], bannerLine, 0.2);
        // The body must stay 5.5 banner lines above the bottom margin. For a 792-point page and L
        // = 10, the limit is 792 - 9 - 55 = 728.
        const double limit = page.height() - 9 - 5.5 * bannerLine;

        // Body line tops, measured from where the first line starts (0.9
        // inch below the top margin).
        const double step = body[1].yMin - body[0].yMin;
        // offset shifts each measured top so that the first line counts as starting exactly at
        // 1.025 inch.
        const double offset = body.front().yMin - 1.025 * 72;
        const double lastTop = body.back().yMin - offset;
        EXPECT_LT(lastTop, limit) << size;
        // The last line starts above the limit, and one more step would reach it. So the body
        // holds every line that fits and no more, allowing 0.01 of rounding.
        EXPECT_GE(lastTop + step, limit - 0.01) << size;
        // Nothing of the body reaches the banner.
        EXPECT_LT(body.back().yMax, bannerTops[0]) << size;
    }
    // Bigger type fits fewer lines, and even 7-point type can't fit all 400.
    EXPECT_LT(linesAtSize[12], linesAtSize[7]);
    EXPECT_LT(linesAtSize[7], 400u);
}

TEST_F(PrintTest, NothingToPrintSaysSoWithoutAPrintDialog)
{
    ModalScript script;
    // The script accepts the next modal box and records its text.
    script.Then([](QWidget* box) { static_cast<QDialog*>(box)->accept(); });
    run->frame->Print();
    // The expected text includes its trailing spaces.
    EXPECT_EQ(script.texts, QStringList{QStringLiteral("Nothing available to print.     ")});
    // The chooser never ran and no file was written, so no print was attempted.
    EXPECT_EQ(chosen, 0);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintTest, APrinterErrorIsReportedNotPrintedEmpty)
{
    Receive(3);
    // The folder doesn't exist, so the printer can't create the file.
    const QString bad = QString::fromStdString(out.File("missing-folder/page.pdf"));
    ToPdf(bad);
    ModalScript script;
    script.Then([](QWidget* box) { static_cast<QDialog*>(box)->accept(); });
    run->frame->Print();
    ASSERT_EQ(script.texts.size(), 1);
    // The message starts with PrintFailedText and names the path that failed.
    EXPECT_TRUE(script.texts[0].startsWith(CPrintCommand::PrintFailedText)) << script.texts[0].toStdString();
    EXPECT_TRUE(script.texts[0].contains(bad));
    // -1 is expected after a print that failed, and also after the cancelled dialog below.
    EXPECT_EQ(commands->Printing().LastLinesPrinted(), -1);
    EXPECT_FALSE(QFile::exists(bad));
    EXPECT_FALSE(run->view->CommScreen()->textCursor().hasSelection());
}

TEST_F(PrintTest, ThePrintDialogFixesThePageRangeAndOffersAFile)
{
    Receive(3);
    // The real print dialog is used here instead of the PDF chooser.
    commands->Printing().SetPrinterChooser(&CPrintCommand::ShowPrintDialog);
    ModalScript script;
    bool inspected = false;
    script.Then([&](QWidget* w) {
        auto* dialog = qobject_cast<QPrintDialog*>(w);
        ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
        // Range, selection and current-page choices are off, and printing to a file stays on.
        // Pages are fixed at 1 to 1.
        EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintPageRange));
        EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintSelection));
        EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintCurrentPage));
        EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintToFile));
        EXPECT_EQ(dialog->minPage(), 1);
        EXPECT_EQ(dialog->maxPage(), 1);
        EXPECT_EQ(dialog->fromPage(), 1);
        EXPECT_EQ(dialog->toPage(), 1);
        inspected = true;
        dialog->reject();
    });
    run->frame->Print();
    EXPECT_TRUE(inspected);
    EXPECT_TRUE(script.texts.isEmpty());
    EXPECT_EQ(commands->Printing().LastLinesPrinted(), -1);
    // Cancelled: the caret is back at the end with nothing selected.
    EXPECT_FALSE(run->view->CommScreen()->textCursor().hasSelection());
}
