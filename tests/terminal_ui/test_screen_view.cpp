// The communications screen under a stream and as a view: every byte fed at
// the poll ceiling reaches the screen, a poll paints only the rows it
// changed, wrapping follows the window width, and the mouse and
// keys select the text as shown.
#include "tests/terminal_ui/UiTestSupport.h"

#include "terminal/core/CPortSession.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CVideoScreen.h"

#include <QApplication>
#include <QClipboard>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace velmora;
using namespace velmora::lorvex;
using velmora::testing::WaitFor;

namespace {

// Collects the paint events a widget gets.
class PaintSpy : public QObject {
public:
    explicit PaintSpy(QWidget* widget) { widget->installEventFilter(this); }
    std::vector<QRect> rects;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            rects.push_back(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }
};

std::vector<uint16_t> Wide(const QString& text)
{
    std::vector<uint16_t> out;
    for (QChar c : text)
        out.push_back(c.unicode());
    return out;
}

void Append(CVideoScreen& screen, const QString& text)
{
    const std::vector<uint16_t> chars = Wide(text);
    screen.AppendText(static_cast<int>(chars.size()), chars.data());
}

// Lets the posted repaints run.
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A shown screen of its own, of a known size.
struct ShownScreen {
    ShownScreen()
    {
        screen.resize(640, 400);
        screen.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&screen));
        Settle();
    }
    // Where the character at (row on screen, cell) is.
    QPoint At(int row, int cell) const
    {
        return QPoint(static_cast<int>(cell * screen.CellWidth()) + 1, row * screen.RowHeight() + screen.RowHeight() / 2);
    }
    CVideoScreen screen;
};

} // namespace

TEST(ScreenStream, EveryByteFedAtThePollCeilingIsShown)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair pty;
    env.Ports().Link(3, pty.SlavePath());
    velmora::testing::RunningApp run({QStringLiteral("-C3")});
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.view->Session().IsOpen());
    ASSERT_TRUE(run.view->Session().IsPolling());
    CVideoScreen* screen = run.view->CommScreen();
    screen->Clear();

    // Gauge lines with a control byte now and then; what the screen must
    // show for them is worked out here, byte by byte.
    constexpr int Rate = CPortSession::MaxReadPerPoll * 1000 / CPortSession::PollIntervalMs;  // 80 000 B/s
    constexpr int Seconds = 4;
    std::vector<unsigned char> stream;
    QString expected;
    for (int i = 0; stream.size() < static_cast<size_t>(Rate * Seconds); ++i) {
        const std::string line = "+" + std::to_string(10000 + i % 90000) + ".345 mm";
        for (char c : line) {
            stream.push_back(static_cast<unsigned char>(c));
            expected += QLatin1Char(c);
        }
        switch (i % 7) {
        case 2: stream.push_back(0x1B); expected += QStringLiteral("{Esc}"); break;
        case 4: stream.push_back(0x00); expected += QStringLiteral("{NUL}"); break;
        case 6: stream.push_back(0xFF); expected += QStringLiteral("{\\xff}"); break;
        default: break;
        }
        stream.push_back(13);
        stream.push_back(10);
        expected += QLatin1Char('\n');
    }

    // The device sends at the poll ceiling on a fixed schedule, 10 ms apart.
    std::thread device([&] {
        const size_t tick = Rate / 100;
        auto next = std::chrono::steady_clock::now();
        for (size_t at = 0; at < stream.size(); at += tick) {
            const size_t n = std::min(tick, stream.size() - at);
            pty.Send(std::vector<unsigned char>(stream.begin() + static_cast<long>(at),
                                                stream.begin() + static_cast<long>(at + n)));
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
        }
    });
    // However slow the machine, every character arrives in the end.
    const bool arrived = WaitFor([&] { return screen->ShownText().size() >= expected.size(); }, 120000);
    device.join();
    ASSERT_TRUE(arrived) << screen->ShownText().size() << " of " << expected.size() << " characters";
    Settle();
    EXPECT_EQ(screen->ShownText().size(), expected.size());
    EXPECT_EQ(screen->ShownText(), expected);
    EXPECT_EQ(run.view->Session().WaitingBytes(), 0);
    EXPECT_TRUE(screen->EndInView());
}

