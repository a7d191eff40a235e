// Automatic reconnection of a network port: the server (a real ser2net, or
// a listener the test holds) goes away and comes back; the watcher asks it
// with a connect on a thread of its own, at most once a second.
#include "terminal/core/CPortWatcher.h"

#include "tests/support/SilentListener.h"
#include "tests/support/EventWait.h"
#include "tests/support/Ser2net.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

using namespace velmora::lorvex;
using namespace velmora::testing;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int NetPort = 12;

TEST(NetworkWatcher, AStoppedServerIsWatchedAndTheStartedOneReconnectsWithItsSettings)
{
    TestPortMap map;
    PtyPair pty;
    Ser2netServer server { pty.SlavePath() };
    map.Link(NetPort, server.Url());
    CPortSession session;
    CPortWatcher watcher(session);
    std::vector<int> reconnected;
    QObject::connect(&watcher, &CPortWatcher::Reconnected, [&](int port) { reconnected.push_back(port); });
    QByteArray received;
    QObject::connect(&session, &CPortSession::Received, [&](const QByteArray& bytes) { received += bytes; });

    ASSERT_TRUE(session.Open({ NetPort, 19200, 'N', 8, 2 })) << session.OpenFailureText().toStdString() << server.Log();
    session.StartPolling();
    server.Stop();
    ASSERT_TRUE(WaitFor([&] { return !session.IsOpen(); }, 20000));
    EXPECT_TRUE(watcher.IsWatching()) << "a lost network port is looked for like a lost adapter";

    // The pty forgets nothing, so reset its speed to see the reopen set it.
    termios t {};
    ASSERT_EQ(tcgetattr(pty.Slave(), &t), 0);
    cfsetospeed(&t, B9600);
    cfsetispeed(&t, B9600);
    t.c_cflag &= ~CSTOPB;
    ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &t), 0);

    server.Start();
    ASSERT_TRUE(WaitFor([&] { return session.IsOpen(); }, 20000)) << server.Log();
    EXPECT_EQ(reconnected, std::vector<int> { NetPort });
    EXPECT_FALSE(watcher.IsWatching());
    EXPECT_TRUE(WaitFor([&] {
        termios now {};
        tcgetattr(pty.Slave(), &now);
        return cfgetospeed(&now) == B19200 && (now.c_cflag & CSTOPB);
    }, 20000)) << "the reopened port carries its line settings to the device";
    pty.Send("back");
    EXPECT_TRUE(WaitFor([&] { return received.endsWith("back"); }, 20000));
    ASSERT_TRUE(session.Write("again"));
    EXPECT_EQ(ToString(pty.Receive(5, std::chrono::seconds(10))), "again");
}

// A server that takes every connection and ends it at once: each look
// finds it accepting, each reopen loses the port again, so the watcher
// connects over and over. The connections it makes are counted here.
class SlammingServer {
public:
    SlammingServer()
    {
        listener_ = velmora::testing::ListenOnLoopback(8, port_);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p { listener_, POLLIN, 0 };
                if (poll(&p, 1, 100) <= 0)
                    continue;
                const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0)
                    continue;
                {
                    std::lock_guard lock(mutex_);
                    accepted_.push_back(Clock::now());
                }
                close(client);
            }
        });
    }
    ~SlammingServer()
    {
        stop_ = true;
        thread_.join();
        close(listener_);
    }
    std::string Url() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
    std::vector<Clock::time_point> Accepted() const
    {
        std::lock_guard lock(mutex_);
        return accepted_;
    }

private:
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_ { false };
    mutable std::mutex mutex_;
    std::vector<Clock::time_point> accepted_;
    std::thread thread_;
};

TEST(NetworkWatcher, ConnectsToTheServerAtMostOnceASecond)
{
    TestPortMap map;
    SlammingServer server;
    map.Link(NetPort, server.Url());
    CPortSession session;
    CPortWatcher watcher(session);
    int reconnects = 0;
    QObject::connect(&watcher, &CPortWatcher::Reconnected, [&](int) { ++reconnects; });
    ASSERT_TRUE(session.Open({ NetPort, 9600, 'N', 8, 1 }));
    session.StartPolling();

    // The first open, then looks and reopens in turn.
    constexpr size_t Connections = 6;
    ASSERT_TRUE(WaitFor([&] { return server.Accepted().size() >= Connections; }, 30000));
    const auto accepted = server.Accepted();
    EXPECT_GE(reconnects, 1) << "a server that accepts is reconnected to";
    // Each connection after the first waited for a tick of its own; Qt's
    // coarse timers may fire up to 5 % early. A watcher that looked on
    // every tick of the local interval, or in a loop, would be far quicker.
    EXPECT_GE(accepted[Connections - 1] - accepted[0],
        std::chrono::milliseconds((Connections - 1) * CPortWatcher::NetworkIntervalMs * 9 / 10));
}

} // namespace
