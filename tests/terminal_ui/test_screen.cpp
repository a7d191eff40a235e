// The communications screen and the local commands window on a running
// main view, with a pseudo-terminal as COM3.
#include "tests/terminal_ui/UiTestSupport.h"

#include "terminal/core/CConfigRecord.h"
#include "terminal/core/CLorvexDoc.h"
#include "terminal/ui/CConnectionPanel.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CMainFrame.h"
#include "terminal/ui/CUserCmdScreen.h"
#include "terminal/ui/CVideoScreen.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::lorvex;
using velmora::testing::Bytes;
using velmora::testing::WaitFor;

namespace {

// Fixture for a running main view whose COM3 is one end of a pseudo-terminal. The tests write
// device bytes into the other end with `pty` and read back what the application sent. The serial
// session is driven by explicit `Poll` calls instead of its timer.
class ScreenTest : public ::testing::Test {
protected:
    // The link from port 3 to the pty slave is made before `RunningApp` is built, so the `-C3`
    // option finds that port. The session must already be open when `Start` returns. `extra` adds
    // more command-line arguments after `-C3`.
    void Start(const QStringList& extra = {})
    {
        env.Ports().Link(3, pty.SlavePath());
        run = std::make_unique<velmora::testing::RunningApp>(QStringList{QStringLiteral("-C3")} + extra);
        ASSERT_TRUE(run->started);
        view = run->view;
        // The tests poll by hand, one tick at a time.
        view->Session().StopPolling();
        ASSERT_TRUE(view->Session().IsOpen());
    }
    // Sends bytes from the device and runs one poll once they all wait.
    void Receive(const std::vector<unsigned char>& bytes)
    {
        // `before` is taken before sending, so bytes already queued are not counted twice. For
        // example, with 0 waiting and 6 bytes sent, the wait ends once 6 are waiting. Exactly one
        // `Poll` then takes them.
        const int before = view->Session().WaitingBytes();
        pty.Send(bytes);
        ASSERT_TRUE(WaitFor([&] { return view->Session().WaitingBytes() >= before + static_cast<int>(bytes.size()); }));
        view->Session().Poll();
    }
    QString Shown() const { return view->CommScreen()->ShownText(); }
    // Colour of the character at `pos` of the screen.
    QColor ColourAt(int pos) const { return view->CommScreen()->ColourAt(pos); }
    // Returns whatever the application wrote to the port, read until 150 ms pass without new data.
    // Tests also call it only to drain earlier output before the bytes they check.
    std::vector<unsigned char> Transmitted() { return pty.ReceiveUntilQuiet(std::chrono::milliseconds(150)); }
    // Writes the label and command into command set 10 and makes that set current.
    // `UpdateCommandButtons` then refreshes the buttons. The tests show which control each slot
    // lands on: slot 0 is control 1051, slot 4 is 1055 and slot 5 is 1056.
    void SetUserCommand(int button, const QString& label, const QString& command)
    {
        CConfigRecord& cfg = run->app.Document->Record;
        cfg.SetCurrentSet(10);
        cfg.SetButtonLabel(10, button, label);
        cfg.SetButtonCommand(10, button, command);
        view->UpdateCommandButtons();
    }
    // Null when the control with that id is not a `QPushButton`.
    QPushButton* Button(int id) const { return qobject_cast<QPushButton*>(view->Control(id)); }

    // Members are destroyed in reverse order of declaration, so `run` goes first and the
    // application is gone before the pty pair and the environment are torn down.
    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair pty;
    std::unique_ptr<velmora::testing::RunningApp> run;
    CLorvexView* view = nullptr;
};

} // namespace

