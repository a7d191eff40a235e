// What screen readers get of the communications screen: its text as shown
// (names of control characters, line breaks, lines cut by the length limit
// joined again), the caret, the selection and the colours, and the change
// events of a stream while an assistive technology listens.
#include "terminal/ui/CVideoScreen.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace velmora::lorvex;

namespace {

// One accessibility event as recorded. Only the fields its type carries are filled; the others
// keep -1 or an empty string.
struct Recorded {
    QAccessible::Event type = QAccessible::InvalidEvent;
    int position = -1;  // insert/remove position, or the caret
    QString text;
    int selectionStart = -1;
    int selectionEnd = -1;
};
// A global, because Qt's update handler is a plain function with no context to hold the list. It
// is cleared by `Listen` and by the fixture's destructor.
std::vector<Recorded> recorded;

// The type decides which event subclass the `static_cast` uses to read positions or text. Any
// other type is recorded with its type alone.
void Record(QAccessibleEvent* event)
{
    Recorded r;
    r.type = event->type();
    switch (event->type()) {
    case QAccessible::TextInserted: {
        auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
        r.position = e->changePosition();
        r.text = e->textInserted();
        break;
    }
    case QAccessible::TextRemoved: {
        auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
        r.position = e->changePosition();
        r.text = e->textRemoved();
        break;
    }
    case QAccessible::TextCaretMoved:
        r.position = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
        break;
    case QAccessible::TextSelectionChanged: {
        auto* e = static_cast<QAccessibleTextSelectionEvent*>(event);
        r.selectionStart = e->selectionStart();
        r.selectionEnd = e->selectionEnd();
        break;
    }
    default: break;
    }
    recorded.push_back(r);
}

// Converts the text to the UTF-16 code units that `AppendText` and `AppendTransmitted` take.
std::vector<uint16_t> Wide(const QString& text)
{
    std::vector<uint16_t> out;
    for (QChar c : text)
        out.push_back(c.unicode());
    return out;
}

class ScreenAccessibleTest : public ::testing::Test {
protected:
    // Show CR/LF is on for every test here, so each CR LF appears as {CR}{LF} before the line
    // break.
    ScreenAccessibleTest() { screen.Renderer().ShowCrLf = 1; }
    ~ScreenAccessibleTest() override
    {
        // Puts back the handler that `Listen` replaced, or the null default when `Listen` never
        // ran. The global list is emptied so the next test starts clean.
        QAccessible::installUpdateHandler(previous_);
        recorded.clear();
    }
    void Receive(const QString& text)
    {
        // Received text gets the received colour. Transmitted text is given its own colour by
        // `AppendTransmitted`, as the attributes test shows.
        screen.SetInsertionColour(CVideoScreen::ReceivedColour);
        const std::vector<uint16_t> chars = Wide(text);
        screen.AppendText(static_cast<int>(chars.size()), chars.data());
    }
    void Transmit(const QString& text)
    {
        const std::vector<uint16_t> chars = Wide(text);
        screen.AppendTransmitted(static_cast<int>(chars.size()), chars.data());
    }
    QAccessibleTextInterface* Text()
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&screen);
        // Null when Qt finds no accessible interface for the screen, or that interface has no text
        // interface.
        return iface ? iface->textInterface() : nullptr;
    }
    void Listen()
    {
        recorded.clear();
        // The handler is installed before the skip check, so the destructor's restore matches it
        // even when the test is skipped. `GTEST_SKIP` and the asserts below end only `Listen`, so
        // the caller must check afterwards.
        previous_ = QAccessible::installUpdateHandler(Record);
        // Offscreen, Qt has no bridge to assistive technologies at all.
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
            GTEST_SKIP() << "change events need a platform with an accessibility bridge (run on X)";
        // As when a screen reader runs: the session's accessibility bus is
        // started, and Qt's bridge to it turns accessibility on (always on
        // once the bus is there, rather than waiting for a reader to ask).
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
        // Any reply other than a normal one, such as an error when no accessibility bus service
        // answers, fails here with its message.
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        QDeadlineTimer deadline(10000);
        // Polls every 20 ms for up to 10 seconds until Qt reports accessibility active.
        while (!QAccessible::isActive() && !deadline.hasExpired())
            QTest::qWait(20);
        ASSERT_TRUE(QAccessible::isActive());
    }

    CVideoScreen screen;

