// Start-up of the main view, the port, the modem lines and the layout.
#include "tests/terminal_ui/UiTestSupport.h"

#include "terminal/core/CConfigRecord.h"
#include "terminal/core/CLorvexDoc.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CMainFrame.h"
#include "terminal/ui/CVideoScreen.h"
#include "tests/support/FakeModemPort.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::lorvex;
using velmora::testing::WaitFor;

using velmora::serial::FakeModemScope;

namespace {

// Reads the control's "ledState" dynamic property as an int. A control that lacks the property
// gives an invalid QVariant, which converts to 0.
int Led(CLorvexView* view, int id)
{
    return view->Control(id)->property("ledState").toInt();
}

// qobject_cast returns null for a control that is not a QAbstractButton, so only pass ids of check
// boxes or radio buttons.
bool Checked(CLorvexView* view, int id)
{
    return qobject_cast<QAbstractButton*>(view->Control(id))->isChecked();
}

} // namespace

// The command line asks for COM3 at 19200 baud, even parity, 7 data bits and 2 stop bits. The
// title then shows the baud as "19.2K" followed by the parity, data bits and stop bits, as
// "19.2K-E-7-2".
TEST(ViewStartup, OpensTheConfiguredPortWithTheTitleAndIndicators)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair pty;
    // The map entry has to exist before RunningApp is built, because the view opens the configured
    // port while it starts up.
    env.Ports().Link(3, pty.SlavePath());
    velmora::testing::RunningApp run({QStringLiteral("-C3"), QStringLiteral("-B19200"), QStringLiteral("-PE"),
                                      QStringLiteral("-D7"), QStringLiteral("-S2")});
    CLorvexView* view = run.view;
    ASSERT_TRUE(view->Session().IsOpen());
    EXPECT_EQ(run.frame->windowTitle(), QStringLiteral("Velmora Lorvex (COM3 @ 19.2K-E-7-2)"));
    EXPECT_EQ(view->Session().Settings().baud, 19200);
    EXPECT_EQ(view->Session().Settings().parity, 'E');
    EXPECT_EQ(qobject_cast<QAbstractButton*>(view->Control(IDC_SERIAL_PORT_CHECK))->text(), QStringLiteral("Serial port  (COM3)"));
    EXPECT_TRUE(Checked(view, IDC_SERIAL_PORT_CHECK));
    EXPECT_EQ(Led(view, IDC_PORT_LED), 5);
    EXPECT_EQ(view->CommScreen()->Background(), QColor(Qt::black));
    EXPECT_EQ(qobject_cast<QGroupBox*>(view->Control(IDC_COMM_GROUP))->title(), CLorvexView::OnlineGroupText);
    // Display flags start on, off, off; wrap on, Send LF off.
    EXPECT_TRUE(Checked(view, IDC_DISPLAY_RECEIVED));
    EXPECT_FALSE(Checked(view, IDC_SHOW_SPACES));
    EXPECT_FALSE(Checked(view, IDC_SHOW_CRLF));
    EXPECT_EQ(Led(view, IDC_DISPLAY_LED), 5);
    EXPECT_EQ(Led(view, IDC_SHOW_SPACES_LED), 3);
    EXPECT_EQ(Led(view, IDC_WRAP_LED), 5);
    EXPECT_EQ(Led(view, IDC_SEND_LF_LED), 3);
    EXPECT_TRUE(Checked(view, IDC_TO_COMM));
    EXPECT_EQ(Led(view, IDC_TO_COMM_LED), 5);
    EXPECT_EQ(Led(view, IDC_TO_LOCAL_LED), 3);
    // Once the port is open, the session keeps polling the modem lines.
    EXPECT_TRUE(view->Session().IsPolling());
    // Pseudo-terminals have no modem lines: CTS and DSR read low.
    EXPECT_EQ(view->Session().Cts(), LineState::Low);
    EXPECT_EQ(Led(view, IDC_CTS_LO), 5);
    // Right after the open, RTS and DTR are both high while CTS reads low. The same indicator
    // value of 3 appears here as on the unchecked flags above.
    EXPECT_EQ(view->Session().Rts(), LineState::High);
    EXPECT_EQ(view->Session().Dtr(), LineState::High);
    EXPECT_EQ(Led(view, IDC_RTS_HI), 3);
    // The minimum size is the first placed size; the frame then fills 95 %.
    EXPECT_GT(run.app.InitialFrameWidth, 0);
    // The minimum size equals the size the app recorded when it first placed the frame; the frame
    // is later grown past it.
    EXPECT_EQ(run.frame->minimumSize(), QSize(run.app.InitialFrameWidth, run.app.InitialFrameHeight));
}

