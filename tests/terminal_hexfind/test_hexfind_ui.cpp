// The hex view and Find in the running terminal, on a pseudo-terminal
// entered as COM3: rows in both colours, switching views, hex pairs typed
// and sent, Copy of what is shown, the find bar.
#include "tests/terminal_ui/UiTestSupport.h"

#include "terminal/hexfind/ui/CFindBar.h"
#include "terminal/hexfind/ui/CHexView.h"
#include "terminal/hexfind/ui/HexFindUi.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CMainFrame.h"
#include "terminal/ui/CPrintCommand.h"
#include "terminal/ui/CVideoScreen.h"
#include "terminal/ui/StampUi.h"

#include <QApplication>
#include <QDateTime>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace velmora::lorvex;
using namespace velmora::lorvex::hexfind;
using namespace velmora::testing;

namespace {

struct Terminal {
    CleanEnvironment env;
    PtyPair device;
    std::unique_ptr<RunningApp> run;
    CVideoScreen* screen = nullptr;
    HexFindUi* ui = nullptr;

    Terminal()
    {
        env.Ports().Link(3, device.SlavePath());
        run = std::make_unique<RunningApp>(QStringList{QStringLiteral("-C3")});
        screen = run->view ? run->view->CommScreen() : nullptr;
        ui = run->frame ? run->frame->findChild<HexFindUi*>() : nullptr;
    }
    bool Ready() const { return run->started && run->view->Session().IsOpen() && ui != nullptr; }
    // Received bytes, waited for until the screen holds them.
    bool Receive(const std::string& bytes)
    {
        const long long want = screen->Bytes().End() + static_cast<long long>(bytes.size());
        device.Send(bytes);
        return WaitFor([&] { return screen->Bytes().End() == want; }, 20000);
    }
    std::string Sent(size_t count) const
    {
        const auto got = const_cast<PtyPair&>(device).Receive(count, std::chrono::milliseconds(10000));
        return std::string(got.begin(), got.end());
    }
};

// How many pixels of a colour a row of the hex view shows.
int PixelsOf(CHexView* view, int row, QColor colour)
{
    const QImage image = view->viewport()->grab().toImage();
    int n = 0;
    for (int y = row * view->RowHeight(); y < (row + 1) * view->RowHeight() && y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)).rgb() == colour.rgb())
                ++n;
    return n;
}

TEST(HexViewUi, RowsOfBothDirectionsWithControlAndHighBytesInTheirColours)
{
    Terminal t;
    ASSERT_TRUE(t.Ready());
    t.screen->setFocus();
    QTest::keyClicks(t.screen, QStringLiteral("hi"));            // sent, green
    ASSERT_EQ(t.Sent(2), "hi");
    ASSERT_TRUE(t.Receive(std::string("\x01" "A\x7F\x80\xFF\r\n", 7) + std::string(12, 'z')));  // received, yellow

    // Described display stays the default.
    EXPECT_FALSE(t.ui->HexShown());
    const QString text = t.screen->ShownText();

    t.ui->HexAction()->trigger();
    ASSERT_TRUE(t.ui->HexShown());
    CHexView* hex = t.ui->HexView();
    ASSERT_TRUE(hex->isVisible());
    EXPECT_EQ(hex->RowsText(true).toStdString(),
              "00000000  68 69" + std::string(45, ' ') + "hi\n"
              "00000002  01 41 7F 80 FF 0D 0A 7A  7A 7A 7A 7A 7A 7A 7A 7A  .A.....zzzzzzzzz\n"
              "00000012  7A 7A 7A" + std::string(42, ' ') + "zzz");
    const ByteHistory& bytes = t.screen->Bytes();
    EXPECT_FALSE(bytes.RowAt(bytes.FirstRow()).received);
    EXPECT_TRUE(bytes.RowAt(bytes.FirstRow() + 1).received);
    // Drawn in the colours of their directions: the sent row green only,
    // the received ones yellow only.
    hex->ScrollToRow(bytes.FirstRow());
    ASSERT_EQ(hex->TopRow(), bytes.FirstRow());
    EXPECT_GT(PixelsOf(hex, 0, CVideoScreen::TransmittedColour), 0);
    EXPECT_EQ(PixelsOf(hex, 0, CVideoScreen::ReceivedColour), 0);
    EXPECT_GT(PixelsOf(hex, 1, CVideoScreen::ReceivedColour), 0);
    EXPECT_EQ(PixelsOf(hex, 1, CVideoScreen::TransmittedColour), 0);

    // Back to text and to hex again: the whole history, in both.
    t.ui->HexAction()->trigger();
    EXPECT_FALSE(hex->isVisible());
    EXPECT_EQ(t.screen->ShownText(), text);
    t.ui->SetHexShown(true);
    EXPECT_EQ(hex->RowsText(true).count(QLatin1Char('\n')), 2);
    // Kept in the profile, not in the parameters file.
    EXPECT_TRUE(QSettings().value(QLatin1String(HexFindUi::HexViewKey)).toBool());
}