private:
    QAccessible::UpdateHandler previous_ = nullptr;
};

} // namespace

TEST_F(ScreenAccessibleTest, ReadsTheTextAsShown)
{
    Receive(QStringLiteral("AB\r\nCD"));
    Transmit(QStringLiteral("go"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&screen);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Communications"));
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_TRUE(iface->state().readOnly);
    EXPECT_TRUE(iface->state().multiLine);
    QAccessibleTextInterface* text = iface->textInterface();
    ASSERT_NE(text, nullptr);

    // The transmitted "go" continues the line after "CD". In the 15-character text, offsets 2 to 9
    // are {CR}{LF}, 10 is the '\n' and 11 to 12 are CD, which is the range `text(2, 13)` returns.
    const QString shown = QStringLiteral("AB{CR}{LF}\nCDgo");
    ASSERT_EQ(screen.ShownText(), shown);
    EXPECT_EQ(text->characterCount(), shown.size());
    EXPECT_EQ(text->text(0, text->characterCount()), shown);
    EXPECT_EQ(text->text(2, 13), QStringLiteral("{CR}{LF}\nCD"));
    // The caret sits after the last shown character, at 15.
    EXPECT_EQ(text->cursorPosition(), shown.size());  // the caret follows the stream
}

TEST_F(ScreenAccessibleTest, LinesEndAtTheLineBreaksShown)
{
    Receive(QStringLiteral("one two\r\nthree\r\n\r\nfour"));
    QAccessibleTextInterface* text = Text();
    ASSERT_NE(text, nullptr);
    const QString first = QStringLiteral("one two{CR}{LF}\n");
    const QString second = QStringLiteral("three{CR}{LF}\n");
    const QString third = QStringLiteral("{CR}{LF}\n");
    const QString last = QStringLiteral("four");
    ASSERT_EQ(screen.ShownText(), first + second + third + last);
    // A line includes its trailing '\n'. secondAt is 16, the 7 letters of "one two" plus 8 for
    // {CR}{LF} plus the '\n'. lastAt is 16 + 14 + 9 = 39.
    const int secondAt = static_cast<int>(first.size());
    const int lastAt = static_cast<int>((first + second + third).size());

    struct Case {
        const char* name;
        int offset;
        char side;  // b(efore), a(t), n(ext)
        QString expected;
        int start;
    };
    // Offset 15 is the first line's '\n' and still belongs to that line. Offset -1 stands for the
    // end of the text. "Nothing" cases expect an empty string with start and end both -1.
    const Case cases[] = {
        {"at the first character", 0, 'a', first, 0},
        {"at a line break", secondAt - 1, 'a', first, 0},
        {"at the second line", secondAt, 'a', second, secondAt},
        {"before the second line", secondAt + 2, 'b', first, 0},
        {"after the first line", 3, 'n', second, secondAt},
        {"at the end", -1, 'a', last, lastAt},
        {"before the last line", lastAt, 'b', third, lastAt - static_cast<int>(third.size())},
        {"nothing before the first", 1, 'b', QString(), -1},
        {"nothing after the last", lastAt + 1, 'n', QString(), -1},
    };
    for (const Case& c : cases) {
        // Preset to -5, so a method that leaves start or end unset fails the checks instead of
        // passing by chance.
        int start = -5;
        int end = -5;
        QString got;
        if (c.side == 'b')
            got = text->textBeforeOffset(c.offset, QAccessible::LineBoundary, &start, &end);
        else if (c.side == 'a')
            got = text->textAtOffset(c.offset, QAccessible::LineBoundary, &start, &end);
        else
            got = text->textAfterOffset(c.offset, QAccessible::LineBoundary, &start, &end);
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(start, c.start) << c.name;
        EXPECT_EQ(end, c.start < 0 ? -1 : c.start + static_cast<int>(c.expected.size())) << c.name;
    }
}

TEST_F(ScreenAccessibleTest, ALongStreamCutForStorageIsOneLine)
{
    // Longer than the store's line length, without a line break.
    const QString stream = QString(CVideoScreen::SoftLineLength + 500, QLatin1Char('x'));
    Receive(stream + QStringLiteral("\r\nend"));
    ASSERT_GT(screen.LineCount(), 2);
    QAccessibleTextInterface* text = Text();
    ASSERT_NE(text, nullptr);
    int start = -1;
    int end = -1;
    const QString line = text->textAtOffset(CVideoScreen::SoftLineLength + 10, QAccessible::LineBoundary, &start, &end);
    // An offset past the cut still lies on a line that starts at 0 and holds the whole stream with
    // its {CR}{LF} and '\n'.
    EXPECT_EQ(line, stream + QStringLiteral("{CR}{LF}\n"));
    EXPECT_EQ(start, 0);
    const int cut = CVideoScreen::SoftLineLength;
    // Three characters on each side of the cut come back with no break between them.
    EXPECT_EQ(text->text(cut - 3, cut + 3), QStringLiteral("xxxxxx"));
    EXPECT_EQ(text->characterCount(), screen.ShownText().size());
}

TEST_F(ScreenAccessibleTest, WordsAndCharactersNearAnOffset)
{
    Receive(QStringLiteral("Reading 12.5 mm\r\nok"));
    QAccessibleTextInterface* text = Text();
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(screen.ShownText(), QStringLiteral("Reading 12.5 mm{CR}{LF}\nok"));
    struct Case {
        QAccessible::TextBoundaryType type;
        char side;  // b(efore), a(t), n(ext)
        int offset;
        QString expected;
        int start;
    };
    // Offsets in "Reading 12.5 mm{CR}{LF}\nok": the space at 7 is an item of its own, "12.5" is
    // one word at 8, the '\n' is at 23 and "ok" at 24. Offset -1 means the end, so the character
    // before it is 'k' at 25.
    const Case cases[] = {
        {QAccessible::WordBoundary, 'a', 2, QStringLiteral("Reading"), 0},
        {QAccessible::WordBoundary, 'a', 7, QStringLiteral(" "), 7},
        {QAccessible::WordBoundary, 'a', 9, QStringLiteral("12.5"), 8},
        {QAccessible::WordBoundary, 'n', 0, QStringLiteral(" "), 7},
        {QAccessible::WordBoundary, 'b', 9, QStringLiteral(" "), 7},
        {QAccessible::WordBoundary, 'a', 24, QStringLiteral("ok"), 24},
        {QAccessible::WordBoundary, 'n', 24, QString(), -1},
        {QAccessible::WordBoundary, 'b', 0, QString(), -1},
        {QAccessible::CharBoundary, 'a', 4, QStringLiteral("i"), 4},
        {QAccessible::CharBoundary, 'b', 4, QStringLiteral("d"), 3},
        {QAccessible::CharBoundary, 'n', 4, QStringLiteral("n"), 5},
        {QAccessible::CharBoundary, 'a', 23, QStringLiteral("\n"), 23},
        {QAccessible::CharBoundary, 'b', -1, QStringLiteral("k"), 25},
    };
    for (const Case& c : cases) {
        int start = -5;
        int end = -5;
        QString got;
        if (c.side == 'b')
            got = text->textBeforeOffset(c.offset, c.type, &start, &end);
        else if (c.side == 'a')
            got = text->textAtOffset(c.offset, c.type, &start, &end);
        else
            got = text->textAfterOffset(c.offset, c.type, &start, &end);
        EXPECT_EQ(got, c.expected) << c.type << c.side << c.offset;
        EXPECT_EQ(start, c.start) << c.type << c.side << c.offset;
        EXPECT_EQ(end, c.start < 0 ? -1 : c.start + static_cast<int>(c.expected.size())) << c.type << c.side << c.offset;
    }
}

// Walking from item to item, forwards and backwards, reads the whole text
// once, with every piece where the screen has it: for every kind of item,
// across line breaks and the cuts of a long stream.
TEST_F(ScreenAccessibleTest, ItemsFollowEachOtherOverTheWholeText)
{
    Receive(QStringLiteral("One. Two!\r\n\r\n") + QString(CVideoScreen::SoftLineLength - 3, QLatin1Char('w'))
            + QStringLiteral(" a b. c\r\nend"));
    QAccessibleTextInterface* text = Text();
    ASSERT_NE(text, nullptr);
    const QString shown = screen.ShownText();
    for (QAccessible::TextBoundaryType type : {QAccessible::CharBoundary, QAccessible::WordBoundary,
                                               QAccessible::SentenceBoundary, QAccessible::LineBoundary}) {
        QString forwards;
        int start = 0;
        int end = 0;
        QString item = text->textAtOffset(0, type, &start, &end);
        int steps = 0;
        // `steps` limits the loop to the text's length plus one, so a method that never returns -1
        // cannot loop forever.
        while (start >= 0 && steps++ <= shown.size()) {
            // Going forwards, each item must start exactly where the items read so far end, so no
            // text is skipped or read twice.
            EXPECT_EQ(start, forwards.size()) << type;
            EXPECT_EQ(item, shown.mid(start, end - start)) << type;
            forwards += item;
            item = text->textAfterOffset(start, type, &start, &end);
        }
        EXPECT_EQ(forwards, shown) << type;

        QString backwards;
        item = text->textAtOffset(shown.size() - 1, type, &start, &end);
        steps = 0;
        while (start >= 0 && steps++ <= shown.size()) {
            // Going backwards, each item must end where the text collected so far begins.
            EXPECT_EQ(end, shown.size() - backwards.size()) << type;
            backwards.prepend(item);
            item = text->textBeforeOffset(start, type, &start, &end);
        }
        EXPECT_EQ(backwards, shown) << type;
    }
}

TEST_F(ScreenAccessibleTest, SelectionAndCaretBothWays)
{
    Receive(QStringLiteral("AB\r\nCDEF"));
    QAccessibleTextInterface* text = Text();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->selectionCount(), 0);

    // In "AB{CR}{LF}\nCDEF", the selection from 3 to 12 leaves the caret at its end, 12.
    screen.Select(3, 12);
    int start = -1;
    int end = -1;
    ASSERT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(3, 12));
    EXPECT_EQ(text->text(start, end), screen.SelectedText());
    EXPECT_EQ(text->cursorPosition(), 12);

    // Selecting 1 to 4 through the interface gives "B{C" on the screen: the B and the first two
    // characters of the {CR} name.
    text->setSelection(0, 1, 4);
    EXPECT_EQ(screen.SelectedText(), QStringLiteral("B{C"));
    text->removeSelection(0);
    EXPECT_FALSE(screen.HasSelection());
    text->setCursorPosition(2);
    // The caret set through the interface maps back to shown index 2 in the screen's own store.
    EXPECT_EQ(screen.Lines().ShownIndex(screen.Caret()), 2);
    EXPECT_EQ(text->cursorPosition(), 2);
}