// Another descriptor holds an exclusive flock on the pseudo-terminal's slave, so the start-up open
// fails. No modal text appears at start-up; only the later manual attempt shows one.
TEST(ViewStartup, PortHeldByAnotherProgramShowsOfflineWithoutMessage)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair pty;
    env.Ports().Link(3, pty.SlavePath());
    // O_NOCTTY keeps the slave from becoming the test process's controlling terminal, and
    // O_NONBLOCK keeps open from waiting on the line.
    const int holder = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    // With LOCK_NB, flock fails instead of blocking, so the assertion proves the lock is held
    // before the app starts.
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    // The watcher is created before RunningApp so that it would catch any message shown during
    // start-up.
    velmora::testing::ModalWatcher watcher;
    velmora::testing::RunningApp run({QStringLiteral("-C3")});
    CLorvexView* view = run.view;
    EXPECT_FALSE(view->Session().IsOpen());
    EXPECT_TRUE(watcher.texts.isEmpty());
    EXPECT_EQ(view->CommScreen()->Background(), QColor(0, 0, 102));
    EXPECT_EQ(qobject_cast<QGroupBox*>(view->Control(IDC_COMM_GROUP))->title(), CLorvexView::OfflineGroupText);
    EXPECT_EQ(Led(view, IDC_PORT_LED), 3);
    EXPECT_FALSE(Checked(view, IDC_SERIAL_PORT_CHECK));
    // While offline, the RTS and DTR buttons and the CTS label are disabled.
    EXPECT_FALSE(view->Control(IDC_RTS)->isEnabled());
    EXPECT_FALSE(view->Control(IDC_DTR)->isEnabled());
    EXPECT_FALSE(view->Control(IDC_CTS_LABEL)->isEnabled());
    // While offline, the low and high indicators of all four lines take the values 6 and 4. These
    // differ from the 5 and 3 seen online.
    for (int lo : {IDC_CTS_LO, IDC_DSR_LO, IDC_RTS_LO, IDC_DTR_LO})
        EXPECT_EQ(Led(view, lo), 6) << lo;
    for (int hi : {IDC_CTS_HI, IDC_DSR_HI, IDC_RTS_HI, IDC_DTR_HI})
        EXPECT_EQ(Led(view, hi), 4) << hi;
    // Ticking the check box now tries again and says why it failed.
    QTest::mouseClick(view->Control(IDC_SERIAL_PORT_CHECK), Qt::LeftButton);
    ASSERT_EQ(watcher.texts.size(), 1);
    EXPECT_EQ(watcher.texts[0], QStringLiteral("Unable to open serial port COM3.\nThis port is not installed or is already in use.     "));
    EXPECT_FALSE(Checked(view, IDC_SERIAL_PORT_CHECK));
    // Closing the holder's descriptor releases its flock lock.
    close(holder);
}

