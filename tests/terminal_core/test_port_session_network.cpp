// The terminal's port session on a network port: a pseudo-terminal served by
// a real ser2net, entered in the port map by its rfc2217:// address.
#include "terminal/core/CPortSession.h"

#include "tests/support/EventWait.h"
#include "tests/support/Ser2net.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <termios.h>

using namespace velmora::lorvex;
using namespace velmora::testing;

namespace {

constexpr int NetPort = 12;

class NetworkSession : public ::testing::Test {
protected:
    NetworkSession()
    {
        map.Link(NetPort, server.Url());
        QObject::connect(&session, &CPortSession::Received, [this](const QByteArray& bytes) { received += bytes; });
        QObject::connect(&session, &CPortSession::Closed, [this](CloseReason reason) { closed.push_back(reason); });
    }

    TestPortMap map;
    PtyPair pty;
    Ser2netServer server { pty.SlavePath() };
    CPortSession session;
    QByteArray received;
    std::vector<CloseReason> closed;
};

TEST_F(NetworkSession, BytesSettingsAndTheLostServer)
{
    session.SetSettings({ NetPort, 9600, 'N', 8, 1 });
    ASSERT_TRUE(session.Open()) << session.OpenFailureText().toStdString() << server.Log();
    session.StartPolling();

    QByteArray all;
    for (int v = 0; v < 256; ++v)
        all += static_cast<char>(v);
    ASSERT_TRUE(session.Write(all));
    EXPECT_EQ(pty.Receive(256, std::chrono::seconds(10)), std::vector<unsigned char>(all.begin(), all.end()));
    pty.Send(std::vector<unsigned char>(all.begin(), all.end()));
    EXPECT_TRUE(WaitFor([&] { return received.size() >= all.size(); }, 10000));
    EXPECT_EQ(received, all);

    // New line settings without closing reach the device side.
    ASSERT_TRUE(session.ApplyLineSettings({ NetPort, 19200, 'N', 8, 2 }));
    EXPECT_TRUE(WaitFor([&] {
        termios t {};
        tcgetattr(pty.Slave(), &t);
        return cfgetospeed(&t) == B19200 && (t.c_cflag & CSTOPB);
    }, 10000));
    EXPECT_TRUE(session.IsOpen());

    // The server going away is a lost device: the session closes once.
    server.Stop();
    EXPECT_TRUE(WaitFor([&] { return !closed.empty(); }, 10000));
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0], CloseReason::DeviceLost);
    EXPECT_FALSE(session.IsOpen());

    // Refused while the server is down: the usual text and a line naming why.
    EXPECT_FALSE(session.Open());
    EXPECT_EQ(session.OpenFailureText(),
        QStringLiteral("Unable to open serial port COM12.\nThis port is not installed or is already in use.     \n"
                       "Connection refused by 127.0.0.1:%1.")
            .arg(server.Port()));

    server.Start();
    ASSERT_TRUE(session.Open()) << session.OpenFailureText().toStdString();
    ASSERT_TRUE(session.Write("back"));
    EXPECT_EQ(ToString(pty.Receive(4, std::chrono::seconds(10))), "back");
}

} // namespace