TEST_F(ScreenAccessibleTest, AttributesGiveTheColourOfEachRun)
{
    Receive(QStringLiteral("rx"));
    Transmit(QStringLiteral("tx"));
    QAccessibleTextInterface* text = Text();
    ASSERT_NE(text, nullptr);
    struct Case {
        int offset;
        QString expected;
        int start;
        int end;
    };
    // Each colour run is reported with its bounds. Offsets 0 and 1 fall in the received run 0 to 2
    // in yellow, and offsets 2 and 3 in the transmitted run 2 to 4 in green.
    for (const Case& c : {Case{0, QStringLiteral("color:rgb(255,255,0);"), 0, 2}, Case{1, QStringLiteral("color:rgb(255,255,0);"), 0, 2},
                          Case{2, QStringLiteral("color:rgb(0,255,0);"), 2, 4}, Case{3, QStringLiteral("color:rgb(0,255,0);"), 2, 4}}) {
        int start = -1;
        int end = -1;
        EXPECT_EQ(text->attributes(c.offset, &start, &end), c.expected) << c.offset;
        EXPECT_EQ(std::pair(start, end), std::pair(c.start, c.end)) << c.offset;
    }
}

TEST_F(ScreenAccessibleTest, CharacterPlacesMatchTheDrawnCells)
{
    // The screen has to be shown and exposed before character rectangles have real places.
    screen.resize(480, 300);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    Receive(QStringLiteral("first\r\nsecond line"));
    QAccessibleTextInterface* text = Text();
    ASSERT_NE(text, nullptr);
    // 0 and 3 lie in "first". 14 is the 's' of "second", after the 5 letters, the 8 characters of
    // {CR}{LF} and the '\n'. 20 is the space after "second".
    for (int offset : {0, 3, 14, 20}) {
        const QRect rect = text->characterRect(offset);
        ASSERT_TRUE(rect.isValid()) << offset;
        EXPECT_EQ(rect.height(), screen.RowHeight());
        // A point 1 pixel inside the left edge at mid height maps back to the same offset.
        EXPECT_EQ(text->offsetAtPoint(rect.topLeft() + QPoint(1, rect.height() / 2)), offset) << offset;
    }
    EXPECT_GT(text->characterRect(14).top(), text->characterRect(3).top());  // the second line is lower
}