TEST(HexViewUi, WithTimestampsShownEachRowCarriesItsFirstBytesArrival)
{
    Terminal t;
    ASSERT_TRUE(t.Ready());
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(t.Receive(std::string(20, 'r')));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    t.ui->SetHexShown(true);
    CHexView* hex = t.ui->HexView();
    auto* stamps = t.run->frame->findChild<StampUi*>();
    ASSERT_NE(stamps, nullptr);
    stamps->ShowAction()->setChecked(true);
    EXPECT_TRUE(hex->ShowTimes());
    const QStringList rows = hex->RowsText(true).split(QLatin1Char('\n'));
    ASSERT_EQ(rows.size(), 2);
    const ByteHistory& bytes = t.screen->Bytes();
    for (int i = 0; i < 2; ++i) {
        const ByteHistory::Row row = bytes.RowAt(bytes.FirstRow() + i);
        EXPECT_GE(row.timeMs, before - 1);
        EXPECT_LE(row.timeMs, after + 1);
        EXPECT_TRUE(rows[i].startsWith(QDateTime::fromMSecsSinceEpoch(row.timeMs).toString(QStringLiteral("HH:mm:ss.zzz ")) +
                                       bytes.RowText(bytes.FirstRow() + i, false).left(8)))
            << rows[i].toStdString();
    }
    stamps->ShowAction()->setChecked(false);
    EXPECT_FALSE(hex->ShowTimes());
    EXPECT_TRUE(hex->RowsText(true).startsWith(QStringLiteral("00000000  72")));
}

TEST(HexViewUi, SwitchingViewsKeepsTheSelectionsBytesAndCopyGivesWhatIsShown)
{
    Terminal t;
    ASSERT_TRUE(t.Ready());
    ASSERT_TRUE(t.Receive("first line\r"));
    ASSERT_TRUE(t.Receive("second\r"));
    ASSERT_TRUE(t.Receive("third line here\r"));
    // The second line selected in the text view.
    const QString shown = t.screen->ShownText();
    const long long from = shown.indexOf(QStringLiteral("second"));
    t.screen->Select(from, from + 6);
    t.ui->SetHexShown(true);
    CHexView* hex = t.ui->HexView();
    ASSERT_TRUE(hex->HasSelection());
    const ByteHistory& bytes = t.screen->Bytes();
    const ByteHistory::Row first = bytes.RowAt(hex->SelectionFirstRow());
    const ByteHistory::Row last = bytes.RowAt(hex->SelectionLastRow());
    EXPECT_EQ(hex->SelectionFirstRow(), bytes.FirstRow());      // "second" is bytes 11 to 16:
    EXPECT_EQ(hex->SelectionLastRow(), bytes.FirstRow() + 1);   // rows 0 and 1, not row 2
    EXPECT_EQ(first.offset, 0);
    EXPECT_EQ(last.offset, 16);
    // Copy from the hex view: its rows as shown.
    t.screen->setFocus();
    QTest::keySequence(t.screen, QKeySequence::Copy);
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied, bytes.RowText(bytes.FirstRow(), false) + QLatin1Char('\n') + bytes.RowText(bytes.FirstRow() + 1, false));
    EXPECT_TRUE(copied.startsWith(QStringLiteral("00000000  66 69 72 73"))) << copied.toStdString();
    // Print takes the same (the screen's selected text as the print command asks it).
    EXPECT_EQ(t.screen->SelectedText(), copied);
    // Back in the text view: the lines of the selected rows are selected.
    t.ui->SetHexShown(false);
    EXPECT_TRUE(t.screen->SelectedText().contains(QStringLiteral("second")));
    t.screen->CaretToEnd();
    EXPECT_EQ(t.screen->SelectedText(), QString()) << "in the text view the text's own selection again";
}