TEST(ScreenView, APollPaintsOnlyTheRowsItChanged)
{
    ShownScreen shown;
    CVideoScreen& screen = shown.screen;
    for (int i = 0; i < 3000; ++i)
        Append(screen, QStringLiteral("+%1.345 mm\r\n").arg(i));
    Append(screen, QStringLiteral("warm-up\r\n"));
    Settle();
    ASSERT_GT(screen.TotalRows(), screen.PageRows());
    ASSERT_TRUE(screen.EndInView());

    PaintSpy view(screen.viewport());
    PaintSpy bar(screen.verticalScrollBar());
    PaintSpy frame(&screen);
    for (int i = 0; i < 20; ++i) {
        view.rects.clear();
        Append(screen, QStringLiteral("+%1.000 mm\r\n").arg(i));
        ASSERT_TRUE(WaitFor([&] { return !view.rects.empty(); }));
        // The rows above moved by a blit: painted are the row that held the
        // end and the new one (and the part row at the bottom).
        QRect painted;
        for (const QRect& r : view.rects)
            painted |= r;
        EXPECT_LT(painted.height(), 3 * screen.RowHeight()) << i;
        EXPECT_TRUE(screen.EndInView());
    }
    // The handle of a long history stays put: the bar and the frame behind
    // it are not painted again.
    EXPECT_TRUE(bar.rects.empty());
    EXPECT_TRUE(frame.rects.empty());
    EXPECT_EQ(screen.ShownText().right(12), QStringLiteral("\n+19.000 mm\n"));
}

TEST(ScreenView, APollOfMoreThanAPageRepaintsTheScreenOnce)
{
    ShownScreen shown;
    CVideoScreen& screen = shown.screen;
    QString many;
    for (int i = 0; i < 3 * screen.PageRows(); ++i)
        many += QStringLiteral("row %1\r").arg(i);
    PaintSpy view(screen.viewport());
    Append(screen, many);
    ASSERT_TRUE(WaitFor([&] { return !view.rects.empty(); }));
    Settle();
    ASSERT_EQ(view.rects.size(), 1u);
    EXPECT_EQ(view.rects.front(), screen.viewport()->rect());
    EXPECT_TRUE(screen.EndInView());
    EXPECT_EQ(screen.TopRow(), screen.TotalRows() - screen.PageRows());
}