TEST_F(ScreenAccessibleTest, ChangesAreTold)
{
    // Received before `Listen` starts recording, so its events are not in the list.
    Receive(QStringLiteral("AB\r\n"));
    Listen();
    // `Listen` ends with a skip or a fatal failure only inside itself, so the test has to stop
    // here by hand.
    if (IsSkipped() || HasFatalFailure())
        return;
    QString mirror = screen.ShownText();
    // What a screen reader knows: the text it read, changed by each event.
    auto follow = [&] {
        // Applies every recorded insert and removal to the mirror. A removal must match the text
        // at its position, or the events would leave a reader's copy wrong.
        for (const Recorded& r : recorded) {
            if (r.type == QAccessible::TextInserted)
                mirror.insert(r.position, r.text);
            else if (r.type == QAccessible::TextRemoved && mirror.mid(r.position, r.text.size()) == r.text)
                mirror.remove(r.position, r.text.size());
            else if (r.type == QAccessible::TextRemoved)
                ADD_FAILURE() << "removed text that was not there: " << r.text.toStdString();
        }
    };

    Receive(QStringLiteral("CD"));
    // "AB{CR}{LF}\n" is 11 characters, so "CD" is inserted at 11 and the caret then moves to 13.
    const int before = static_cast<int>(QStringLiteral("AB{CR}{LF}\n").size());
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.front().type, QAccessible::TextInserted);
    EXPECT_EQ(recorded.front().position, before);
    EXPECT_EQ(recorded.front().text, QStringLiteral("CD"));
    EXPECT_EQ(recorded.back().type, QAccessible::TextCaretMoved);
    EXPECT_EQ(recorded.back().position, before + 2);
    follow();
    EXPECT_EQ(mirror, screen.ShownText());

    // The history drops its oldest lines: they are told as removed.
    recorded.clear();
    // With a limit of 3 lines and 5 more lines received, the oldest lines drop out and must be
    // told as removals.
    screen.SetHistoryLines(3);
    for (int i = 0; i < 5; ++i)
        Receive(QStringLiteral("line %1\r\n").arg(i));
    follow();
    EXPECT_EQ(mirror, screen.ShownText());
    EXPECT_TRUE(std::any_of(recorded.begin(), recorded.end(), [](const Recorded& r) { return r.type == QAccessible::TextRemoved; }));

    recorded.clear();
    screen.Select(2, 6);
    ASSERT_FALSE(recorded.empty());
    const auto selection = std::find_if(recorded.begin(), recorded.end(),
                                        [](const Recorded& r) { return r.type == QAccessible::TextSelectionChanged; });
    ASSERT_NE(selection, recorded.end());
    EXPECT_EQ(std::pair(selection->selectionStart, selection->selectionEnd), std::pair(2, 6));

    recorded.clear();
    // Clearing must be told as removals that empty the mirror. Earlier selection events in the
    // list only change the selection and are not replayed as text.
    screen.Clear();
    follow();
    EXPECT_EQ(mirror, QString());
    EXPECT_EQ(screen.ShownText(), QString());
}