TEST_F(ScreenTest, ReceivedLinesAreYellowAndCrLfShownOnRequest)
{
    Start();
    // A CR LF pair becomes a single line break on the screen, and the received text is drawn in
    // yellow.
    Receive(Bytes({'A', 'B', 13, 10, 'C', 'D'}));
    EXPECT_EQ(Shown(), QStringLiteral("AB\nCD"));
    // Positions 0, 1, 3 and 4 are the letters of "AB\nCD"; index 2 is the line break.
    for (int pos : {0, 1, 3, 4})
        EXPECT_EQ(ColourAt(pos), QColor(255, 255, 0)) << pos;
    EXPECT_TRUE(view->CommScreen()->font().bold());

    // Clearing first means the second check sees only text received after Show CR/LF is turned on.
    // The names then come before the break they stand for.
    view->ClearCommScreen();
    QTest::mouseClick(view->Control(IDC_SHOW_CRLF), Qt::LeftButton);
    EXPECT_TRUE(view->StatusPanel()->ShowCrLf());
    Receive(Bytes({'A', 'B', 13, 10, 'C', 'D'}));
    EXPECT_EQ(Shown(), QStringLiteral("AB{CR}{LF}\nCD"));
}

TEST_F(ScreenTest, ControlAndHighBytesShowTheirNames)
{
    Start();
    // ESC, 0xFF and NUL are shown as names in braces. Space, comma and period are shown as
    // themselves.
    Receive(Bytes({0x1B, 0xFF, 0x00, ' ', ',', '.'}));
    EXPECT_EQ(Shown(), QStringLiteral("{Esc}{\\xff}{NUL} ,."));
    QTest::mouseClick(view->Control(IDC_SHOW_SPACES), Qt::LeftButton);
    // Earlier text stays on the screen, so only the end is checked. Once Show spaces is on, a
    // space is shown as {Space}.
    Receive(Bytes({' '}));
    EXPECT_TRUE(Shown().endsWith(QStringLiteral("{Space}")));
}

TEST_F(ScreenTest, OnePollTakesAtMost4000Bytes)
{
    Start();
    // 4500 bytes cycling through a to z, with no line break, so the split between polls shows
    // clearly in the text length.
    std::vector<unsigned char> data(4500);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>('a' + i % 26);
    // The pty driver hands over at most about 4 KB at a time: wait until
    // more than one poll's worth is queued.
    pty.Send(data);
    ASSERT_TRUE(WaitFor([&] { return view->Session().WaitingBytes() > 4000; }));
    view->Session().Poll();
    // The first poll takes exactly 4000 of the waiting bytes and leaves the other 500 queued.
    EXPECT_EQ(view->CommScreen()->ShownText().size(), 4000);
    // The remaining 500 bytes may still be reaching the port, so the test waits for them before
    // the second poll.
    ASSERT_TRUE(WaitFor([&] { return view->Session().WaitingBytes() >= 500; }));
    view->Session().Poll();
    EXPECT_EQ(view->CommScreen()->ShownText(), QString::fromLatin1(reinterpret_cast<const char*>(data.data()), 4500));
    // A stream without line breaks is cut into lines of the length limit.
    EXPECT_EQ(view->CommScreen()->LineCount(), 3);
}

TEST_F(ScreenTest, DisplayOffKeepsDrainingThePort)
{
    Start();
    QTest::mouseClick(view->Control(IDC_DISPLAY_RECEIVED), Qt::LeftButton);
    EXPECT_FALSE(view->StatusPanel()->DisplayReceived());
    Receive(Bytes({'l', 'o', 's', 't'}));
    // With display off, `Poll` still reads the port empty: nothing is left waiting.
    EXPECT_EQ(view->Session().WaitingBytes(), 0);
    QTest::mouseClick(view->Control(IDC_DISPLAY_RECEIVED), Qt::LeftButton);
    Receive(Bytes({'X'}));
    // Only "X" appears, so the bytes received while display was off were dropped, not held back
    // for later.
    EXPECT_EQ(Shown(), QStringLiteral("X"));
}

TEST_F(ScreenTest, TypedTabAndBackspaceAreSentAndShown)
{
    Start();
    CVideoScreen* screen = view->CommScreen();
    screen->setFocus();
    QTest::keyClick(screen, Qt::Key_A);
    QTest::keyClick(screen, Qt::Key_Tab);
    QTest::keyClick(screen, Qt::Key_Backspace);
    QTest::keyClick(screen, Qt::Key_Delete);
    // 'a', Tab (9) and Backspace (8) go out as typed. Delete sends nothing and, as the next check
    // shows, is not shown either.
    EXPECT_EQ(Transmitted(), Bytes({'a', 9, 8}));
    EXPECT_EQ(Shown(), QStringLiteral("a{Tab}{BkSp}"));
    // Typed text is echoed in green, unlike the yellow of received text.
    EXPECT_EQ(ColourAt(0), QColor(0, 255, 0));
    EXPECT_EQ(QApplication::focusWidget(), screen);  // Tab does not leave
}