// Access to the slave path, and to the map folder listed with it, is withdrawn only for the second
// click. The failure message is expected to gain a third line with the cause and a usermod remedy.
TEST(ViewPort, APortTheUserMayNotOpenSaysWhyAndWhatToDo)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair pty;
    env.Ports().Link(3, pty.SlavePath());
    velmora::testing::RunningApp run({QStringLiteral("-C3")});
    CLorvexView* view = run.view;
    // The port opened at start-up, so this first click closes it and the next click becomes an
    // open attempt.
    QTest::mouseClick(view->Control(IDC_SERIAL_PORT_CHECK), Qt::LeftButton);
    ASSERT_FALSE(view->Session().IsOpen());
    // The watcher starts after the close, so it records only the message from the failed open.
    velmora::testing::ModalWatcher watcher;
    {
        // Access comes back when this scope ends, but the message has already been recorded during
        // the click.
        velmora::testing::NoAccessScope noAccess(pty.SlavePath(), {env.Ports().MapFolder()});
        QTest::mouseClick(view->Control(IDC_SERIAL_PORT_CHECK), Qt::LeftButton);
    }
    ASSERT_EQ(watcher.texts.size(), 1);
    // The text must split into exactly three lines on '\n'. The first two repeat the ordinary
    // failure text of the held-port test.
    const QStringList lines = watcher.texts[0].split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << watcher.texts[0].toStdString();
    // The usual text stays; one line names the cause and the remedy.
    EXPECT_EQ(lines[0], QStringLiteral("Unable to open serial port COM3."));
    EXPECT_EQ(lines[1], QStringLiteral("This port is not installed or is already in use.     "));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Permission denied: your user account may not use ") +
                                    QString::fromStdString(pty.SlavePath())))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("usermod -a -G"))) << lines[2].toStdString();
    EXPECT_FALSE(view->Session().IsOpen());
    EXPECT_EQ(view->CommScreen()->Background(), CLorvexView::OfflineBackground);
}

// -C9 names a port that is never linked. With COM7 and COM5 linked, COM5 is chosen because it is
// the lowest, not the first linked. With nothing linked, the fallback is COM1 and the port stays
// closed.
TEST(ViewStartup, PortNotInstalledFallsBackToLowestInstalled)
{
    struct Case {
        std::vector<int> installed;
        int expected;
    };
    for (const Case& c : {Case{{7, 5}, 5}, Case{{}, 1}}) {
        velmora::testing::CleanEnvironment env;
        // Two pseudo-terminals are created every round even if fewer are linked. The ptys array
        // indexes them, so a case may list at most two installed ports.
        velmora::testing::PtyPair a, b;
        velmora::testing::PtyPair* ptys[] = {&a, &b};
        for (size_t i = 0; i < c.installed.size(); ++i)
            env.Ports().Link(c.installed[i], ptys[i]->SlavePath());
        velmora::testing::RunningApp run({QStringLiteral("-C9")});
        // The fallback also rewrites the document's configuration record, not just the session
        // settings.
        EXPECT_EQ(run.app.Document->Record.PortNumber(), c.expected);
        EXPECT_EQ(run.view->Session().Settings().port, c.expected);
        EXPECT_EQ(run.view->Session().IsOpen(), !c.installed.empty());
        EXPECT_TRUE(run.frame->windowTitle().startsWith(QStringLiteral("Velmora Lorvex (COM%1 @ ").arg(c.expected)));
    }
}

