// A window while a network port's connect waits for a server that never
// answers: it keeps painting, the wait cursor shows for the whole wait and
// is gone afterwards.
#include "terminal/core/CPortSession.h"

#include "tests/support/SilentListener.h"
#include "tests/support/TestSupport.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace velmora::lorvex;

using velmora::testing::SilentListener;

namespace {

// Counts paint events, so the test can see whether the event loop kept running during the blocking
// Open.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(NetworkOpenWait, TheWindowPaintsUnderTheWaitCursorWhileTheConnectWaits)
{
    velmora::testing::TestPortMap map;
    SilentListener server;
    map.Link(12, server.Url("rfc2217"));
    PaintCounter window;
    window.resize(200, 100);
    window.show();
    CPortSession session;
    session.SetSettings({ 12, 9600, 'N', 8, 1 });

    int ticks = 0;
    int paintsAtFirstTick = -1;
    int ticksWithoutWaitCursor = 0;
    QTimer timer;
    timer.setInterval(20);
    // These ticks only happen if events are processed while Open waits. Each tick checks the
    // override cursor and asks for another repaint.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The first tick's paint count is the baseline, so paints caused by show() are left out.
        if (++ticks == 1)
            paintsAtFirstTick = window.paints;
        const QCursor* cursor = QGuiApplication::overrideCursor();
        if (!cursor || cursor->shape() != Qt::WaitCursor)
            ++ticksWithoutWaitCursor;
        window.update();
    });
    timer.start();
    // Blocks until the connect to the listener, which never answers, gives up; the timer is
    // stopped only afterwards.
    const bool opened = session.Open();
    timer.stop();

    EXPECT_FALSE(opened);
    // At 20 ms a tick, 10 ticks means at least about 200 ms of event processing during the wait.
    EXPECT_GE(ticks, 10) << "the timer stopped while the connect waited";
    EXPECT_GE(window.paints - paintsAtFirstTick, 5) << "the window stopped painting while the connect waited";
    EXPECT_EQ(ticksWithoutWaitCursor, 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor is gone after the wait";
    EXPECT_TRUE(session.OpenFailureText().endsWith(QStringLiteral("(timed out)."))) << session.OpenFailureText().toStdString();
}

} // namespace