TEST(ScreenView, WrapsByCharacterAtTheWindowWidth)
{
    ShownScreen shown;
    CVideoScreen& screen = shown.screen;
    screen.Clear();  // the vertical scroll bar stays from here on
    Settle();
    const int columns = static_cast<int>((screen.viewport()->width() - CScreenView::RightMargin) / screen.CellWidth());
    ASSERT_GT(columns, 10);
    struct Case {
        int length;
        long long rows;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{columns, 1}, Case{columns + 1, 2}, Case{5 * columns / 2, 3}}) {
        screen.Clear();
        Append(screen, QString(c.length, QLatin1Char('w')));
        EXPECT_EQ(screen.TotalRows(), c.rows) << c.length;
    }
    // Without wrapping the line is one row; received text leaves the view
    // where it is, typed text makes it follow the caret sideways, and a
    // new line goes back to the left edge.
    screen.setLineWrapMode(QPlainTextEdit::NoWrap);
    EXPECT_EQ(screen.lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(screen.TotalRows(), 1);
    Append(screen, QStringLiteral("+"));
    EXPECT_GT(screen.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(screen.horizontalScrollBar()->value(), 0);
    screen.TypeChar('-');
    EXPECT_GT(screen.horizontalScrollBar()->value(), 0);
    screen.TypeChar(13);
    EXPECT_EQ(screen.horizontalScrollBar()->value(), 0);
    screen.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(screen.TotalRows(), 4);
    EXPECT_EQ(screen.horizontalScrollBar()->maximum(), 0);
    // A narrower window gives more rows; the end stays in view.
    screen.resize(screen.width() / 2, screen.height());
    Settle();
    EXPECT_GT(screen.TotalRows(), 4);
    EXPECT_TRUE(screen.EndInView());
}

TEST(ScreenView, LargerFontGivesTallerRowsAndKeepsTheEndInView)
{
    ShownScreen shown;
    CVideoScreen& screen = shown.screen;
    for (int i = 0; i < 200; ++i)
        Append(screen, QStringLiteral("line %1\r").arg(i));
    const int rowHeight = screen.RowHeight();
    const int pageRows = screen.PageRows();
    screen.SetFontPoints(25);
    EXPECT_GT(screen.RowHeight(), rowHeight);
    EXPECT_LT(screen.PageRows(), pageRows);
    EXPECT_TRUE(screen.EndInView());
    EXPECT_EQ(screen.ShownText().count(QLatin1Char('\n')), 200);
}

TEST(ScreenView, MouseAndKeysSelectTheTextAsShown)
{
    ShownScreen shown;
    CVideoScreen& screen = shown.screen;
    Append(screen, QStringLiteral("hello world\rsecond line\r"));
    screen.setFocus();
    QWidget* viewport = screen.viewport();

    // Drag from "w" of the first row to after "second" on the next.
    QTest::mousePress(viewport, Qt::LeftButton, {}, shown.At(0, 6));
    QTest::mouseMove(viewport, shown.At(1, 3));
    QTest::mouseMove(viewport, shown.At(1, 6));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, shown.At(1, 6));
    EXPECT_EQ(screen.SelectedText(), QStringLiteral("world\nsecond"));
    EXPECT_TRUE(screen.textCursor().hasSelection());
    screen.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("world\nsecond"));

    // Shift with the movement keys goes on from there.
    QTest::keyClick(&screen, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&screen, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(screen.SelectedText(), QStringLiteral("world\nsecond line"));
    QTest::keyClick(&screen, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(screen.SelectedText(), QStringLiteral("world"));

    // A double click takes the word; select all everything (Ctrl+A is a
    // character to send; Ctrl+C belongs to the frame's Copy command, which
    // calls copy()).
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, shown.At(1, 2));
    EXPECT_EQ(screen.SelectedText(), QStringLiteral("second"));
    screen.selectAll();
    EXPECT_EQ(screen.SelectedText(), QStringLiteral("hello world\nsecond line\n"));
    screen.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello world\nsecond line\n"));

    // Text arriving puts the caret at the end with nothing selected.
    Append(screen, QStringLiteral("x"));
    EXPECT_FALSE(screen.textCursor().hasSelection());
    EXPECT_EQ(screen.SelectedText(), QString());
    // The print command's calls: all, then back to the end.
    screen.selectAll();
    EXPECT_EQ(screen.textCursor().selectionEnd(), screen.ShownText().size());
    screen.moveCursor(QTextCursor::End);
    EXPECT_FALSE(screen.textCursor().hasSelection());
}

TEST(ScreenView, RowsClearWhatWasDrawnInThemBefore)
{
    ShownScreen shown;
    CVideoScreen& screen = shown.screen;
    const int page = screen.PageRows();
    // Long lines first, then short ones one poll at a time: each poll blits
    // the rows up and paints the bottom ones over what was there.
    for (int i = 0; i < page; ++i)
        Append(screen, QLatin1Char('\r') + QString(60, QLatin1Char('W')));
    Settle();
    for (int i = 0; i < page; ++i) {
        Append(screen, QStringLiteral("\rab\rab"));
        Settle();
    }
    // What the window shows (its backing store): right of "ab" every row is
    // background.
    QWindow* window = screen.windowHandle();
    ASSERT_NE(window, nullptr);
    const QImage image = window->screen()->grabWindow(window->winId()).toImage();
    ASSERT_FALSE(image.isNull());
    const QPoint origin = screen.viewport()->mapTo(&screen, QPoint(0, 0));
    const int from = static_cast<int>(4 * screen.CellWidth());
    int foreign = 0;
    for (int y = 0; y < screen.viewport()->height(); y += 2) {
        for (int x = from; x < screen.viewport()->width(); x += 3) {
            if (image.pixelColor(origin + QPoint(x, y)) != QColor(Qt::black))
                ++foreign;
        }
    }
    EXPECT_EQ(foreign, 0);
    // ...and the rows still show their text.
    int lit = 0;
    for (int y = 0; y < screen.RowHeight() * page; ++y) {
        for (int x = 0; x < from; ++x)
            lit += image.pixelColor(origin + QPoint(x, y)) != QColor(Qt::black) ? 1 : 0;
    }
    EXPECT_GT(lit, page * 10);
}

