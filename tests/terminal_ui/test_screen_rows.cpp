// How the communications screen lays its text out in rows and how the keys
// and the mouse move through them: a stream without line breaks is one
// line (wrapped at the window's width at blanks, or one row with a
// horizontal scroll bar), braced names stay whole, received text never
// scrolls sideways, Ctrl+A is a character to send, and the paging, row and
// word keys behave as in a text widget. Colours reach screen readers over
// the real AT-SPI bridge (on X).
#include "terminal/core/RowWrap.h"
#include "terminal/ui/CUserCmdScreen.h"
#include "terminal/ui/CVideoScreen.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velmora::lorvex;

namespace {

bool WaitUntil(const std::function<bool()>& done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

// Bytes as the poll hands them on: at most 4000 at a time.
void Receive(CVideoScreen& screen, const std::string& bytes)
{
    screen.SetInsertionColour(CVideoScreen::ReceivedColour);
    std::vector<uint16_t> chunk;
    for (size_t at = 0; at < bytes.size(); at += 4000) {
        const size_t n = std::min<size_t>(4000, bytes.size() - at);
        chunk.assign(n, 0);
        for (size_t i = 0; i < n; ++i)
            chunk[i] = static_cast<unsigned char>(bytes[at + i]);
        screen.AppendText(static_cast<int>(n), chunk.data());
    }
}

int Columns(const CVideoScreen& screen)
{
    return static_cast<int>((screen.viewport()->width() - CScreenView::RightMargin) / screen.CellWidth());
}

void Key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
{
    QTest::sendKeyEvent(QTest::Click, widget, key, text, mods);
}

class ScreenRowsTest : public ::testing::Test {
protected:
    ScreenRowsTest()
    {
        screen.resize(640, 400);
        screen.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&screen));
    }
    long long Row(long long index) const { return (screen.CharacterRect(index).top() / screen.RowHeight()) + screen.TopRow(); }
    int X(long long index) const { return screen.CharacterRect(index).left(); }
    long long CaretIndex() const { return screen.Lines().ShownIndex(screen.Caret()); }

    CVideoScreen screen;
};

} // namespace

// A stream that never breaks its line is one line as shown, whatever the
// store keeps it in: with wrap on, full rows of the window's width; with
// wrap off, one row that scrolls sideways.
struct StreamCase {
    long long bytes;
    bool wrap;
};

class UnbrokenStreamTest : public ScreenRowsTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(UnbrokenStreamTest, RowsFollowTheWindowWidthOnly)
{
    const StreamCase c = GetParam();
    screen.SetWrap(c.wrap);
    std::string bytes(static_cast<size_t>(c.bytes), 'x');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    Receive(screen, bytes);
    ASSERT_EQ(screen.ShownText().size(), c.bytes);
    const int columns = Columns(screen);
    const long long rows = c.wrap ? (c.bytes + columns - 1) / columns : 1;
    EXPECT_EQ(screen.TotalRows(), rows);
    // Every character sits in the cell its place in the line gives, in
    // particular around every thousandth one (where a store may cut).
    for (long long k = 1000; k < c.bytes; k += (c.bytes > 100000 ? 997 * 1000 : 1000)) {
        for (long long i : {k - 1, k, k + 1}) {
            if (i >= c.bytes)
                continue;
            const long long row = c.wrap ? i / columns : 0;
            EXPECT_EQ(Row(i), row) << i;
            if (c.wrap) {
                EXPECT_EQ(X(i), static_cast<int>(std::floor((i % columns) * screen.CellWidth()))) << i;
            } else {
                EXPECT_NEAR(X(i) - X(i - 1), screen.CellWidth(), 1.0) << i;  // next cell, same row
            }
        }
    }
    QScrollBar* sideways = screen.horizontalScrollBar();
    if (c.wrap) {
        EXPECT_EQ(sideways->maximum(), 0);
    } else {
        EXPECT_GT(sideways->maximum(), static_cast<int>(std::min<double>(c.bytes * screen.CellWidth(), 1e9)) - screen.width());
        EXPECT_EQ(sideways->value(), 0);
    }
    // One more byte and a line break: the next line starts a row of its own
    // (the longest stream also loses its head to the history limit, which
    // may leave a shorter first row).
    Receive(screen, "!\r\nnext");
    const QString shown = screen.ShownText();
    const long long line = shown.indexOf(QLatin1Char('\n'));
    ASSERT_GT(line, 0);
    const long long lineRows = c.wrap ? (line + columns - 1) / columns : 1;
    EXPECT_GE(screen.TotalRows(), lineRows + 1);
    EXPECT_LE(screen.TotalRows(), lineRows + (line == c.bytes + 1 ? 1 : 2));
    EXPECT_EQ(X(shown.size() - 4), 0);
    EXPECT_EQ(Row(shown.size() - 4), screen.TotalRows() - 1);
}