TEST_F(ScreenTest, TypingOfflineShowsGreenAndSendsNothing)
{
    Start();
    // Clicking the serial-port check closes the port. The echo below is the only output typing
    // still makes.
    QTest::mouseClick(view->Control(IDC_SERIAL_PORT_CHECK), Qt::LeftButton);
    ASSERT_FALSE(view->Session().IsOpen());
    QTest::keyClicks(view->CommScreen(), QStringLiteral("hi"));
    EXPECT_EQ(Shown(), QStringLiteral("hi"));
    EXPECT_EQ(ColourAt(1), QColor(0, 255, 0));
    EXPECT_TRUE(Transmitted().empty());
}

TEST_F(ScreenTest, NewLineBreaksTheLineAndSendsNothing)
{
    Start();
    QTest::keyClicks(view->CommScreen(), QStringLiteral("x"));
    // Drains the 'x' typed above, so the next check sees only what New Line sends.
    Transmitted();
    QTest::mouseClick(view->Control(IDC_NEW_LINE), Qt::LeftButton);
    EXPECT_EQ(Shown(), QStringLiteral("x\n"));
    EXPECT_TRUE(Transmitted().empty());
}

TEST_F(ScreenTest, SendLocalCommandsConvertsLineBreaksAndEscapes)
{
    Start();
    struct Case {
        QString text;
        bool sendLf;
        std::vector<unsigned char> sent;
    };
    // A line break goes out as CR, or as CR LF when Send LF is on. \x41 and \x0D become bytes 0x41
    // and 13. "C:\xyz", whose escape is not followed by hex digits, is sent as typed. \x00 gives a
    // zero byte rather than ending the text.
    const Case cases[] = {
        {QStringLiteral("AT\nATZ"), false, Bytes({'A', 'T', 13, 'A', 'T', 'Z'})},
        {QStringLiteral("AT\nATZ"), true, Bytes({'A', 'T', 13, 10, 'A', 'T', 'Z'})},
        {QStringLiteral("\\x41\\x0D"), false, Bytes({'A', 13})},
        {QStringLiteral("C:\\xyz"), false, Bytes({'C', ':', '\\', 'x', 'y', 'z'})},
        {QStringLiteral("\\x00"), false, Bytes({0})},
    };
    for (const Case& c : cases) {
        view->ClearLocalScreen();
        view->LocalScreen()->setPlainText(c.text);
        // The Send LF control is clicked only when the record's state (1 meaning on) differs from
        // the case. This lets the cases come in any order.
        if ((run->app.Document->Record.SendLf() == 1) != c.sendLf)
            QTest::mouseClick(view->Control(IDC_SEND_LF), Qt::LeftButton);
        QTest::mouseClick(view->Control(IDC_SEND), Qt::LeftButton);
        EXPECT_EQ(Transmitted(), c.sent) << c.text.toStdString();
        // Sending keeps the text and leaves the focus in the local window, so the same commands
        // can be sent again.
        EXPECT_EQ(view->LocalScreen()->toPlainText(), c.text);  // sending keeps the text
        EXPECT_EQ(QApplication::focusWidget(), view->LocalScreen());
    }
    // The echo of "\x41\x0D" is A and a line break, in green.
    view->ClearCommScreen();
    view->LocalScreen()->setPlainText(QStringLiteral("\\x41\\x0D"));
    // The echo of the escapes is the decoded text: 0x41 as A and 13 as a line break, not the
    // escape text.
    view->SendLocalCommands();
    EXPECT_EQ(Shown(), QStringLiteral("A\n"));
    EXPECT_EQ(ColourAt(0), QColor(0, 255, 0));
}