namespace {

// Whether the window (its backing store) shows what the screen holds now.
bool StoreShowsTheText(CVideoScreen& screen)
{
    QWindow* window = screen.windowHandle();
    const QImage store = window->screen()->grabWindow(window->winId()).toImage();
    const QRect area(screen.viewport()->mapTo(&screen, QPoint(0, 0)), screen.viewport()->size());
    const QImage fresh = screen.viewport()->grab().toImage().convertToFormat(store.format());
    return store.copy(area) == fresh;
}

QString Pages(CVideoScreen& screen, int pages, const QString& tag)
{
    QString many;
    for (int i = 0; i < pages * screen.PageRows(); ++i)
        many += QStringLiteral("%1 %2\r").arg(tag).arg(i);
    return many;
}

} // namespace

TEST(ScreenView, AFloodIsDrawnOncePerFrameTimeAndEndsOnItsLastText)
{
    ShownScreen shown;
    CVideoScreen& screen = shown.screen;
    for (int i = 0; i < 3 * screen.PageRows(); ++i)
        Append(screen, QStringLiteral("history %1\r").arg(i));
    Settle();
    PaintSpy view(screen.viewport());
    screen.SetFloodFrameMs(600000);
    // The first page-replacing poll is drawn at once; the ones after it
    // within the frame time wait for one frame that shows them all.
    Append(screen, Pages(screen, 2, QStringLiteral("first")));
    Settle();
    ASSERT_EQ(view.rects.size(), 1u);
    Append(screen, Pages(screen, 2, QStringLiteral("second")));
    Append(screen, Pages(screen, 2, QStringLiteral("third")));
    ASSERT_TRUE(screen.FramePending());
    Settle();
    ASSERT_EQ(view.rects.size(), 1u);
    EXPECT_FALSE(StoreShowsTheText(screen));
    // The frame falls due.
    screen.SetFloodFrameMs(CScreenView::FloodFrameMs);
    QSignalSpy paced(&screen, &CScreenView::FramePaced);
    ASSERT_TRUE(paced.wait(10000));
    ASSERT_TRUE(WaitFor([&] { return view.rects.size() == 2; }));
    Settle();
    EXPECT_EQ(view.rects.back(), screen.viewport()->rect());
    EXPECT_TRUE(StoreShowsTheText(screen));
    EXPECT_TRUE(screen.EndInView());
    // The scroll bar caught up with the text.
    EXPECT_EQ(screen.verticalScrollBar()->value(), screen.TopRow());
    EXPECT_EQ(screen.verticalScrollBar()->maximum(), screen.TotalRows() - screen.PageRows());
}

TEST(ScreenView, ScrollingWhileAFloodFrameIsDueDrawsTheTextNotTheOldRows)
{
    ShownScreen shown;
    CVideoScreen& screen = shown.screen;
    screen.SetFloodFrameMs(600000);  // the frame is only ever due here
    Append(screen, Pages(screen, 3, QStringLiteral("old")));
    Settle();
    Append(screen, Pages(screen, 3, QStringLiteral("new")));
    ASSERT_TRUE(screen.FramePending());
    Settle();
    EXPECT_FALSE(StoreShowsTheText(screen));
    // Three rows up on the scroll bar: a blit would move the old page.
    for (int i = 0; i < 3; ++i)
        screen.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    Settle();
    EXPECT_FALSE(screen.FramePending());
    EXPECT_TRUE(StoreShowsTheText(screen));
    EXPECT_EQ(screen.verticalScrollBar()->value(), screen.TopRow());
}