TEST(HexViewUi, SwitchingViewsKeepsThePlaceInTheHistory)
{
    Terminal t;
    ASSERT_TRUE(t.Ready());
    std::string lines;
    for (int i = 0; i < 300; ++i)
        lines += "line " + std::to_string(1000 + i) + "\r";   // 10 bytes a line
    ASSERT_TRUE(t.Receive(lines));
    const ByteHistory& bytes = t.screen->Bytes();
    const CScreenLines& store = t.screen->Lines();
    // The text view at its top: the hex view opens at the first row.
    t.screen->moveCursor(QTextCursor::Start);
    ASSERT_FALSE(t.screen->EndInView());
    t.ui->SetHexShown(true);
    CHexView* hex = t.ui->HexView();
    EXPECT_EQ(hex->TopRow(), bytes.FirstRow());
    // Hex view scrolled to the row of "line 1150": the text view goes to the
    // line of that row's first byte.
    const long long offset = 150 * 10;
    hex->ScrollToRow(bytes.RowOf(offset) + hex->PageRows() - 1);  // brought in view at the bottom...
    hex->ScrollToRow(bytes.RowOf(offset));                        // ...then scrolled up to the top
    ASSERT_EQ(hex->TopRow(), bytes.RowOf(offset));
    t.ui->SetHexShown(false);
    const long long caretLine = t.screen->Caret().line;
    const QString shown = store.TextBetween({caretLine, 0}, {caretLine, store.Length(caretLine)});
    // The line of the top row's first byte (byte 1488: "line 1148").
    EXPECT_EQ(shown, QStringLiteral("line %1").arg(1000 + bytes.RowAt(hex->TopRow()).offset / 10)) << shown.toStdString();
    EXPECT_EQ(shown, QStringLiteral("line 1148"));
    EXPECT_FALSE(t.screen->EndInView());
}