TEST_F(ScreenTest, SendEchoesAlsoWhenThePortIsClosed)
{
    Start();
    QTest::mouseClick(view->Control(IDC_SERIAL_PORT_CHECK), Qt::LeftButton);
    view->LocalScreen()->setPlainText(QStringLiteral("ping"));
    // The local text is echoed to the screen even with the port closed, while nothing reaches the
    // pty.
    view->SendLocalCommands();
    EXPECT_EQ(Shown(), QStringLiteral("ping"));
    EXPECT_TRUE(Transmitted().empty());
}

TEST_F(ScreenTest, TypingInLocalWindowGivesEscapes)
{
    Start();
    CUserCmdScreen* local = view->LocalScreen();
    local->setFocus();
    // Typing control and non-ASCII characters in the local window inserts two-digit lowercase
    // escapes. Tab (9) becomes \x09, Ctrl+[ (27) \x1b and é (0xE9) \xe9, while Return inserts a
    // real line break.
    QTest::keyClicks(local, QStringLiteral("A"));
    QTest::keyClick(local, Qt::Key_Tab);
    QTest::sendKeyEvent(QTest::Click, local, Qt::Key_BracketLeft, QString(QChar(27)), Qt::ControlModifier);
    QTest::sendKeyEvent(QTest::Click, local, Qt::Key_unknown, QString(QChar(0xE9)), {});
    QTest::keyClick(local, Qt::Key_Return);
    QTest::keyClicks(local, QStringLiteral("B"));
    EXPECT_EQ(local->toPlainText().toStdString(), "A\\x09\\x1b\\xe9\nB");
    // Backspace removes only the last character, the B, and leaves the escapes whole before it.
    QTest::keyClick(local, Qt::Key_Backspace);
    EXPECT_EQ(local->toPlainText().toStdString(), "A\\x09\\x1b\\xe9\n");
}

TEST_F(ScreenTest, LocalWindowControlKeysFollowTheKeyTable)
{
    Start();
    CUserCmdScreen* local = view->LocalScreen();
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int code;  // the character the key produces (-1: none)
        QString after;  // the text after typing "AB" and the key
    };
    // Ctrl+J inserts \x0a instead of a break, and Ctrl+H is ignored even though it carries code 8.
    // The Backspace key deletes the B. Enter and Ctrl+M both break the line. Tab and Ctrl+[ give
    // \x09 and \x1b.
    const Case cases[] = {
        {"Ctrl+J", Qt::Key_J, Qt::ControlModifier, 10, QStringLiteral("AB\\x0a")},  // no line break
        {"Ctrl+H", Qt::Key_H, Qt::ControlModifier, 8, QStringLiteral("AB")},          // ignored
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, 8, QStringLiteral("A")},     // the key deletes
        {"Enter", Qt::Key_Return, Qt::NoModifier, 13, QStringLiteral("AB\n")},
        {"Ctrl+M", Qt::Key_M, Qt::ControlModifier, 13, QStringLiteral("AB\n")},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, 9, QStringLiteral("AB\\x09")},
        {"Ctrl+[", Qt::Key_BracketLeft, Qt::ControlModifier, 27, QStringLiteral("AB\\x1b")},
    };
    for (const Case& c : cases) {
        view->ClearLocalScreen();
        QTest::keyClicks(local, QStringLiteral("AB"));
        // The event's text carries the control character itself, as a keyboard would send it with
        // that key and modifier.
        QTest::sendKeyEvent(QTest::Click, local, c.key, QString(QChar(c.code)), c.modifiers);
        EXPECT_EQ(local->toPlainText(), c.after) << c.name;
    }
    // Ctrl+J's escape goes out as a line feed, not as the carriage return
    // of a line break.
    view->ClearLocalScreen();
    QTest::keyClicks(local, QStringLiteral("AB"));
    QTest::sendKeyEvent(QTest::Click, local, Qt::Key_J, QString(QChar(10)), Qt::ControlModifier);
    view->SendLocalCommands();
    // The \x0a escape becomes byte 10 alone; no CR is added as it would be for a line break.
    EXPECT_EQ(Transmitted(), Bytes({'A', 'B', 10}));
}

