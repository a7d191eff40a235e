// Opening a network port right after closing it: the server may still be
// closing the previous connection and answer "in use" for a moment. The
// open asks again for a short while instead of failing; a port that stays
// held fails as before. Against a scripted server and a real ser2net.
#include "common/serial/CRS232.h"
#include "common/serial/net/NetDevice.h"
#include "tests/support/SilentListener.h"
#include "tests/support/Ser2net.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace velmora::serial;
using namespace velmora::testing;
using namespace std::chrono_literals;

namespace {

// Says "in use" to the first `busyTimes` connections, then agrees to
// COM-PORT; counts the connections.
class FreedLateServer {
public:
    explicit FreedLateServer(int busyTimes) : busyTimes_(busyTimes)
    {
        listener_ = velmora::testing::ListenOnLoopback(4, port_);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p { listener_, POLLIN, 0 };
                if (poll(&p, 1, 100) <= 0)
                    continue;
                const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0)
                    continue;
                if (++connections_ <= busyTimes_) {
                    const char text[] = "\r\nPort already in use\r\n";
                    send(client, text, sizeof text - 1, MSG_NOSIGNAL);
                    close(client);
                    continue;
                }
                const unsigned char agree[] = { 255, 253, 44, 255, 251, 44, 255, 250, 44, 107, 0x30, 255, 240 };
                send(client, agree, sizeof agree, MSG_NOSIGNAL);
                keep_ = client;
            }
        });
    }
    ~FreedLateServer()
    {
        stop_ = true;
        thread_.join();
        if (keep_ >= 0)
            close(keep_);
        close(listener_);
    }
    std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }
    int Connections() const { return connections_; }

private:
    int busyTimes_;
    int listener_ = -1;
    int port_ = 0;
    int keep_ = -1;
    std::atomic<int> connections_ { 0 };
    std::atomic<bool> stop_ { false };
    std::thread thread_;
};

TEST(NetReopen, InUseForAMomentThenFreeOpens)
{
    FreedLateServer server(2);
    auto device = net::OpenNetworkDevice(server.Url());
    EXPECT_TRUE(device) << net::NetworkFailure(server.Url());
    EXPECT_EQ(server.Connections(), 3);
    EXPECT_EQ(net::NetworkFailure(server.Url()), "");
}

TEST(NetReopen, HeldForGoodFailsAsInUse)
{
    FreedLateServer server(1000000);
    errno = 0;
    EXPECT_FALSE(net::OpenNetworkDevice(server.Url(), { 3000ms, 2000ms, 300ms }));
    EXPECT_EQ(errno, EBUSY);
    EXPECT_GE(server.Connections(), 2) << "asked again before giving up";
    EXPECT_EQ(net::NetworkFailure(server.Url()), "The server " + server.Url().substr(10) + " holds the port for another client.");
}

// What the setup utility does between its steps: close, open again at once.
TEST(NetReopen, CloseAndOpenAgainAtOnceThroughSer2net)
{
    TestPortMap map;
    PtyPair pty;
    Ser2netServer server(pty.SlavePath(), Ser2netServer::Protocol::Rfc2217, true);
    map.Link(12, server.Url());
    CRS232 engine;
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(engine.OpenPort(12, 9600, 'N', 8, 1)) << "open " << i << ": " << net::NetworkFailure(server.Url()) << server.Log();
        const char byte = static_cast<char>('a' + i % 26);
        ASSERT_TRUE(engine.Write(&byte, 1));
        ASSERT_EQ(pty.Receive(1, 10s), std::vector<unsigned char> { static_cast<unsigned char>(byte) }) << "open " << i;
        engine.Close();
    }
}

} // namespace
