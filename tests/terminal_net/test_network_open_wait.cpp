// A window while a network port's connect waits for a server that never
// answers: it keeps painting, the wait cursor shows for the whole wait and
// is gone afterwards.
#include "terminal/core/CPortSession.h"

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

namespace {

// A listener on 127.0.0.1 whose queue of connections is full: a connect
// to it is never answered, as with a filtered address.
class UnansweringServer {
public:
    UnansweringServer()
    {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_, 0);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        for (int i = 0; i < 2; ++i) {
            const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers_.push_back(s);
        }
    }
    ~UnansweringServer()
    {
        for (int s : fillers_)
            close(s);
        close(listener_);
    }
    std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(NetworkOpenWait, TheWindowPaintsUnderTheWaitCursorWhileTheConnectWaits)
{
    velmora::testing::TestPortMap map;
    UnansweringServer server;
    map.Link(12, server.Url());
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
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 1)
            paintsAtFirstTick = window.paints;
        const QCursor* cursor = QGuiApplication::overrideCursor();
        if (!cursor || cursor->shape() != Qt::WaitCursor)
            ++ticksWithoutWaitCursor;
        window.update();
    });
    timer.start();
    const bool opened = session.Open();
    timer.stop();

    EXPECT_FALSE(opened);
    EXPECT_GE(ticks, 10) << "the timer stopped while the connect waited";
    EXPECT_GE(window.paints - paintsAtFirstTick, 5) << "the window stopped painting while the connect waited";
    EXPECT_EQ(ticksWithoutWaitCursor, 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor is gone after the wait";
    EXPECT_TRUE(session.OpenFailureText().endsWith(QStringLiteral("(timed out)."))) << session.OpenFailureText().toStdString();
}

} // namespace