// VELMORA_SERIAL_MAP names a folder under the test home. When the folder is missing, start-up
// shows one "no serial ports" message; when the folder exists but is empty, it shows none. Both
// cases fall back to COM1, closed.
TEST(ViewStartup, NoSerialPortAtAllIsReportedOnceAtStartup)
{
    struct Case {
        bool mapFolder;  // an empty map: ports may come, none is there now
        int messages;
    };
    for (const Case& c : {Case{false, 1}, Case{true, 0}}) {
        velmora::testing::CleanEnvironment env;
        const std::string folder = env.Home() + "/serial-ports";
        if (c.mapFolder) {
            // Mode 0700 creates the empty map folder for the second case.
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        }
        velmora::testing::ScopedEnv map("VELMORA_SERIAL_MAP", folder);
        velmora::testing::ModalWatcher watcher;
        velmora::testing::RunningApp run({QStringLiteral("-C4")});
        ASSERT_TRUE(run.started);
        // QStringList(n, text) holds n copies of the text, so the expected list is either one
        // message or empty.
        const QStringList expected(c.messages, QStringLiteral("There are no serial ports installed on this computer.     "));
        EXPECT_EQ(watcher.texts, expected) << c.mapFolder;
        EXPECT_EQ(run.app.Document->Record.PortNumber(), 1);
        EXPECT_FALSE(run.view->Session().IsOpen());
        // Later attempts to open say why they fail, not again that nothing
        // is installed.
        QTest::mouseClick(run.view->Control(IDC_SERIAL_PORT_CHECK), Qt::LeftButton);
        ASSERT_EQ(watcher.texts.size(), c.messages + 1);
        EXPECT_TRUE(watcher.texts.last().startsWith(QStringLiteral("Unable to open serial port COM1.\n")));
    }
}

// FakeModemScope puts fake lines under the serial layer. -KDTRL must keep DTR low both at the
// start-up open and after each reopen through the check box. Each of the two rounds checks the
// lines and then closes and reopens, so the last reopen leaves the port open for the RTS clicks.
TEST(ViewModemLines, RtsTwiceReturnsTheLineAndKdtrlHoldsDtrLowAtEveryOpen)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair pty;
    env.Ports().Link(3, pty.SlavePath());
    FakeModemScope modem;
    velmora::testing::RunningApp run({QStringLiteral("-C3"), QStringLiteral("-KDTRL")});
    CLorvexView* view = run.view;
    // Lines(3) is port 3's fake line state. Its dtr and rts atomics record what the session last
    // set.
    auto lines = modem.Platform().Lines(3);
    ASSERT_TRUE(view->Session().IsOpen());
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(lines->dtr.load()) << round;
        EXPECT_TRUE(lines->rts.load()) << round;
        EXPECT_EQ(Led(view, IDC_DTR_LO), 5);
        EXPECT_EQ(Led(view, IDC_RTS_HI), 3);
        // Close and reopen with the check box.
        QTest::mouseClick(view->Control(IDC_SERIAL_PORT_CHECK), Qt::LeftButton);
        ASSERT_FALSE(view->Session().IsOpen());
        QTest::mouseClick(view->Control(IDC_SERIAL_PORT_CHECK), Qt::LeftButton);
        ASSERT_TRUE(view->Session().IsOpen());
    }
    // Each RTS click toggles the line: the first drives it low, the second high again. Both the
    // fake line and the session's reading follow.
    QTest::mouseClick(view->Control(IDC_RTS), Qt::LeftButton);
    EXPECT_FALSE(lines->rts.load());
    EXPECT_EQ(view->Session().Rts(), LineState::Low);
    QTest::mouseClick(view->Control(IDC_RTS), Qt::LeftButton);
    EXPECT_TRUE(lines->rts.load());
    EXPECT_EQ(view->Session().Rts(), LineState::High);

    // CTS and DSR follow the device's status bits at the next poll.
    lines->status = serial::MS_CTS_ON;
    // The test calls the poll directly instead of waiting for the timer. With only MS_CTS_ON set,
    // CTS turns high while DSR stays low.
    view->Session().PollModemLines();
    EXPECT_EQ(view->Session().Cts(), LineState::High);
    EXPECT_EQ(Led(view, IDC_CTS_HI), 3);
    EXPECT_EQ(view->Session().Dsr(), LineState::Low);
    EXPECT_EQ(Led(view, IDC_DSR_LO), 5);
}