TEST_F(ScreenTest, LocalWindowDoesNotWrapAndTracksTheCaretSideways)
{
    Start();
    CUserCmdScreen* local = view->LocalScreen();
    // Lines are never wrapped, and both scroll bars are always visible.
    EXPECT_EQ(local->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(local->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(local->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    local->setFocus();
    const QString line(300, QLatin1Char('w'));
    QTest::keyClicks(local, line);
    // 300 typed characters stay one block, wider than the viewport.
    EXPECT_EQ(local->document()->blockCount(), 1);  // one long line, not wrapped
    QScrollBar* sideways = local->horizontalScrollBar();
    // The sideways scroll follows the caret, so the caret's centre stays inside the viewport.
    EXPECT_GT(sideways->value(), 0);
    EXPECT_TRUE(local->viewport()->rect().contains(local->cursorRect().center()));
    QTest::keyClick(local, Qt::Key_Return);
    // A new line starts at the left edge again, so the sideways scroll returns to 0.
    EXPECT_EQ(sideways->value(), 0);  // back at the left edge for the new line
    QTest::keyClicks(local, QStringLiteral("x"));
    EXPECT_TRUE(local->viewport()->rect().contains(local->cursorRect().center()));
    // Clearing the window resets both scroll bars to 0.
    view->ClearLocalScreen();
    EXPECT_EQ(sideways->value(), 0);
    EXPECT_EQ(local->verticalScrollBar()->value(), 0);
}

TEST_F(ScreenTest, UserCommandSendsAndFocusesTheScreen)
{
    Start();
    // The command's \x0d escape becomes byte 13 when sent, and the echo shows it as a line break.
    SetUserCommand(0, QStringLiteral("Read"), QStringLiteral("Read\\x0d"));
    EXPECT_EQ(Button(1051)->text(), QStringLiteral("Read"));
    view->LocalScreen()->setFocus();
    QTest::mouseClick(Button(1051), Qt::LeftButton);
    EXPECT_EQ(Transmitted(), Bytes({'R', 'e', 'a', 'd', 13}));
    EXPECT_EQ(Shown(), QStringLiteral("Read\n"));
    // The focus moves from the local window to the communications screen after the button is
    // clicked.
    EXPECT_EQ(QApplication::focusWidget(), view->CommScreen());
}

TEST_F(ScreenTest, ClearTextCommandClearsAndOtherCaseIsSent)
{
    Start();
    Receive(Bytes({'o', 'l', 'd'}));
    // Only the exact text "Clear Text", quotes included, clears the screen and sends nothing.
    SetUserCommand(4, QStringLiteral("Clear"), QStringLiteral("\"Clear Text\""));
    SetUserCommand(5, QStringLiteral("Not clear"), QStringLiteral("\"clear text\""));
    QTest::mouseClick(Button(1055), Qt::LeftButton);
    EXPECT_EQ(Shown(), QString());
    EXPECT_TRUE(Transmitted().empty());
    QTest::mouseClick(Button(1056), Qt::LeftButton);
    // The lowercase command is sent as plain text: 5 letters, a space, 4 letters and its two
    // quotes make 12 bytes.
    EXPECT_EQ(Transmitted().size(), 12u);
}

TEST_F(ScreenTest, UndefinedButtonsAreDisabledAndLongNamesShown)
{
    Start();
    CConfigRecord& cfg = run->app.Document->Record;
    // In set 0, slots without a command show "Undefined" and are disabled, while defined slots
    // such as control 1055 stay enabled.
    cfg.SetCurrentSet(0);  // preset set with buttons 1 to 5
    view->UpdateCommandButtons();
    EXPECT_EQ(Button(1059)->text(), QStringLiteral("Undefined"));
    EXPECT_FALSE(Button(1059)->isEnabled());
    EXPECT_TRUE(Button(1055)->isEnabled());
    // The group title comes from the set's name and ends in ": ". The second title shows it can
    // hold more than the stored name.
    EXPECT_EQ(qobject_cast<QGroupBox*>(view->Control(IDC_USER_CMD_GROUP))->title(), QStringLiteral("Meterra SM: "));
    cfg.SetCommandSetName(0, QStringLiteral("RS-232 Remote with LX2.4"));
    view->UpdateCommandButtons();
    EXPECT_EQ(qobject_cast<QGroupBox*>(view->Control(IDC_USER_CMD_GROUP))->title(),
              QStringLiteral("Fieldhive RS-232 Remote with LX2.4 Radio Module: "));
}

TEST_F(ScreenTest, CopyFromScreenPasteOnlyIntoLocalWindow)
{
    Start();
    Receive(Bytes({'c', 'o', 'p', 'y'}));
    view->CommScreen()->setFocus();
    view->CommScreen()->selectAll();
    // With the screen focused, Copy is allowed and Paste is not, because the screen is read-only.
    EXPECT_TRUE(view->EditCommands().CanCopy());
    EXPECT_FALSE(view->EditCommands().CanPaste());
    view->EditCommands().Copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copy"));
    // The clipboard still holds "copy", yet pasting into the screen leaves its text unchanged.
    view->EditCommands().Paste();  // not in the screen
    EXPECT_EQ(Shown(), QStringLiteral("copy"));
    view->LocalScreen()->setFocus();
    // Pasting is allowed only in the local window, where the clipboard text is inserted.
    EXPECT_TRUE(view->EditCommands().CanPaste());
    view->EditCommands().Paste();
    EXPECT_EQ(view->LocalScreen()->toPlainText(), QStringLiteral("copy"));
}

TEST_F(ScreenTest, ContextMenusCarryTheirCommands)
{
    Start();
    // With a null parent the menus have no owner, so `unique_ptr` deletes them.
    std::unique_ptr<QMenu> comm(view->CommScreen()->CreateContextMenu(nullptr));
    std::unique_ptr<QMenu> local(view->LocalScreen()->CreateContextMenu(nullptr));
    EXPECT_EQ(comm->title(), QStringLiteral("Communications"));
    EXPECT_EQ(local->title(), QStringLiteral("Local_Cmds"));
    QStringList commTexts, localTexts;
    // Each action's object name holds its command id and its text the menu label. Both are joined
    // so the order and the ids are checked in one comparison.
    for (QAction* a : comm->actions())
        commTexts << a->objectName() + QLatin1Char('=') + a->text();
    for (QAction* a : local->actions())
        localTexts << a->objectName() + QLatin1Char('=') + a->text();
    EXPECT_EQ(commTexts.join(QLatin1Char('|')),
              QStringLiteral("57634=Copy|57607=Print Communications Window|1297=Clear Communications Window|1175=New Line"));
    EXPECT_EQ(localTexts.join(QLatin1Char('|')),
              QStringLiteral("57635=Cut|57634=Copy|57637=Paste|1306=Clear Local Commands Window|1307=Send to Communications Window"));
    view->LocalScreen()->setPlainText(QStringLiteral("Z"));
    // The last local action sends the local window's text, here the single byte 'Z'.
    local->actions().last()->trigger();
    EXPECT_EQ(Transmitted(), Bytes({'Z'}));
}

TEST(ScreenHistory, KeepsTheNewestWholeLinesUpToTheLimit)
{
    CVideoScreen screen;
    screen.SetHistoryLines(100);
    std::vector<uint16_t> line;
    // 500 lines, each ended by a CR alone, against a limit of 100 history lines.
    for (int i = 0; i < 500; ++i) {
        line.clear();
        for (QChar c : QStringLiteral("line %1\r").arg(i))
            line.push_back(c.unicode());
        screen.AppendText(static_cast<int>(line.size()), line.data());
    }
    EXPECT_LE(screen.LineCount(), 100);
    const QStringList lines = screen.ShownText().split(QLatin1Char('\n'));
    // The shown text ends with a line break, so the split's last element is empty and the newest
    // line is the one before it.
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("line 499"));
    // The first shown line still starts with "line ", so old lines are dropped whole and never cut
    // in the middle.
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("line ")));  // whole lines only
    // A screen built without `SetHistoryLines` uses `DefaultHistoryLines`.
    EXPECT_EQ(CVideoScreen::DefaultHistoryLines, CVideoScreen().HistoryLines());
}