INSTANTIATE_TEST_SUITE_P(Streams, UnbrokenStreamTest,
                         ::testing::Values(StreamCase{2001, true}, StreamCase{2001, false}, StreamCase{4001, true},
                                           StreamCase{4001, false}, StreamCase{10000000, true},
                                           StreamCase{10000000, false}),
                         [](const ::testing::TestParamInfo<StreamCase>& info) {
                             return std::to_string(info.param.bytes) + (info.param.wrap ? "_wrap" : "_nowrap");
                         });

TEST_F(ScreenRowsTest, BracedNamesAreNeverSplitAcrossRows)
{
    // "ab{Esc}" over and over: no blank anywhere, so rows are cut by
    // character, but never inside a name.
    std::string bytes;
    for (int i = 0; i < 1400; ++i)
        bytes += "ab\x1b";
    Receive(screen, bytes);
    const QString shown = screen.ShownText();
    ASSERT_EQ(shown.size(), 1400 * 7);
    long long rows = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i] == QLatin1Char('{')) {
            EXPECT_EQ(Row(i), Row(i + 4)) << i;
        }
        if (i > 0 && Row(i) != Row(i - 1)) {
            ++rows;
            EXPECT_EQ(X(i), 0) << i;
        }
    }
    EXPECT_EQ(rows + 1, screen.TotalRows());
    EXPECT_GT(screen.TotalRows(), 1400 * 7 / Columns(screen));
}

// The break after the row starting at `start`, for rows of 10 cells.
struct WrapCase {
    const char* text;
    std::vector<long long> starts;  // row starts after the first
};

class RowWrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(RowWrapTest, BreaksAfterTheLastBlankThatFits)
{
    const std::string text = GetParam().text;
    const auto at = [&](long long i) { return text[static_cast<size_t>(i)]; };
    std::vector<long long> starts;
    const long long length = static_cast<long long>(text.size());
    for (long long s = 0;;) {
        const long long next = NextRowStart(at, s, length, 10);
        if (next >= length)
            break;
        ASSERT_GT(next, s);
        starts.push_back(next);
        s = next;
    }
    EXPECT_EQ(starts, GetParam().starts) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowWrapTest,
    ::testing::Values(WrapCase{"short", {}},                                  // fits
                      WrapCase{"0123456789", {}},                             // exactly fits
                      WrapCase{"the quick brown fox jumps", {10, 20}},        // "the quick " "brown fox " "jumps"
                      WrapCase{"fox jumps over", {10}},                       // the blank after a full row hangs
                      WrapCase{"a verylongwordthatdoesnotfit x", {2, 12, 22}},  // by character only inside the long word
                      WrapCase{"abcdefgh{Esc}xyz", {8}},                      // the name goes to the next row whole
                      WrapCase{"abcdefghijklmnopqrstuvwxy", {10, 20}},        // no blank at all
                      WrapCase{"{Esc}{Esc}{Esc}", {10}},                    // a cut between names
                      WrapCase{"abcdefg{Esc}{Esc}x", {7, 17}},                // a cut inside a name moves before it
                      WrapCase{"ab{cdefghijklmn", {10}}));                    // a lone brace is a character

TEST_F(ScreenRowsTest, WordsAreNotBrokenByTheWrap)
{
    std::string bytes;
    for (int i = 0; i < 60; ++i)
        bytes += i % 3 == 0 ? "quick " : i % 3 == 1 ? "brown " : "foxes ";
    Receive(screen, bytes);
    const QString shown = screen.ShownText();
    // Each word lies in one row, and a row starts at a word.
    for (qsizetype i = 0; i + 4 < shown.size(); i += 6) {
        EXPECT_EQ(Row(i), Row(i + 4)) << i;
        if (i > 0 && Row(i) != Row(i - 1)) {
            EXPECT_EQ(X(i), 0) << i;
        }
    }
    EXPECT_GT(screen.TotalRows(), 1);
}