// Closing the master end makes the device vanish. Within 5 s the session must notice, untick the
// box and turn the screen's background to the offline colour, all without a message.
TEST(ViewPort, DeviceLostGoesOfflineWithoutMessage)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::PtyPair pty;
    env.Ports().Link(3, pty.SlavePath());
    velmora::testing::RunningApp run({QStringLiteral("-C3")});
    CLorvexView* view = run.view;
    ASSERT_TRUE(view->Session().IsOpen());
    velmora::testing::ModalWatcher watcher;
    pty.CloseMaster();
    EXPECT_TRUE(WaitFor([&] { return !view->Session().IsOpen(); }, 5000));
    EXPECT_EQ(view->CommScreen()->Background(), QColor(0, 0, 102));
    EXPECT_FALSE(Checked(view, IDC_SERIAL_PORT_CHECK));
    EXPECT_TRUE(watcher.texts.isEmpty());
}

// Positions are mapped into the view's coordinates, so controls in nested groups compare in one
// frame. ProcessEvents(50) lets the layout settle after each resize.
TEST(ViewLayout, TheScreenTakesTheExtraSpaceAndNothingMovesBelowDesignSize)
{
    velmora::testing::CleanEnvironment env;
    velmora::testing::RunningApp run({});
    CLorvexView* view = run.view;
    CMainFrame* frame = run.frame;
    frame->resize(frame->minimumSize());
    velmora::testing::ProcessEvents(50);
    auto geo = [&](int id) { return view->Control(id)->geometry(); };
    auto global = [&](int id) { return view->Control(id)->mapTo(view, QPoint(0, 0)); };
    const QRect screen0 = geo(IDC_COMM_SCREEN);
    const QPoint setup0 = global(IDC_SETUP);
    // Controls 1051 and 1056 are addressed by their plain ids.
    const QPoint cmd0 = global(1051);
    const QPoint cmd6 = global(1056);
    const QPoint status0 = global(IDC_STATUS_GROUP);
    const QPoint logo0 = global(IDC_LOGO);
    const QRect local0 = geo(IDC_LOCAL_SCREEN);
    const QSize view0 = view->size();

    // The frame may be clipped by the platform, so the expectations use the growth the view really
    // got (dx, dy). The asserts make sure that growth is large enough to tell the rules apart.
    frame->resize(frame->width() + 300, frame->height() + 200);
    velmora::testing::ProcessEvents(50);
    // The growth the view got (the platform may clip the frame to its screen).
    const int dx = view->width() - view0.width();
    const int dy = view->height() - view0.height();
    ASSERT_GT(dx, 100);
    ASSERT_GT(dy, 50);
    // The comm screen takes all of the extra width and height. Setup moves by both dx and dy, and
    // control 1051 moves down only.
    EXPECT_EQ(geo(IDC_COMM_SCREEN).width(), screen0.width() + dx);
    EXPECT_EQ(geo(IDC_COMM_SCREEN).height(), screen0.height() + dy);
    EXPECT_EQ(global(IDC_SETUP), setup0 + QPoint(dx, dy));
    EXPECT_EQ(global(1051), cmd0 + QPoint(0, dy));
    // Control 1056 moves right by about five sixths of dx, within 3 pixels. For example, dx = 300
    // gives 5*300/6 = 250.
    EXPECT_NEAR(global(1056).x(), cmd6.x() + 5 * dx / 6, 3);
    // The status group moves right only and the logo stays put. The local screen widens but keeps
    // its height.
    EXPECT_EQ(global(IDC_STATUS_GROUP), status0 + QPoint(dx, 0));
    EXPECT_EQ(global(IDC_LOGO), logo0);
    EXPECT_EQ(geo(IDC_LOCAL_SCREEN).height(), local0.height());
    EXPECT_EQ(geo(IDC_LOCAL_SCREEN).width(), local0.width() + dx);

    // A resize below the minimum is clamped to the minimum size, and the comm screen returns
    // exactly to its geometry at that size.
    frame->resize(frame->minimumSize() - QSize(100, 100));
    velmora::testing::ProcessEvents(50);
    EXPECT_EQ(frame->size(), frame->minimumSize());
    EXPECT_EQ(geo(IDC_COMM_SCREEN), screen0);
}