TEST(ScreenHistory, LongStreamIsCutIntoLinesButShownAndCopiedWhole)
{
    CVideoScreen screen;
    QString expected;
    std::vector<uint16_t> chunk(4000);
    // Five chunks of 4000 characters make 20000 without a break. Each round shifts the letters by
    // one, so a misplaced chunk would show.
    for (int round = 0; round < 5; ++round) {
        for (size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = static_cast<uint16_t>('A' + (i + round) % 26);
        screen.AppendText(static_cast<int>(chunk.size()), chunk.data());
        for (uint16_t c : chunk)
            expected += QChar(c);
    }
    const CScreenLines& store = screen.Lines();
    for (long long id = store.FirstId(); id <= store.LastId(); ++id)
        EXPECT_LE(store.Length(id), CVideoScreen::SoftLineLength);
    EXPECT_EQ(screen.LineCount(), 10);
    // The cuts are storage only: the shown text and the copied text join the lines with no break.
    EXPECT_EQ(screen.ShownText(), expected);
    screen.selectAll();
    screen.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    // A real line break after the stream still breaks the line.
    const uint16_t tail[] = {13, 'z'};
    // A CR after the stream still starts a new line, and the 'z' is shown after it.
    screen.AppendText(2, tail);
    EXPECT_EQ(screen.ShownText(), expected + QStringLiteral("\nz"));
}

TEST(ScreenHistory, SelectedTextIsTheSelectionAsShownAcrossTheCuts)
{
    CVideoScreen screen;
    QString shown;
    std::vector<uint16_t> stream(4500);
    for (size_t i = 0; i < stream.size(); ++i) {
        stream[i] = static_cast<uint16_t>('a' + i % 26);
        shown += QChar(stream[i]);
    }
    screen.AppendText(static_cast<int>(stream.size()), stream.data());
    const uint16_t tail[] = {13, 't', 'a', 'i', 'l'};
    screen.AppendText(5, tail);
    shown += QStringLiteral("\ntail");
    ASSERT_EQ(screen.ShownText(), shown);
    // 4500 characters are cut twice, and the CR adds a fourth line. The shown text has only the
    // CR's '\n', at index 4500.
    ASSERT_EQ(screen.LineCount(), 4);  // two cuts, one line break

    // A place in the shown text is a line and column of the store: the cuts
    // before it start new lines that the text does not show.
    auto storePosition = [&](int shownIndex) {
        const int cuts = shownIndex >= 2 * CVideoScreen::SoftLineLength ? 2
                         : shownIndex >= CVideoScreen::SoftLineLength   ? 1
                                                                        : 0;
        const int line = shownIndex > 4500 ? 3 : cuts;
        const int column = shownIndex > 4500 ? shownIndex - 4501 : shownIndex - cuts * CVideoScreen::SoftLineLength;
        return CScreenLines::Pos{screen.Lines().FirstId() + line, column};
    };
    struct Case {
        int from;
        int to;
    };
    const Case cases[] = {
        {1990, 2010},  // across the first cut
        {3999, 4001},  // right around the second
        {10, 20},      // inside one line
        {2000, 2000},  // nothing selected
        {4490, 4505},  // across the real line break
        {0, 4505},     // everything
    };
    for (const Case& c : cases) {
        screen.Select(c.from, c.to);
        EXPECT_EQ(screen.Lines().FromShownIndex(c.from), storePosition(c.from)) << c.from;
        EXPECT_EQ(screen.Lines().FromShownIndex(c.to), storePosition(c.to)) << c.to;
        EXPECT_EQ(screen.SelectedText(), shown.mid(c.from, c.to - c.from)) << c.from << "-" << c.to;
        // Copy puts the same text on the clipboard.
        if (c.to > c.from) {
            screen.copy();
            EXPECT_EQ(QGuiApplication::clipboard()->text(), shown.mid(c.from, c.to - c.from)) << c.from << "-" << c.to;
        }
    }
}
