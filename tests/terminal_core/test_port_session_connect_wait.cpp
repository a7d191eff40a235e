// Opening a network port whose server does not answer keeps the thread's
// events running: a timer keeps firing for the whole wait, and an open
// asked for meanwhile is refused instead of starting a second connect.
// The servers are local sockets: one whose queue of connections is full
// (the connect waits for its limit, as for a filtered address), and one
// that takes the connection but never speaks Telnet.
#include "terminal/core/CPortSession.h"

#include "tests/support/SilentListener.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace velmora::lorvex;
using velmora::testing::TestPortMap;

using velmora::testing::SilentListener;

namespace {

constexpr int NetPort = 12;

struct WaitCase {
    const char* name;
    const char* scheme;
    bool fullQueue;
    bool opens;       // the open ends in an open port
    int leastWaitMs;  // what the device layer waits at least
};

class ConnectWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(ConnectWait, EventsKeepRunningWhileTheConnectWaits)
{
    const WaitCase c = GetParam();
    TestPortMap map;
    SilentListener server(c.fullQueue);
    map.Link(NetPort, std::string(c.scheme) + "://127.0.0.1:" + std::to_string(server.Port()));
    CPortSession session;
    session.SetSettings({ NetPort, 9600, 'N', 8, 1 });

    int ticks = 0;
    int reentered = 0;
    bool seenOpen = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (ticks == 3) {
            // Something handled meanwhile asks for the port again.
            reentered = session.Open() ? 1 : -1;
            seenOpen = session.IsOpen();
        }
    });
    timer.start();
    QElapsedTimer clock;
    clock.start();
    const bool opened = session.Open();
    const qint64 waited = clock.elapsed();
    timer.stop();

    EXPECT_EQ(opened, c.opens) << session.OpenFailureText().toStdString();
    EXPECT_GE(waited, c.leastWaitMs);
    // At 20 ms a tick, a wait of two seconds or more gives far more than
    // ten of them, however loaded the machine; a blocked thread gives none.
    EXPECT_GE(ticks, 10) << "the timer stopped while the connect waited " << waited << " ms";
    EXPECT_EQ(reentered, -1) << "an open asked for during the wait is refused";
    EXPECT_FALSE(seenOpen) << "the port counts as closed until the open ends";
    EXPECT_EQ(session.IsOpen(), c.opens);
    if (!c.opens) {
        EXPECT_EQ(session.OpenFailureText(),
            QStringLiteral("Unable to open serial port COM12.\nThis port is not installed or is already in use.     \n"
                           "No answer from 127.0.0.1:%1 (timed out).")
                .arg(server.Port()));
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ConnectWait,
    ::testing::Values(WaitCase { "Rfc2217NoAnswerToTheConnect", "rfc2217", true, false, 3000 },
                      WaitCase { "RawTcpNoAnswerToTheConnect", "tcp", true, false, 3000 },
                      WaitCase { "Rfc2217NoTelnetAnswer", "rfc2217", false, true, 2000 }),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

} // namespace
