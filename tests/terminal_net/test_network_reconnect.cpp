// The terminal on a network port whose server goes away: ser2net stopped
// mid-stream takes the terminal off-line without a box; started again, the
// terminal comes back on-line by itself with its settings.
#include "tests/terminal_ui/UiTestSupport.h"

#include "terminal/core/CPortWatcher.h"
#include "terminal/ui/CLorvexView.h"
#include "terminal/ui/CMainFrame.h"
#include "terminal/ui/CVideoScreen.h"
#include "tests/support/Ser2net.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QStatusBar>

#include <termios.h>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::lorvex;
using velmora::testing::PtyPair;
using velmora::testing::WaitFor;

namespace {

// The COM number the server's address is linked to, opened with -C12.
constexpr int NetPort = 12;

TEST(NetworkReconnect, StoppedServerGoesOfflineQuietlyAndTheStartedOneComesBackOnline)
{
    velmora::testing::CleanEnvironment env;
    PtyPair pty;
    velmora::testing::Ser2netServer server { pty.SlavePath() };
    env.Ports().Link(NetPort, server.Url());
    // -B19200 and -S2 are the settings that must come back after the reconnect; they are checked
    // in the title and on the pseudo-terminal below.
    velmora::testing::RunningApp run({ QStringLiteral("-C12"), QStringLiteral("-B19200"), QStringLiteral("-S2") });
    CLorvexView* view = run.view;
    ASSERT_TRUE(view->Session().IsOpen()) << view->Session().OpenFailureText().toStdString() << server.Log();
    // Records the text of any box shown from here on; both checks expect none.
    velmora::testing::ModalWatcher modal;

    pty.Send("first ");
    ASSERT_TRUE(WaitFor([&] { return view->CommScreen()->ShownText().contains(QStringLiteral("first ")); }));
    // Stopping the server drops the connection while the session is open.
    server.Stop();
    ASSERT_TRUE(WaitFor([&] { return !view->Session().IsOpen(); }));
    EXPECT_EQ(view->CommScreen()->Background(), CLorvexView::OfflineBackground);
    EXPECT_EQ(qobject_cast<QGroupBox*>(view->Control(IDC_COMM_GROUP))->title(), CLorvexView::OfflineGroupText);
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(view->Control(IDC_SERIAL_PORT_CHECK))->isChecked());
    EXPECT_EQ(run.frame->statusBar()->currentMessage(), QStringLiteral("COM12 lost: reconnects when the device is back"));
    EXPECT_TRUE(view->Watcher().IsWatching());
    EXPECT_TRUE(modal.texts.isEmpty()) << "a lost server shows no box";

    // Reset the device side, so the reconnect is seen setting it again.
    termios t {};
    // The device side is put back to 9600 baud and one stop bit, so only a reconnect that applies
    // the settings again can restore 19200 baud and two stop bits.
    ASSERT_EQ(tcgetattr(pty.Slave(), &t), 0);
    cfsetospeed(&t, B9600);
    cfsetispeed(&t, B9600);
    t.c_cflag &= ~CSTOPB;
    ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &t), 0);

    // Restarting the server is enough; the watcher that is still running opens the port again.
    server.Start();
    ASSERT_TRUE(WaitFor([&] { return view->Session().IsOpen(); })) << server.Log();
    EXPECT_EQ(run.frame->statusBar()->currentMessage(), QStringLiteral("COM12 reconnected"));
    EXPECT_EQ(view->CommScreen()->Background(), QColor(Qt::black));
    EXPECT_EQ(qobject_cast<QGroupBox*>(view->Control(IDC_COMM_GROUP))->title(), CLorvexView::OnlineGroupText);
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(view->Control(IDC_SERIAL_PORT_CHECK))->isChecked());
    EXPECT_EQ(run.frame->windowTitle(), QStringLiteral("Velmora Lorvex (COM12 @ 19.2K-N-8-2)"));
    // Polled, because the settings reach the pseudo-terminal through the server some time after
    // the session is open again.
    EXPECT_TRUE(WaitFor([&] {
        termios now {};
        tcgetattr(pty.Slave(), &now);
        return cfgetospeed(&now) == B19200 && (now.c_cflag & CSTOPB);
    }));
    // Data flows again through the same view after the reconnect.
    pty.Send("and back");
    EXPECT_TRUE(WaitFor([&] { return view->CommScreen()->ShownText().contains(QStringLiteral("and back")); }));
    EXPECT_TRUE(modal.texts.isEmpty());
}

} // namespace