TEST(HexViewUi, PrintGivesTheHexRows)
{
    Terminal t;
    ASSERT_TRUE(t.Ready());
    ASSERT_TRUE(t.Receive(std::string("\x02" "PRINT ME\x03\r\n", 12) + std::string(20, '#')));
    t.ui->SetHexShown(true);
    TempDir out;
    const QString pdf = QString::fromStdString(out.File("hex.pdf"));
    CPrintCommand print(t.run->frame);
    print.SetPrinterChooser([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    print.Run(*t.screen, QStringLiteral("Lorvex"), 9);
    // Nothing selected: every row, as the view shows them.
    EXPECT_EQ(print.LastLinesPrinted(), 2);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    EXPECT_TRUE(printed.contains(QStringLiteral("00000000 02 50 52 49 4E 54 20 4D 45 03 0D 0A 23 23 23 23 .PRINT ME...####")))
        << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("00000010 23 23"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("{STX}"))) << "not the text view's names";
}

TEST(HexViewUi, TypedHexPairsAreSentAsBytesAndAnythingElseIsRefused)
{
    Terminal t;
    ASSERT_TRUE(t.Ready());
    t.ui->SetHexShown(true);
    t.screen->setFocus();
    QTest::keyClicks(t.screen, QStringLiteral("0d0a"));
    EXPECT_EQ(t.Sent(2), "\r\n");
    // Refused keys send nothing; a blank between pairs is fine; the next
    // byte on the line is the one typed after them.
    QTest::keyClicks(t.screen, QStringLiteral("zq!"));
    QTest::keyClick(t.screen, Qt::Key_Return);
    QTest::keyClicks(t.screen, QStringLiteral("0"));
    EXPECT_EQ(t.ui->HexView()->Pending(), QStringLiteral("0_")) << "the half pair is shown";
    QTest::keyClick(t.screen, Qt::Key_Backspace);  // the half pair forgotten
    EXPECT_EQ(t.ui->HexView()->Pending(), QString());
    QTest::keyClicks(t.screen, QStringLiteral(" 41 "));
    EXPECT_EQ(t.Sent(1), "A");
    // Shown as sent, in the hex view's rows.
    ASSERT_TRUE(WaitFor([&] { return t.screen->Bytes().End() == 3; }, 10000));
    EXPECT_FALSE(t.screen->Bytes().RowAt(t.screen->Bytes().FirstRow()).received);
    EXPECT_EQ(t.ui->HexView()->RowsText(true).left(18), QStringLiteral("00000000  0D 0A 41"));
}

TEST(FindUi, FindsAcrossTheStoresCutAndTheColourChangeAndAfterOldLinesWent)
{
    Terminal t;
    ASSERT_TRUE(t.Ready());
    t.screen->setFocus();
    QTest::keyClicks(t.screen, QStringLiteral("ab"));  // green
    ASSERT_EQ(t.Sent(2), "ab");
    ASSERT_TRUE(t.Receive("cd\r"));                     // yellow, same line
    ASSERT_TRUE(t.Receive(std::string(1997, '.') + "MARKER" + std::string(50, '.') + "\r"));

    // Ctrl+F opens the bar under the screen, no dialog.
    QTest::keyClick(t.run->frame, Qt::Key_F, Qt::ControlModifier);
    CFindBar* bar = t.ui->FindBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(WaitFor([&] { return bar->isVisible() && bar->Edit()->hasFocus(); }, 10000));
    EXPECT_GE(bar->mapTo(t.run->frame, QPoint(0, 0)).y(), t.screen->mapTo(t.run->frame, QPoint(0, t.screen->height())).y());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    QTest::keyClicks(bar->Edit(), QStringLiteral("marker"));
    EXPECT_EQ(bar->CountText(), QStringLiteral("1 of 1"));
    EXPECT_EQ(t.screen->SelectedText(), QStringLiteral("MARKER"));
    QTest::keyClick(bar->Edit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(bar->Edit(), QStringLiteral("bc"));
    EXPECT_EQ(bar->CountText(), QStringLiteral("1 of 1"));
    EXPECT_EQ(t.screen->SelectedText(), QStringLiteral("bc"));
    const int bcAt = static_cast<int>(t.screen->CurrentSelection().start);
    EXPECT_EQ(t.screen->ColourAt(bcAt), CVideoScreen::TransmittedColour);
    EXPECT_EQ(t.screen->ColourAt(bcAt + 1), CVideoScreen::ReceivedColour);

    // Lines "n ok": next, previous, wrap; then old lines dropped.
    t.screen->SetHistoryLines(6);
    std::string lines;
    for (int i = 0; i < 5; ++i)
        lines += "row " + std::to_string(i) + " ok\r";
    ASSERT_TRUE(t.Receive(lines));
    QTest::keyClick(bar->Edit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(bar->Edit(), QStringLiteral("ok"));
    EXPECT_EQ(bar->CountText(), QStringLiteral("5 of 5"));   // the newest first
    QTest::keyClick(bar->Edit(), Qt::Key_Return);            // wraps to the oldest
    EXPECT_EQ(bar->CountText(), QStringLiteral("1 of 5"));
    QTest::keyClick(bar->Edit(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(bar->CountText(), QStringLiteral("5 of 5"));
    QTest::keyClick(bar->Edit(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(bar->CountText(), QStringLiteral("4 of 5"));
    const CScreenLines& store = t.screen->Lines();
    EXPECT_EQ(t.screen->SelectedText(), QStringLiteral("ok"));
    const long long line = store.FromShownIndex(t.screen->CurrentSelection().start).line;
    EXPECT_EQ(store.TextBetween({line, 0}, {line, store.Length(line)}), QStringLiteral("row 3 ok"));
    // Three more lines: rows 0 to 2 go; the count follows, the match held
    // ("row 3") is found again at its new place.
    ASSERT_TRUE(t.Receive("row 5 ok\rrow 6 ok\rrow 7 ok\r"));
    ASSERT_TRUE(WaitFor([&] { return bar->CountText() == QStringLiteral("1 of 5"); }, 10000)) << bar->CountText().toStdString();
    QTest::keyClick(bar->Edit(), Qt::Key_Return);
    EXPECT_EQ(bar->CountText(), QStringLiteral("2 of 5"));
    const long long next = store.FromShownIndex(t.screen->CurrentSelection().start).line;
    EXPECT_EQ(store.TextBetween({next, 0}, {next, store.Length(next)}), QStringLiteral("row 4 ok"));

    // In the hex view the bar finds bytes typed as hex.
    t.ui->SetHexShown(true);
    QTest::keyClick(bar->Edit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(bar->Edit(), QStringLiteral("6f 6b 0d"));
    EXPECT_EQ(bar->CountText(), QStringLiteral("5 of 5"));
    // The other matches in view are marked too; closing the bar clears them.
    CHexView* hex = t.ui->HexView();
    hex->ScrollToEnd();
    int grey = 0;
    for (int row = 0; row < hex->PageRows(); ++row)
        grey += PixelsOf(hex, row, Qt::darkGray);
    EXPECT_GT(grey, 0);
    QTest::keyClick(bar->Edit(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    grey = 0;
    for (int row = 0; row < hex->PageRows(); ++row)
        grey += PixelsOf(hex, row, Qt::darkGray);
    EXPECT_EQ(grey, 0);
    EXPECT_TRUE(t.screen->hasFocus());
}

TEST(FindUi, HexViewCommandInTheEditAndContextMenus)
{
    Terminal t;
    ASSERT_TRUE(t.Ready());
    QMenu* edit = t.run->frame->menuBar()->actions().at(1)->menu();
    EXPECT_TRUE(edit->actions().contains(t.ui->HexAction()));
    EXPECT_TRUE(edit->actions().contains(t.ui->FindAction()));
    EXPECT_EQ(t.ui->HexAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+H")));
    QMenu context;
    emit t.screen->ContextMenuPreparing(&context);
    EXPECT_TRUE(context.actions().contains(t.ui->HexAction()));
    QTest::keyClick(t.run->frame, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(t.ui->HexShown());
}

} // namespace