TEST_F(ScreenRowsTest, CtrlAIsTypedInBothWindows)
{
    std::vector<int> typed;
    QObject::connect(&screen, &CVideoScreen::Typed, [&](int code) { typed.push_back(code); });
    screen.setFocus();
    Key(&screen, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
    EXPECT_EQ(typed, std::vector<int>{1});
    EXPECT_EQ(screen.ShownText(), QStringLiteral("{SOH}"));
    EXPECT_FALSE(screen.HasSelection());

    CUserCmdScreen local;
    local.show();
    local.setPlainText(QStringLiteral("AT"));
    local.moveCursor(QTextCursor::End);
    Key(&local, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
    EXPECT_EQ(local.toPlainText(), QStringLiteral("AT\\x01"));
    EXPECT_FALSE(local.textCursor().hasSelection());
}

TEST_F(ScreenRowsTest, AltWithALetterIsNotTyped)
{
    std::vector<int> typed;
    QObject::connect(&screen, &CVideoScreen::Typed, [&](int code) { typed.push_back(code); });
    screen.setFocus();
    Key(&screen, Qt::Key_Q, Qt::AltModifier, QStringLiteral("q"));
    Key(&screen, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));  // a marker after it
    EXPECT_EQ(typed, std::vector<int>{'x'});
    EXPECT_EQ(screen.ShownText(), QStringLiteral("x"));
}

TEST_F(ScreenRowsTest, ReceivedTextScrollsOnlyVerticallyWithoutWrap)
{
    screen.SetWrap(false);
    QScrollBar* sideways = screen.horizontalScrollBar();
    Receive(screen, std::string(500, 'r') + "\r\nshort\r\n");
    EXPECT_GT(sideways->maximum(), 0);
    EXPECT_EQ(sideways->value(), 0);
    EXPECT_EQ(X(501), 0);  // "short" starts at the left edge
    Receive(screen, std::string(300, 's'));
    EXPECT_EQ(sideways->value(), 0);

    // Typed characters keep the caret in view; a typed CR goes back left.
    screen.setFocus();
    for (int i = 0; i < 10; ++i)
        Key(&screen, Qt::Key_T, Qt::NoModifier, QStringLiteral("t"));
    EXPECT_GT(sideways->value(), 0);
    const QRect caretCell = screen.CharacterRect(screen.ShownText().size() - 1);
    EXPECT_GE(caretCell.left(), 0);
    EXPECT_LE(caretCell.right(), screen.viewport()->width());
    Key(&screen, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(sideways->value(), 0);
}

TEST_F(ScreenRowsTest, PageKeysMoveAPage)
{
    std::string bytes;
    for (int i = 0; i < 300; ++i)
        bytes += "line " + std::to_string(i) + "\r\n";
    Receive(screen, bytes);
    screen.setFocus();
    Key(&screen, Qt::Key_Home, Qt::ControlModifier);
    ASSERT_EQ(screen.TopRow(), 0);
    const int page = screen.PageRows();
    ASSERT_GT(page, 3);
    Key(&screen, Qt::Key_PageDown);
    EXPECT_EQ(screen.TopRow(), page);
    EXPECT_EQ(Row(CaretIndex()), page);
    Key(&screen, Qt::Key_PageDown);
    EXPECT_EQ(screen.TopRow(), 2 * page);
    Key(&screen, Qt::Key_PageUp);
    EXPECT_EQ(screen.TopRow(), page);
    EXPECT_EQ(Row(CaretIndex()), page);
}

TEST_F(ScreenRowsTest, HomeAndEndGoToTheRowThenTheLine)
{
    std::string bytes;
    for (int i = 0; i < 40; ++i)
        bytes += "word" + std::to_string(i % 10) + " ";
    Receive(screen, bytes + "\r\nafter");
    const QString shown = screen.ShownText();
    const long long lineEnd = shown.indexOf(QLatin1Char('\n'));
    ASSERT_GT(screen.TotalRows(), 3);
    // The caret into the middle of the second row.
    const long long second = [&] {
        long long i = 1;
        while (Row(i) == Row(0))
            ++i;
        return i;
    }();
    screen.Select(second + 3, second + 3);
    screen.setFocus();
    Key(&screen, Qt::Key_Home);
    EXPECT_EQ(CaretIndex(), second);
    Key(&screen, Qt::Key_Home);
    EXPECT_EQ(CaretIndex(), 0);

    screen.Select(second + 3, second + 3);
    Key(&screen, Qt::Key_End);
    const long long rowEnd = CaretIndex();
    EXPECT_GT(rowEnd, second + 3);
    EXPECT_EQ(Row(rowEnd - 1), Row(second));  // still in the second row
    EXPECT_EQ(screen.CharacterRect(rowEnd).top() / screen.RowHeight() + screen.TopRow(), Row(second))
        << "the caret stays in its row";
    Key(&screen, Qt::Key_End);
    EXPECT_EQ(CaretIndex(), lineEnd);
}

TEST_F(ScreenRowsTest, CtrlArrowsMoveByWords)
{
    Receive(screen, "alpha beta  gamma\r\ndelta");
    screen.setFocus();
    Key(&screen, Qt::Key_Home, Qt::ControlModifier);
    Key(&screen, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(CaretIndex(), 6);
    Key(&screen, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(CaretIndex(), 12);
    Key(&screen, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(CaretIndex(), 17);  // the end of the line
    Key(&screen, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(CaretIndex(), 18);  // the next line
    Key(&screen, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(CaretIndex(), 17);
    Key(&screen, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(CaretIndex(), 12);
    Key(&screen, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(screen.SelectedText(), QStringLiteral("beta  "));
}

TEST_F(ScreenRowsTest, ADragHeldPastTheTopKeepsScrolling)
{
    std::string bytes;
    for (int i = 0; i < 300; ++i)
        bytes += "line " + std::to_string(i) + "\r\n";
    Receive(screen, bytes);
    const long long top = screen.TopRow();
    ASSERT_GT(top, 20);
    QWidget* port = screen.viewport();
    QTest::mousePress(port, Qt::LeftButton, {}, QPoint(20, 20));
    QMouseEvent move(QEvent::MouseMove, QPointF(20, -10), port->mapToGlobal(QPointF(20, -10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    // No more events: the held button keeps the view scrolling.
    EXPECT_TRUE(WaitUntil([&] { return screen.TopRow() <= top - 10; })) << screen.TopRow();
    QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(screen.HasSelection());
    EXPECT_EQ(Row(screen.CurrentSelection().start), screen.TopRow());
}

TEST_F(ScreenRowsTest, ClearTextShowsTheVerticalScrollBar)
{
    Receive(screen, "some\r\ntext\r\n");
    screen.Clear();
    EXPECT_TRUE(WaitUntil([&] { return screen.verticalScrollBar()->isVisible(); }));
    EXPECT_EQ(screen.verticalScrollBar()->value(), 0);
    EXPECT_EQ(screen.horizontalScrollBar()->value(), 0);
}

// Screen readers hear the colours through the platform's AT-SPI bridge,
// which passes only the attribute names it knows.
namespace {

class ScreenColoursOverAtSpi : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
            GTEST_SKIP() << "needs a platform with an accessibility bridge (run on X)";
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        const QString address = reply.arguments().value(0).toString();
        ASSERT_TRUE(WaitUntil([] { return QAccessible::isActive(); }));
        bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("screen-rows-reader")));
        ASSERT_TRUE(bus_->isConnected());
        // The bridge's connection is the other one of this process.
        ASSERT_TRUE(WaitUntil([&] {
            const QStringList names = bus_->interface()->registeredServiceNames().value();
            for (const QString& name : names) {
                if (!name.startsWith(QLatin1Char(':')) || name == bus_->baseService())
                    continue;
                if (bus_->interface()->servicePid(name).value() == static_cast<uint>(QCoreApplication::applicationPid()))
                    bridge_ = name;
            }
            return !bridge_.isEmpty();
        }));
    }
    void TearDown() override
    {
        bus_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("screen-rows-reader"));
    }

    // GetAttributes of the text interface over the bus, as a reader asks.
    QMap<QString, QString> Attributes(QWidget* widget, int offset, int* start, int* end)
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        const QString path = QStringLiteral("/org/a11y/atspi/accessible/%1").arg(QAccessible::uniqueId(iface));
        QDBusMessage call = QDBusMessage::createMethodCall(bridge_, path, QStringLiteral("org.a11y.atspi.Text"),
                                                           QStringLiteral("GetAttributes"));
        call << offset;
        // The bridge answers on this thread: wait with the event loop running.
        QDBusPendingCall pending = bus_->asyncCall(call, 10000);
        EXPECT_TRUE(WaitUntil([&] { return pending.isFinished(); }, 15000));
        const QDBusMessage reply = pending.reply();
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        QMap<QString, QString> map;
        if (reply.arguments().size() < 3)
            return map;
        reply.arguments().at(0).value<QDBusArgument>() >> map;
        *start = reply.arguments().at(1).toInt();
        *end = reply.arguments().at(2).toInt();
        return map;
    }

    std::unique_ptr<QDBusConnection> bus_;
    QString bridge_;
};

} // namespace

TEST_F(ScreenColoursOverAtSpi, ReceivedAndSentTextHaveTheirColours)
{
    CVideoScreen screen;
    screen.resize(400, 200);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    Receive(screen, "rx");
    const std::vector<uint16_t> sent{'t', 'x', 'x'};
    screen.AppendTransmitted(3, sent.data());
    struct Case {
        int offset;
        QString colour;
        int start;
        int end;
    };
    for (const Case& c : {Case{1, QStringLiteral("255,255,0"), 0, 2}, Case{3, QStringLiteral("0,255,0"), 2, 5}}) {
        int start = -1;
        int end = -1;
        const QMap<QString, QString> attributes = Attributes(&screen, c.offset, &start, &end);
        EXPECT_EQ(attributes.value(QStringLiteral("fg-color")), c.colour) << c.offset;
        EXPECT_EQ(std::pair(start, end), std::pair(c.start, c.end)) << c.offset;
    }
}
